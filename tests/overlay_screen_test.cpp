// The frame every comfort screen stands in: the game's picture and fill
// colour given back on closing, keys read as presses (held ones and those
// made on the screen never reaching either side), the cursor; and the F1 and
// F2 screens, one at a time, over the same frozen game.
#include "shell/overlay_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/virtual_keys.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(OverlayScreen, ClosingGivesTheGameItsFrameAndFillBack) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Gfx.ScreenBuffer.Px[5] = Rgb(1, 2, 3);
  p.Gfx.FillColour = Rgb(4, 5, 6);
  const std::vector<Colour> game = p.Gfx.ScreenBuffer.Px;
  OverlayScreen s;
  s.Row = 3;  // where a screen closed earlier left it
  OpenOverlay(p, s);
  EXPECT_TRUE(s.Open);
  EXPECT_EQ(s.Row, 0) << "the cursor starts on the first row";
  // The screen draws over the whole frame and changes the fill colour.
  p.Gfx.ScreenBuffer.Px.assign(p.Gfx.ScreenBuffer.Px.size(), Rgb(9, 9, 9));
  p.Gfx.FillColour = Rgb(7, 7, 7);
  CloseOverlay(p, s);
  EXPECT_FALSE(s.Open);
  EXPECT_EQ(p.Gfx.ScreenBuffer.Px, game);
  EXPECT_EQ(p.Gfx.FillColour, Rgb(4, 5, 6));
  EXPECT_TRUE(s.FrozenFrame.Px.empty()) << "the kept frame is not held while closed";
}

TEST(OverlayScreen, KeysAreEdgesAndNoneCrossesTheScreensBorders) {
  HeadlessFixture f;
  Program& p = *f.P;
  OverlayScreen s;
  f.Sys.PressKey('A');  // held when the screen opens
  OpenOverlay(p, s);
  OverlayKeys k = ReadOverlayKeys(p, s);
  EXPECT_FALSE(k['A']) << "a key held before the screen opened";
  EXPECT_EQ(k.FirstPressed, 0);

  f.Sys.TapKey('C');
  f.Sys.TapKey('B');
  k = ReadOverlayKeys(p, s);
  EXPECT_TRUE(k['B'] && k['C']);
  EXPECT_EQ(k.FirstPressed, 'B') << "the lowest code";
  EXPECT_TRUE(k.Hit(vk::Enter, 'C')) << "the key bound to the move";
  EXPECT_FALSE(k.Hit(vk::Enter, 0)) << "no key bound";
  EXPECT_FALSE(k.Hit(vk::Enter, 300)) << "a code no key has";
  EXPECT_FALSE(k[0] || k[-1] || k[256]);
  f.Sys.PressKey('D');
  k = ReadOverlayKeys(p, s);
  EXPECT_FALSE(k['B']) << "a press counts once";
  EXPECT_TRUE(k['D']);
  EXPECT_FALSE(ReadOverlayKeys(p, s)['D']) << "held is not pressed again";

  // Something else took the keys for a while (a watched run): what is down
  // when the screen has them back is not a press on it.
  f.Sys.ReleaseKey('D');
  f.Sys.PressKey('W');
  ForgetKeysDown(p, s);
  EXPECT_FALSE(ReadOverlayKeys(p, s)['W']);

  f.Sys.TapKey('E');  // pressed on the screen, not yet read
  CloseOverlay(p, s);
  EXPECT_FALSE(f.Sys.QueryKey('E')) << "a press on the screen never reaches the game";
  EXPECT_TRUE(f.Sys.QueryKey('W')) << "a key still held reads down";
}

TEST(OverlayScreen, UpAndDownMoveTheCursorRoundTheRows) {
  struct Case {
    const char* name;
    int rows;
    int start;
    int key;
    int row;  // after
    bool moved;
  };
  const Case cases[] = {
      {"down", 5, 1, vk::Down, 2, true},
      {"up from the first row to the last", 5, 0, vk::Up, 4, true},
      {"down from the last row to the first", 5, 4, vk::Down, 0, true},
      {"the key bound to up", 5, 2, 'I', 1, true},
      {"the key bound to down", 5, 2, 'K', 3, true},
      {"one row", 1, 0, vk::Down, 0, true},
      {"no rows", 0, 0, vk::Down, 0, false},
      {"another key", 5, 2, vk::Left, 2, false},
  };
  Settings bound;
  bound.KeyUp = 'I';
  bound.KeyDown = 'K';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayScreen s;
    s.Row = c.start;
    OverlayKeys k;
    k.Pressed[static_cast<size_t>(c.key)] = true;
    EXPECT_EQ(MoveOverlayCursor(s, k, bound, c.rows), c.moved);
    EXPECT_EQ(s.Row, c.row);
  }
}

// F1 on the library screen and F2 on the settings screen go from one to the
// other; the game stays frozen throughout and gets back its own frame, not
// the other screen's picture.
TEST(OverlayScreens, OneAtATimeOverTheSameFrozenGame) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "system");
  SimOptions o;
  o.ProgramDir = dir.Str();
  o.CommandLine = SourcePath("games/sample/sample.agm");
  o.Frames = 16;
  o.InputFile = dir.Str() + "/keys.txt";
  o.TraceFile = dir.Str() + "/trace.jsonl";
  o.PicturesDir = dir.Str();
  o.Screenshots[4].push_back(dir.Str() + "/before.png");
  o.Screenshots[14].push_back(dir.Str() + "/after.png");
  WriteFile(o.InputFile, "5 tap F1\n8 tap F2\n11 tap F1\n14 tap F1\n");
  std::string error;
  ASSERT_EQ(RunSim(o, error), 0) << error;
  const std::vector<TraceRow> rows = ReadTrace(o.TraceFile);
  ASSERT_EQ(rows.size(), 16u);
  struct Shown {
    int pass;
    bool settings;
    bool library;
  };
  const Shown shown[] = {{4, false, false}, {5, true, false},  {7, true, false},
                         {8, false, true},  {10, false, true}, {11, true, false},
                         {13, true, false}, {14, false, false}};
  for (const Shown& s : shown) {
    const TraceRow& row = rows[static_cast<size_t>(s.pass - 1)];
    EXPECT_EQ(row.Marker("overlay"), s.settings) << s.pass;
    EXPECT_EQ(row.Marker("library"), s.library) << s.pass;
    if (s.pass >= 5) {
      EXPECT_EQ(row.Int("f"), rows[4].Int("f")) << s.pass << ": the game stands still";
    }
  }
  EXPECT_GT(rows[15].Int("f"), rows[4].Int("f")) << "and goes on once they are closed";
  EXPECT_EQ(ReadFile(dir.Str() + "/after.png"), ReadFile(dir.Str() + "/before.png"));
}

}  // namespace
}  // namespace hop::test
