// The search for a clear and the proof that none exists, side by side: on
// two threads, or taking turns on one (the browser's worker has one), with
// the same answer, counts and memory either way.
#pragma once

#include <cstddef>
#include <functional>

#include "solve/proof.h"
#include "solve/search.h"

namespace hop {

// What both sides gave, each cut where the other answered.
struct SidesResult {
  SearchStart Start;  // the round the search for a clear ran on
  SearchRun Run;      // the search for a clear
  ProofRun Frames;    // its pass by frames, when the search ran out of memory
  ProofRun Proven;    // the proof
};

// Runs both sides on rounds made by `newRound` (a fresh one each time it is
// called: taking turns, a side may be run again from the start with a
// longer turn). `bytes` is the memory of both together. Start.Search is
// null, with Start.Error, when the game did not load.
SidesResult RunSides(const SolveOptions& options, size_t bytes,
                     const std::function<SearchStart()>& newRound);

}  // namespace hop
