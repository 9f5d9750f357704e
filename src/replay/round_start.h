// The start of a version-2 replay: a program that has started up (its game
// loaded, in a playback folder of its own) is set where the recorded round
// began, so that the round's own path from the menu starts it.
#pragma once

#include <string>

#include "core/program.h"
#include "services/replay_file.h"

namespace hop {

// Before pass 1: the generator, the frame counter, the menu, the key gates
// and the round end as the replay holds them. A save it carries must pass
// the save file's own check against the loaded game; it then becomes the
// game's save file in the playback folder (the player's own save of that
// game is never read, with or without one). False with `error`, the program
// then untouched but for the save file of the playback folder.
bool BeginReplayRound(Program& p, const ReplayData& replay, std::string& error);

}  // namespace hop
