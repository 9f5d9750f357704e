// The solver's report as one JSON object a line, for tools and scripts.
#pragma once

#include <string>

#include "solve/solver.h"

namespace hop {

// One game's report. `replay` and `map` are the files written, or empty.
std::string SolveJson(const std::string& game, const SolveResult& r, int exitStatus,
                      const std::string& replay, const std::string& map);

}  // namespace hop
