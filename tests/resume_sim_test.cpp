// Saving and resuming end to end through the headless runner: a save made
// with the save key in one run, "Load" on the title menu of the next run in
// the same program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

constexpr int TitleMode = 1, PlayingMode = 3;

// One program folder shared by the runs of a test, each run with its own
// script, trace and message log.
struct Runs {
  TempDir Dir;
  std::string Game = SourcePath("tests/fixtures/games/resume_zone.agm");

  Runs() { std::filesystem::create_directories(Dir.Path() / "system"); }
  std::string SavePath() const { return Dir.Str() + "/system/Resume Zone.sav"; }

  struct Result {
    std::vector<TraceRow> Trace;  // Trace[n - 1] is the state after pass n
    std::vector<std::string> Messages;
  };

  Result Run(const std::string& name, const std::string& script, int64_t frames) {
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = Game;
    o.Frames = frames;
    o.InputFile = Dir.Str() + "/" + name + ".txt";
    o.TraceFile = Dir.Str() + "/" + name + ".jsonl";
    o.MessagesFile = Dir.Str() + "/" + name + ".messages";
    WriteFile(o.InputFile, script);
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
    Result r;
    r.Trace = ReadTrace(o.TraceFile);
    r.Messages = Lines(ReadFile(o.MessagesFile));
    return r;
  }

  // Starts a round, lands, steps right and back left so that it stands at
  // its start cell (128, 192) facing left, saves in a frame that begins on
  // the ground (standing, the player is airborne every other frame), and
  // quits by a close.
  Result SaveRun() {
    return Run("save",
               "1 down SPACE\n"
               "2 up SPACE\n"  // "Start" fires on the release
               "5 down RIGHT\n"
               "6 up RIGHT\n"
               "7 down LEFT\n"
               "8 up LEFT\n"
               "9 tap R\n"
               "11 close\n",
               20);
  }
};

// The cursor down once onto "Load", then the jump key pressed and released.
const char* LoadFromTitle =
    "1 down DOWN\n"
    "2 up DOWN\n"
    "3 down SPACE\n"
    "4 up SPACE\n";

