// Every program's set-up of its Program, in one place: where it runs (its
// folder and layout), the user's language and what it keeps. The window,
// the page, the runner and a playback set their programs up here, so that
// a program set up one way cannot differ from another in what it reads.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/program.h"

namespace hop {

struct ProgramSetup {
  std::string ProgramDir;  // the program folder, without a trailing separator
  Folders Places;          // its layout; the default is portable, all in ProgramDir
  // Where the catalogue of the user's language is looked for, in order;
  // empty: the program folder's own.
  std::vector<std::string> Catalogues;
  // Texts already read (a playback takes those of the program that plays
  // it); when set, no catalogue is read.
  const std::unordered_map<std::string, std::string>* Texts = nullptr;
  bool KeepLibrary = false;  // keep the library's records and best runs
  bool CanWatch = false;     // its library screen offers a best run to watch
  bool CanExport = false;    // ... and to export it (a save-file dialog)
};

// The copy of the program in `programDir` as this machine lays it out
// (portable or installed), reading its own catalogues.
ProgramSetup MachineSetup(const std::string& programDir);

// Sets `p` up as `setup` says: folders, layout, language, library.
void SetUpProgram(Program& p, const ProgramSetup& setup);

}  // namespace hop
