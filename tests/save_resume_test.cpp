// Saving with the save key in one program and resuming in the next, through
// the files in the program folder.
#include <gtest/gtest.h>

#include "play/save_file.h"
#include "play_fixture.h"

namespace hop::test {
namespace {

// Player start at (160, 256). Walkers (W) and bouncers (B) sit just inside
// and just outside the distances that clear the safety zone.
std::vector<std::string> ZoneLevel() {
  return {
      "................",  //
      "................",  //
      "................",  //
      "................",  //
      "................",  //
      ".....B..........",  // bouncer 0: dy -96, kept
      "..B....B........",  // bouncer 1: dx -96, kept; bouncer 2: (64, -64), removed
      "....W...........",  // walker 0: dy -32, kept
      "...W.PWWB.......",  // walkers 1 (dx -64), 2 (dx 32, removed), 3 (dx 64); bouncer 3: dx 96
      "################",  //
      "....B...........",  // bouncer 4: (-32, 64), removed
      "................",  //
  };
}

TEST(SaveResume, SavedInOneRunResumedInTheNextWithTheSafetyZoneCleared) {
  PlayFixture first(ZoneLevel());
  first.Start();
  first.Sys.PressKey('R');
  first.Frame();
  first.Sys.ReleaseKey('R');
  const std::string path = SaveFilePath(first.Prog());
  ASSERT_TRUE(SaveExists(first.Prog()));
  EXPECT_GT(first.Hero().SaveNoticeUntil, first.Prog().Shell.FrameCount);
  const std::string saved = ReadFile(path);

  PlayFixture second(ZoneLevel(), 99);
  second.Prog().Shell.ProgramDir = first.Dir.Str();
  ASSERT_TRUE(SaveExists(second.Prog()));
  ASSERT_TRUE(StartRound(second.Prog(), true));
  const Player& h = second.Hero();
  EXPECT_EQ(h.PlayerX, 160);
  EXPECT_EQ(h.PlayerY, 256);
  EXPECT_EQ(h.TimeLeft, 1000);
  EXPECT_TRUE(h.Airborne);
  EXPECT_EQ(h.Facing, 3);
  const Enemies& e = second.Foes();
  ASSERT_EQ(e.WalkerLast, 3);
  ASSERT_EQ(e.BouncerLast, 4);
  EXPECT_EQ(
      (std::vector<int>{e.WalkerState[0], e.WalkerState[1], e.WalkerState[2], e.WalkerState[3]}),
      (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ((std::vector<int>{e.BouncerAlive[0], e.BouncerAlive[1], e.BouncerAlive[2],
                              e.BouncerAlive[3], e.BouncerAlive[4]}),
            (std::vector<int>{1, 1, 0, 1, 0}));
  EXPECT_TRUE(second.Sys.Messages.empty());
  EXPECT_EQ(ReadFile(path), saved) << "resuming leaves the file in place";

  // The same file refused by a game whose map differs in its size.
  std::vector<std::string> wider = ZoneLevel();
  for (std::string& row : wider) row += row.back();
  PlayFixture third(wider);
  third.Prog().Shell.ProgramDir = first.Dir.Str();
  EXPECT_FALSE(StartRound(third.Prog(), true));
  ASSERT_EQ(third.Sys.Messages.size(), 1u);
  EXPECT_EQ(third.Sys.Messages[0].Title, "警告");
  EXPECT_EQ(third.Sys.Messages[0].Text, "セーブデータが不正です。");
  EXPECT_EQ(ReadFile(path), saved) << "a refused file stays as it was";
}

// At the right edge of the widest level the bouncers' box around a resumed
// player leaves the 16-bit range where the walkers' does not: the resume
// fails with the walkers near already out, and the bouncers as they were.
TEST(SaveResume, ResumeAtTheWidestLevelsEdgeFailsAfterTheWalkersAreOut) {
  std::vector<std::string> rows(12, std::string(1023, '.'));
  rows[2][2] = 'B';
  rows[8][2] = 'W';     // walker 0, far off
  rows[8][1020] = 'W';  // walker 1, dx -32
  rows[8][1021] = 'P';  // x 32672: x + 64 fits 16 bits, x + 96 does not
  rows[9] = std::string(1023, '#');
  PlayFixture first(rows);
  first.Start();
  first.Sys.PressKey('R');
  first.Frame();
  ASSERT_TRUE(SaveExists(first.Prog()));

  PlayFixture second(rows);
  second.Prog().Shell.ProgramDir = first.Dir.Str();
  EXPECT_THROW(StartRound(second.Prog(), true), Overflow);
  EXPECT_EQ(second.Hero().PlayerX, 32672);
  const Enemies& e = second.Foes();
  EXPECT_EQ((std::vector<int>{e.WalkerState[0], e.WalkerState[1], e.BouncerAlive[0]}),
            (std::vector<int>{1, 0, 1}));
}

}  // namespace
}  // namespace hop::test
