// The Playing frame step: motion against the tiles, the outcomes in their
// order, the keys, the time line and the music, frame by frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "play/player.h"
#include "play_fixture.h"
#include "services/key_gate.h"
#include "services/state_fields.h"
#include "sim/sim.h"

namespace hop::test {
namespace {

// Standing still never moves Y off 256. Odd frames end with VY 1 and Airborne set, even frames end
// grounded with VY 0, and pose 0 and PlayerFrame 3 hold throughout.
TEST(PlayMotion, StandingStillAlternatesAirborne) {
  PlayFixture f(OpenFloor());
  f.Start();
  for (int frame = 1; frame <= 8; ++frame) {
    f.Frame();
    const bool odd = frame % 2 == 1;
    SCOPED_TRACE(frame);
    EXPECT_EQ(f.Hero().PlayerY, 256);
    EXPECT_EQ(f.Hero().Airborne, odd);  // the first frame only builds up speed 1
    EXPECT_EQ(f.Hero().PlayerVY, odd ? 1 : 0);
    EXPECT_EQ(f.Hero().Pose, 0);
    EXPECT_EQ(f.Hero().PlayerFrame, 3);
  }
}

// Worked trace: the take-off moves Y by 15 (256 to 241), and each later rise is 1 smaller until Y
// stops at 136, 120 above the floor. The fall then grows by 1 per frame up to 10 per frame (191,
// 201, 211), until 251 snaps to 256 in frame 35.
TEST(PlayMotion, HeldJumpRisesOneHundredTwentyAndLandsInFrame35) {
  PlayFixture f(OpenFloor());
  f.Start();
  f.Sys.PressKey(vk::Space);
  // Frames 1 and 2 are the standing cycle; the jump starts in frame 3.
  const std::vector<int> y = {256, 256, 241, 227, 214, 202, 191, 181, 172, 164, 157, 151,
                              146, 142, 139, 137, 136, 136, 137, 139, 142, 146, 151, 157,
                              164, 172, 181, 191, 201, 211, 221, 231, 241, 251, 256, 241};
  // Counts the frames whose own media commands include the jump sound; only frames 3 and 36 may
  // have one.
  size_t jumpsHeard = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const int frame = static_cast<int>(i) + 1;
    // The log length before the frame, so MediaSince yields only the commands this frame issued.
    const size_t before = f.Sys.MediaLog.size();
    f.Frame();
    SCOPED_TRACE(frame);
    EXPECT_EQ(f.Hero().PlayerY, y[i]);
    const bool jumped = frame == 3 || frame == 36;  // held: again right after landing
    bool heard = false;
    for (const std::string& c : f.Sys.MediaSince(before)) heard |= c == "play SFX_Jump from 0";
    EXPECT_EQ(heard, jumped);
    jumpsHeard += heard;
    // Pose 2 and PlayerFrame 5 hold through the whole flight, rising and falling alike.
    if (frame >= 3 && frame <= 34) {
      EXPECT_TRUE(f.Hero().Airborne);
      EXPECT_EQ(f.Hero().Pose, 2);
      EXPECT_EQ(f.Hero().PlayerFrame, 5);
    }
    if (frame == 35) {
      EXPECT_FALSE(f.Hero().Airborne);
      EXPECT_EQ(f.Hero().Pose, 0);
      EXPECT_EQ(f.Hero().PlayerVY, 0);
    }
  }
  EXPECT_EQ(jumpsHeard, 2u);
}

// One layout of the player's row, a key held throughout, and the X values the run must end on.
struct HorizontalCase {
  const char* name;
  const char* row8;  // the player's row of OpenFloor
  int key;           // held from the start, 0 for none
  int frames;
  // Compared with the tail of the per-frame X list, so only the settled end of the run is checked.
  std::vector<int> lastX;  // X at the end of the last frames
  int lastVX;
};

// With 32-pixel cells, the block in column 9 starts at 288 and the rightward stop at 256 is one
// cell short of it. The block in column 3 ends at 128, where the leftward stop lands.
TEST(PlayMotion, MarginsAndWallsHoldTheBox) {
  const std::vector<HorizontalCase> cases = {
      {"left margin pushes a box in column 1 one cell per frame",
       ".P............",
       0,
       3,
       {64, 96, 96},
       0},
      {"right margin snaps an overshoot back to the cell edge",
       ".........P....",
       vk::Right,
       12,
       {314, 318, 320, 320, 320},
       0},
      {"a box on a cell edge beyond the right margin stays",
       "...........P..",
       0,
       3,
       {352, 352, 352},
       0},
      {"a block on the right stops the box at its cell edge",
       "......P..#....",
       vk::Right,
       19,
       {250, 254, 256, 256},
       0},
      {"a block on the left stops the box past its cell edge",
       "...#..P.......",
       vk::Left,
       19,
       {134, 130, 128, 128},
       0},
  };
  for (const HorizontalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = OpenFloor();
    // Replaces only the player's row; the other rows of OpenFloor, floor included, stay as they
    // are.
    rows[8] = c.row8;
    PlayFixture f(rows);
    f.Start();
    // A key of 0 means nothing is held.
    if (c.key) f.Sys.PressKey(c.key);
    std::vector<int> xs;
    for (int i = 0; i < c.frames; ++i) {
      f.Frame();
      xs.push_back(f.Hero().PlayerX);
    }
    // The last lastX.size() positions; each case's frame count leaves time for the box to settle.
    std::vector<int> tail(xs.end() - static_cast<long>(c.lastX.size()), xs.end());
    EXPECT_EQ(tail, c.lastX);
    EXPECT_EQ(f.Hero().PlayerVX, c.lastVX);
  }
}

// Speed changes by 1 per frame, up to 4. Walking turns on at speed 3 while accelerating but stays
// on while braking to 0 and through the reversal. Facing turns to 0 in the first frame the left
// key is held alone. With both keys held, the box brakes as if no key were down and Walking clears
// at once.
TEST(PlayMotion, BrakingAndReversalAtMaxRunSpeed) {
  PlayFixture f(OpenFloor());
  f.Start();
  struct Expect {
    int x, vx, facing;
    bool walking;
  };
  // Right for 6 frames, then left only for 9, then both keys for 5.
  const std::vector<Expect> want = {
      {161, 1, 3, false},  {163, 2, 3, false},  {166, 3, 3, true},  {170, 4, 3, true},
      {174, 4, 3, true},   {178, 4, 3, true},   {181, 3, 0, true},  {183, 2, 0, true},
      {184, 1, 0, true},   {184, 0, 0, true},   {183, -1, 0, true}, {181, -2, 0, true},
      {178, -3, 0, true},  {174, -4, 0, true},  {170, -4, 0, true}, {167, -3, 0, false},
      {165, -2, 0, false}, {164, -1, 0, false}, {164, 0, 0, false}, {164, 0, 0, false},
  };
  f.Sys.PressKey(vk::Right);
  for (size_t i = 0; i < want.size(); ++i) {
    // After six frames to the right, the right key is swapped for the left one.
    if (i == 6) {
      f.Sys.ReleaseKey(vk::Right);
      f.Sys.PressKey(vk::Left);
    }
    // Left stays held, so from frame 16 on both keys are down.
    if (i == 15) f.Sys.PressKey(vk::Right);
    f.Frame();
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(f.Hero().PlayerX, want[i].x);
    EXPECT_EQ(f.Hero().PlayerVX, want[i].vx);
    EXPECT_EQ(f.Hero().Facing, want[i].facing);
    EXPECT_EQ(f.Hero().Walking, want[i].walking);
  }
}

// A period of 0 or below must neither fail the step nor stop the alternation. While walking,
// PlayerFrame shows 4 on the odd FrameCounts 103 and 105 and 3 on the even ones.
TEST(PlayMotion, WalkingFrameAlternatesWithAPeriodBelowOne) {
  for (int period : {0, -3}) {
    SCOPED_TRACE(period);
    PlayFixture f(OpenFloor());
    f.Prog().Game.WalkAnimPeriod = static_cast<int16_t>(period);
    f.Start();
    f.Sys.PressKey(vk::Right);
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
      f.Frame();
      frames.push_back(f.Hero().PlayerFrame);
    }
    EXPECT_EQ(f.Prog().Shell.StepFailures, 0);
    // Walking from frame 3 on; FrameCount of frame n is 99 + n.
    EXPECT_EQ(frames, (std::vector<int>{3, 3, 3, 4, 3, 4}));
  }
}

