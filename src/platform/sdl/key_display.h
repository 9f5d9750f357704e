// The input display: the eight bound keys, those held lit, drawn small and
// half see-through in the window's lower left corner, over the game's
// picture at the window's own resolution (never into the picture).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace hop {

// `held`: bit i for the i-th bound key (jump, spare, left, right, down, up,
// pause, save). The renderer's logical size is the game's 224 x 224.
void DrawHeldKeys(SDL_Renderer* renderer, uint8_t held);

}  // namespace hop
