// Sleeping between frames. On Windows it also holds a 1 ms system timer
// period while it exists.
#pragma once

#include <cstdint>

namespace hop {

class SystemTimer {
 public:
  SystemTimer();
  ~SystemTimer();
  SystemTimer(const SystemTimer&) = delete;
  SystemTimer& operator=(const SystemTimer&) = delete;

  // Sleeps about this long; may overrun a little on a busy machine.
  void Sleep(uint32_t microseconds);

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // the waitable timer on Windows
};

}  // namespace hop