// Row 7 lies right above the player's row 8. Each refusing block sits in column 5 or 6, the
// columns the box covers at its start X, while the allowed case puts blocks only in columns 4 and
// 7.
TEST(PlayMotion, JumpIsRefusedUnderABlock) {
  struct Case {
    const char* name;
    const char* row7;
    int16_t startX;
    bool jumps;
  };
  const std::vector<Case> cases = {
      {"block over the left cell", ".....#........", 160, false},
      {"block over the right cell", "......#.......", 176, false},
      {"block beside, clear above", "....#..#......", 160, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = OpenFloor();
    rows[7] = c.row7;
    PlayFixture f(rows);
    f.Start();
    f.Hero().PlayerX = c.startX;
    f.Sys.PressKey(vk::Space);
    // The standing cycle never takes VY below 0, so a negative VY within six frames means a
    // take-off happened.
    int lowestVY = 0;
    for (int i = 0; i < 6; ++i) {
      f.Frame();
      lowestVY = std::min<int>(lowestVY, f.Hero().PlayerVY);
    }
    EXPECT_EQ(lowestVY < 0, c.jumps);
  }
}

// The floor covers columns 0 to 7 only. Walking right, the box passes the ledge edge at x 256 in
// frame 10 and keeps Walking and pose 0 while VY is 1 and 2. It takes pose 2 and drops Walking a
// frame later, then falls at most 10 per frame.
TEST(PlayMotion, WalkingOffALedgeKeepsPoseUntilFallingAtTwo) {
  std::vector<std::string> rows(15, "..............");
  rows[8] = ".......P......";
  rows[9] = "########......";
  // A second floor far lower; the box stops at 352 before reaching it.
  rows[13] = "##############";
  PlayFixture f(rows);
  f.Start();
  f.Sys.PressKey(vk::Right);
  struct Expect {
    int frame, x, y, vy;
    bool walking;
    int pose;
  };
  const std::vector<Expect> want = {
      {9, 254, 256, 1, true, 0},    {10, 258, 257, 2, true, 0},   // off the ledge, pose kept
      {11, 262, 259, 3, false, 2},                                // first frame starting at 2
      {23, 310, 351, 10, false, 2}, {24, 314, 352, 0, false, 0},  // the bottom margin is a floor
  };
  size_t next = 0;
  for (int frame = 1; frame <= 24; ++frame) {
    f.Frame();
    // Only the listed frames are checked; the frames between them still run.
    if (next < want.size() && want[next].frame == frame) {
      const Expect& w = want[next++];
      SCOPED_TRACE(frame);
      EXPECT_EQ(f.Hero().PlayerX, w.x);
      EXPECT_EQ(f.Hero().PlayerY, w.y);
      EXPECT_EQ(f.Hero().PlayerVY, w.vy);
      EXPECT_EQ(f.Hero().Walking, w.walking);
      EXPECT_EQ(f.Hero().Pose, w.pose);
    }
  }
  EXPECT_FALSE(f.Hero().Airborne);
}

// Each row makes one body step, in play and defeated. Y moves by the old VY and then gravity adds
// 1 (top margin: 100 - 10 = 90, VY -9). A defeated body ignores the side and top margins, takes no
// jump, keeps Airborne unset in mid-air, and brakes VX by 1 toward zero on landing.
TEST(PlayMotion, DefeatedBodyIgnoresSideAndTopMarginsAndBrakesOnLanding) {
  struct State {
    int x, y, vx, vy;
    bool airborne;
  };
  struct Case {
    const char* name;
    State start;
    bool jumpHeld;
    State played, defeated;  // after one MovePlayerBody
  };
  const std::vector<Case> cases = {
      {"left margin",
       {100, 160, -8, 0, true},
       false,
       {96, 160, 0, 1, true},
       {92, 160, -8, 1, true}},
      {"right margin",
       {318, 160, 4, 0, true},
       false,
       {320, 160, 0, 1, true},
       {322, 160, 4, 1, true}},
      {"top margin",
       {160, 100, 0, -10, true},
       false,
       {160, 96, 0, 0, true},
       {160, 90, 0, -9, true}},
      {"landing to the right",
       {160, 250, 3, 8, true},
       false,
       {163, 256, 3, 0, false},
       {163, 256, 2, 0, false}},
      {"landing to the left",
       {160, 250, -3, 8, true},
       false,
       {157, 256, -3, 0, false},
       {157, 256, -2, 0, false}},
      {"in the air",
       {160, 160, 0, 0, false},
       false,
       {160, 160, 0, 1, true},
       {160, 160, 0, 1, false}},
      {"no jump", {160, 256, 0, 0, false}, true, {160, 241, 0, -14, true}, {160, 256, 0, 1, false}},
  };
  for (const Case& c : cases) {
    for (bool defeated : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (defeated ? " defeated" : " in play"));
      PlayFixture f(OpenFloor());
      f.Start();
      Player& h = f.Hero();
      h.PlayerX = static_cast<int16_t>(c.start.x);
      h.PlayerY = static_cast<int16_t>(c.start.y);
      h.PlayerVX = static_cast<int16_t>(c.start.vx);
      h.PlayerVY = static_cast<int16_t>(c.start.vy);
      h.Airborne = c.start.airborne;
      if (c.jumpHeld) f.Sys.PressKey(vk::Space);
      // Called directly, outside a frame, so only the body step is measured.
      MovePlayerBody(f.Prog(), defeated);
      const State& w = defeated ? c.defeated : c.played;
      EXPECT_EQ(h.PlayerX, w.x);
      EXPECT_EQ(h.PlayerY, w.y);
      EXPECT_EQ(h.PlayerVX, w.vx);
      EXPECT_EQ(h.PlayerVY, w.vy);
      EXPECT_EQ(h.Airborne, w.airborne);
    }
  }
}

