/*
 * Checks the drawing services on the headless fixture's 224 by 224 screen buffer against pixels
 * worked out by hand from a synthetic tile sheet, and one whole frame against a reference picture.
 * MakeSheet builds that sheet so that each sprite cell's colour follows one formula and its mask
 * sits 32 rows below it. Ink gathers the pixels of one colour, so tests can compare both counts
 * and shapes. Tests resize the screen buffer between draws, so each check starts from a single
 * known colour.
 */
#include "services/draw.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "test_support.h"

namespace hop::test {
namespace {

constexpr Colour White = Rgb(255, 255, 255);
constexpr Colour Black = 0;

// A small tile sheet: sprite cells 0..10 with masks below them, tiles after.
// Sprite n is a filled diamond of colour n; its mask is black on the diamond.
Surface MakeSheet() {
  Surface s;
  s.Resize(32 * 16, 64, 0);
  for (int cell = 0; cell <= 10; ++cell) {
    // DrawActors' colourOfCell repeats this per-cell colour formula; for cell 3 it gives Rgb(100,
    // 155, 111), the colour DrawSprite's test expects.
    Colour c = Rgb(40 + 20 * cell, 200 - 15 * cell, 60 + 17 * cell);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // A diamond of Manhattan radius 12 around (15, 15) spans 3..27 on each axis, so a cell's
        // corner pixel (0, 0) is always outside it and reads as transparent.
        bool in = std::abs(x - 15) + std::abs(y - 15) <= 12;
        s.At(32 * cell + x, y) = in ? c : Black;
        s.At(32 * cell + x, 32 + y) = in ? Black : White;
      }
    }
  }
  for (int cell = 11; cell < 16; ++cell) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Tiles are checkers of 8-pixel squares in two colours, neither of them white, so every
        // pixel copied from a tile shows up against a white buffer.
        s.At(32 * cell + x, y) =
            ((x / 8 + y / 8) % 2) ? Rgb(30 * cell % 256, 90, 120) : Rgb(20, 20, 20);
      }
    }
  }
  return s;
}

// Returns a set so that two drawings can be compared pixel for pixel, not only by count.
std::set<std::pair<int, int>> Ink(const Surface& s, Colour c) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < s.H; ++y)
    for (int x = 0; x < s.W; ++x)
      if (s.At(x, y) == c) out.insert({x, y});
  return out;
}

TEST(BlendColour, StepsMatchTheFadeTable) {
  // Cursor grey over the default white panel, and black over white.
  std::vector<unsigned> grey = {255, 244, 234, 224, 213, 203, 193, 182,
                                172, 162, 151, 141, 131, 120, 110, 100};
  // Step 0 returns the second colour and step 15 the first; black over white falls by 17 per step,
  // from 255 at step 0 to 0 at step 15.
  for (int step = 0; step <= 15; ++step) {
    EXPECT_EQ(BlendColour(Rgb(100, 100, 100), White, step),
              Rgb(grey[step], grey[step], grey[step]));
    unsigned v = 255 - 17 * step;
    EXPECT_EQ(BlendColour(Black, White, step), Rgb(v, v, v));
  }
  // Ends are exact for any colours, and the components do not bleed.
  for (Colour a : {Rgb(1, 2, 3), Rgb(255, 0, 128), Rgb(0, 255, 0)}) {
    for (Colour b : {Rgb(9, 200, 77), Rgb(255, 255, 255), Rgb(0, 0, 0)}) {
      EXPECT_EQ(BlendColour(a, b, 0), b);
      EXPECT_EQ(BlendColour(a, b, 15), a);
    }
  }
}

