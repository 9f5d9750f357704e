// The desktop backend on SDL2. This header names no SDL type, so the entry
// point can create the backend without including SDL.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_media.h"

namespace hop {

// Creates the desktop backend (window hidden until ShowWindow). Returns null
// with `error` set when no window system is available.
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error);
// Where the input display goes instead of over the picture: called with the
// keys held (bit i: the i-th game key) whenever they change, -1 when the
// display is turned off.
using HeldKeysBeside = std::function<void(int held)>;
// The same, with MIDI songs played on `midi` instead of the mixer, and the
// input display handed to `beside` when one is given (the page shows it
// beside its picture, which has no pixels to spare).
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error, std::unique_ptr<MidiOutput> midi,
                                          HeldKeysBeside beside = {});

}  // namespace hop
