// Game loader: turns a game file into the loaded game and its level view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

// Loads a game; an empty path asks the user. Reports its own failures.
void LoadGame(Program& p, const std::string& path);
// The file a non-empty path names as LoadGame opens it: quotes around it
// taken off, a relative path taken from the current folder. Throws LoadError
// for a lone quote.
std::string GameFilePath(const std::string& path);
// The open-file dialog: the chosen path, or empty.
std::string AskGameFile(Program& p);

// Places a map of tile codes (row-major, `cols` to a row) as a load does:
// the map and its size, the level view, the start cell and the enemy homes.
// Throws LoadError where a load of the map would fail. For tests and
// benchmarks that build their levels without a game file.
void PlaceLevel(Program& p, std::vector<int16_t> map, int cols);

// The tile-sheet cell a map cell of this tile code is drawn with.
int16_t SheetCellOf(int16_t code);

}  // namespace hop
