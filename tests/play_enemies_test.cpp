// Bouncers and walkers: motion against blocks, gaps and the border, and the
// contact rules against the player.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "play/enemies.h"
#include "play/player.h"
#include "play_fixture.h"

namespace hop::test {
namespace {

// 14 columns by 12 rows, open, with one bouncer home: the level is
// 452 x 388 outside, so the border tests read x > 388 and y > 324.
std::vector<std::string> OpenSky() {
  // Fourteen open columns in every row, so a bouncer meets a block only where a case writes '#'.
  std::vector<std::string> rows(12, "..............");
  // The 'B' gives the level its bouncer 0, whose position and velocity each test then overwrites.
  rows[0][0] = 'B';
  return rows;
}

// In each case one call moves the bouncer one step. A rebound flips the velocity on that axis and
// leaves that coordinate where it was before the move. For example, at x 160 with vx 4 and a block
// to the right, x stays 160 and vx becomes -4, while y still moves from 160 to 162. The border is
// tested on the position before the move: 389 rebounds to 386, but 388 goes on to 391.
TEST(PlayBouncer, ReboundsOffBlocksAndTheBorder) {
  struct Case {
    const char* name;
    // A row of -1 means the map is left as it is; see the check below.
    int blockRow, blockCol;  // -1: none
    int x, y, vx, vy;
    int wantX, wantY, wantVX, wantVY;
  };
  const std::vector<Case> cases = {
      {"block on the right: back on the cell edge", 5, 6, 160, 160, 4, 2, 160, 162, -4, 2},
      {"block on the left", 5, 2, 100, 160, -5, 2, 96, 162, 5, 2},
      {"block above", 2, 4, 128, 100, 2, -5, 130, 96, 2, 5},
      {"block below", 6, 4, 128, 160, 2, 4, 130, 160, 2, -4},
      {"right border, from the position before the move", -1, -1, 389, 160, 3, 2, 386, 162, -3, 2},
      {"at the right border line: no rebound", -1, -1, 388, 160, 3, 2, 391, 162, 3, 2},
      {"left border", -1, -1, 31, 160, -2, 2, 33, 162, 2, 2},
      {"bottom border", -1, -1, 160, 325, 2, 3, 162, 322, 2, -3},
      {"top border", -1, -1, 160, 31, 2, -2, 162, 33, 2, 2},
      {"border and block on one axis cancel", 5, 13, 389, 160, 3, 2, 384, 162, 3, 2},
      {"left of the map: remainder keeps the sign of x", -1, -1, -40, 160, -2, 2, 0, 162, -2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = OpenSky();
    // Only a non-negative row places a block, so the border cases run on open sky.
    if (c.blockRow >= 0) rows[c.blockRow][c.blockCol] = '#';
    PlayFixture f(rows);
    // The bouncer fields are set after Start, so MoveBouncer sees the values the case gives and
    // not the level's home position.
    f.Start();
    Enemies& e = f.Foes();
    e.BouncerX[0] = static_cast<int16_t>(c.x);
    e.BouncerY[0] = static_cast<int16_t>(c.y);
    e.BouncerVX[0] = static_cast<int16_t>(c.vx);
    e.BouncerVY[0] = static_cast<int16_t>(c.vy);
    // Index 0 is the only bouncer the OpenSky map has.
    MoveBouncer(f.Prog(), 0);
    EXPECT_EQ(e.BouncerX[0], c.wantX);
    EXPECT_EQ(e.BouncerY[0], c.wantY);
    EXPECT_EQ(e.BouncerVX[0], c.wantVX);
    EXPECT_EQ(e.BouncerVY[0], c.wantVY);
  }
}

// The first step rebounds and stays at 160 with vx -4. The next two steps carry it to 156 and 152.
// Meanwhile y rises by 2 each step, from 160 to 166.
TEST(PlayBouncer, MovesAwayFromTheBlockInTheNextFrame) {
  std::vector<std::string> rows = OpenSky();
  rows[5][6] = '#';
  PlayFixture f(rows);
  f.Start();
  Enemies& e = f.Foes();
  e.BouncerX[0] = 160;
  e.BouncerY[0] = 160;
  e.BouncerVX[0] = 4;
  e.BouncerVY[0] = 2;
  std::vector<int> xs;
  // Three separate calls, so the rebound and the later free moves are each recorded.
  for (int i = 0; i < 3; ++i) {
    MoveBouncer(f.Prog(), 0);
    xs.push_back(e.BouncerX[0]);
  }
  EXPECT_EQ(xs, (std::vector<int>{160, 156, 152}));
  EXPECT_EQ(e.BouncerY[0], 166);
}

// Both offsets must lie strictly inside 20 either way: 19 by 19 is a miss, but 20 on either axis
// alone is not. A dead bouncer at the player's own position is not a miss either.
TEST(PlayBouncer, ContactNeedsBothOffsetsBelowTwentyAndALiveBouncer) {
  struct Case {
    int dx, dy, alive;
    bool miss;
  };
  const std::vector<Case> cases = {
      {19, 19, 1, true}, {-19, -19, 1, true}, {20, 0, 1, false}, {-20, 0, 1, false},
      {0, 20, 1, false}, {0, -20, 1, false},  {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " alive " << c.alive);
    PlayFixture f(OpenSky());
    f.Start();
    f.Hero().PlayerX = 160;
    f.Hero().PlayerY = 160;
    Enemies& e = f.Foes();
    e.BouncerAlive[0] = static_cast<int16_t>(c.alive);
    e.BouncerX[0] = static_cast<int16_t>(160 + c.dx);
    e.BouncerY[0] = static_cast<int16_t>(160 + c.dy);
    // Zero velocity keeps the bouncer where it was placed while RunEnemies moves it, so the
    // offsets tested are the ones checked for contact.
    e.BouncerVX[0] = 0;
    e.BouncerVY[0] = 0;
    // The contact tests pass true and the pure-motion loops pass false.
    RunEnemies(f.Prog(), true);
    EXPECT_EQ(f.Prog().Shell.Mode, c.miss ? GameMode::MissTriggered : GameMode::Playing);
  }
}

// Walkers: 14 columns, the walker's home at row 8 column 1 (y 256) over a
// floor in row 9; the canvas is 452 wide, so W1 reads x > 386 and x < 32.
std::vector<std::string> WalkerFloor() {
  // Twelve rows of fourteen columns. The W at row 8, column 1 makes walker 0.
  std::vector<std::string> rows(12, "..............");
  rows[8][1] = 'W';
  // A full floor under the walker's row. Each case then opens a gap or adds a block in it.
  rows[9] = "##############";
  return rows;
}

// Each case runs MoveWalker as many times as it lists positions. A turn does not move the walker
// back in that step; it only sets the speed negative. So at a block ahead from 220 at speed 2, the
// positions are 222, 224, 226, and then 224. After a turn WalkerDir ends at 0. After a carry or a
// border reversal it stays 1.
TEST(PlayWalker, TurnsAtBlocksAndGapsAndReversesAtTheBorder) {
  struct Case {
    const char* name;
    int row, col;  // the cell changed, -1 for none
    char cell;
    int x;
    float speed;
    std::vector<int> xs;  // X after each move
    float finalSpeed;
    int finalDir;
  };
  // The float just above 1.5. 101 plus this is just above 102.5 in double and would round to 103.
  // In single precision the extra is lost, the sum is exactly 102.5, and the tie rounds to even,
  // giving 102.
  const float justAbove = std::nextafter(1.5f, 2.0f);
  const std::vector<Case> cases = {
      {"block ahead on the right turns, not moved back",
       8,
       8,
       '#',
       220,
       2,
       {222, 224, 226, 224},
       -2,
       0},
      {"block under the bottom-left pixel turns", 8, 3, '#', 132, -2, {130, 128, 126, 128}, 2, 0},
      {"gap under the right foot turns", 9, 8, '.', 220, 2, {222, 224, 226, 224}, -2, 0},
      {"gap under the left foot turns", 9, 3, '.', 132, -2, {130, 128, 126, 128}, 2, 0},
      {"hazard carries", 9, 8, 'H', 220, 2, {222, 224, 226, 228}, 2, 1},
      {"goal carries", 9, 8, 'G', 220, 2, {222, 224, 226, 228}, 2, 1},
      {"decor carries", 9, 8, 'D', 220, 2, {222, 224, 226, 228}, 2, 1},
      {"a bouncer start carries", 9, 8, 'B', 220, 2, {222, 224, 226, 228}, 2, 1},
      {"a walker start carries", 9, 8, 'W', 220, 2, {222, 224, 226, 228}, 2, 1},
      {"right border reverses and keeps the cell",
       -1,
       -1,
       '.',
       384,
       2,
       {386, 388, 386, 384},
       -2,
       1},
      {"left border reverses and keeps the cell", -1, -1, '.', 34, -2, {32, 30, 32, 34}, 2, 1},
      {"ties round to even", -1, -1, '.', 101, 1.5f, {102, 104, 106, 108}, 1.5f, 1},
      {"ties round to even, halves down too",
       -1,
       -1,
       '.',
       100,
       2.5f,
       {102, 104, 106, 108},
       2.5f,
       1},
      {"the sum is single precision",
       -1,
       -1,
       '.',
       101,
       justAbove,
       {102, 104, 106, 108},
       justAbove,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = WalkerFloor();
    // A row of -1 leaves the map as it is; the cell character is then unused.
    if (c.row >= 0) rows[c.row][c.col] = c.cell;
    PlayFixture f(rows);
    f.Start();
    Enemies& e = f.Foes();
    e.WalkerX[0] = static_cast<int16_t>(c.x);
    e.WalkerSpeed[0] = c.speed;
    std::vector<int> xs;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      // Rounding worked through: 101 + 1.5 = 102.5 rounds to 102, then 103.5 rounds to 104.
      // Likewise 100 + 2.5 gives 102.5, 104.5, 106.5 and 108.5, which round to 102, 104, 106 and
      // 108.
      MoveWalker(f.Prog(), 0);
      xs.push_back(e.WalkerX[0]);
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(e.WalkerSpeed[0], c.finalSpeed);
    EXPECT_EQ(e.WalkerDir[0], c.finalDir);
  }
}

// States 0 and 2 leave x at 100 even with contact checked. State 1 moves it by its speed of 2 to
// 102.
TEST(PlayWalker, OnlyActiveWalkersMove) {
  PlayFixture f(WalkerFloor());
  f.Start();
  Enemies& e = f.Foes();
  for (int16_t state : {0, 2}) {
    e.WalkerState[0] = state;
    e.WalkerX[0] = 100;
    e.WalkerSpeed[0] = 2;
    RunEnemies(f.Prog(), true);
    EXPECT_EQ(e.WalkerX[0], 100) << state;
  }
  e.WalkerState[0] = 1;
  RunEnemies(f.Prog(), false);
  EXPECT_EQ(e.WalkerX[0], 102);
}

// The player stands at 160, 256 and the walker sits at the given offsets with speed 0.
// Horizontally 21 stomps, 22 to 25 is a miss, and 26 does nothing unless the player's own velocity
// points at the walker. Vertically 30 below and 27 above still stomp. At dx 24, a |dy| of 17 is a
// miss and 18 does nothing.
TEST(PlayWalker, StompBeatsSideContactAtTheEdgeDistances) {
  enum Outcome { Nothing, Stomp, Miss };
  struct Case {
    int dx, dy, playerVX;
    Outcome want;
  };
  const std::vector<Case> cases = {
      {21, 0, 0, Stomp},   {-21, 0, 0, Stomp},   {22, 0, 0, Miss},     {-22, 0, 0, Miss},
      {25, 0, 0, Miss},    {-25, 0, 0, Miss},    {26, 0, 0, Nothing},  {-26, 0, 0, Nothing},
      {26, 0, 1, Miss},    {-26, 0, -1, Miss},   {-26, 0, 1, Nothing}, {0, 30, 0, Stomp},
      {0, 31, 0, Nothing}, {0, -27, 0, Stomp},   {0, -28, 0, Nothing}, {21, 30, 0, Stomp},
      {24, 17, 0, Miss},   {24, 18, 0, Nothing}, {24, -17, 0, Miss},   {24, -18, 0, Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy << " vx " << c.playerVX);
    PlayFixture f(WalkerFloor());
    f.Start();
    Player& h = f.Hero();
    h.PlayerX = 160;
    h.PlayerY = 256;
    h.PlayerVX = static_cast<int16_t>(c.playerVX);
    h.PlayerVY = 3;
    h.Airborne = false;
    h.Walking = true;
    h.Pose = 0;
    Enemies& e = f.Foes();
    e.WalkerX[0] = static_cast<int16_t>(160 + c.dx);
    e.WalkerY[0] = static_cast<int16_t>(256 + c.dy);
    // Speed 0 keeps the walker at its offset during the move in RunEnemies.
    e.WalkerSpeed[0] = 0;
    // Only media commands sent from here on are compared, so earlier sounds from Start do not
    // count.
    const size_t before = f.Sys.MediaLog.size();
    RunEnemies(f.Prog(), true);
    const std::vector<std::string> media = f.Sys.MediaSince(before);
    if (c.want == Stomp) {
      EXPECT_EQ(e.WalkerState[0], 2);
      EXPECT_EQ(h.PlayerVY, -10);
      EXPECT_TRUE(h.Airborne);
      EXPECT_FALSE(h.Walking);
      EXPECT_EQ(h.Pose, 2);
      EXPECT_EQ(media, (std::vector<std::string>{"play SFX_Enemy from 0"}));
    } else {
      EXPECT_EQ(e.WalkerState[0], 1);
      EXPECT_EQ(h.PlayerVY, 3);
      EXPECT_TRUE(media.empty());
    }
    EXPECT_EQ(f.Prog().Shell.Mode, c.want == Miss ? GameMode::MissTriggered : GameMode::Playing);
  }
}

// The player starts at column 5, x 160. After one frame the player is at 164 and the walker at
// 197, which is 33 apart. The next frame closes 7 more, to 26. That skips the 22-to-25 band, yet a
// player moving toward the walker at 26 is a miss, as in the table above.
TEST(PlayWalker, ClosingInAtSevenPixelsAFrameEndsInAMiss) {
  std::vector<std::string> rows = WalkerFloor();
  rows[8][5] = 'P';
  PlayFixture f(rows);
  f.Start();
  f.Hero().PlayerVX = 3;  // running right: 4 once this frame's input is read
  f.Foes().WalkerX[0] = 200;
  f.Foes().WalkerY[0] = 256;
  f.Foes().WalkerSpeed[0] = -3;
  f.Sys.PressKey(vk::Right);
  f.Frame();
  EXPECT_EQ(f.Hero().PlayerX, 164);
  EXPECT_EQ(f.Foes().WalkerX[0], 197);
  EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);  // 33 apart
  f.Frame();
  EXPECT_EQ(f.Foes().WalkerX[0] - f.Hero().PlayerX, 26);  // never within 22
  EXPECT_EQ(f.Foes().WalkerState[0], 1);
  EXPECT_EQ(f.Prog().Shell.Mode, GameMode::MissTriggered);
}

// Row 8 puts the player at column 5 and three walkers at columns 8 to 10. WalkerLast of 2 is the
// highest index in use.
TEST(PlayWalker, SeveralWalkersStompedInOneFrameEachSound) {
  std::vector<std::string> rows = WalkerFloor();
  rows[8] = ".....P..WWW...";
  PlayFixture f(rows);
  f.Start();
  f.Frame();  // standing, the walkers far away
  Enemies& e = f.Foes();
  ASSERT_EQ(e.WalkerLast, 2);
  // Offsets of -10, 0 and 15 from the player at 160, each within stomp reach, so all three are
  // stomped in the one frame.
  const int xs[] = {150, 160, 175};
  for (int i = 0; i < 3; ++i) {
    e.WalkerX[i] = static_cast<int16_t>(xs[i]);
    e.WalkerSpeed[i] = 0;
  }
  const size_t before = f.Sys.MediaLog.size();
  f.Frame();
  int sounds = 0;
  // Each stomp must play its own sound, so three in one frame count as three.
  for (const std::string& c : f.Sys.MediaSince(before)) sounds += c == "play SFX_Enemy from 0";
  EXPECT_EQ(sounds, 3);
  EXPECT_EQ(e.WalkerState[0], 2);
  EXPECT_EQ(e.WalkerState[1], 2);
  EXPECT_EQ(e.WalkerState[2], 2);
  EXPECT_EQ(f.Hero().PlayerVY, -10);
  EXPECT_EQ(f.Prog().Shell.Mode, GameMode::Playing);
}

// The walker starts 36 at speed -2, beside a wall in column 0.
TEST(PlayWalker, WalkerInAFirstColumnWallCreepsOffTheMapWithoutStoppingPlay) {
  std::vector<std::string> rows = WalkerFloor();
  rows[8][0] = '#';
  rows[8][5] = 'P';
  PlayFixture f(rows);
  f.Start();
  Enemies& e = f.Foes();
  e.WalkerX[0] = 36;
  e.WalkerSpeed[0] = -2;
  std::vector<int> xs;
  for (int i = 0; i < 6; ++i) {
    f.Frame();
    xs.push_back(e.WalkerX[0]);
  }
  // W3 turns it at the wall, W1 turns it back: it goes on into the wall.
  EXPECT_EQ(xs, (std::vector<int>{34, 32, 30, 28, 26, 24}));
  // Far off the map it stops at the end of the range; play goes on.
  e.WalkerX[0] = -32700;
  // At 2 pixels a frame, -32700 would pass -32768 after 34 frames. After 60 frames x is expected
  // to rest at -32768. The step failure count and the time text show the frame step still ran.
  for (int i = 0; i < 60; ++i) f.Frame();
  EXPECT_EQ(e.WalkerX[0], -32768);
  EXPECT_EQ(f.Prog().Shell.StepFailures, 0);
  EXPECT_TRUE(f.Sys.Drew("Time:" + std::to_string(f.Hero().TimeLeft)));
}

// Eight rows of ten columns, with the walker in the last row at column 3, x 96.
TEST(PlayWalker, BottomRowWalkerLooksBelowTheMapWithoutFailing) {
  std::vector<std::string> rows(8, "..........");
  rows[7] = "...W......";
  PlayFixture f(rows);
  f.Start();
  f.Foes().WalkerSpeed[0] = 2;
  for (int i = 0; i < 3; ++i) RunEnemies(f.Prog(), false);
  // Speed 2 for three moves from 96 gives 102, and WalkerDir stays 1, so no turn happened.
  EXPECT_EQ(f.Foes().WalkerX[0], 102);  // below the map reads as floor
  EXPECT_EQ(f.Foes().WalkerDir[0], 1);
}

// A search moves the enemies once and steps several players against the
// moved enemies: the frame must come out as the play step's own, stomps,
// misses and sounds included.
TEST(PlayEnemies, MovesMadeBeforeGiveTheSameFrame) {
  // Two bouncers and three walkers, placed so that random player positions meet both.
  std::vector<std::string> rows = {
      "..............", "..B...........", "..............", "......B.......",
      "..............", "..............", "..............", "..............",
      ".P..W..W...W..", "##############", "..............", "..............",
  };
  // Fixture a runs the plain play step; fixture b runs it with the enemies moved beforehand. Both
  // share one seed.
  PlayFixture a(rows), b(rows);
  a.Start();
  b.Start();
  // A fixed seed makes the 3000 trials the same on every run.
  std::mt19937 random(5);
  int stomps = 0, misses = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The enemies a few frames on, the player somewhere near them.
    if (trial % 50 == 0) {
      a.Start();
      b.Start();
      for (int i = 0; i < static_cast<int>(random() % 200); ++i) RunEnemies(a.Prog(), false);
    }
    // Moving a's enemies every trial keeps them advancing from trial to trial.
    RunEnemies(a.Prog(), false);
    Player& h = a.Hero();
    // The player x falls in 96..375, y in 96..265, vx in -4..4 and vy in -15..10.
    h.PlayerX = static_cast<int16_t>(96 + random() % 280);
    h.PlayerY = static_cast<int16_t>(96 + random() % 170);
    h.PlayerVX = static_cast<int16_t>(static_cast<int>(random() % 9) - 4);
    h.PlayerVY = static_cast<int16_t>(static_cast<int>(random() % 26) - 15);
    h.Airborne = random() % 2;
    a.Prog().Shell.Mode = GameMode::Playing;
    // Fixture b copies a's player and enemies, so both steps start from the same state.
    b.Hero() = a.Hero();
    b.Foes() = a.Foes();
    b.Prog().Shell.Mode = GameMode::Playing;
    const size_t logA = a.Sys.MediaLog.size(), logB = b.Sys.MediaLog.size();
    PlayRules(a.Prog());
    // Fixture b moves its enemies up front, then restores the copy from before the move. It passes
    // the moved enemies to PlayRules, so both fixtures enter PlayRules from the same state.
    Enemies before = b.Foes();
    RunEnemies(b.Prog(), false);
    const Enemies moved = b.Foes();
    b.Foes() = before;
    PlayRules(b.Prog(), &moved);
    const Player &ha = a.Hero(), &hb = b.Hero();
    // Mode, player, enemies and media must all match, so a stomp or miss decided from the moved
    // copy is the same as in the plain step.
    ASSERT_EQ(a.Prog().Shell.Mode, b.Prog().Shell.Mode);
    ASSERT_EQ(std::tie(ha.PlayerX, ha.PlayerY, ha.PlayerVX, ha.PlayerVY, ha.Airborne, ha.Walking,
                       ha.Facing, ha.Pose, ha.PlayerFrame, ha.TimeLeft),
              std::tie(hb.PlayerX, hb.PlayerY, hb.PlayerVX, hb.PlayerVY, hb.Airborne, hb.Walking,
                       hb.Facing, hb.Pose, hb.PlayerFrame, hb.TimeLeft));
    const Enemies &ea = a.Foes(), &eb = b.Foes();
    ASSERT_EQ(ea.BouncerX, eb.BouncerX);
    ASSERT_EQ(ea.BouncerY, eb.BouncerY);
    ASSERT_EQ(ea.BouncerVX, eb.BouncerVX);
    ASSERT_EQ(ea.BouncerVY, eb.BouncerVY);
    ASSERT_EQ(ea.WalkerState, eb.WalkerState);
    ASSERT_EQ(ea.WalkerX, eb.WalkerX);
    ASSERT_EQ(ea.WalkerSpeed, eb.WalkerSpeed);
    ASSERT_EQ(ea.WalkerDir, eb.WalkerDir);
    ASSERT_EQ(a.Sys.MediaSince(logA), b.Sys.MediaSince(logB));
    // Stomps and misses are counted so the checks below can prove the trials tested both outcomes.
    for (const std::string& c : a.Sys.MediaSince(logA)) stomps += c == "play SFX_Enemy from 0";
    misses += a.Prog().Shell.Mode == GameMode::MissTriggered;
  }
  // The trials met the enemies both ways.
  EXPECT_GT(stomps, 0);
  EXPECT_GT(misses, 0);
}

}  // namespace
}  // namespace hop::test
