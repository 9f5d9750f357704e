// The round end: its timetable for each ending, the menu keys and choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens_rig.h"

namespace hop::test {
namespace {

struct Ending {
  std::string Name;
  GameMode Trigger;
  GameMode Shown;
  int Offset;  // calls by which everything comes later (a clear waits 30)
  std::vector<std::string> EntryMedia;
};

// The clear is index 0, time up index 1 and miss index 2; the later tests pick their endings by
// these indexes.
const Ending kEndings[] = {
    {"clear",
     GameMode::ClearTriggered,
     GameMode::ClearShown,
     30,
     {"play SFX_Clear from 0", "stop BGM_Game notify"}},
    {"time up",
     GameMode::TimeUpTriggered,
     GameMode::TimeUpShown,
     0,
     {"play SFX_GameOver from 0", "stop BGM_Game notify"}},
    {"miss",
     GameMode::MissTriggered,
     GameMode::MissShown,
     0,
     {"play SFX_GameOver from 0", "stop BGM_Game notify"}},
};

// Sets up a game, then sets the mode to the ending's trigger, so the next Frame call is the first
// call of the round end.
void Trigger(ScreenRig& r, const Ending& e) {
  r.SetUpGame(0);
  r.p.Shell.Mode = e.Trigger;
}

TEST(ScreensRoundEnd, TimetableFrameByFrame) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.Name);
    ScreenRig r;
    Trigger(r, e);
    // At call 1 the expected curtain and fade are both 0, so the round end must reset these
    // leftovers rather than carry on from them.
    r.p.End.CurtainOffset = 99;  // left from an earlier round end
    r.p.End.FadeStep = 99;
    const Colour panel = r.p.Gfx.Palette[PanelColour];
    const Colour cursor = r.p.Gfx.Palette[CursorColour];
    // Taken before the first call, so MediaSince at call 1 holds only the ending's entry sounds.
    size_t mark = r.MediaMark();
    int panelFirst = 0, menuFirst = 0, titleAt = 0;
    // The loop stops on the call that reaches Title; the 600-call limit stays above the latest
    // expected title call, 30 + 502 = 532 for a clear.
    for (int k = 1; k <= 600 && titleAt == 0; ++k) {
      SCOPED_TRACE(k);
      r.Frame();
      if (k == 1) {
        EXPECT_EQ(r.MediaSince(mark), e.EntryMedia);
      }
      // The curtain grows by 2 per call from call Offset + 32. For time up (offset 0): call 31
      // gives 0, call 32 gives 2, and call 50 gives 2 * 19 = 38, where the clamp holds it.
      const int c = std::clamp(2 * (k - e.Offset - 31), 0, 38);
      // The fade is 0 through call Offset + 46, is 1 at Offset + 47 and stops at 15 from Offset +
      // 61.
      const int fade = std::clamp(k - e.Offset - 46, 0, 15);
      EXPECT_EQ(r.p.End.CurtainOffset, c);
      EXPECT_EQ(r.p.End.FadeStep, fade);
      const bool panelShown = r.p.Gfx.ScreenBuffer.At(2, 180) == panel;
      bool menuShown = false;  // the cursor disc in one of its faded colours
      // The fade may be at any of its 15 steps, so the pixel is compared with every blend of
      // cursor and panel.
      for (int step = 1; step <= 15; ++step) {
        menuShown |= r.p.Gfx.ScreenBuffer.At(60, 160) == BlendColour(cursor, panel, step);
      }
      if (panelShown && panelFirst == 0) panelFirst = k;
      if (menuShown && menuFirst == 0) menuFirst = k;
      // Every call before Title must report the Shown mode; no other mode may appear in between.
      if (r.p.Shell.Mode == GameMode::Title) {
        titleAt = k;
      } else {
        EXPECT_EQ(r.p.Shell.Mode, e.Shown);
      }
    }
    // The panel first shows on the call where the curtain becomes 2, and the menu on the call
    // where the fade becomes 1.
    EXPECT_EQ(panelFirst, e.Offset + 32);
    EXPECT_EQ(menuFirst, e.Offset + 47);
    EXPECT_EQ(titleAt, e.Offset + 502);
    EXPECT_EQ(r.p.Shell.MenuCursor, 0);
    // The panel at full height lies between y 142 and y 218 (borders included).
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(2, 141) == panel, false);
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(2, 142), r.p.Gfx.Palette[OutlineColour]);
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(2, 144), panel);
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(2, 218), r.p.Gfx.Palette[OutlineColour]);
    EXPECT_EQ(r.p.Gfx.ScreenBuffer.At(2, 216), panel);
  }
}

TEST(ScreensRoundEnd, MenuKeysLiveFromFiftyOneFramesAfterTheEnd) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.Name);
    ScreenRig r;
    Trigger(r, e);
    // Down is held from before the first call, so the cursor moves on the first call that accepts
    // menu keys.
    r.sys.PressKey(vk::Down);
    int movedIn = 0;
    std::vector<std::string> sounds;
    for (int k = 1; k <= 120 && movedIn == 0; ++k) {
      // The mark is taken again for each call, so sounds keeps only the media of the call that
      // moved the cursor.
      size_t mark = r.MediaMark();
      r.Frame();
      if (r.p.Shell.MenuCursor != 0) {
        movedIn = k;
        sounds = r.MediaSince(mark);
      }
    }
    EXPECT_EQ(movedIn, e.Offset + 52);
    EXPECT_EQ(r.p.Shell.MenuCursor, 2);  // no save file: row 1 is skipped
    // Moving the round-end cursor plays SFX_Accept, not a select sound.
    EXPECT_EQ(sounds, std::vector<std::string>{"play SFX_Accept from 0"});
  }
}

