// hopscape-solve --watch: the game solved again, its map redrawn and its
// verdict printed, each time the game file or a file it names changes.
// Files are polled (size and modification time), so it works wherever the
// program does, on any file system.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "solve/command.h"

namespace hop {

struct WatchTiming {
  double PollSeconds = 0.5;    // how often the files are looked at
  double SettleSeconds = 0.3;  // how long a change must hold still (an editor saving in parts)
  double StepSeconds = 0.1;    // how often they are looked at while settling
};

// The map a watch draws when none is named: beside the game, "NAME.map.png".
std::string WatchMapFor(const std::string& game);

// The files a watch looks at: the game, and the files it names beside it
// (as the loader finds them), those that exist or not.
std::vector<std::string> WatchedFiles(const std::string& game);

// Solves the command's one game, then again after each change, until
// `goOn` (called with each verdict's exit status) says to stop; without it,
// until the program is interrupted. Returns the last exit status, or 2
// with a message when the command names no single game file.
int WatchGame(const SolveCommand& command, const WatchTiming& timing,
              const std::function<bool(int status)>& goOn);

}  // namespace hop
