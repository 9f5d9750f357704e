// The level report: what a search learnt about a level besides a route.
#pragma once

#include <string>
#include <vector>

#include "solve/solver.h"

namespace hop {

// Load warnings, cells never reached, enemies that never meet the player's
// space, one line each. Leaves the search's program at the round's start.
void LevelReport(RoundSearch& search, const SearchRun& run, std::vector<std::string>& out);

}  // namespace hop
