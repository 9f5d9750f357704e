// The Playing frame step: the player against the tile grid, and the tile rules.
#pragma once

#include <cstddef>

#include "core/numbers.h"
#include "core/program.h"

namespace hop {

// Tile code of the map cell holding pixel (x, y); cells outside the map
// read as Block. Inline: every rule of a frame step reads the map.
inline int16_t CellAt(const Program& p, int x, int y) {
  const GameDef& g = p.Game;
  // Truncating division: pixels -31 to -1 still read row or column 0.
  const int row = DivTrunc(y, 32);
  const int col = DivTrunc(x, 32);
  // Outside the map the level is walled in.
  if (row < 0 || col < 0 || row > g.MapLastRow || col > g.MapLastCol) return Block;
  const size_t index =
      static_cast<size_t>(row) * static_cast<size_t>(g.Cols()) + static_cast<size_t>(col);
  const std::vector<int16_t>& map = *g.Map;
  if (index >= map.size()) return Block;
  return map[index];
}
inline bool BlockAt(const Program& p, int x, int y) { return CellAt(p, x, y) == Block; }

void PlayStep(Program& p);
// The play step without its drawing (steps 1 to 17): for searches that
// step the rules many times and never look at the screen.
// With `moved`, the enemies' moves of this frame were made before
// (RunEnemiesMoved).
void PlayRules(Program& p, const Enemies* moved = nullptr);

// Steps 4 to 10 of the play step. `defeated` selects the round-end variant:
// no margins on the walls and ceiling, braking on landing, Airborne kept
// while falling.
void MovePlayerBody(Program& p, bool defeated);

}  // namespace hop
