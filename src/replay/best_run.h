// Best runs: a kept round whose clear beat the game's record, written as a
// replay of that round next to the library.
#pragma once

#include <string>

#include "replay/round_keeper.h"

namespace hop {

// Where the best run of the game with this digest is kept.
std::string BestRunPath(const Program& p, const std::string& sha256);

// Writes `round` as the loaded game's best run, atomically; false when it
// could not be written.
bool WriteBestRun(const Program& p, const KeptRound& round);

}  // namespace hop
