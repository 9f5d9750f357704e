#include "platform/sdl/system_timer.h"

#include <SDL.h>

namespace hop {

SystemTimer::SystemTimer() = default;
SystemTimer::~SystemTimer() = default;

// Linux sleeps already have a fine resolution: there is no system-wide
// timer period to raise or give back.
void SystemTimer::BeginPeriod() {}
void SystemTimer::EndPeriod() {}

void SystemTimer::Sleep(uint32_t microseconds) { SDL_Delay(microseconds / 1000); }

}  // namespace hop