TEST(FillBox, CoversBothCornersEitherWayRoundAndClips) {
  HeadlessFixture f;
  Program& p = *f.P;
  // Corners are inclusive: (10, 20) to (12, 23) covers x 10..12 and y 20..23, which is 3 by 4 = 12
  // pixels, whichever corner comes first.
  for (auto corners : std::vector<std::array<int, 4>>{{10, 20, 12, 23}, {12, 23, 10, 20}}) {
    p.Gfx.ScreenBuffer.Resize(224, 224, Black);
    FillBox(p, corners[0], corners[1], corners[2], corners[3], White);
    EXPECT_EQ(Ink(p.Gfx.ScreenBuffer, White).size(), 3u * 4u);
    EXPECT_EQ(p.Gfx.ScreenBuffer.At(10, 20), White);
    EXPECT_EQ(p.Gfx.ScreenBuffer.At(12, 23), White);
  }
  // The full-width bands the screens use run from x 0 to 224: clipped, no error.
  p.Gfx.ScreenBuffer.Resize(224, 224, Black);
  FillBox(p, 0, 139, 224, 140, White);
  FillBox(p, -50, -50, -1, 400, White);  // wholly outside
  // Only rows 139 and 140 across the full width remain; the box at negative x adds nothing.
  EXPECT_EQ(Ink(p.Gfx.ScreenBuffer, White).size(), 224u * 2u);
}

TEST(DrawSprite, MaskAndThenExclusiveOrOverTheBackground) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.TileSheet = MakeSheet();
  const Colour back = Rgb(10, 120, 250);
  p.Gfx.ScreenBuffer.Resize(224, 224, back);
  // The source is at sheet (96, 0) and the mask at (96, 32). Under the diamond the mask is black,
  // so the background is cleared and the sprite colour goes in. Around it the mask is white and
  // the sprite black, so the background stays.
  DrawSprite(p, 50, 60, 3 * 32, 0, 3 * 32, 32);
  const Colour cell3 = Rgb(100, 155, 111);
  EXPECT_EQ(p.Gfx.ScreenBuffer.At(50 + 15, 60 + 15), cell3);  // opaque centre
  EXPECT_EQ(p.Gfx.ScreenBuffer.At(50, 60), back);             // transparent corner
  EXPECT_EQ(p.Gfx.ScreenBuffer.At(49, 60), back);             // outside the square
}

TEST(DrawOutlinedText, SameColourForBothIsOnePixelThickerEachWay) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.ScreenBuffer.Resize(224, 224, Black);
  DrawText(p, 40, 40, 14, White, "Start");
  auto plain = Ink(p.Gfx.ScreenBuffer, White);
  ASSERT_FALSE(plain.empty()) << "no text drawn: is a Japanese font installed?";
  p.Gfx.ScreenBuffer.Resize(224, 224, Black);
  DrawOutlinedText(p, 40, 40, 14, White, White, "Start");
  std::set<std::pair<int, int>> grown;
  // The expected shape is each plain pixel plus its four neighbours, which is what gets drawn when
  // outline and text share a colour.
  for (auto [x, y] : plain) {
    for (auto [dx, dy] : {std::pair{0, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}})
      grown.insert({x + dx, y + dy});
  }
  EXPECT_EQ(Ink(p.Gfx.ScreenBuffer, White), grown);
}