struct SkipCase {
  std::string Name;
  int Key;
  std::vector<int> Rows;
};

// Both directions give 2, 0, 2, so only rows 0 and 2 are visited: row 1 is skipped and the cursor
// wraps between them.
const SkipCase kSkips[] = {
    {"down", vk::Down, {2, 0, 2}},
    {"up", vk::Up, {2, 0, 2}},
};

TEST(ScreensRoundEnd, AfterClearTheCursorSkipsLoad) {
  for (const SkipCase& c : kSkips) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    Trigger(r, kEndings[0]);
    // 90 calls pass the clear's first live-key call, which is 30 + 52 = 82.
    r.Frames(90);
    for (int row : c.Rows) {
      r.Tap(c.Key);
      EXPECT_EQ(r.p.Shell.MenuCursor, row);
    }
  }
}

TEST(ScreensRoundEnd, DefeatKeepsTheMenuRowThatStartedTheRound) {
  // Only the two defeats, time up and miss.
  for (const Ending& e : {kEndings[1], kEndings[2]}) {
    SCOPED_TRACE(e.Name);
    ScreenRig r;
    Trigger(r, e);
    r.p.Shell.MenuCursor = 1;  // the round came from "Load"
    r.Frame();
    // On the first call of a defeat the hero shows frame 6.
    EXPECT_EQ(r.p.Hero.PlayerFrame, 6);
    r.Frames(70);
    EXPECT_EQ(r.p.Shell.MenuCursor, 1);
    // Left alone, the title menu opens on the same row.
    r.Frames(440);
    EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
    EXPECT_EQ(r.p.Shell.MenuCursor, 1);
  }
}

// One way of holding the jump key from play into the round end.
struct HeldJumpCase {
  std::string Name;
  int HeldThrough;  // last call (after E) with the jump key down
  bool Confirms;
};

// Keys go live on call Offset + 52. Case 50 holds Space for 51 calls and releases it on call 52,
// the first live call, so nothing happens. Case 51 holds Space through call 52 and releases it on
// call 53, which confirms.
const HeldJumpCase kHeldJumps[] = {
    {"released before the menu keys", 50, false},
    {"held into the menu keys", 51, true},
};

TEST(ScreensRoundEnd, JumpHeldFromPlayConfirmsOnlyOnceTheKeysAreLive) {
  for (const Ending& e : kEndings) {
    for (const HeldJumpCase& c : kHeldJumps) {
      SCOPED_TRACE(e.Name + ", " + c.Name);
      ScreenRig r;
      Trigger(r, e);
      r.p.Shell.MenuCursor = 2;  // "Return Main" (a clear resets this to 0: move there)
      r.sys.PressKey(vk::Space);
      SetGate(r.p, vk::Space, 0);
      // The + 1 turns the last held call counted after E into the number of calls run with Space
      // down.
      const int heldThrough = e.Offset + c.HeldThrough + 1;  // in calls
      for (int k = 1; k <= heldThrough; ++k) r.Frame();
      // A clear sets the cursor to 0 during its held calls, so the cursor is set back to 2 before
      // the release.
      if (e.Trigger == GameMode::ClearTriggered) {
        ASSERT_EQ(r.p.Shell.MenuCursor, 0);
      }
      r.p.Shell.MenuCursor = 2;
      r.sys.ReleaseKey(vk::Space);
      size_t mark = r.MediaMark();
      r.Frame();
      if (c.Confirms) {
        EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
        EXPECT_EQ(r.p.Shell.MenuCursor, 0);
        EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{"play SFX_Accept from 0"});
      } else {
        EXPECT_EQ(r.p.Shell.Mode, e.Shown);
        // An unconfirmed release must also play no sound.
        EXPECT_TRUE(r.MediaSince(mark).empty());
      }
    }
  }
}

TEST(ScreensRoundEnd, TimeLineKeepsMinusOneAndClearFreezesTheActors) {
  ScreenRig r;
  Trigger(r, kEndings[1]);
  // The time line is checked through call 501, one call before the return to Title.
  r.p.Hero.TimeLeft = -1;
  for (int k = 1; k <= 501; ++k) {
    r.Frame();
    ASSERT_EQ(r.p.Hero.TimeLeft, -1) << k;
  }

  ScreenRig c;
  Trigger(c, kEndings[0]);
  // A clear must leave the hero and the foes where they stood, so their state is copied before 200
  // calls run.
  const Player hero = c.p.Hero;
  const Enemies foes = c.p.Foes;
  c.Frames(200);
  EXPECT_EQ(c.p.Hero.PlayerX, hero.PlayerX);
  EXPECT_EQ(c.p.Hero.PlayerY, hero.PlayerY);
  EXPECT_EQ(c.p.Hero.PlayerFrame, hero.PlayerFrame);
  EXPECT_EQ(c.p.Foes.BouncerX, foes.BouncerX);
  EXPECT_EQ(c.p.Foes.BouncerY, foes.BouncerY);
  EXPECT_EQ(c.p.Foes.WalkerX, foes.WalkerX);
}

}  // namespace
}  // namespace hop::test
