// The headless runner: the whole program on the headless backend, driven by
// a script, writing traces, screenshots and logs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/command_options.h"
#include "core/program.h"
#include "game/loader.h"
#include "replay/round_keeper.h"

namespace hop {

struct SimOptions {
  std::string ProgramDir;
  bool ProgramDirGiven = false;  // --program-dir: the portable layout in that folder
  Folders Places;                // the layout otherwise (default: portable)
  // The runner's own folder and its layout: its catalogues serve a program
  // folder that has none. Empty: only the program folder's.
  std::string OwnDir;
  Folders OwnPlaces;
  std::string CommandLine;
  uint64_t Seed = 1;
  int64_t Frames = -1;
  std::string InputFile;
  std::vector<std::string> DialogAnswers;
  std::string TraceFile;
  std::map<int64_t, std::vector<std::string>> Screenshots;  // pass -> files
  std::string MediaLogFile;
  std::string MessagesFile;
  std::string NoticesFile;
  std::string PicturesDir = ".";  // where F12 in the script saves screenshots
  std::string ReplayFile;         // play a replay file: its game, seed, settings and input
  std::string NamedFilesOf;       // print the files this game names, one a line, and stop
  std::string FieldsOf;           // print this game file's fields as read, as JSON, and stop
  bool KeepLibrary = false;       // --library: keep the library in the portable layout too
  bool Ghost = false;             // --ghost: race the best run (needs the library kept)
  std::string ViewerFile;         // --viewer: a replay's viewer commands (pause, step, seek...)
  bool Force = false;             // play a replay even when its game file's digest differs
  // Writes a round whose clear beat the record (tests look at the rounds
  // kept); empty: as the window writes them.
  BestRunWriter BestRuns;
  // The game speed in percent (one of GameSpeeds); 0: a replay's own, else
  // the comfort file's. The virtual clock runs the frames slower, nothing else.
  int SpeedPercent = 0;
  // Sees the program after every pass (the solver follows its route so).
  std::function<void(const Program&, int64_t pass)> AfterEachPass;
  // Set when the process is asked to end (a signal): the run stops after
  // its pass (a replay, paused or not, at once), its playback folders go.
  const std::atomic<bool>* Interrupt = nullptr;
};

// What a run ended with, for callers that check it (the solver).
struct SimResult {
  int Mode = 0;        // GameMode after the last pass
  int64_t Passes = 0;  // passes completed
  // State digests every check period and after the last pass.
  std::vector<std::pair<int64_t, std::string>> Digests;
};

// The runner's options, as its parser takes them and --help prints them.
const std::vector<OptionRule<SimOptions>>& SimOptionRules();

// Parses the runner's arguments (without the program name). False with a
// one-line `error` for bad arguments.
bool ParseSimArgs(const std::vector<std::string>& args, const std::string& defaultProgramDir,
                  SimOptions& options, std::string& error);

// Runs the program. Returns the exit status: 0 after a run (a replay: in
// sync to its end), 2 with `error` when the script or replay cannot be read
// or the replay's game differs, or a file asked for (trace, screenshot, log) cannot be
// written; 3 with `error` when a replay diverged.
int RunSim(const SimOptions& options, std::string& error, SimResult* result = nullptr);

}  // namespace hop
