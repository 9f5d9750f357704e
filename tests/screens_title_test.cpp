// The title menu: cursor paths, key repeat, confirm on release and the actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/loader.h"
#include "screens_rig.h"

namespace hop::test {
namespace {

// One cursor path on the title menu. Game and Save say whether a game is loaded and whether a save
// file exists.
struct PathCase {
  std::string Name;
  bool Game;
  bool Save;
  int Key;
  std::vector<int> Rows;  // the cursor after each tap, from row 0
};

// Rows run from 0 to 4. Row 1 is on the path only when there is both a game and a save file. Every
// path wraps back to 0 on its last tap.
const PathCase kPaths[] = {
    {"no game, down", false, false, vk::Down, {2, 3, 4, 0}},
    {"no game, up", false, false, vk::Up, {4, 3, 2, 0}},
    {"game without save, down", true, false, vk::Down, {2, 3, 4, 0}},
    {"game without save, up", true, false, vk::Up, {4, 3, 2, 0}},
    {"game with save, down", true, true, vk::Down, {1, 2, 3, 4, 0}},
    {"game with save, up", true, true, vk::Up, {4, 3, 2, 1, 0}},
};

TEST(ScreensTitle, CursorPathsFollowRowAvailability) {
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    if (c.Game) r.SetUpGame(0);
    if (c.Save) {
      ASSERT_TRUE(r.MakeSaveFile());
    }
    // A loaded game changes the select sound from the system one to the game's own.
    const std::string select =
        c.Game ? "play SFX_Select from 0" : "play SFX_SystemMenuSelect from 0";
    r.Frame();
    for (int row : c.Rows) {
      size_t mark = r.MediaMark();
      r.Tap(c.Key);
      // Keeping the key up for a frame makes the next Tap a new press, not a held repeat.
      r.Frame();  // released for a frame
      EXPECT_EQ(r.p.Shell.MenuCursor, row);
      // Each tap must play exactly one select sound.
      EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{select});
    }
    EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  }
}

TEST(ScreensTitle, BothCursorKeysInOneFrameMoveDownThenUp) {
  ScreenRig r;
  r.Frame();
  size_t mark = r.MediaMark();
  // Down is tapped without running a frame, so the frame that Tap(Up) runs sees both keys.
  r.sys.TapKey(vk::Down);
  r.Tap(vk::Up);
  // Down 0 -> 2 (row 1 unavailable), then up 2 -> 1 -> 0: two select sounds.
  EXPECT_EQ(r.p.Shell.MenuCursor, 0);
  EXPECT_EQ(r.MediaSince(mark), (std::vector<std::string>{"play SFX_SystemMenuSelect from 0",
                                                          "play SFX_SystemMenuSelect from 0"}));
}

TEST(ScreensTitle, HeldCursorKeyRepeatsEveryElevenFrames) {
  ScreenRig r;
  r.Frame();
  r.sys.PressKey(vk::Down);
  std::vector<int> moves;
  int last = r.p.Shell.MenuCursor;
  for (int i = 1; i <= 40; ++i) {
    r.Frame();
    if (r.p.Shell.MenuCursor != last) moves.push_back(i);
    last = r.p.Shell.MenuCursor;
  }
  // The first move comes on the first frame with the key held, then one every 11 frames: 1, 12,
  // 23, 34.
  EXPECT_EQ(moves, (std::vector<int>{1, 12, 23, 34}));
  // Released for one frame, a new press acts at once.
  r.sys.ReleaseKey(vk::Down);
  r.Frame();
  int before = r.p.Shell.MenuCursor;
  r.sys.PressKey(vk::Down);
  r.Frame();
  // A key released for one frame is pressed anew, so it moves the cursor at once without waiting
  // 11 frames.
  EXPECT_NE(r.p.Shell.MenuCursor, before);
}

TEST(ScreensTitle, ConfirmActsOnReleaseOnly) {
  ScreenRig r;
  r.p.Shell.MenuCursor = 3;  // "Option"
  r.Frame();
  r.sys.PressKey(vk::Space);
  size_t mark = r.MediaMark();
  // Sixty frames with Space held neither leave the title nor play a sound.
  r.Frames(60);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_TRUE(r.MediaSince(mark).empty());
  r.sys.ReleaseKey(vk::Space);
  r.Frame();
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Options);
  // Entering Options puts the cursor on row 0.
  EXPECT_EQ(r.p.Shell.MenuCursor, 0);
  EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{"play SFX_SystemMenuAccept from 0"});
  // The choice fired once: the re-arm replaced the armed mark with the frame.
  EXPECT_EQ(GateOf(r.p, vk::Space), r.p.Shell.FrameCount - 1);
}

TEST(ScreensTitle, StartWithGameBeginsPlay) {
  ScreenRig r;
  LoadGame(r.p, SourcePath("games/sample/sample.agm"));
  ASSERT_EQ(r.p.Shell.GameLoaded, 1);
  r.Frame();
  size_t mark = r.MediaMark();
  r.Tap(vk::Space);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Playing);
  const std::vector<std::string> media = r.MediaSince(mark);
  // Only the last media entry is checked, because other media may come before it.
  ASSERT_FALSE(media.empty());
  EXPECT_EQ(media.back(), "play SFX_Accept from 0");
}

