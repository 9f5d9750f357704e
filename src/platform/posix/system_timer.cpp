#include "platform/sdl/system_timer.h"

#include <time.h>

#include <cerrno>

namespace hop {

SystemTimer::SystemTimer() = default;
SystemTimer::~SystemTimer() = default;

// The scheduler's usual delay in waking a sleeper.
uint64_t SystemTimer::WakeMarginNanos() { return 300'000; }

void SystemTimer::Sleep(uint64_t nanoseconds) {
  if (nanoseconds == 0) return;
  // An absolute deadline on the monotonic clock: a sleep cut short by a
  // signal resumes towards the same moment instead of starting over.
  timespec wake{};
  clock_gettime(CLOCK_MONOTONIC, &wake);
  uint64_t at = static_cast<uint64_t>(wake.tv_sec) * 1'000'000'000 +
                static_cast<uint64_t>(wake.tv_nsec) + nanoseconds;
  wake.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  wake.tv_nsec = static_cast<long>(at % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

}  // namespace hop
