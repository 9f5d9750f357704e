// The program's one pseudo-random generator: uniform numbers in [0, 1).
#pragma once

#include <cstdint>
#include <random>

namespace hop {

// mt19937_64 is specified bit for bit by the standard, and the conversion to
// [0, 1) below is ours, so the same seed gives the same numbers everywhere
// (std::uniform_real_distribution is not portable across libraries).
//
// The generator's state is kept as the seed and the count of numbers drawn
// since: two numbers every library writes alike, unlike the engine's own
// text form, so a replay can start a round with the generator where it was.
struct Rng {
  std::mt19937_64 Engine{1};
  uint64_t SeedUsed = 1;
  uint64_t Draws = 0;

  void Seed(uint64_t seed) {
    Engine.seed(seed);
    SeedUsed = seed;
    Draws = 0;
  }
  // The state after `draws` numbers from `seed`; costs a moment per million.
  void Restore(uint64_t seed, uint64_t draws) {
    Seed(seed);
    Engine.discard(draws);
    Draws = draws;
  }
  double Next() {
    ++Draws;
    return static_cast<double>(Engine() >> 11) * 0x1.0p-53;
  }
};

}  // namespace hop
