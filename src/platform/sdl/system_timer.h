// Sleeping between frames, to a little before the moment the frame loop
// waits for: the loop polls the clock for the rest. On Windows it also holds
// a 1 ms system timer period while it exists.
#pragma once

#include <cstdint>

namespace hop {

class SystemTimer {
 public:
  SystemTimer();
  ~SystemTimer();
  SystemTimer(const SystemTimer&) = delete;
  SystemTimer& operator=(const SystemTimer&) = delete;

  // How long before the moment waited for a sleep should end: about the
  // system's usual lateness in waking a sleeper.
  static uint64_t WakeMarginNanos();

  // Sleeps about this long; may overrun a little on a busy machine.
  void Sleep(uint64_t nanoseconds);

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // the waitable timer on Windows
};

}  // namespace hop