TEST(DrawActors, DrawsByStateInOrderWithThePlayerOnTop) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.TileSheet = MakeSheet();
  p.Gfx.ScreenBuffer.Resize(224, 224, White);
  // The screen expectations below place world (500, 300) at screen (96, 96). Bouncer 0 at x 530
  // therefore lands at 126, and walker 2 at x 400 lands at -4, with its centre still on screen at
  // 11.
  p.Hero.PlayerX = 500;
  p.Hero.PlayerY = 300;
  p.Hero.PlayerFrame = 4;
  Enemies& e = p.Foes;
  e.WalkerLast = 2;
  // Walker 0: stomped, facing right, under the player's box; 1: gone; 2: active facing left.
  e.WalkerState = {2, 0, 1};
  e.WalkerDir = {1, 1, 0};
  e.WalkerX = {500, 440, 400};
  e.WalkerY = {300, 300, 300};
  e.BouncerLast = 1;
  e.BouncerAlive = {1, 0};
  e.BouncerX = {530, 440};
  e.BouncerY = {300, 300};
  DrawActors(p);
  const Surface& s = p.Gfx.ScreenBuffer;
  auto colourOfCell = [](int n) { return Rgb(40 + 20 * n, 200 - 15 * n, 60 + 17 * n); };
  EXPECT_EQ(s.At(96 + 15, 96 + 15), colourOfCell(4));        // player covers walker 0
  EXPECT_EQ(s.At(96 + 15 + 30, 96 + 15), colourOfCell(7));   // bouncer
  EXPECT_EQ(s.At(96 - 100 + 15, 96 + 15), colourOfCell(8));  // walker 2 facing left
  EXPECT_EQ(s.At(96 - 60 + 15, 96 + 15), White);             // gone walker and bouncer
  // The stomped walker shows cell 10 where the player does not cover it.
  e.WalkerX[0] = 560;
  p.Gfx.ScreenBuffer.Resize(224, 224, White);
  // With walker 0 moved to world x 560, screen x 156, the player no longer covers it.
  DrawActors(p);
  EXPECT_EQ(s.At(96 + 60 + 15, 96 + 15), colourOfCell(10));
}

TEST(DrawSkinPiece, CopiesItsRectangleAndEmptyOnesDrawNothing) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.TileSheet = MakeSheet();
  p.Gfx.ScreenBuffer.Resize(224, 224, White);
  // Piece 5 copies an 8 by 4 block from tile cell 11 (x 352) to (10, 20), changing 32 pixels
  // because tiles hold no white. Piece 6 has zero width and changes none.
  p.Game.SkinPieces[5] = SkinPiece{352, 0, 10, 20, 8, 4};
  p.Game.SkinPieces[6] = SkinPiece{352, 0, 100, 100, 0, 30};
  DrawSkinPiece(p, 5);
  DrawSkinPiece(p, 6);
  EXPECT_EQ(Ink(p.Gfx.ScreenBuffer, White).size(), 224u * 224u - 32u);
  EXPECT_EQ(p.Gfx.ScreenBuffer.At(10, 20), p.Gfx.TileSheet->At(352, 0));
}

TEST(ComposeLevelView, TilesFromTheSheetAndBlackOutsideTheLevel) {
  Surface sheet = MakeSheet();
  LevelView level;
  level.Cols = 3;
  level.Rows = 2;
  level.SheetCells = {11, 12, 13, 14, 15, 11};
  Surface view;
  view.Resize(224, 224, White);
  // An offset of (-40, -8) puts the level's top-left at view (40, 8). With 3 columns and 2 rows of
  // 32 pixels, the level ends at x 136 and y 72, and cell (1, 1) is the fifth entry, 15.
  ComposeLevelView(level, sheet, view, -40, -8);
  EXPECT_EQ(view.At(0, 0), Black);                          // left of the level
  EXPECT_EQ(view.At(40 + 5, 8 + 5), sheet.At(352 + 5, 5));  // cell (0,0) = 11
  EXPECT_EQ(view.At(40 + 32 + 9, 8 + 32 + 3), sheet.At(15 * 32 + 9, 3));
  EXPECT_EQ(view.At(40 + 96, 20), Black);  // right of the level
  EXPECT_EQ(view.At(60, 8 + 64), Black);   // below the level
}

TEST(BlockCopy, SourceOutsideReadsBlackAndDestinationClips) {
  Surface src;
  src.Resize(4, 4, White);
  Surface dst;
  dst.Resize(6, 6, Rgb(1, 1, 1));
  // Destination (-1, -1) takes source (-2, -2), so dst (x, y) reads src (x - 1, y - 1); the 8 by 8
  // block is clipped to the 6 by 6 destination.
  BlockCopy(dst, -1, -1, 8, 8, src, -2, -2);
  // dst (x, y) took src (x - 1, y - 1): white for x, y in 1..4, black elsewhere.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(dst.At(x, y), (x >= 1 && x <= 4 && y >= 1 && y <= 4) ? White : Black)
          << x << "," << y;
}

