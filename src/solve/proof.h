// The proof that a level has no clear while its enemies move: a search of a
// wider game that allows everything the real one allows, and more; and every
// state of the real round, a frame at a time, in little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "solve/solver.h"

namespace hop {

class RoundSearch;
struct SideCheck;

struct ProofRun {
  bool Proven = false;  // no clear exists
  SearchRun Run;        // the wider search's own run
  std::string Why;      // why no proof was tried, when none was
};

// The wider game, set up from the round's start (the search's program is
// left there). Built before any search runs, so that it may run beside one.
class NoClearProof {
 public:
  explicit NoClearProof(RoundSearch& search);
  ProofRun Run(double budgetSeconds, int64_t maxStates, size_t maxBytes, SideCheck* side);
  // Every state of the real round, a frame at a time: proven when none
  // clears; else Run.Found, with a fastest clear's route. May run beside Run.
  ProofRun RunByFrames(double budgetSeconds, int64_t maxStates, size_t maxBytes, SideCheck* side);

 private:
  std::shared_ptr<RoundSearch> wide_;
  std::shared_ptr<RoundSearch> real_;  // the real round, for a pass by frames
  std::string why_;                    // the wider game's proof cannot hold, and why
};

}  // namespace hop
