// The proof that a level has no clear while its enemies move: a search of a
// wider game that allows everything the real one allows, and more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "solve/solver.h"

namespace hop {

class RoundSearch;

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
  ProofRun Run(double budgetSeconds, int64_t maxStates, size_t maxBytes,
               const std::atomic<bool>* stop);

 private:
  std::shared_ptr<RoundSearch> wide_;
  std::string why_;  // the proof cannot hold, and why
};

}  // namespace hop
