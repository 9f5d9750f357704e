// The headless runner: the whole program on the headless backend, driven by
// a script, writing traces, screenshots and logs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

struct SimOptions {
  std::string ProgramDir;
  bool ProgramDirGiven = false;  // --program-dir: the portable layout in that folder
  Folders Places;                // the layout otherwise (default: portable)
  std::string CommandLine;
  uint64_t Seed = 1;
  int64_t Frames = -1;
  std::string InputFile;
  std::vector<std::string> DialogAnswers;
  std::string TraceFile;
  std::map<int64_t, std::vector<std::string>> Screenshots;  // pass -> files
  std::string MediaLogFile;
  std::string MessagesFile;
};

// Parses the runner's arguments (without the program name). False with a
// one-line `error` for bad arguments.
bool ParseSimArgs(const std::vector<std::string>& args, const std::string& defaultProgramDir,
                  SimOptions& options, std::string& error);

// Runs the program. Returns the exit status: 0 after a run, 2 with `error`
// when the script cannot be read.
int RunSim(const SimOptions& options, std::string& error);

// One trace line (a JSON object) for the state after a pass.
std::string TraceLine(const Program& p, int64_t pass, int32_t frameSeen);

// Hex digest of a surface's pixels.
std::string SurfaceDigest(const Surface& s);

}  // namespace hop
