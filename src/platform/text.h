// Text rasterising through SDL2_ttf (platform/sdl_codecs/), for the
// backends that draw (headless, sdl, web): the VL Gothic face (found through
// fontconfig on Linux, shipped beside the program on Windows and the page),
// monochrome glyphs, so frames are identical on every machine with the same
// font.
#pragma once

#include <memory>
#include <string>

#include "platform/surface.h"

namespace hop {

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Whether the face has a glyph for every character of `utf8` (bytes that
  // are not UTF-8 stand for U+FFFD, as when they are drawn).
  bool Covers(const std::string& utf8);
  // Draws from `file` from now on: a face holding the same glyphs as
  // before, and more.
  void UseFontFile(const std::string& file);
  void Draw(Surface& target, int x, int y, int pixelSize, Colour colour, const std::string& utf8);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hop
