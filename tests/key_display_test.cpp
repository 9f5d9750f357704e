// The keys shown are drawn over the picture in the window. The renderer's
// colour then clears the next frame, the bars beside a fullscreen picture
// included: with Show keys on they turned white and stayed so.
#include "platform/sdl/key_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace hop {
namespace {

TEST(KeyDisplay, LeavesTheRenderersColourAndBlendingAsTheyFoundThem) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 224, 224, 32, SDL_PIXELFORMAT_RGBA8888);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  for (const uint8_t held : {uint8_t{0}, uint8_t{0x01}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(held));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    DrawHeldKeys(renderer, held);
    Uint8 r = 1, g = 1, b = 1, a = 1;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    EXPECT_EQ((r | g | b), 0);
    EXPECT_EQ(a, 255);
    SDL_BlendMode mode = SDL_BLENDMODE_ADD;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);
    // The next frame's clear, where the bars are: black.
    SDL_RenderClear(renderer);
    Uint32 corner = 0;
    SDL_Rect at{223, 0, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGBA8888, &corner, 4), 0);
    EXPECT_EQ(corner, 0x000000FFu);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace hop
