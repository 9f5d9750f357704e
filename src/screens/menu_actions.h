// What the title and round-end menus share.
#pragma once

#include "core/program.h"
#include "platform/media.h"

namespace hop {

// Starts (or resumes) a round from a menu choice; only when the round is
// ready does play begin, with the confirm spent and the accept sound.
void StartRoundFromMenu(Program& p, bool resume);

// Moves the menu cursor over `rows` rows on a gated press of the down key,
// then of the up key, wrapping round, with `sound` for each move. Row 1 is
// stepped over when `rowOneAvailable` (asked only there) says it is not.
void MoveMenuCursor(Program& p, int rows, bool (*rowOneAvailable)(Program&), SoundName sound);

// Re-arms the menu keys (confirm, up, down, and the save key if asked).
void RearmMenuKeys(Program& p, bool saveKey);

}  // namespace hop
