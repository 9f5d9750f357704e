// The pause screen: its two keys, their gates and the music command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens_rig.h"

namespace hop::test {
namespace {

// The state play leaves when the pause key pauses it in the current frame.
void PauseFromPlay(ScreenRig& r) {
  r.SetUpGame(0);
  // Q stays gated until the frame count passes 130 (the rig's start of 100 plus 30), so a Q still
  // held from play cannot resume early.
  SetGate(r.p, 'Q', r.p.Shell.FrameCount + 30);
  r.p.Shell.Mode = GameMode::Paused;
  // After this, frame i of each test runs at count 100 + i.
  r.p.Shell.FrameCount++;  // the play frame ends
}

TEST(ScreensPause, HeldPauseKeyResumesInTheThirtyFirstFrame) {
  ScreenRig r;
  r.sys.PressKey('Q');
  PauseFromPlay(r);
  const int16_t timeLeft = r.p.Hero.TimeLeft;
  int resumedIn = 0;
  for (int i = 1; i <= 40 && resumedIn == 0; ++i) {
    r.Frame();
    if (r.p.Shell.Mode == GameMode::Playing) resumedIn = i;
  }
  // Frame 30 runs at count 130 and is still gated; frame 31 runs at 131, the first count past the
  // gate.
  EXPECT_EQ(resumedIn, 31);
  // No paused frame counts the timer down.
  EXPECT_EQ(r.p.Hero.TimeLeft, timeLeft);
}

TEST(ScreensPause, FreshPressAfterReleaseResumesAtOnce) {
  ScreenRig r;
  r.sys.PressKey('Q');
  PauseFromPlay(r);
  r.Frames(3);
  r.sys.ReleaseKey('Q');
  r.Frame();
  // The release alone does nothing; the new press in the frame at count 105 resumes even though
  // the gate of 130 has not passed.
  ASSERT_EQ(r.p.Shell.Mode, GameMode::Paused);
  r.sys.PressKey('Q');
  r.Frame();
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Playing);
}

TEST(ScreensPause, JumpKeyHeldFromPlayReturnsToTitleInFirstFrame) {
  ScreenRig r;
  r.p.Shell.MenuCursor = 1;
  r.sys.PressKey(vk::Space);
  PauseFromPlay(r);
  // Count 101 is already past 5, so the held jump key acts in the first paused frame.
  SetGate(r.p, vk::Space, 5);  // play reads the jump key without the gate
  size_t mark = r.MediaMark();
  r.Frame();
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(r.p.Shell.MenuCursor, 1);
  // The paused music is sent nothing.
  EXPECT_EQ(r.MediaSince(mark), std::vector<std::string>{"play SFX_Accept from 0"});
}

struct ResumeCase {
  std::string Name;
  bool Bgm;
  bool Sound;
  std::vector<std::string> Media;
};

const ResumeCase kResumes[] = {
    {"music and effects", true, true, {"play BGM_Game notify", "play SFX_Accept from 0"}},
    {"music off", false, true, {"play SFX_Accept from 0"}},
    {"effects off", true, false, {"play BGM_Game notify"}},
    {"both off", false, false, {}},
};

// The music command is sent only with music on, and the accept sound only with effects on; the
// music comes before the accept sound.
TEST(ScreensPause, ResumeSendsMusicOnlyWhenItIsOn) {
  for (const ResumeCase& c : kResumes) {
    SCOPED_TRACE(c.Name);
    ScreenRig r;
    PauseFromPlay(r);
    r.p.Config.BgmOn = c.Bgm;
    r.p.Config.SoundOn = c.Sound;
    r.Frame();
    size_t mark = r.MediaMark();
    r.Tap('Q');
    EXPECT_EQ(r.p.Shell.Mode, GameMode::Playing);
    EXPECT_EQ(r.MediaSince(mark), c.Media);
  }
}

TEST(ScreensPause, BothKeysInOneFrameResumeWithTwoSounds) {
  ScreenRig r;
  PauseFromPlay(r);
  r.Frame();
  size_t mark = r.MediaMark();
  r.sys.TapKey(vk::Space);
  r.Tap('Q');
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Playing);
  // The jump key's accept sound comes first, then the resume's music and its own accept sound, and
  // the mode ends as Playing.
  EXPECT_EQ(r.MediaSince(mark),
            (std::vector<std::string>{"play SFX_Accept from 0", "play BGM_Game notify",
                                      "play SFX_Accept from 0"}));
}

TEST(ScreensPause, NothingMovesWhilePaused) {
  ScreenRig r;
  PauseFromPlay(r);
  const Player hero = r.p.Hero;
  const Enemies foes = r.p.Foes;
  // With no key held, fifty frames leave play paused, with the timer and every checked position
  // unchanged.
  r.Frames(50);
  EXPECT_EQ(r.p.Shell.Mode, GameMode::Paused);
  EXPECT_EQ(r.p.Hero.PlayerX, hero.PlayerX);
  EXPECT_EQ(r.p.Hero.PlayerY, hero.PlayerY);
  EXPECT_EQ(r.p.Hero.TimeLeft, hero.TimeLeft);
  EXPECT_EQ(r.p.Foes.BouncerX, foes.BouncerX);
  EXPECT_EQ(r.p.Foes.WalkerX, foes.WalkerX);
}

}  // namespace
}  // namespace hop::test
