/*
 * Sleeps through SDL_Delay, which takes whole milliseconds: 2500 microseconds sleeps 2 ms.
 */
#include "platform/sdl/system_timer.h"

#include <SDL.h>

namespace hop {

SystemTimer::SystemTimer() = default;
SystemTimer::~SystemTimer() = default;

void SystemTimer::Sleep(uint32_t microseconds) { SDL_Delay(microseconds / 1000); }

}  // namespace hop
