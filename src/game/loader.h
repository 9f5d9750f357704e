// Game loader: turns a game file into the loaded game and its level view.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

// Loads a game; an empty path asks the user. Reports its own failures.
void LoadGame(Program& p, const std::string& path);
// The open-file dialog: the chosen path, or empty.
std::string AskGameFile(Program& p);

// The tile-sheet cell a map cell of this tile code is drawn with.
int16_t SheetCellOf(int16_t code);

}  // namespace hop