// Moving left with VX -4 and up with VY -10, the defeated body passes the left margin it ignores.
// After 200 steps without throwing, it rests at X 0 on the floor row with no speed left.
TEST(PlayMotion, DefeatedBodyDriftingOffTheMapComesToRest) {
  PlayFixture f(OpenFloor());
  f.Start();
  Player& h = f.Hero();
  h.PlayerX = 100;
  h.PlayerY = 256;
  h.PlayerVX = -4;
  h.PlayerVY = -10;
  for (int i = 0; i < 200; ++i) ASSERT_NO_THROW(MovePlayerBody(f.Prog(), true)) << i;
  // Outside the map reads as Block: the box stops at the map's left edge.
  EXPECT_EQ(h.PlayerX, 0);
  EXPECT_EQ(h.PlayerY, 256);
  EXPECT_EQ(h.PlayerVX, 0);
  EXPECT_FALSE(h.Airborne);
}

// Outcomes tested later in a frame overwrite earlier ones. The rows fix this order: contact or
// pause, then goal, then time up, then hazard, and the last one present decides the mode.
TEST(PlayOutcome, LaterTestsWinInOneFrame) {
  struct Case {
    const char* name;
    const char* row8;   // the sample points straddle columns 3 and 4
    int16_t timeLimit;  // 0: the time runs out in the first frame
    bool bouncerOnPlayer;
    bool pausePressed;
    GameMode want;
  };
  const std::vector<Case> cases = {
      {"goal alone", "...G..........", 100, false, false, GameMode::ClearTriggered},
      {"hazard alone", "....H.........", 100, false, false, GameMode::MissTriggered},
      {"goal and hazard: miss", "...GH.........", 100, false, false, GameMode::MissTriggered},
      {"goal and time up: time up", "...G..........", 0, false, false, GameMode::TimeUpTriggered},
      {"contact and goal: clear", "...G..........", 100, true, false, GameMode::ClearTriggered},
      {"contact alone: miss", "..............", 100, true, false, GameMode::MissTriggered},
      {"pause and goal: clear", "...G..........", 100, false, true, GameMode::ClearTriggered},
      {"time up and hazard: miss", "....H.........", 0, false, false, GameMode::MissTriggered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = OpenFloor();
    rows[8] = c.row8;
    // The player starts in column 5 and is then moved to x 112.
    rows[8][5] = 'P';
    if (c.bouncerOnPlayer) rows[8][6] = 'B';
    PlayFixture f(rows);
    f.Prog().Game.TimeLimit = c.timeLimit;
    f.Start();
    f.Hero().PlayerX = 112;  // sample points at x 122 (column 3) and 133 (column 4)
    // Puts bouncer 0 on the player's box, so the frame sees contact.
    if (c.bouncerOnPlayer) {
      f.Foes().BouncerX[0] = 112;
      f.Foes().BouncerY[0] = 256;
      f.Foes().BouncerVX[0] = 2;
      f.Foes().BouncerVY[0] = -2;
    }
    // Q is the pause key in these tests.
    if (c.pausePressed) f.Sys.PressKey('Q');
    const size_t before = f.Sys.MediaLog.size();
    f.Frame();
    EXPECT_EQ(f.Prog().Shell.Mode, c.want);
    // An overwritten pause keeps its gate and its music command.
    const std::vector<std::string> media = f.Sys.MediaSince(before);
    const bool pausedMusic =
        std::find(media.begin(), media.end(), "pause BGM_Game notify") != media.end();
    EXPECT_EQ(pausedMusic, c.pausePressed);
    // 130 is the first frame's FrameCount of 100 plus 30: the pause shut its gate even when a
    // later outcome took the mode.
    EXPECT_EQ(GateOf(f.Prog(), 'Q'), c.pausePressed ? 130 : 10);
  }
}

// The time drawn in frame n is 5 - n, so the count reaches 0 in frame 5. Only the frame that takes
// it to -1 triggers the time-up.
TEST(PlayOutcome, TimeLimitCountsDownAndRunsOutInFrameNPlusOne) {
  PlayFixture f(OpenFloor());
  f.Prog().Game.TimeLimit = 5;
  f.Start();
  for (int frame = 1; frame <= 6; ++frame) {
    f.Frame();
    SCOPED_TRACE(frame);
    EXPECT_TRUE(f.Sys.Drew("Time:" + std::to_string(5 - frame)));
    EXPECT_EQ(f.Prog().Shell.Mode, frame == 6 ? GameMode::TimeUpTriggered : GameMode::Playing);
  }
  EXPECT_TRUE(f.Sys.Drew("Time:-1"));
}

// Held Q pauses in frame 1 (FrameCount 100) and gates itself until 130. It acts again only once
// FrameCount exceeds the gate, which first happens in frame 32, at 131.
TEST(PlayKeys, HeldPauseKeyPausesAgainOnlyAfterItsGate) {
  PlayFixture f(OpenFloor());
  f.Start();
  f.Sys.PressKey('Q');
  std::vector<int> pausedFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    const size_t before = f.Sys.MediaLog.size();
    f.Frame();
    if (f.Prog().Shell.Mode == GameMode::Paused) {
      pausedFrames.push_back(frame);
      const std::vector<std::string> media = f.Sys.MediaSince(before);
      EXPECT_EQ(media.front(), "pause BGM_Game notify");
      f.Prog().Shell.Mode = GameMode::Playing;  // as the pause screen's resume leaves it
    }
    // The rest of the step runs in the pausing frame too.
    EXPECT_EQ(f.Hero().TimeLeft, 1000 - frame);
  }
  EXPECT_EQ(pausedFrames, (std::vector<int>{1, 32}));
}

