// Sleeping between frames, and the system-wide timer period.
#pragma once

#include <cstdint>

namespace hop {

class SystemTimer {
 public:
  SystemTimer();
  ~SystemTimer();
  SystemTimer(const SystemTimer&) = delete;
  SystemTimer& operator=(const SystemTimer&) = delete;

  // Asks for (and gives back) a 1 ms timer period where the system has one.
  void BeginPeriod();
  void EndPeriod();
  // Sleeps about this long; may overrun a little on a busy machine.
  void Sleep(uint32_t microseconds);

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // the waitable timer on Windows
};

}  // namespace hop
