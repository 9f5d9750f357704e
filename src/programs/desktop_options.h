// The desktop program's options: recording and watching replays. One table,
// read by the parser and printed by --help.
#pragma once

#include <string>
#include <vector>

#include "core/command_options.h"

namespace hop {

struct DesktopCommand {
  std::string RecordFile;
  std::string ReplayFile;
  bool Force = false;  // watch a replay even when its game file differs
};

const std::vector<OptionRule<DesktopCommand>>& DesktopOptionRules();

// Reads the options at the front of the arguments and returns how many
// arguments they took; the rest is the command line, as a player's shell
// passed it. An option without its value, or --force before --replay, is
// the command line's first word.
size_t ParseDesktopOptions(const std::vector<std::string>& args, DesktopCommand& command);

}  // namespace hop
