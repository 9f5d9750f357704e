// Bouncers and walkers: motion and contact rules.
#pragma once

#include "core/program.h"

namespace hop {

void MoveBouncer(Program& p, int i);
void MoveWalker(Program& p, int i);
// Both enemy loops in their order; `contacts` adds B7, W4 and W5 (play only).
void RunEnemies(Program& p, bool contacts);

}  // namespace hop
