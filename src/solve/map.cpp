/*
 * Draws a solver result as one PNG picture. The level is scaled down by a whole divisor, and over
 * it go tinted unreached open cells, faint enemy tracks, the route with jump and stomp marks, goal
 * and start outlines, and finally a legend strip below. MapSizeFor picks the divisor, and
 * DrawSolveMap then paints these layers in a fixed order onto a Canvas, so later layers cover
 * earlier ones, before saving. Level coordinates reach picture pixels only through Canvas::At,
 * which divides by the divisor.
 */
#include "solve/map.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/pictures.h"
#include "services/draw.h"

namespace hop {

namespace {

// Legend strip height and minimum picture width, in picture pixels, fixed whatever the divisor, so
// even a tiny level yields at least a 720-wide picture with room for the legend.
constexpr int LegendH = 84;
constexpr int LegendMinW = 720;
constexpr int TextPoints = 10;  // 13 pixels
// Only an estimate of glyph width, used to space legend keys; text is not measured.
constexpr int CharW = 7;        // about, for laying the legend out

// The map picture: a program of its own whose screen is the whole picture,
// so the drawing toolkit and the platform's text draw into it.
class Canvas {
 public:
  // platform_ is declared before p_, so it is constructed first and p_ can be built from it; the
  // screen buffer starts filled with colour 0.
  Canvas(const MapSize& size) : p_(platform_), k_(size.Divisor) {
    p_.Gfx.ScreenBuffer.Resize(size.W, size.H, 0);
  }
  Program& P() { return p_; }
  Surface& S() { return p_.Gfx.ScreenBuffer; }
  // Truncating division: with k = 3, level pixel 100 becomes 33 and 31 becomes 10.
  int At(int levelPx) const { return levelPx / k_; }