TEST(PlayKeys, FocusLossPausesOnceTheGateHasOpened) {
  PlayFixture f(OpenFloor());
  f.Start();
  // As after a resume from the pause screen: gated for 30 frames.
  SetGate(f.Prog(), 'Q', f.Prog().Shell.FrameCount + 30);
  // Without the focus, no key press is made, yet the pause still waits for the Q gate to open.
  f.Sys.SetFocus(false);
  int pausedAt = 0;
  for (int frame = 1; frame <= 40 && pausedAt == 0; ++frame) {
    f.Frame();
    if (f.Prog().Shell.Mode == GameMode::Paused) pausedAt = frame;
  }
  EXPECT_EQ(pausedAt, 32);  // the gate is 130; frame 32 has FrameCount 131
}

TEST(PlayKeys, PauseKeyIsReadEveryFrameEvenWhenUnfocused) {
  // A tap made while the gate is shut is consumed by that frame's query and
  // does not pause later, whether the window had the focus or not.
  for (bool focused : {true, false}) {
    SCOPED_TRACE(focused);
    PlayFixture f(OpenFloor());
    f.Start();
    SetGate(f.Prog(), 'Q', f.Prog().Shell.FrameCount + 2);  // opens in frame 4
    f.Sys.SetFocus(focused);
    f.Sys.TapKey('Q');
    // Frames 1 to 3 have FrameCount 100 to 102, all within the gate, so the tap is read and spent
    // there.
    for (int i = 0; i < 3; ++i) f.Frame();
    EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);
    f.Sys.SetFocus(true);
    // These five focused frames pass the gate's opening in frame 4 without a pause, so the tap is
    // gone.
    for (int i = 0; i < 5; ++i) f.Frame();
    EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);
  }
}

