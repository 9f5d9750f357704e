#include "play/enemies.h"

namespace hop {

// Placeholder until the enemies are built.
void MoveBouncer(Program&, int) {}
void MoveWalker(Program&, int) {}
void RunEnemies(Program&, bool) {}

}  // namespace hop
