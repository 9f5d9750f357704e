// The Playing frame step: the player against the tile grid, and the tile rules.
#pragma once

#include "core/program.h"

namespace hop {

// Tile code of the map cell holding pixel (x, y); cells outside the map
// read as Block.
int16_t CellAt(const Program& p, int x, int y);
inline bool BlockAt(const Program& p, int x, int y) { return CellAt(p, x, y) == Block; }

void PlayStep(Program& p);
// The play step without its drawing (steps 1 to 17): for searches that
// step the rules many times and never look at the screen.
void PlayRules(Program& p);

// Steps 4 to 10 of the play step. `defeated` selects the round-end variant:
// no margins on the walls and ceiling, braking on landing, Airborne kept
// while falling.
void MovePlayerBody(Program& p, bool defeated);

}  // namespace hop
