// The playtester's command line: one table of options, read by the parser
// and printed by --help.
#pragma once

#include <string>
#include <vector>

#include "core/command_options.h"
#include "solve/command.h"

namespace hop {

const std::vector<OptionRule<SolveCommand>>& SolveOptionRules();

// Parses the arguments after the program's name: the options, then games
// and folders of games.
// False with a one-line `error` for a command line it does not take.
bool ParseSolveArgs(const std::vector<std::string>& args, SolveCommand& command,
                    std::string& error);

}  // namespace hop
