// A found route as a replay, proven by playing it in the headless runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "services/replay_file.h"
#include "solve/solver.h"

namespace hop {

// The route (one action a frame) as key events, from the pass after
// `startPass` on.
void RouteEvents(const std::vector<uint8_t>& route, int64_t startPass, const Settings& keys,
                 std::vector<std::string>& lines);

// Plays the replay in the runner: true when it reproduces the clear. The
// replay gains its parsed events and the runner's digests as its checks;
// `track`, when given, the player's positions, jumps and stomps of that run.
bool ConfirmReplay(ReplayData& replay, const std::string& programDir, std::string& error,
                   RouteTrack* track = nullptr);

}  // namespace hop
