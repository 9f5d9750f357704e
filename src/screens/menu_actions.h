// What the title and round-end menus share.
#pragma once

#include "core/program.h"

namespace hop {

// Starts (or resumes) a round from a menu choice; only when the round is
// ready does play begin, with the confirm spent and the accept sound.
void StartRoundFromMenu(Program& p, bool resume);

}  // namespace hop
