#include "play/player.h"

namespace hop {

// Placeholder until play is built.
int16_t CellAt(const Program&, int, int) { return Block; }
void PlayStep(Program&) {}
void MovePlayerBody(Program&, bool) {}

}  // namespace hop
