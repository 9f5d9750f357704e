// MIDI songs on the page's synthesizer: the browser's SDL_mixer has none.
#pragma once

#include <memory>

#include "platform/sdl/sdl_media.h"

namespace hop {

std::unique_ptr<MidiOutput> MakePageMidi();

}  // namespace hop
