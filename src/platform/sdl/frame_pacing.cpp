/*
 * Converts between high-resolution counter readings and milliseconds since Start, and waits for a
 * counter deadline. Start must run first; until then hz is 1 and origin 0.
 */
#include "platform/sdl/frame_pacing.h"

#include <SDL.h>

namespace hop {

// Each splits the count into whole seconds and the rest, so that no product
// overflows 64 bits.
uint64_t CounterToMillis(uint64_t counter, uint64_t origin, uint64_t hz) {
  uint64_t d = counter - origin;
  // With hz 10,000,000 and d 25,000,123: 2 * 1000 + 5,000,123 * 1000 / 10,000,000 = 2000 + 500 =
  // 2500 ms.
  return d / hz * 1000 + d % hz * 1000 / hz;
}

uint64_t MillisToCounter(uint64_t ms, uint64_t origin, uint64_t hz) {
  // Rounds up. With hz 3 and ms 500, this gives origin + 2; counter 2 reads 666 ms, and counter 1
  // reads only 333.
  return origin + ms / 1000 * hz + (ms % 1000 * hz + 999) / 1000;
}

uint64_t CountsToNanos(uint64_t counts, uint64_t hz) {
  return counts / hz * 1'000'000'000 + counts % hz * 1'000'000'000 / hz;
}

void FramePacing::Start() {
  counterHz_ = SDL_GetPerformanceFrequency();
  counterOrigin_ = SDL_GetPerformanceCounter();
}

uint32_t FramePacing::Ticks() const {
  return static_cast<uint32_t>(
      CounterToMillis(SDL_GetPerformanceCounter(), counterOrigin_, counterHz_));
}

std::optional<uint64_t> FramePacing::DeadlineAfter(uint32_t ms) const {
  uint64_t now = SDL_GetPerformanceCounter();
  // Aims at the start of millisecond now + ms, not at exactly ms from now, so frames keep to
  // whole-millisecond boundaries.
  uint64_t deadline = MillisToCounter(CounterToMillis(now, counterOrigin_, counterHz_) + ms,
                                      counterOrigin_, counterHz_);
  // Happens for ms 0, whose deadline is the start of the current millisecond.
  if (deadline <= now) return std::nullopt;
  return deadline;
}

void FramePacing::WaitUntil(uint64_t deadline) {
  uint64_t now = SDL_GetPerformanceCounter();
  if (deadline <= now) return;
  uint64_t leftNs = CountsToNanos(deadline - now, counterHz_);
  uint64_t margin = SystemTimer::WakeMarginNanos();
  // A wait no longer than the margin is spent wholly in the polling loop below.
  if (leftNs > margin) timer_.Sleep(leftNs - margin);
  while (SDL_GetPerformanceCounter() < deadline) {
  }
}

}  // namespace hop
