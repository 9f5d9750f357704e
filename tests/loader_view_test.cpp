// The level view of a loaded game: the pixels the player sees are the map's
// tiles from the tile sheet, black outside the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/loader.h"
#include "platform/pictures.h"
#include "services/draw.h"
#include "test_support.h"

namespace hop {
namespace {

// The sheet cell a map code is drawn with, written out from the tile table.
int CellOfCode(int code) {
  if (code == 0 || code == 1 || code == 4 || code == 5) return 11;
  if (code == 2 || code == 7) return 12;
  if (code == 3 || code == 8) return 13;
  if (code == 6 || code == 9) return 14;
  return code + 5;
}

TEST(LevelView, ViewShowsTheMapTilesAndMatchesReference) {
  test::HeadlessFixture f;
  Program& p = *f.P;
  LoadGame(p, test::SourcePath("games/sample/sample.agm"));
  ASSERT_EQ(p.Shell.GameLoaded, 1);
  const GameDef& g = p.Game;
  struct Position {
    int x, y;  // the player's box, top-left
  };
  // Start, mid-level, the far end, and places where the view leaves the level.
  const Position positions[] = {{g.StartX, g.StartY},
                                {27 * 32 + 13, 7 * 32 + 5},
                                {32 * (g.MapLastCol - 3), 32 * (g.MapLastRow - 3)},
                                {40, 20},
                                {32 * g.MapLastCol + 50, 32 * g.MapLastRow}};
  const bool write = std::getenv("HOPSCAPE_WRITE_REFERENCE") != nullptr;
  int n = 0;
  for (const Position& pos : positions) {
    SCOPED_TRACE("view " + std::to_string(n));
    Surface view;
    view.Resize(ScreenSize, ScreenSize);
    ComposeLevelView(p.Gfx.Level, p.Gfx.TileSheet, view, pos.x - 96, pos.y - 96);
    int wrong = 0;
    for (int y = 0; y < ScreenSize && wrong < 5; ++y) {
      for (int x = 0; x < ScreenSize && wrong < 5; ++x) {
        int lx = pos.x - 96 + x, ly = pos.y - 96 + y;
        Colour want = 0;
        if (lx >= 0 && ly >= 0 && lx < g.Cols() * 32 && ly < g.Rows() * 32) {
          want = p.Gfx.TileSheet->At(CellOfCode(g.MapAt(ly / 32, lx / 32)) * 32 + lx % 32, ly % 32);
        }
        if (view.At(x, y) != want) {
          ++wrong;
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
      }
    }
    const std::string ref =
        test::SourcePath("tests/fixtures/games/sample_view_" + std::to_string(n) + ".png");
    if (write) {
      ASSERT_TRUE(SavePng(ref, view));
    }
    Surface expected;
    std::string error;
    ASSERT_TRUE(LoadPictureFile(ref, expected, error)) << error;
    EXPECT_TRUE(expected.W == view.W && expected.H == view.H && expected.Px == view.Px)
        << "differs from " << ref;
    ++n;
  }
}

TEST(LevelView, BackdropStripTakesTheGamesTile) {
  test::HeadlessFixture f;
  Program& p = *f.P;
  InitBackdropStrip(p.Gfx);
  const Colour builtIn = p.Gfx.BackdropStrip->At(5, 5);
  LoadGame(p, test::SourcePath("tests/fixtures/games/menu0.agm"));
  ASSERT_EQ(p.Gfx.BackdropStrip->W, 64);
  EXPECT_EQ(p.Gfx.BackdropStrip->At(5, 5), builtIn);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(p.Gfx.BackdropStrip->At(32 + x, y), p.Gfx.TileSheet->At(352 + x, y));
    }
  }
}

}  // namespace
}  // namespace hop
