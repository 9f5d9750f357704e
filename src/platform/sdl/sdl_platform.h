// The desktop backend on SDL2. This header names no SDL type, so the entry
// point can create the backend without including SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_media.h"

namespace hop {

// Creates the desktop backend (window hidden until ShowWindow). Returns null
// with `error` set when no window system is available.
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error);
// The same, with MIDI songs played on `midi` instead of the mixer.
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error, std::unique_ptr<MidiOutput> midi);

}  // namespace hop
