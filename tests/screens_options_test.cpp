// The options screen: switches acting on the press, their sounds, the cursor
// wrap and the way back to the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens_rig.h"

namespace hop::test {
namespace {

struct SwitchCase {
  std::string Name;
  int Row;
  bool SoundBefore;
  bool BgmBefore;
  bool SoundAfter;
  bool BgmAfter;
  std::vector<std::string> Media;  // the switch comes first, so it decides the accept sound
};

const SwitchCase kSwitches[] = {
    {"sound off is silent", 0, true, true, false, true, {}},
    {"sound on plays", 0, false, true, true, true, {"play SFX_Accept from 0"}},
    {"music off", 1, true, true, true, false, {"play SFX_Accept from 0"}},
    {"music on, effects off", 1, false, false, false, true, {}},
};

TEST(ScreensOptions, SwitchActsOnThePressBeforeItsSound) {
  for (const SwitchCase& c : kSwitches) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    r.SetUpGame(0);
    r.p.Shell.Mode = GameMode::Options;
    r.p.Shell.MenuCursor = static_cast<int16_t>(c.Row);
    r.p.Config.SoundOn = c.SoundBefore;
    r.p.Config.BgmOn = c.BgmBefore;
    r.Frame();
    size_t mark = r.MediaMark();
    r.sys.PressKey(vk::Space);
    r.Frame();  // still held: no release needed on this screen
    EXPECT_EQ(r.p.Config.SoundOn, c.SoundAfter);
    EXPECT_EQ(r.p.Config.BgmOn, c.BgmAfter);
    EXPECT_EQ(r.MediaSince(mark), c.Media);
    EXPECT_EQ(r.p.Shell.Mode, GameMode::Options);
  }
}

TEST(ScreensOptions, HeldJumpKeySwitchesEveryThirtyOneFrames) {
  ScreenRig r;
  r.p.Shell.Mode = GameMode::Options;
  r.Frame();
  r.sys.PressKey(vk::Space);
  std::vector<int> switches;
  bool last = r.p.Config.SoundOn;
  for (int i = 1; i <= 70; ++i) {
    r.Frame();
    if (r.p.Config.SoundOn != last) switches.push_back(i);
    last = r.p.Config.SoundOn;
  }
  EXPECT_EQ(switches, (std::vector<int>{1, 32, 63}));
}

struct WrapCase {
  std::string Name;
  int Key;
  std::vector<int> Rows;
};

const WrapCase kWraps[] = {
    {"down", vk::Down, {1, 2, 0, 1}},
    {"up", vk::Up, {2, 1, 0, 2}},
};

TEST(ScreensOptions, CursorWrapsWithoutSkipping) {
  for (const WrapCase& c : kWraps) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    r.p.Shell.Mode = GameMode::Options;
    r.Frame();
    for (int row : c.Rows) {
      size_t mark = r.MediaMark();
      r.Tap(c.Key);
      EXPECT_EQ(r.p.Shell.MenuCursor, row);
      EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{"play SFX_SystemMenuSelect from 0"});
    }
  }
}

TEST(ScreensOptions, OkReturnsToOptionRowAndHeldKeyReopensAfterRelease) {
  ScreenRig r;
  r.p.Shell.Mode = GameMode::Title;
  r.p.Shell.MenuCursor = 3;
  r.Frame();
  r.Tap(vk::Space);  // title: "Option"
  ASSERT_EQ(r.p.Shell.Mode, GameMode::Options);
  r.Tap(vk::Up);  // row 2, "OK"
  ASSERT_EQ(r.p.Shell.MenuCursor, 2);
  r.sys.PressKey(vk::Space);
  r.Frame();
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(r.p.Shell.MenuCursor, 3);
  // Held on: the title's confirm arms once the gate of 30 has passed, and
  // the release opens the options screen again.
  r.Frames(40);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  r.sys.ReleaseKey(vk::Space);
  r.Frame();
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Options);
}

}  // namespace
}  // namespace hop::test