// Row 2 opens the file dialog. The first answer, "cancel", leaves everything as it was. The second
// answer, a game path, loads that game, keeps the title and moves the cursor to 0. Each confirm
// makes one dialog request.
TEST(ScreensTitle, OpenAsksForAGameAndStaysOnTheTitle) {
  ScreenRig r;
  r.p.Shell.MenuCursor = 2;
  r.sys.QueueDialogAnswer("cancel");
  r.sys.QueueDialogAnswer(SourcePath("games/sample/sample.agm"));
  r.Frame();
  r.Tap(vk::Space);
  EXPECT_EQ(r.sys.DialogRequests.size(), 1u);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(r.p.Shell.MenuCursor, 2);
  EXPECT_EQ(r.p.Shell.GameLoaded, 0);
  r.Frame();
  r.Tap(vk::Space);
  EXPECT_EQ(r.sys.DialogRequests.size(), 2u);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(r.p.Shell.GameLoaded, 1);
  EXPECT_EQ(r.p.Shell.MenuCursor, 0);
}

TEST(ScreensTitle, StartWithoutGameDoesNothing) {
  ScreenRig r;
  r.Frame();
  size_t mark = r.MediaMark();
  r.Tap(vk::Space);
  // Even three frames later, Start with no game has changed no mode and played nothing.
  r.Frames(3);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(r.p.Shell.MenuCursor, 0);
  EXPECT_TRUE(r.MediaSince(mark).empty());
}

TEST(ScreensTitle, StartUpConfirmInSecondFrameFallsOnStartAndDoesNothing) {
  HeadlessFixture f;
  RunOptions o;
  o.SeedGiven = true;
  o.MaxPasses = 5;
  // Five passes of the headless main loop end at the pass limit with five frames counted and the
  // title still showing.
  EXPECT_EQ(Main(*f.P, o), RunEnd::PassLimit);
  EXPECT_EQ(f.P->Shell.Mode, GameMode::Title);
  EXPECT_EQ(f.P->Shell.FrameCount, 5);
  for (const LoggedMedia& m : f.Sys.MediaLog) {
    // rfind with position 0 tests for the prefix, so every logged command must begin with "open ".
    EXPECT_EQ(m.Command.rfind("open ", 0), 0u) << m.Command;  // nothing but the start-up opens
  }
}

struct ExitCase {
  std::string Name;
  uint32_t Clock;  // virtual clock when the frame starts
};

// 0xFFFFFF00 is 256 ms before the 32-bit clock wraps, so the 500 ms wait crosses the wrap. The
// unsigned subtraction for elapsed still gives the true time.
const ExitCase kExits[] = {
    {"plain", 10000},
    {"clock wraps during the wait", 0xFFFFFF00u},
};

TEST(ScreensTitle, ExitWaitsHalfASecondAndStillDrawsTheFrame) {
  for (const ExitCase& c : kExits) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    // Row 4 is the exit row.
    r.p.Shell.MenuCursor = 4;
    r.Frame();
    r.sys.TapKey(vk::Space);
    r.sys.SetClock(c.Clock);
    // The screen is filled with one colour so that the check of the backdrop pixel proves the
    // frame was drawn again before the wait.
    r.p.Gfx.ScreenBuffer.Px.assign(r.p.Gfx.ScreenBuffer.Px.size(), Rgb(1, 2, 3));
    size_t mark = r.MediaMark();
    // The frame is run by hand, with FrameStart set, so elapsed covers both the frame step and the
    // pacing wait.
    r.p.Shell.FrameStart = r.sys.Ticks();
    RunFrameStep(r.p);
    PaceFrame(r.p);
    uint32_t elapsed = r.sys.Ticks() - r.p.Shell.FrameStart;
    EXPECT_GE(elapsed, 500u);
    EXPECT_LT(elapsed, 600u);
    EXPECT_EQ(r.p.Shell.Mode, GameMode::Quitting);
    EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{"play SFX_SystemMenuAccept from 0"});
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(5, 5), BackdropPixel(r.p, 5, 5, 1));
  }
}

// A close request during the exit wait closes the window and clears WindowOpen, while the mode
// stays Quitting.
TEST(ScreensTitle, CloseRequestDuringExitWaitClosesTheWindow) {
  ScreenRig r;
  r.p.Shell.MenuCursor = 4;
  r.Frame();
  r.sys.TapKey(vk::Space);
  r.sys.RequestClose();
  r.p.Shell.FrameStart = r.sys.Ticks();
  RunFrameStep(r.p);
  PaceFrame(r.p);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Quitting);
  EXPECT_TRUE(r.sys.WindowClosed);
  EXPECT_FALSE(r.p.Shell.WindowOpen);
}

struct BackdropCase {
  std::string Name;
  GameMode Mode;
  bool Game;
  int VerticalSign;  // 1: moves down, -1: moves up
};

// The title backdrop scrolls down and the options backdrop scrolls up, with the built-in tile or a
// game's tile.
const BackdropCase kBackdrops[] = {
    {"title, built-in tile", GameMode::Title, false, 1},
    {"title, game tile", GameMode::Title, true, 1},
    {"options, built-in tile", GameMode::Options, false, -1},
    {"options, game tile", GameMode::Options, true, -1},
};

TEST(ScreensTitle, BackdropScrollsFromTheLoadedCell) {
  for (const BackdropCase& c : kBackdrops) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    if (c.Game) r.SetUpGame(9);  // a look that draws the backdrop alone
    r.p.Game.MenuStyle = 9;
    r.p.Shell.Mode = c.Mode;
    // Several frame counts, including the neighbours 131 and 132, each compared with the expected
    // scrolled backdrop.
    for (int frame : {100, 117, 131, 132}) {
      SCOPED_TRACE(frame);
      r.p.Shell.FrameCount = frame;
      RunFrameStep(r.p);
      int wrong = 0;
      // Wrong pixels are counted over the whole screen, so a mismatch gives one failure with a
      // count instead of one failure per pixel.
      for (int y = 0; y < ScreenSize; ++y) {
        for (int x = 0; x < ScreenSize; ++x) {
          wrong += r.p.Gfx.ScreenBuffer.At(x, y) != BackdropPixel(r.p, x, y, c.VerticalSign);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace hop::test
