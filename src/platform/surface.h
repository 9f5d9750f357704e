// An off-screen picture in plain memory: the only picture type the program uses.
#pragma once

#include <cstdint>
#include <vector>

namespace hop {

// Colours are stored exactly as the program computes them: red + 256 * green
// + 65536 * blue, top byte 0. Bitwise raster operations act on these values.
using Colour = uint32_t;

constexpr Colour Rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 255u) | ((g & 255u) << 8) | ((b & 255u) << 16);
}
constexpr unsigned RedOf(Colour c) { return c & 255u; }
constexpr unsigned GreenOf(Colour c) { return (c >> 8) & 255u; }
constexpr unsigned BlueOf(Colour c) { return (c >> 16) & 255u; }

struct Surface {
  int W = 0;  // drawing area, pixels
  int H = 0;
  std::vector<Colour> Px;  // row-major, W * H

  void Resize(int w, int h, Colour fill = 0) {
    W = w < 0 ? 0 : w;
    H = h < 0 ? 0 : h;
    Px.assign(static_cast<size_t>(W) * static_cast<size_t>(H), fill);
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
  Colour At(int x, int y) const { return Px[static_cast<size_t>(y) * W + x]; }
  Colour& At(int x, int y) { return Px[static_cast<size_t>(y) * W + x]; }
};

}  // namespace hop
