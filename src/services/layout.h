// Where the program finds its data and keeps the user's files. Two layouts:
// portable (a writable `system` folder beside the program holds everything;
// on Windows only beside the marker file the portable zip ships) and installed (read-only data
// under <program folder>/../share, the user's files in the XDG base directories; on Windows the
// data beside the program and the user's files in %APPDATA%\Hopscape). Nothing else builds these
// paths.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

// What the layout decision looks at, gathered from the machine by
// MachineLayoutInputs so that the decision itself can be tested.
struct LayoutInputs {
  std::string ProgramDir;       // no trailing separator
  bool SystemWritable = false;  // <ProgramDir>/system is a writable folder
  // <ProgramDir>/portable.txt is a file: the portable zip's copy. On Windows
  // a writable folder alone says nothing (an administrator may write under
  // Program Files; wine lets anyone).
  bool PortableMarker = false;
  std::function<std::string(const char* name)> Variable;  // environment; empty when unset
  std::string AccountHome;                                // home from the user database
  bool Windows = false;  // Windows' folder rules (set on Windows; tests set it anywhere)
};

// The portable zip's marker, beside the program.
inline constexpr const char* PortableMarkerName = "portable.txt";

LayoutInputs MachineLayoutInputs(const std::string& programDir);

// The folders for the given inputs (pure: touches nothing).
Folders ChooseFolders(const LayoutInputs& in);

// The folder of the compiled message catalogues (<lang>/LC_MESSAGES/hopscape.mo).
std::string LocaleFolder(const Program& p);
std::string LocaleFolder(const std::string& programDir, const Folders& places);
// Where to look for the catalogues, in order: the program folder's, then,
// when the program runs for another folder (the runner's --program-dir), those
// of its own copy (`ownDir` laid out as `ownPlaces`; none when `ownDir` is
// empty), so that a folder without catalogues does not leave it untranslated.
std::vector<std::string> LocaleFolders(const std::string& programDir, const Folders& places,
                                       const std::string& ownDir, const Folders& ownPlaces);

// The folders the rest of the program reads and writes.
std::string SystemSoundFolder(const Program& p);  // select.wav, ok.wav
std::string SettingsFolder(const Program& p);     // config.dat; the default game is relative to it
std::string SaveFolder(const Program& p);         // <title>.sav
std::string LockFile(const Program& p);           // the single-copy lock
std::string LibraryFolder(const Program& p);      // the library file, thumbnails, best runs
std::string DialogFolder(const Program& p);       // where the open-file dialog starts
// The same folders for a program not yet set up (a run about to be watched).
std::string SaveFolder(const std::string& programDir, const Folders& places);
std::string SettingsFolder(const std::string& programDir, const Folders& places);
std::string LibraryFolder(const std::string& programDir, const Folders& places);

// The folders whose files a playback's own program folder links: the
// built-in sounds and the saves, wherever the layout keeps them.
std::vector<std::string> PlaybackSources(const std::string& programDir, const Folders& places);

// Makes sure a folder that is about to be written exists: the `system`
// folder as before in the portable layout; in the installed layout every
// missing folder on the way, created with mode 0700 (the user's files are
// private). Throws std::system_error when it cannot.
void PrepareFolder(const Program& p, const std::string& folder);
// The lock file's folder, made when missing; a failure is left to the lock.
void PrepareLockFolder(const Program& p);

}  // namespace hop
