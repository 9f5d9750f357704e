#include "services/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hop {

namespace {

// Separate surfaces never overlap; saying so lets the compiler vectorise.
void AndRow(Colour* __restrict out, const Colour* __restrict in, int n) {
  for (int i = 0; i < n; ++i) out[i] &= in[i];
}
void XorRow(Colour* __restrict out, const Colour* __restrict in, int n) {
  for (int i = 0; i < n; ++i) out[i] ^= in[i];
}

}  // namespace

void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               RasterOp op) {
  // Clip against the destination; source pixels outside src read as black.
  int x0 = std::max(0, -dx);
  int y0 = std::max(0, -dy);
  int x1 = std::min(w, dst.W - dx);
  int y1 = std::min(h, dst.H - dy);
  if (x0 >= x1 || y0 >= y1) return;
  // Columns (relative to the block) whose source lies inside src.
  const int in0 = std::clamp(-sx, x0, x1);
  const int in1 = std::clamp(src.W - sx, in0, x1);
  for (int y = y0; y < y1; ++y) {
    Colour* out = &dst.Px[static_cast<size_t>(dy + y) * dst.W + dx];
    const int syy = sy + y;
    const bool rowInside = syy >= 0 && syy < src.H;
    const int a = rowInside ? in0 : x1;  // black before a and from b on
    const int b = rowInside ? in1 : x1;
    const Colour* in = rowInside ? &src.Px[static_cast<size_t>(syy) * src.W + sx] : nullptr;
    switch (op) {
      case RasterOp::Copy:
        std::fill(out + x0, out + a, Colour{0});
        std::copy(in + a, in + b, out + a);
        std::fill(out + b, out + x1, Colour{0});
        break;
      case RasterOp::And:
        std::fill(out + x0, out + a, Colour{0});
        AndRow(out + a, in + a, b - a);
        std::fill(out + b, out + x1, Colour{0});
        break;
      case RasterOp::Invert:  // black is the identity of exclusive or
        XorRow(out + a, in + a, b - a);
        break;
    }
  }
}

int PointsToPixels(int points) { return static_cast<int>(std::nearbyint(points * 96.0 / 72.0)); }

Colour PaletteColour(const Program& p, PaletteRole role) { return p.Gfx.Palette[role]; }

void DrawText(Program& p, int x, int y, int size, Colour colour, const std::string& text) {
  p.Sys.DrawText(p.Gfx.ScreenBuffer, x, y, PointsToPixels(size), colour, text);
}

void DrawOutlinedText(Program& p, int x, int y, int size, Colour outlineColour, Colour textColour,
                      const std::string& text) {
  DrawText(p, x, y - 1, size, outlineColour, text);
  DrawText(p, x - 1, y, size, outlineColour, text);
  DrawText(p, x, y + 1, size, outlineColour, text);
  DrawText(p, x + 1, y, size, outlineColour, text);
  DrawText(p, x, y, size, textColour, text);
}

void FillBox(Program& p, int x1, int y1, int x2, int y2, Colour colour) {
  Surface& s = p.Gfx.ScreenBuffer;
  int left = std::max(0, std::min(x1, x2));
  int right = std::min(s.W - 1, std::max(x1, x2));
  int top = std::max(0, std::min(y1, y2));
  int bottom = std::min(s.H - 1, std::max(y1, y2));
  for (int y = top; y <= bottom; ++y) {
    std::fill_n(&s.Px[static_cast<size_t>(y) * s.W + left], std::max(0, right - left + 1), colour);
  }
}

void DimFrozenFrame(Program& p, const Surface& frozen) {
  Surface& screen = p.Gfx.ScreenBuffer;
  for (size_t i = 0; i < screen.Px.size() && i < frozen.Px.size(); ++i) {
    screen.Px[i] = (frozen.Px[i] >> 3) & 0x1F1F1Fu;
  }
}

void FillCircle(Program& p, int x, int y, int radius, Colour colour) {
  Surface& s = p.Gfx.ScreenBuffer;
  if (radius < 0) return;
  // A pixel belongs to the disc when its centre lies within radius + 1/2 of
  // the centre; the disc's edge pixels (those with an outside 4-neighbour)
  // form the outline.
  const long limit = static_cast<long>(radius) * radius + radius;
  auto inDisc = [&](int dx, int dy) {
    return static_cast<long>(dx) * dx + static_cast<long>(dy) * dy <= limit;
  };
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (!inDisc(dx, dy) || !s.Inside(x + dx, y + dy)) continue;
      bool edge =
          !inDisc(dx + 1, dy) || !inDisc(dx - 1, dy) || !inDisc(dx, dy + 1) || !inDisc(dx, dy - 1);
      s.At(x + dx, y + dy) = edge ? colour : p.Gfx.FillColour;
    }
  }
}

