#include "platform/sdl/frame_pacing.h"

#include <SDL.h>
#include <time.h>

#include <cerrno>

namespace hop {

// Each splits the count into whole seconds and the rest, so that no product
// overflows 64 bits.
uint64_t CounterToMillis(uint64_t counter, uint64_t origin, uint64_t hz) {
  uint64_t d = counter - origin;
  return d / hz * 1000 + d % hz * 1000 / hz;
}

uint64_t MillisToCounter(uint64_t ms, uint64_t origin, uint64_t hz) {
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
  uint64_t deadline = MillisToCounter(CounterToMillis(now, counterOrigin_, counterHz_) + ms,
                                      counterOrigin_, counterHz_);
  if (deadline <= now) return std::nullopt;
  return deadline;
}

void FramePacing::WaitUntil(uint64_t deadline) {
  uint64_t now = SDL_GetPerformanceCounter();
  if (deadline <= now) return;
  uint64_t leftNs = CountsToNanos(deadline - now, counterHz_);
#ifdef __linux__
  // An absolute deadline on the monotonic clock: a sleep cut short by a
  // signal resumes towards the same moment instead of starting over. It
  // wakes this much before the deadline: the scheduler's usual delay.
  constexpr uint64_t PollNanos = 300'000;
  if (leftNs > PollNanos) {
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    uint64_t at = static_cast<uint64_t>(wake.tv_sec) * 1'000'000'000 +
                  static_cast<uint64_t>(wake.tv_nsec) + leftNs - PollNanos;
    wake.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    wake.tv_nsec = static_cast<long>(at % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
#else
  if (leftNs > 2'000'000) timer_.Sleep(static_cast<uint32_t>((leftNs - 2'000'000) / 1000));
#endif
  while (SDL_GetPerformanceCounter() < deadline) {
  }
}

}  // namespace hop