  // A line between two level points, `width` pixels across.
  void Line(int x0, int y0, int x1, int y1, int width, Colour c) {
    // Bresenham's line over the scaled endpoints; each step fills a square of `width` pixels, e.g.
    // width 3 gives lo = -1, hi = 1, a 3 x 3 box, and width 4 gives -1..2.
    x0 = At(x0), y0 = At(y0), x1 = At(x1), y1 = At(y1);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int lo = -(width - 1) / 2, hi = width / 2;
    // err starts at dx + dy with dy negative; a step may move in x, y or both, and the loop ends
    // only on reaching the exact end point.
    for (int err = dx + dy;;) {
      FillBox(p_, x0 + lo, y0 + lo, x0 + hi, y0 + hi, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // The same, half blended into what is under it.
  void FaintLine(int x0, int y0, int x1, int y1, Colour c) {
    x0 = At(x0), y0 = At(y0), x1 = At(x1), y1 = At(y1);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      // Pixels are written directly here, so each one is checked against the surface first.
      if (S().Inside(x0, y0)) S().At(x0, y0) = BlendColour(c, S().At(x0, y0), 8);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // An outline `width` pixels thick just inside the map cell.
  void CellOutline(int row, int col, int width, Colour c) {
    // A map cell is 32 level pixels; the thickness is kept between 1 and a third of the scaled
    // cell, e.g. at k = 8 a cell is 4 pixels wide and the outline shrinks to 1.
    const int x0 = At(col * 32), y0 = At(row * 32);
    const int x1 = At(col * 32 + 32) - 1, y1 = At(row * 32 + 32) - 1;
    const int w = std::max(1, std::min(width, (x1 - x0 + 1) / 3));
    FillBox(p_, x0, y0, x1, y0 + w - 1, c);
    FillBox(p_, x0, y1 - w + 1, x1, y1, c);
    FillBox(p_, x0, y0, x0 + w - 1, y1, c);
    FillBox(p_, x1 - w + 1, y0, x1, y1, c);
  }
  // Covers the scaled cell; pixels where (x + y) % 6 == 0 get the full colour, making diagonal
  // hatching.
  void Tint(int row, int col, Colour c) {
    for (int y = At(row * 32); y < At(row * 32 + 32); ++y) {
      for (int x = At(col * 32); x < At(col * 32 + 32); ++x) {
        // Hatched as well as blended: a blend alone can pass for the sheet's own colours.
        S().At(x, y) = (x + y) % 6 == 0 ? c : BlendColour(c, S().At(x, y), 8);
      }
    }
  }
  // The circle is centred on the box (+16) and filled with FillColour, which is set first; the
  // radius is in picture pixels and does not scale.
  void Mark(const Position& at, int radius, Colour edge, Colour inside) {
    p_.Gfx.FillColour = inside;
    FillCircle(p_, At(at.X + 16), At(at.Y + 16), radius, edge);
  }

 private:
  HeadlessPlatform platform_;
  Program p_;
  int k_;
};

// The level at 1/k size, sampled from full-size rows of cells composed one at a time.
void DrawLevel(const Program& level, int k, Surface& out) {
  const LevelView& view = level.Gfx.Level;
  // At full size the view composes straight into the picture.
  if (k == 1) {
    ComposeLevelView(view, level.Gfx.TileSheet, out, 0, 0);
    return;
  }
  // At other sizes only the sampled level area is written, so the rest, such as width added for
  // the legend, stays colour 0.
  std::fill(out.Px.begin(), out.Px.end(), Colour{0});
  Surface strip;
  strip.Resize(view.Cols * 32, 32);
  int row = -1;
  for (int y = 0; y < (view.Rows * 32) / k; ++y) {
    if ((y * k) / 32 != row) {
      row = (y * k) / 32;
      ComposeLevelView(view, level.Gfx.TileSheet, strip, 0, row * 32);
    }
    for (int x = 0; x < strip.W / k; ++x) out.At(x, y) = strip.At(x * k, (y * k) % 32);
  }
}

// Any outcome other than Cleared or Impossible is reported as the budget running out.
std::string Verdict(const SolveResult& r) {
  switch (r.Outcome) {
    case SolveOutcome::Cleared:
      return "clear in " + std::to_string(r.Frames) + " frames with " +
             std::to_string(r.TimeLeftAtGoal) + " of " + std::to_string(r.TimeLimit) + " time left";
    case SolveOutcome::Impossible:
      return "no clear exists: every reachable state explored";
    default:
      return "budget ran out after " + std::to_string(r.StatesExplored) + " states";
  }
}

// The legend fills the bottom LegendH pixels: title at +6, verdict and reach at +30, colour keys
// at +58.
void DrawLegend(Canvas& c, const MapSize& size, const SolveResult& r) {
  Program& p = c.P();
  const LevelFacts& f = r.Level;
  const int top = size.H - LegendH;
  FillBox(p, 0, top, size.W - 1, size.H - 1, map_colour::Legend);
  DrawText(p, 8, top + 6, TextPoints, map_colour::LegendText, f.Title);
  std::string second = Verdict(r) + "  |  the player's reach: " + std::to_string(f.ReachedCells) +
                       " of " + std::to_string(f.OpenCells) + " open cells" +
                       (f.ReachCut ? " (cut short by the budget)" : "");
  if (size.Divisor > 1) second += "  |  drawn at 1/" + std::to_string(size.Divisor) + " size";
  DrawText(p, 8, top + 30, TextPoints, map_colour::LegendText, second);
  const std::pair<Colour, std::string> keys[] = {
      {map_colour::Route, "route"},
      {map_colour::Jump, "jump"},
      {map_colour::Stomp, "stomp"},
      {map_colour::Start, "start"},
      {map_colour::Goal, "goal"},
      {f.ReachCut ? map_colour::NotReachedYet : map_colour::NeverReached,
       f.ReachCut ? "not reached within the budget" : "never reached"},
      {map_colour::WalkerTrack, "walker track"},
      {map_colour::BouncerTrack, "bouncer track"},
      {map_colour::LoneEnemy, "never meets the player"},
  };
  int x = 8;
  for (const auto& [colour, name] : keys) {
    FillBox(p, x, top + 58, x + 11, top + 69, colour);
    DrawText(p, x + 16, top + 54, TextPoints, map_colour::LegendText, name);
    // Each key takes a 12-pixel swatch, a 4-pixel gap, the estimated text and 14 pixels of
    // spacing: "route" advances 16 + 35 + 14 = 65.
    x += 16 + CharW * static_cast<int>(name.size()) + 14;
  }
}

}  // namespace

// Tries k = 1, 2, ... and returns the first size within MaxPictureSide on both sides and within
// the pixel cap (never above MaxPicturePixels). For 100 x 50 cells, k = 1 gives 3200 x 1684.
// LevelH is clamped so adding LegendH cannot overflow int. Once the level has shrunk to at most 1
// x 1 pixel and still does not fit, the legend alone is too big and Divisor 0 is returned.
MapSize MapSizeFor(int cols, int rows, int64_t maxPixels) {
  MapSize m;
  maxPixels = std::min(maxPixels, MaxPicturePixels);
  for (int k = 1;; ++k) {
    m.Divisor = k;
    m.LevelW = static_cast<int>(int64_t{cols} * 32 / k);
    m.LevelH = static_cast<int>(
        std::min<int64_t>(int64_t{rows} * 32 / k, std::numeric_limits<int32_t>::max() / 2));
    m.W = std::max(m.LevelW, LegendMinW);
    m.H = m.LevelH + LegendH;
    if (m.W <= MaxPictureSide && m.H <= MaxPictureSide && int64_t{m.W} * m.H <= maxPixels) {
      return m;
    }
    if (m.LevelW <= 1 && m.LevelH <= 1) return MapSize{0, 0, 0, 0, 0};
  }
}

bool DrawSolveMap(const Program& level, const SolveResult& r, const std::string& file,
                  size_t maxBytes, std::string& note, size_t& bytes) {
  const LevelFacts& f = r.Level;
  // The byte budget becomes a pixel cap by dividing by MapBytesPerPixel (10).
  const MapSize size =
      MapSizeFor(f.Cols, f.Rows, static_cast<int64_t>(maxBytes / MapBytesPerPixel));
  bytes = 0;
  if (size.Divisor == 0) {
    note = "map: not drawn: the memory limit leaves no room for it";
    return false;
  }
  // bytes stays 0 when nothing can be drawn; once a size is chosen it is reported even if saving
  // fails.
  bytes = static_cast<size_t>(size.W) * static_cast<size_t>(size.H) * MapBytesPerPixel;
  Canvas c(size);
  DrawLevel(level, size.Divisor, c.S());
  const Colour tint = f.ReachCut ? map_colour::NotReachedYet : map_colour::NeverReached;
  for (int row = 0; row < f.Rows; ++row) {
    for (int col = 0; col < f.Cols; ++col) {
      const size_t i = static_cast<size_t>(row) * static_cast<size_t>(f.Cols) + col;
      // Block cells are never tinted; every other cell the player did not reach is.
      if (f.Codes[i] != Block && !f.Reached[i]) c.Tint(row, col, tint);
    }
  }
  for (const EnemyTrack& t : f.Enemies) {
    const Colour colour = t.Walker ? map_colour::WalkerTrack : map_colour::BouncerTrack;
    for (size_t i = 1; i < t.Points.size(); ++i) {
      c.FaintLine(t.Points[i - 1].X + 16, t.Points[i - 1].Y + 16, t.Points[i].X + 16,
                  t.Points[i].Y + 16, colour);
    }
    // An enemy whose track never meets the player's space has its start cell outlined.
    if (!t.MeetsPlayer) c.CellOutline(t.StartRow, t.StartCol, 3, map_colour::LoneEnemy);
  }
  const std::vector<Position>& route = r.Route.Points;
  for (size_t i = 1; i < route.size(); ++i) {
    c.Line(route[i - 1].X + 16, route[i - 1].Y + 16, route[i].X + 16, route[i].Y + 16, 3,
           map_colour::Route);
  }
  // Jumps are indices into the route's points; any past its end is skipped.
  for (size_t i : r.Route.Jumps) {
    if (i < route.size()) c.Mark(route[i], 3, map_colour::Jump, map_colour::Jump);
  }
  for (const Position& at : r.Route.Stomps) c.Mark(at, 6, map_colour::Stomp, map_colour::Stomp);
  // Goals and start are outlined after the route so they stay visible over it.
  for (int row = 0; row < f.Rows; ++row) {
    for (int col = 0; col < f.Cols; ++col) {
      if (f.Codes[static_cast<size_t>(row) * static_cast<size_t>(f.Cols) + col] == Goal) {
        c.CellOutline(row, col, 3, map_colour::Goal);
      }
    }
  }
  // StartCell is -1 when the player's start lies off the map, and then nothing is outlined.
  if (f.StartCell >= 0)
    c.CellOutline(f.StartCell / f.Cols, f.StartCell % f.Cols, 3, map_colour::Start);
  DrawLegend(c, size, r);
  if (!SavePng(file, c.S())) {
    note = "map: cannot write " + file;
    return false;
  }
  // When shrunk, the divisor is compared with one chosen under the picture limits alone: equal
  // means the level itself is too large, otherwise the byte budget forced the smaller scale.
  note = "map: " + file + " (" + std::to_string(size.W) + " x " + std::to_string(size.H) +
         (size.Divisor == 1 ? ", full size)"
                            : ", drawn at 1/" + std::to_string(size.Divisor) +
                                  (size.Divisor == MapSizeFor(f.Cols, f.Rows).Divisor
                                       ? " size: the level is too large for one picture at full "
                                         "size)"
                                       : " size: the memory limit leaves no room for a larger "
                                         "one)"));
  return true;
}

}  // namespace hop
