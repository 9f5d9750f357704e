#include "platform/sdl/system_timer.h"

#include <windows.h>
// timeapi.h needs the types of windows.h first.
#include <timeapi.h>

// Newer than the system headers here; the value is fixed by the Windows API.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace hop {

SystemTimer::SystemTimer() {
  // Sleeps and timer waits end on the system's timer ticks: 1 ms ticks
  // while the program runs.
  timeBeginPeriod(1);
  // A high-resolution timer where the system has one (Windows 10 1803 on),
  // else an ordinary waitable timer, whose wait follows the timer period.
  handle_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
  if (!handle_) handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

SystemTimer::~SystemTimer() {
  if (handle_) CloseHandle(handle_);
  timeEndPeriod(1);
}

// A wait ends on a 1 ms timer tick and may run a tick over.
uint64_t SystemTimer::WakeMarginNanos() { return 2'000'000; }

void SystemTimer::Sleep(uint64_t nanoseconds) {
  uint64_t microseconds = nanoseconds / 1000;
  if (microseconds == 0) return;
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(microseconds) * 10;  // relative, in 100 ns steps
  if (handle_ && SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(handle_, INFINITE);
  } else {
    ::Sleep(static_cast<DWORD>(microseconds / 1000));
  }
}

}  // namespace hop