// R is held in frames 1 to 3, and each press renews the notice. The last renewal, in frame 3,
// keeps it on screen through frame 72, 69 frames later, and 72 shown frames means there is no gap.
TEST(PlayKeys, HeldSaveKeyShowsTheNoticeThrough69FramesAfterTheLast) {
  PlayFixture f(OpenFloor());
  f.Start();
  f.Sys.PressKey('R');
  std::vector<int> shown;
  for (int frame = 1; frame <= 80; ++frame) {
    if (frame == 4) f.Sys.ReleaseKey('R');
    f.Frame();
    if (f.Sys.Drew("Save...")) shown.push_back(frame);
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 1);
  EXPECT_EQ(shown.back(), 72);
  EXPECT_EQ(shown.size(), 72u);
}

// With this title, the save shows no notice. SaveNoticeUntil stays one below the current count, so
// the notice is already over, and the step still completes.
TEST(PlayKeys, SaveKeyWithATitleThatNamesNoFileShowsNoNoticeAndPlayGoesOn) {
  PlayFixture f(OpenFloor());
  f.Prog().Game.GameTitle = "../outside";
  f.Start();
  const int16_t time = f.Hero().TimeLeft;
  f.Sys.TapKey('R');
  f.Frame();
  EXPECT_FALSE(f.Sys.Drew("Save..."));
  EXPECT_EQ(f.Hero().SaveNoticeUntil, f.Prog().Shell.FrameCount - 1);
  EXPECT_EQ(f.Hero().TimeLeft, time - 1);  // the rest of the step ran
  EXPECT_EQ(f.Prog().Shell.StepFailures, 0);
}