TEST(ResumeThroughRunner, SavedInOneRunLoadedInTheNextWithTheSafetyZoneCleared) {
  Runs runs;
  Runs::Result save = runs.SaveRun();
  ASSERT_GE(save.Trace.size(), 10u);
  // The position the save key wrote: the state before the save frame's step.
  const TraceRow& before = save.Trace[7];
  ASSERT_EQ(before.Int("GameMode"), PlayingMode);
  ASSERT_EQ(before.Int("PlayerX"), 128);
  ASSERT_EQ(before.Int("PlayerY"), 192);
  ASSERT_FALSE(before.Flag("Airborne"));
  ASSERT_EQ(before.Int("Facing"), 0);
  const long long savedTime = before.Int("TimeLeft");
  ASSERT_LT(savedTime, 2000);
  EXPECT_GT(save.Trace[8].Int("SaveNoticeUntil"), save.Trace[8].Int("f")) << "the save notice";
  ASSERT_TRUE(std::filesystem::is_regular_file(runs.SavePath()));
  EXPECT_TRUE(save.Messages.empty());
  const std::string savedBytes = ReadFile(runs.SavePath());

  // Second run: a new round first, left in mid-jump through the pause screen,
  // so the player record holds speeds and another position when "Load" runs.
  Runs::Result load = runs.Run("load",
                               "1 down SPACE\n"
                               "2 up SPACE\n"
                               "5 tap SPACE\n"  // jump
                               "7 tap Q\n"      // pause
                               "8 tap SPACE\n"  // back to the title
                               "10 down DOWN\n"
                               "11 up DOWN\n"
                               "12 down SPACE\n"
                               "13 up SPACE\n",
                               16);
  ASSERT_EQ(load.Trace.size(), 16u);
  ASSERT_EQ(load.Trace[7].Int("GameMode"), TitleMode);
  ASSERT_NE(load.Trace[7].Int("PlayerVY"), 0) << "left in mid-jump";
  ASSERT_EQ(load.Trace[9].Int("MenuCursor"), 1) << "\"Load\" is offered";
  ASSERT_EQ(load.Trace[11].Int("GameMode"), TitleMode) << "held: nothing fires yet";
  const TraceRow& resumed = load.Trace[12];
  ASSERT_EQ(resumed.Int("GameMode"), PlayingMode);
  EXPECT_EQ(resumed.Int("PlayerX"), 128);
  EXPECT_EQ(resumed.Int("PlayerY"), 192);
  EXPECT_EQ(resumed.Int("TimeLeft"), savedTime);
  EXPECT_FALSE(resumed.Flag("Airborne"));
  EXPECT_EQ(resumed.Int("Facing"), 0);
  EXPECT_EQ(resumed.Int("PlayerVX"), 0);
  EXPECT_EQ(resumed.Int("PlayerVY"), 0);
  EXPECT_EQ(resumed.Int("Pose"), 0);
  EXPECT_FALSE(resumed.Flag("Walking"));

  // Enemies back at their start cells; only those inside the distances are
  // gone. Offsets from the restored position (128, 192) in pixels.
  struct Foe {
    int Col, Row;
    int Kept;  // WalkerState or BouncerAlive after the resume
    const char* Why;
  };
  const std::vector<Foe> walkers = {
      {4, 5, 1, "dx 0, dy -32: vertical distance not below 32"},
      {2, 6, 1, "dx -64: horizontal distance not below 64"},
      {5, 6, 0, "dx 32, dy 0: inside"},
      {6, 6, 1, "dx 64"},
      {5, 7, 1, "dx 32, dy 32"},
  };
  const std::vector<Foe> bouncers = {
      {4, 3, 1, "dx 0, dy -96: vertical distance not below 96"},
      {6, 4, 0, "dx 64, dy -64: inside"},
      {7, 4, 1, "dx 96, dy -64: horizontal distance not below 96"},
      {1, 6, 1, "dx -96, dy 0"},
      {3, 8, 0, "dx -32, dy 64: inside"},
      {6, 8, 0, "dx 64, dy 64: inside"},
      {4, 9, 1, "dx 0, dy 96"},
  };
  auto check = [](const std::vector<TraceValue>& table, const std::vector<Foe>& foes,
                  const char* kind) {
    ASSERT_EQ(table.size(), foes.size()) << kind;
    for (size_t i = 0; i < foes.size(); ++i) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(i) + ", " + foes[i].Why);
      ASSERT_GE(table[i].Items.size(), 3u);
      EXPECT_EQ(table[i].Items[0].Number, foes[i].Kept);
      EXPECT_EQ(table[i].Items[1].Number, 32 * foes[i].Col) << "back at its start cell";
      EXPECT_EQ(table[i].Items[2].Number, 32 * foes[i].Row);
    }
  };
  check(resumed.List("walkers"), walkers, "walker");
  check(resumed.List("bouncers"), bouncers, "bouncer");

  // The removed enemies stay out while the resumed round goes on.
  const TraceRow& later = load.Trace.back();
  ASSERT_EQ(later.Int("GameMode"), PlayingMode);
  ASSERT_GE(later.List("walkers").size(), 3u);
  ASSERT_GE(later.List("bouncers").size(), 2u);
  EXPECT_EQ(later.List("walkers")[2].Items.at(0).Number, 0);
  EXPECT_EQ(later.List("bouncers")[1].Items.at(0).Number, 0);
  EXPECT_TRUE(load.Messages.empty());
  EXPECT_EQ(ReadFile(runs.SavePath()), savedBytes) << "resuming leaves the file in place";
}

TEST(ResumeThroughRunner, AChangedColumnCountIsRefusedAndTheTitleMenuStays) {
  Runs runs;
  runs.SaveRun();
  std::string bytes = ReadFile(runs.SavePath());
  // Field 6 (the last column) sits after the title string and fields 1 to 5.
  const size_t titleLength = static_cast<unsigned char>(bytes[2]) |
                             static_cast<size_t>(static_cast<unsigned char>(bytes[3])) << 8;
  const size_t lastCol = 4 + titleLength + 3 * 4 + 4 + 3;
  ASSERT_EQ(bytes.substr(lastCol, 4), std::string("\x02\x00\x0f\x00", 4));
  bytes[lastCol + 2] = 16;
  WriteFile(runs.SavePath(), bytes);

  Runs::Result load = runs.Run("load", LoadFromTitle, 8);
  ASSERT_EQ(load.Trace.size(), 8u);
  EXPECT_EQ(load.Messages, std::vector<std::string>{"4\twarning\t警告\tセーブデータが不正です。"});
  for (size_t pass = 4; pass <= 8; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(load.Trace[pass - 1].Int("GameMode"), TitleMode);
    EXPECT_EQ(load.Trace[pass - 1].Int("MenuCursor"), 1);
  }
  EXPECT_EQ(ReadFile(runs.SavePath()), bytes) << "a refused file stays as it was";
}

}  // namespace
}  // namespace hop::test
