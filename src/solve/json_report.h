// The solver's report as one JSON object a line, for tools and scripts.
#pragma once

#include <string>

#include "solve/solver.h"

namespace hop {

// One game's report. `replay` and `map` are the files written, or empty.
std::string SolveJson(const std::string& game, const SolveResult& r, int exitStatus,
                      const std::string& replay, const std::string& map);

// What the map draws, for a drawing of its own (the studio's): the level's
// facts ({cols, rows, startCell, reached: [0 or 1 a cell, row-major],
// unreached: [{row, first, last}], enemies: [{walker, index, startRow,
// startCol, meetsPlayer, points: [[x, y], ...]}], warnings, decorations})
// and the route of a clear ({points, jumps, stomps, frames, seconds}, in
// pixels of the level; null without a clear).
std::string FactsJson(const LevelFacts& facts);
std::string RouteJson(const SolveResult& r);

}  // namespace hop