// One frame with every operation, clipped at every edge, against a reference picture.
TEST(Toolkit, ReferenceFrame) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.TileSheet = MakeSheet();
  InitBackdropStrip(p.Gfx);
  // Starting at -1 and shifting by 7 pixels tiles the backdrop past all four edges, so the copy
  // clips on every side.
  for (int r = -1; r < 8; ++r)
    for (int c = -1; c < 8; ++c)
      BlockCopy(p.Gfx.ScreenBuffer, 32 * c + 7, 32 * r + 7, 32, 32, p.Gfx.BackdropStrip, 0, 0);
  const auto& pal = p.Gfx.Palette;
  DrawOutlinedText(p, 60, 5, 16, pal[OutlineColour], pal[TextColour], "Time:1234");
  DrawOutlinedText(p, -12, 40, 18, pal[OutlineColour], pal[TextColour], "ゲームを開く");
  FillBox(p, 0, 140, 224, 200, pal[PanelColour]);
  FillBox(p, 0, 139, 224, 140, pal[OutlineColour]);
  FillBox(p, 0, 200, 224, 201, pal[OutlineColour]);
  DrawOutlinedText(p, 20, 150, 14, pal[OutlineColour], pal[TextColour], "PauseKey : Resume");
  // FillCircle fills with Gfx.FillColour and outlines with its last argument, so the fill colour
  // is set before each call; the circle at x 222 is clipped at the right edge.
  p.Gfx.FillColour = pal[CursorColour];
  FillCircle(p, 80, 130, 5, pal[CursorColour]);
  p.Gfx.FillColour = Rgb(255, 255, 0);
  FillCircle(p, 110, 130, 5, Rgb(255, 0, 0));
  FillCircle(p, 222, 100, 5, pal[OnColour]);
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{-16, -16}, {208, -16}, {-16, 208}, {208, 208}, {96, 96}})
    DrawSprite(p, x, y, 5 * 32, 0, 5 * 32, 32);
  DrawOutlinedText(p, 150, 215, 14, pal[OutlineColour], pal[OffColour], "OFF");
  EXPECT_TRUE(MatchesReference(p.Gfx.ScreenBuffer, "draw/toolkit.png"));
}

TEST(FillCircle, RadiusFiveIsASymmetricDiscWithAnOutline) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.ScreenBuffer.Resize(224, 224, Black);
  p.Gfx.FillColour = Rgb(0, 255, 0);
  FillCircle(p, 50, 50, 5, Rgb(255, 0, 0));
  auto inside = Ink(p.Gfx.ScreenBuffer, Rgb(0, 255, 0));
  auto edge = Ink(p.Gfx.ScreenBuffer, Rgb(255, 0, 0));
  EXPECT_FALSE(inside.empty());
  EXPECT_FALSE(edge.empty());
  std::set<std::pair<int, int>> all = inside;
  all.insert(edge.begin(), edge.end());
  for (auto [x, y] : all) {
    // The disc is centred at (50, 50), so each pixel must have its mirrors across x 50, across y
    // 50 and across the diagonal, and must stay within squared distance 30 of the centre.
    EXPECT_TRUE(all.count({100 - x, y}) && all.count({x, 100 - y}) && all.count({y, x}));
    EXPECT_LE((x - 50) * (x - 50) + (y - 50) * (y - 50), 30);
  }
  // Radius 5 reaches exactly 5 pixels from the centre along each axis.
  EXPECT_TRUE(all.count({45, 50}) && all.count({55, 50}) && all.count({50, 45}) &&
              all.count({50, 55}));
}

}  // namespace
}  // namespace hop::test
