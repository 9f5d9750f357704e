// The desktop backend on SDL2. This header names no SDL type, so the entry
// point can create the backend without including SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace hop {

// Creates the desktop backend (window hidden until ShowWindow). Returns null
// with `error` set when no window system is available.
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error);

}  // namespace hop
