// The frame loop's millisecond clock and its wait for the clock to move on.
// The clock counts from its start on the high-resolution counter, so that a
// wait can aim at the exact counter reading where a millisecond begins.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/sdl/system_timer.h"

namespace hop {

// Whole milliseconds from `origin` to `counter`, rounded down, at `hz`
// counts a second. Exact however long the program has run.
uint64_t CounterToMillis(uint64_t counter, uint64_t origin, uint64_t hz);
// The first counter reading at which CounterToMillis reaches `ms`.
uint64_t MillisToCounter(uint64_t ms, uint64_t origin, uint64_t hz);
// A span of counts in nanoseconds, rounded down.
uint64_t CountsToNanos(uint64_t counts, uint64_t hz);

class FramePacing {
 public:
  // The clock reads 0 from here on.
  void Start();
  uint32_t Ticks() const;
  uint64_t CounterHz() const { return counterHz_; }

  // The counter reading at which the clock will have moved on by `ms` from
  // its reading now; nothing when that moment has already come.
  std::optional<uint64_t> DeadlineAfter(uint32_t ms) const;
  // Returns when the counter reaches `deadline`. Sleeps through most of the
  // wait (a sleep can overrun on a busy machine), then polls the counter for
  // the last fraction of a millisecond.
  void WaitUntil(uint64_t deadline);

 private:
  SystemTimer timer_;
  uint64_t counterHz_ = 1;
  uint64_t counterOrigin_ = 0;
};

}  // namespace hop
