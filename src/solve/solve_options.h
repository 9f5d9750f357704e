// The playtester's command line: one table of options, read by the parser
// and printed by --help.
#pragma once

#include <string>
#include <vector>

#include "core/command_options.h"
#include "solve/solver.h"

namespace hop {

struct SolveCommand {
  SolveOptions Options;
  std::string OutFile;  // where a clear's replay is written; none when empty
};

const std::vector<OptionRule<SolveCommand>>& SolveOptionRules();

// Parses the arguments after the program's name: the options and one game.
// False with a one-line `error` for a command line it does not take.
bool ParseSolveArgs(const std::vector<std::string>& args, SolveCommand& command,
                    std::string& error);

}  // namespace hop
