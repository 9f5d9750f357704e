// Round set-up: enemies reset with fresh random speeds, the player placed,
// the music started, and a refused resume.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "play/round.h"
#include "play_fixture.h"

namespace hop::test {
namespace {

// Three bouncers on row 2, and two walkers on row 8 beside the player in column 5.
std::vector<std::string> Crowd() {
  std::vector<std::string> rows = OpenFloor();
  rows[2] = ".B...B....B...";
  rows[8] = "..W..P...W....";
  return rows;
}

// Checked against a reference Rng with the same seed. Each walker takes one draw scaled to
// 1.5–3.0. Each bouncer then rounds a draw to a VX of 2–5 and redraws its VY, rounded to 2–4,
// until it differs from VX.
TEST(PlayRound, RandomSpeedsAreDrawnWalkersFirstThenEachBouncerInTurn) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    PlayFixture f(Crowd(), seed);
    f.Start();
    Rng r;
    r.Seed(seed);
    const Enemies& e = f.Foes();
    ASSERT_EQ(e.WalkerLast, 1);
    ASSERT_EQ(e.BouncerLast, 2);
    for (int i = 0; i <= 1; ++i) {
      EXPECT_EQ(e.WalkerSpeed[i], static_cast<float>(r.Next() * 1.5 + 1.5));
      EXPECT_GE(e.WalkerSpeed[i], 1.5f);
      EXPECT_LE(e.WalkerSpeed[i], 3.0f);
    }
    for (int i = 0; i <= 2; ++i) {
      const int vx = static_cast<int>(std::nearbyint(r.Next() * 3 + 2));
      int vy = 0;
      do {
        vy = static_cast<int>(std::nearbyint(r.Next() * 2 + 2));
      } while (vy == vx);
      EXPECT_EQ(e.BouncerVX[i], vx);
      EXPECT_EQ(e.BouncerVY[i], vy);
      EXPECT_GE(vx, 2);
      EXPECT_LE(vx, 5);
      EXPECT_GE(vy, 2);
      EXPECT_LE(vy, 4);
    }
    // Nothing else was drawn.
    EXPECT_EQ(f.Prog().Shell.Random.Next(), r.Next());
  }
}

// The second Start must rebuild every enemy from its home. Walker 0 returns to column 2 of row 8
// (64, 256), and bouncer 2 to column 10 of row 2 (320, 64).
TEST(PlayRound, NewRoundBringsEveryEnemyBackToItsStart) {
  PlayFixture f(Crowd());
  f.Start();
  Enemies& e = f.Foes();
  e.WalkerState[0] = 2;
  e.WalkerState[1] = 0;
  e.WalkerX[0] = 300;
  e.WalkerDir[1] = 0;
  e.BouncerAlive[1] = 0;
  e.BouncerX[2] = 17;
  e.BouncerY[2] = 19;
  e.WalkerHomeX[1] = 100.5f;  // homes round ties to even
  e.WalkerHomeY[1] = 101.5f;
  f.Start();
  EXPECT_EQ(e.WalkerState[0], 1);
  EXPECT_EQ(e.WalkerState[1], 1);
  EXPECT_EQ(e.WalkerX[0], 64);
  EXPECT_EQ(e.WalkerY[0], 256);
  EXPECT_EQ(e.WalkerX[1], 100);
  EXPECT_EQ(e.WalkerY[1], 102);
  EXPECT_EQ(e.WalkerDir[0], 1);
  EXPECT_EQ(e.WalkerDir[1], 1);
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(e.BouncerAlive[i], 1);
    EXPECT_EQ(e.BouncerX[i], e.BouncerHomeX[i]);
    EXPECT_EQ(e.BouncerY[i], e.BouncerHomeY[i]);
  }
  EXPECT_EQ(e.BouncerX[2], 320);
  EXPECT_EQ(e.BouncerY[2], 64);
}

// Only BgmOn decides the music: with sound off but BGM on, it still plays from 0. StartRound also
// clears the motion fields and sets SaveNoticeUntil to 100, whatever it held.
TEST(PlayRound, NewRoundPlacesThePlayerAndStartsTheMusic) {
  struct Case {
    bool soundOn, bgmOn, wantMusic;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{false, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "sound " << c.soundOn << " bgm " << c.bgmOn);
    PlayFixture f(Crowd());
    f.Prog().Config.SoundOn = c.soundOn;
    f.Prog().Config.BgmOn = c.bgmOn;
    Player& h = f.Hero();
    h.PlayerVX = 3;
    h.PlayerVY = -7;
    h.Walking = true;
    h.Pose = 2;
    h.Facing = 0;
    h.SaveNoticeUntil = 5000;
    EXPECT_TRUE(StartRound(f.Prog(), false));
    EXPECT_EQ(h.PlayerX, 160);
    EXPECT_EQ(h.PlayerY, 256);
    EXPECT_EQ(h.TimeLeft, 1000);
    EXPECT_EQ(h.Facing, 3);
    EXPECT_TRUE(h.Airborne);
    EXPECT_EQ(h.PlayerVX, 0);
    EXPECT_EQ(h.PlayerVY, 0);
    EXPECT_FALSE(h.Walking);
    EXPECT_EQ(h.Pose, 0);
    EXPECT_EQ(h.SaveNoticeUntil, 100);
    const std::vector<std::string> media = f.Sys.MediaSince(0);
    EXPECT_EQ(media, c.wantMusic ? std::vector<std::string>{"play BGM_Game from 0"}
                                 : std::vector<std::string>{});
  }
}

// A refused resume returns false after one warning box. It still resets the enemies, but keeps the
// player's fields, starts no music and leaves the held Space down.
TEST(PlayRound, ResumeWithoutAValidSaveIsRefusedAndLeavesThePlayer) {
  // No save file in the program folder: the menu's offer has gone stale.
  PlayFixture f(Crowd());
  f.Start();
  Player& h = f.Hero();
  h.PlayerX = 200;
  h.PlayerY = 192;
  h.TimeLeft = 55;
  h.PlayerVX = 2;
  f.Foes().WalkerState[0] = 2;
  f.Sys.TapKey(vk::Space);
  const size_t before = f.Sys.MediaLog.size();
  EXPECT_FALSE(StartRound(f.Prog(), true));
  ASSERT_EQ(f.Sys.Messages.size(), 1u);
  EXPECT_EQ(f.Sys.Messages[0].Icon, MessageIcon::Warning);
  EXPECT_EQ(f.Sys.Messages[0].Title, "警告");
  EXPECT_EQ(f.Sys.Messages[0].Text, "セーブデータが不正です。");
  EXPECT_EQ(h.PlayerX, 200);
  EXPECT_EQ(h.PlayerY, 192);
  EXPECT_EQ(h.TimeLeft, 55);
  EXPECT_EQ(h.PlayerVX, 2);
  EXPECT_EQ(f.Foes().WalkerState[0], 1);  // the enemies were reset all the same
  EXPECT_TRUE(f.Sys.MediaSince(before).empty());
  EXPECT_TRUE(f.Sys.QueryKey(vk::Space));  // keys were not flushed
}

// With no enemies, no number is drawn: the program's next draw equals the first draw of a fresh
// Rng seeded with 3.
TEST(PlayRound, GameWithoutEnemiesDrawsNoRandomNumbers) {
  PlayFixture f(OpenFloor(), 3);
  f.Start();
  Rng r;
  r.Seed(3);
  EXPECT_EQ(f.Prog().Shell.Random.Next(), r.Next());
}

}  // namespace
}  // namespace hop::test
