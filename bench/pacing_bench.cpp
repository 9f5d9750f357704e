// The frame period at each game speed, on the real clock: the shell's
// pacing over a platform whose clock is the machine's. Expect 25 ms a frame
// at 100 %, 27.78 ms at 90 %, 33.33 ms at 75 % and 50 ms at 50 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "shell/main_loop.h"

namespace hop {
namespace {

// The runner's platform with the machine's clock and sleep.
class RealClockPlatform : public HeadlessPlatform {
 public:
  uint32_t Ticks() override {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }
  // A millisecond at a time, as the loop asks again, so that a sleep's
  // overrun on a busy machine adds little to the period measured.
  void Idle(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::microseconds(ms > 1 ? 1000 : 500));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void BM_FramePeriodAtSpeed(benchmark::State& state) {
  RealClockPlatform sys;
  Program p(sys);
  p.Comfort.Choices.SpeedPercent = static_cast<int>(state.range(0));
  for (auto _ : state) {
    p.Shell.FrameStart = p.Sys.Ticks();
    PaceFrame(p);
  }
  state.counters["speed_percent"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FramePeriodAtSpeed)
    ->Arg(100)
    ->Arg(90)
    ->Arg(75)
    ->Arg(50)
    ->Iterations(72)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hop