// Taps made before Start do not reach the first frame: the box gains no speed and no pause
// happens.
TEST(PlayKeys, KeysPressedOnTheMenuDoNotActInTheFirstFrame) {
  PlayFixture f(OpenFloor());
  f.Sys.TapKey(vk::Right);
  f.Sys.TapKey('Q');
  f.Start();
  f.Frame();
  EXPECT_EQ(f.Hero().PlayerVX, 0);
  EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);
}

// While BGM is on, BGM_Game's status is asked each frame, and the music restarts from 0 only on a
// Stopped reply. A failed query or a Paused or Playing channel is left alone, and with BGM off
// nothing is asked.
TEST(PlayMusic, KeepAliveRestartsOnlyStoppedMusic) {
  struct Case {
    bool bgmOn;
    std::optional<ChannelMode> answer;  // nothing: the query fails
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {true, ChannelMode::Stopped, {"status BGM_Game mode", "play BGM_Game from 0"}},
      {true, ChannelMode::Playing, {"status BGM_Game mode"}},
      {true, ChannelMode::Paused, {"status BGM_Game mode"}},
      {true, std::nullopt, {"status BGM_Game mode"}},
      {false, ChannelMode::Stopped, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer ? ModeReply(*c.answer) : "failed") +
                 (c.bgmOn ? " on" : " off"));
    PlayFixture f(OpenFloor());
    f.Prog().Config.BgmOn = c.bgmOn;
    f.Sys.FixedStatus = true;
    f.Sys.StatusAnswer = c.answer;
    f.Start();
    const size_t before = f.Sys.MediaLog.size();
    f.Frame();
    EXPECT_EQ(f.Sys.MediaSince(before), c.want);
  }
}