void ComposeLevelView(const LevelView& level, const Surface& sheet, Surface& dst, int viewX,
                      int viewY) {
  // Black where the view leaves the level.
  std::fill(dst.Px.begin(), dst.Px.end(), Colour{0});
  const int tile = 32;
  const int levelW = level.Cols * tile;
  const int levelH = level.Rows * tile;
  int firstCol = std::max(0, static_cast<int>(std::floor(viewX / 32.0)));
  int firstRow = std::max(0, static_cast<int>(std::floor(viewY / 32.0)));
  int lastCol = std::min(level.Cols - 1, static_cast<int>(std::floor((viewX + dst.W - 1) / 32.0)));
  int lastRow = std::min(level.Rows - 1, static_cast<int>(std::floor((viewY + dst.H - 1) / 32.0)));
  if (levelW <= 0 || levelH <= 0) return;
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) {
      int cell = level.SheetCells[static_cast<size_t>(r) * level.Cols + c];
      BlockCopy(dst, c * tile - viewX, r * tile - viewY, tile, tile, sheet, cell * tile, 0);
    }
  }
}

void DrawViewport(Program& p) {
  // Computed without a 16-bit limit: a defeated player may fall past the
  // level's edge, and the view then shows black there instead of failing.
  int vx = p.Hero.PlayerX - 96;
  int vy = p.Hero.PlayerY - 96;
  ComposeLevelView(p.Gfx.Level, p.Gfx.TileSheet, p.Gfx.ScreenBuffer, vx, vy);
}

void DrawSprite(Program& p, int x, int y, int imageX, int imageY, int maskX, int maskY) {
  BlockCopy(p.Gfx.ScreenBuffer, x, y, 32, 32, p.Gfx.TileSheet, maskX, maskY, RasterOp::And);
  BlockCopy(p.Gfx.ScreenBuffer, x, y, 32, 32, p.Gfx.TileSheet, imageX, imageY, RasterOp::Invert);
}

namespace {

// The sheet cell an enemy is drawn with, or -1 for none: a walker by its
// direction, a stomped one flat; a bouncer only while it is in play.
int EnemyCell(const Enemies& e, EnemyId id) {
  const size_t i = static_cast<size_t>(id.Index);
  if (id.Kind == EnemyKind::Bouncer) return e.BouncerAlive[i] == 1 ? 7 : -1;
  if (e.WalkerState[i] == 1) return 8 + e.WalkerDir[i];
  return e.WalkerState[i] == 2 ? 10 : -1;
}

}  // namespace

void DrawActors(Program& p) {
  const Enemies& e = p.Foes;
  const Player& h = p.Hero;
  // Plain int: an actor far off screen is simply clipped.
  auto screenX = [&](int x) { return x - h.PlayerX + 96; };
  auto screenY = [&](int y) { return y - h.PlayerY + 96; };
  // In the list's order: a bouncer passing a walker is drawn over it.
  for (const EnemyId id : e.All()) {
    const int cell = EnemyCell(e, id);
    if (cell < 0) continue;
    DrawSprite(p, screenX(e.X(id)), screenY(e.Y(id)), cell * 32, 0, cell * 32, 32);
  }
  DrawSprite(p, 96, 96, h.PlayerFrame * 32, 0, h.PlayerFrame * 32, 32);
}

void DrawSkinPiece(Program& p, int n) {
  if (n < 0 || n > 16) return;
  const SkinPiece& s = p.Game.SkinPieces[static_cast<size_t>(n)];
  if (s.Width <= 0 || s.Height <= 0) return;
  BlockCopy(p.Gfx.ScreenBuffer, s.DstX, s.DstY, s.Width, s.Height, p.Gfx.TileSheet, s.SrcX, s.SrcY);
}

Colour BlendColour(Colour target, Colour base, int step) {
  int inverse = 15 - step;
  Colour result = 0;
  for (int k = 0; k < 3; ++k) {
    int t = static_cast<int>((target >> (8 * k)) & 255u);
    int b = static_cast<int>((base >> (8 * k)) & 255u);
    int c = (t * step + b * inverse) / 15;
    result |= static_cast<Colour>(c & 255) << (8 * k);
  }
  return result;
}

void InitBackdropStrip(Graphics& g) {
  // Two cells: x 0 holds the built-in tile, x 32 the loaded game's tile.
  Surface& strip = g.BackdropStrip.Edit();
  strip.Resize(64, 32, 0);
  // A calm two-tone tile: a soft blue ground with a lighter diagonal band and
  // a small star, so the scrolling is visible without being busy.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int d = (x + y) % 32;
      Colour c = Rgb(40, 60, 110);
      if (d < 6) c = Rgb(60, 85, 140);
      int sx = std::abs(x - 22), sy = std::abs(y - 9);
      if ((sx == 0 && sy <= 2) || (sy == 0 && sx <= 2)) c = Rgb(230, 230, 170);
      strip.At(x, y) = c;
    }
  }
}

}  // namespace hop
