// Bouncers and walkers: motion and contact rules.
#pragma once

#include "core/program.h"

namespace hop {

void MoveBouncer(Program& p, int i);
void MoveWalker(Program& p, int i);
// Both enemy loops in their order; `contacts` adds B7, W4 and W5 (play only).
void RunEnemies(Program& p, bool contacts);
// RunEnemies(p, true) for a search that made the moves once (RunEnemies
// without contacts on the same enemies, which did not fail) and steps many
// players against them: each enemy takes its moved place in its turn, then
// meets the player, so a contact that fails leaves the rest unmoved as the
// real loop does.
void RunEnemiesMoved(Program& p, const Enemies& moved);

}  // namespace hop