TEST(PlayFailure, OverflowCutsTheFrameShortAndTheNextFrameRuns) {
  // A take-off speed whose negation leaves 16 bits: the frame of the jump
  // fails in the jump test, before the time count and the drawing.
  PlayFixture f(OpenFloor());
  // The least int16_t; its negation, 32768, does not fit in 16 bits.
  f.Prog().Game.JumpSpeed = -32768;
  f.Start();
  f.Frame();
  f.Frame();  // standing: grounded after this frame
  ASSERT_FALSE(f.Hero().Airborne);
  f.Sys.TapKey(vk::Space);
  f.Frame();
  EXPECT_EQ(f.Prog().Shell.StepFailures, 1);
  EXPECT_EQ(f.Hero().TimeLeft, 998);  // not counted in the failed frame
  EXPECT_TRUE(f.Sys.Texts.empty());   // nor drawn
  // 103 is what three frames leave, so the failed frame still advanced FrameCount.
  EXPECT_EQ(f.Prog().Shell.FrameCount, 103);
  // The next frame runs whole: it is counted, drawn, and still Playing.
  f.Frame();
  EXPECT_EQ(f.Prog().Shell.StepFailures, 1);
  EXPECT_EQ(f.Hero().TimeLeft, 997);
  EXPECT_TRUE(f.Sys.Drew("Time:997"));
  EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);
}

// Cells are 32 pixels and coordinates are divided toward zero, so -1 and -31 read cell (0,0) while
// -32 is column -1. Any cell outside the 14 by 12 map reads as Block.
TEST(PlayCells, CellAtTruncatesTowardZeroAndWallsInTheMap) {
  std::vector<std::string> rows = OpenFloor();
  rows[0][0] = 'G';
  rows[0][13] = 'H';
  rows[11][0] = 'D';
  PlayFixture f(rows);
  const Program& p = f.Prog();
  struct Case {
    int x, y, want;
  };
  // 447 is the last pixel of column 13 and 383 the last of row 11; one pixel more leaves the map.
  const std::vector<Case> cases = {
      {0, 0, Goal},      {-1, -1, Goal},    {-31, -31, Goal},    {31, 31, Goal},
      {-32, 0, Block},   {0, -32, Block},   {447, 0, Hazard},    {448, 0, Block},
      {0, 383, 7},       {0, 384, Block},   {5000, 5000, Block}, {-40000, 0, Block},
      {100, 300, Block}, {100, 100, Empty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellAt(p, c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

// The trace of every frame: the runner's trace line and the picture.
std::vector<std::string> PlayScript(uint64_t seed, int tapFrame) {
  std::vector<std::string> rows = OpenFloor();
  // Enemies above a shelf, out of the player's reach, so every frame counts.
  rows[2] = "...B.....B....";
  rows[5] = "..W.....W..W..";
  rows[6] = "##############";
  PlayFixture f(rows, seed);
  f.Start();
  std::vector<std::string> trace;
  for (int frame = 1; frame <= 60; ++frame) {
    // Right is held from frame 5 through 19, and Space is tapped once in tapFrame.
    if (frame == 5) f.Sys.PressKey(vk::Right);
    if (frame == 20) f.Sys.ReleaseKey(vk::Right);
    if (frame == tapFrame) f.Sys.TapKey(vk::Space);
    f.Frame();
    // Each line joins the state trace, a digest of the screen buffer and the running count of
    // media commands. A difference in state, picture or sound therefore changes the script.
    trace.push_back(TraceLine(f.Prog(), frame, f.Prog().Shell.FrameCount) + " " +
                    SurfaceDigest(f.Prog().Gfx.ScreenBuffer) + " " +
                    std::to_string(f.Sys.MediaLog.size()));
  }
  return trace;
}

TEST(PlayReplay, SameSeedAndScriptGiveTheSameFrames) {
  EXPECT_EQ(PlayScript(11, 30), PlayScript(11, 30));
  // The comparison sees a changed seed and a changed key.
  EXPECT_NE(PlayScript(11, 30), PlayScript(12, 30));
  EXPECT_NE(PlayScript(11, 30), PlayScript(11, 31));
}

}  // namespace
}  // namespace hop::test
