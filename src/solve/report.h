// The level report: what a search learnt about a level besides a route.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "solve/solver.h"

namespace hop {

// The level's facts: load warnings, decorations, where the player can go
// (a pass of its own within the budget and `maxBytes`), the enemies'
// tracks. Leaves the search's program at the round's start. Returns the
// reach pass's memory at its largest.
size_t MeasureLevel(RoundSearch& search, const SearchRun& run, const RouteTrack& route,
                    double budgetSeconds, int64_t maxStates, size_t maxBytes,
                    const std::atomic<bool>* interrupt, LevelFacts& facts);

// The facts one finding a line, in the report's order.
void FactLines(const LevelFacts& facts, std::vector<std::string>& out);

}  // namespace hop
