#include "platform/sdl/window_icon.h"

#include <cstdlib>

namespace hop {

namespace {

constexpr uint32_t Outline = 0xFF1A1A2Eu;
constexpr uint32_t Body = 0xFF3CB44Bu;
constexpr uint32_t Belly = 0xFFB8F0A0u;
constexpr uint32_t Eye = 0xFFFFFFFFu;
constexpr uint32_t Ground = 0xFF8A5A2Bu;

struct Canvas {
  std::vector<uint32_t> Px = std::vector<uint32_t>(IconSize * IconSize, 0);
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < IconSize && y < IconSize) Px[y * IconSize + x] = c;
  }
  // An ellipse with centre (cx, cy) and half-axes (rx, ry), in half pixels
  // so the figure can sit between pixel centres.
  void Ellipse(int cx2, int cy2, int rx2, int ry2, uint32_t c) {
    for (int y = 0; y < IconSize; ++y) {
      for (int x = 0; x < IconSize; ++x) {
        long dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
        if (dx * dx * ry2 * ry2 + dy * dy * rx2 * rx2 <= long(rx2) * rx2 * ry2 * ry2) Set(x, y, c);
      }
    }
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      Set(x0 + 1, y0, c);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
};

}  // namespace

std::vector<uint32_t> DrawWindowIcon() {
  Canvas c;
  // Legs tucked back, as at the top of a jump.
  c.Line(11, 18, 7, 23, Outline);
  c.Line(7, 23, 10, 25, Outline);
  c.Line(19, 19, 22, 24, Outline);
  c.Line(22, 24, 25, 24, Outline);
  // Body with its outline, belly and eye.
  c.Ellipse(32, 24, 23, 19, Outline);
  c.Ellipse(32, 24, 21, 17, Body);
  c.Ellipse(30, 30, 11, 7, Belly);
  c.Ellipse(40, 16, 7, 7, Outline);
  c.Ellipse(40, 16, 5, 5, Eye);
  c.Ellipse(42, 16, 2, 3, Outline);
  // The ground it left.
  for (int x = 3; x < 29; ++x) {
    if (x % 4 != 3) c.Set(x, 29, Ground);
  }
  c.Line(4, 30, 27, 30, Ground);
  return c.Px;
}

}  // namespace hop
