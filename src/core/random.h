// The program's one pseudo-random generator: uniform numbers in [0, 1).
#pragma once

#include <cstdint>
#include <random>

namespace hop {

// mt19937_64 is specified bit for bit by the standard, and the conversion to
// [0, 1) below is ours, so the same seed gives the same numbers everywhere
// (std::uniform_real_distribution is not portable across libraries).
struct Rng {
  std::mt19937_64 Engine{1};

  void Seed(uint64_t seed) { Engine.seed(seed); }
  double Next() { return static_cast<double>(Engine() >> 11) * 0x1.0p-53; }
};

}  // namespace hop
