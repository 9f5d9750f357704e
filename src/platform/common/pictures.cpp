/*
 * Loads a picture file through SDL_image into a Surface, and writes a Surface out as a PNG.
 * Loading converts whatever IMG_Load returns to 32-bit RGBA, so red, green and blue are bytes 0, 1
 * and 2 of each four, and alpha is dropped. Saving packs pixels into a 24-bit RGB surface. Each
 * function frees the SDL surfaces it creates before returning.
 */
#include "platform/pictures.h"

#include <SDL.h>
#include <SDL_image.h>

namespace hop {

bool LoadPictureFile(const std::string& path, Surface& out, std::string& error) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    error = IMG_GetError();
    return false;
  }
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  // Freed right after conversion, so it is released whether or not conversion succeeded.
  SDL_FreeSurface(raw);
  if (!rgb) {
    error = SDL_GetError();
    return false;
  }
  out.Resize(rgb->w, rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    // Rows are stepped by pitch, which may exceed four bytes times the width.
    const Uint8* row = static_cast<const Uint8*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    for (int x = 0; x < rgb->w; ++x) {
      out.At(x, y) = Rgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]);
    }
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return true;
}

bool SavePng(const std::string& path, const Surface& s) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s.W, s.H, 24, SDL_PIXELFORMAT_RGB24);
  if (!out) return false;
  SDL_LockSurface(out);
  for (int y = 0; y < s.H; ++y) {
    Uint8* row = static_cast<Uint8*>(out->pixels) + static_cast<size_t>(y) * out->pitch;
    for (int x = 0; x < s.W; ++x) {
      Colour c = s.At(x, y);
      row[3 * x] = static_cast<Uint8>(RedOf(c));
      row[3 * x + 1] = static_cast<Uint8>(GreenOf(c));
      row[3 * x + 2] = static_cast<Uint8>(BlueOf(c));
    }
  }
  SDL_UnlockSurface(out);
  bool ok = IMG_SavePNG(out, path.c_str()) == 0;
  SDL_FreeSurface(out);
  return ok;
}

}  // namespace hop
