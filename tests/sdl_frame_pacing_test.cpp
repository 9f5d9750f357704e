// The frame loop's clock on the high-resolution counter: the counter maths
// behind its millisecond edges, the wait for an edge, and the system sleep
// the wait spends most of its time in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/sdl/frame_pacing.h"
#include "platform/sdl/system_timer.h"

namespace hop {
namespace {

// Counter rates met in practice: Linux (nanoseconds), Windows, the old ACPI
// timer's odd rate, and SDL's millisecond fallback.
constexpr uint64_t Rates[] = {1'000'000'000, 10'000'000, 3'579'545, 1'000};

TEST(FramePacing, MillisecondEdgesFallOnTheirFirstCounterReading) {
  // Long runs too: 400 days overflow a counts-times-1000 product at 1 GHz.
  constexpr uint64_t Millis[] = {1, 25, 999, 1000, 1001, 4'294'967'295, 34'560'000'000};
  constexpr uint64_t Origins[] = {0, 31'536'000'000'000'000};  // a year's uptime at 1 GHz
  for (uint64_t hz : Rates) {
    for (uint64_t origin : Origins) {
      for (uint64_t ms : Millis) {
        uint64_t edge = MillisToCounter(ms, origin, hz);
        EXPECT_EQ(CounterToMillis(edge, origin, hz), ms) << hz << " " << origin << " " << ms;
        EXPECT_EQ(CounterToMillis(edge - 1, origin, hz), ms - 1)
            << hz << " " << origin << " " << ms;
      }
    }
  }
  // Between two edges the clock rounds down; an edge between two readings
  // is the later one.
  EXPECT_EQ(CounterToMillis(5 + 3'579'544, 5, 3'579'545), 999u);
  EXPECT_EQ(CounterToMillis(5 + 3'579'545, 5, 3'579'545), 1000u);
  EXPECT_EQ(MillisToCounter(1, 5, 3'579'545), 5u + 3'580);
}

TEST(FramePacing, CountsToNanosecondsStayExactOnLongRuns) {
  struct Case {
    uint64_t Counts, Hz, Nanos;
  } cases[] = {
      {1'234'567'890, 1'000'000'000, 1'234'567'890},
      {20'000'000'000, 1'000'000'000, 20'000'000'000},  // 20 s overflow counts * 10^9
      {1, 10'000'000, 100},
      {250'000, 10'000'000, 25'000'000},
      {345'600'000'000'000, 10'000'000, 34'560'000'000'000'000},  // 400 days
      {1, 3'579'545, 279},                                        // rounded down
      {3'579'545, 3'579'545, 1'000'000'000},
      {7, 1'000, 7'000'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountsToNanos(c.Counts, c.Hz), c.Nanos) << c.Counts << " at " << c.Hz;
  }
}

TEST(FramePacing, WaitReturnsOnceTheClockHasReachedItsEdge) {
  FramePacing pacing;
  pacing.Start();
  for (uint32_t ms : {1u, 2u, 5u}) {
    uint32_t before = pacing.Ticks();
    std::optional<uint64_t> deadline = pacing.DeadlineAfter(ms);
    ASSERT_TRUE(deadline) << ms;
    pacing.WaitUntil(*deadline);
    EXPECT_GE(SDL_GetPerformanceCounter(), *deadline) << ms;
    EXPECT_GE(pacing.Ticks() - before, ms) << ms;
  }
}

TEST(SystemTimer, SleepNeverEndsBeforeItsTime) {
  SystemTimer timer;
  for (uint64_t ns : {1'000u, 250'000u, 1'500'000u, 3'000'000u}) {
    auto start = std::chrono::steady_clock::now();
    timer.Sleep(ns);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(ns)) << ns;
  }
}

}  // namespace
}  // namespace hop
