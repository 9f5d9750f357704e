// Replays of whole sessions on the bundled sample game: a key script from
// tests/fixtures/replays/, run by the headless runner with seed 1, and the
// trace checked at the frames that matter. The expected numbers are read
// off the trace of the recorded run; a change of the sample level, its
// speeds or the random draws of a round start moves them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

constexpr int Title = 1;
constexpr int Playing = 3;
constexpr int ClearTriggered = 4;
constexpr int MissTriggered = 6;
constexpr int ClearShown = 7;
constexpr int MissShown = 9;

std::string ReplayScript(const std::string& name) {
  return ReadFile(SourcePath("tests/fixtures/replays/" + name));
}

// One run of the runner on the sample game; the trace is kept whole and read by row.
struct Replay {
  Replay(const std::string& script, int64_t frames, uint64_t seed = 1) {
    std::filesystem::create_directories(Dir.Path() / "system");
    WriteFile((Dir.Path() / "keys.txt").string(), script);
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = SourcePath("games/sample/sample.agm");
    o.Seed = seed;
    o.Frames = frames;
    o.InputFile = (Dir.Path() / "keys.txt").string();
    o.TraceFile = (Dir.Path() / "trace.jsonl").string();
    std::string error;
    Status = RunSim(o, error);
    EXPECT_EQ(Status, 0) << error;
    Trace = ReadFile(o.TraceFile);
    Rows = ReadTrace(o.TraceFile);
  }

  // The trace row written after pass `pass` (passes count from 1).
  const TraceRow& At(int64_t pass) const { return Rows.at(static_cast<size_t>(pass - 1)); }

  // The first pass after which GameMode is `mode`, or 0.
  int64_t FirstPassIn(int mode) const {
    for (size_t i = 0; i < Rows.size(); ++i) {
      if (Rows[i].Int("GameMode") == mode) return static_cast<int64_t>(i + 1);
    }
    return 0;
  }

  // Walkers in the stomped state: entries of the walker list whose state is 2.
  static int Stomped(const TraceRow& row) {
    int n = 0;
    for (const TraceValue& walker : row.List("walkers")) {
      n += !walker.Items.empty() && walker.Items[0].Number == 2;
    }
    return n;
  }

  TempDir Dir;
  int Status = -1;
  std::string Trace;
  std::vector<TraceRow> Rows;
};

struct Checkpoint {
  int64_t Pass;
  int Mode;
  int X, Y;
  int Stomped;
  const char* What;
};

void ExpectCheckpoints(const Replay& r, const std::vector<Checkpoint>& table) {
  for (const Checkpoint& c : table) {
    SCOPED_TRACE(std::string("pass ") + std::to_string(c.Pass) + ": " + c.What);
    const TraceRow& row = r.At(c.Pass);
    EXPECT_EQ(row.Int("GameMode"), c.Mode);
    EXPECT_EQ(row.Int("PlayerX"), c.X);
    EXPECT_EQ(row.Int("PlayerY"), c.Y);
    EXPECT_EQ(Replay::Stomped(row), c.Stomped);
  }
}

TEST(Replay, SampleClearFromTheTitleToTheGoal) {
  Replay r(ReplayScript("sample_clear.txt"), 600);
  ASSERT_EQ(r.Rows.size(), 600u);

  // From the trace of the recorded run (seed 1).
  ExpectCheckpoints(
      r, {
             {7, Title, 0, 0, 0, "title, Space still held"},
             {8, Playing, 128, 352, 0, "Space released: the round starts on its start cell"},
             {179, Playing, 600, 327, 0, "falling onto the meadow's walker"},
             {180, Playing, 600, 337, 1, "it is stomped"},
             {280, Playing, 906, 228, 2, "the plateau's walker stomped"},
             {337, Playing, 1133, 331, 3, "the bounce lands on the lower walker"},
             {574, Playing, 1738, 352, 3, "one step short of the flags"},
             {575, ClearTriggered, 1742, 352, 3, "the goal touched"},
             {576, ClearShown, 1742, 352, 3, "the clear shown, nothing moves"},
             {600, ClearShown, 1742, 352, 3, "still the clear sequence"},
         });
  EXPECT_EQ(r.FirstPassIn(Playing), 8);
  EXPECT_EQ(r.FirstPassIn(ClearTriggered), 575);
  EXPECT_EQ(r.FirstPassIn(MissTriggered), 0);
  EXPECT_EQ(r.At(575).Int("f"), 674);
  EXPECT_EQ(r.At(575).Int("TimeLeft"), 3033);
  // The clear's times count from 30 frames after its first call (frame 675).
  EXPECT_EQ(r.At(576).Int("EndFrame"), 705);
}

TEST(Replay, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  std::string script = ReplayScript("sample_clear.txt");
  Replay first(script, 600);
  Replay second(script, 600);
  ASSERT_FALSE(first.Trace.empty());
  EXPECT_TRUE(first.Trace == second.Trace);
  // The seed reaches the round: another one draws other walker speeds.
  Replay other(script, 600, 2);
  EXPECT_FALSE(first.Trace == other.Trace);
}

TEST(Replay, OneDroppedJumpLosesTheRound) {
  // Each line is a jump the recorded run needs; without it the round must
  // end in a miss and never reach the goal, or the replay checks nothing.
  std::string script = ReplayScript("sample_clear.txt");
  for (const char* jump : {"94 down SPACE\n", "150 down SPACE\n", "206 down SPACE\n",
                           "257 down SPACE\n", "502 down SPACE\n"}) {
    SCOPED_TRACE(jump);
    size_t at = script.find(jump);
    ASSERT_NE(at, std::string::npos);
    std::string changed = script;
    changed.erase(at, std::string(jump).size());
    Replay r(changed, 600);
    EXPECT_EQ(r.FirstPassIn(ClearTriggered), 0);
    EXPECT_GT(r.FirstPassIn(MissTriggered), 0);
  }
}

TEST(Replay, SampleMissReachesItsMenuAndTimesOutToTheTitle) {
  Replay r(ReplayScript("sample_miss.txt"), 660);
  ASSERT_EQ(r.Rows.size(), 660u);

  // From the trace of the recorded run (seed 1): the walker of the meadow
  // meets the player side on at pass 145; the first round-end call is pass 146.
  ExpectCheckpoints(r, {
                           {8, Playing, 128, 352, 0, "the round starts"},
                           {144, Playing, 662, 352, 0, "running at the walker"},
                           {145, MissTriggered, 666, 352, 0, "side contact"},
                           {146, MissShown, 670, 346, 0, "the defeated player hops"},
                       });
  EXPECT_EQ(r.FirstPassIn(MissTriggered), 145);
  EXPECT_EQ(r.FirstPassIn(ClearTriggered), 0);
  EXPECT_EQ(r.At(146).Int("EndFrame"), 245);
  EXPECT_EQ(r.At(146).Int("PlayerFrame"), 6);

  struct Step {
    int64_t Pass;
    int Mode, Curtain, Fade;
    const char* What;
  };
  for (const Step& s : std::vector<Step>{
           {176, MissShown, 0, 0, "31st call: no panel yet"},
           {177, MissShown, 2, 0, "32nd call: the panel opens"},
           {191, MissShown, 30, 0, "the menu not yet drawn"},
           {192, MissShown, 32, 1, "the menu starts to fade in"},
           {195, MissShown, 38, 4, "the panel at full height"},
           {206, MissShown, 38, 15, "the menu in full colour"},
           {646, MissShown, 38, 15, "501st call: still the menu"},
           {647, Title, 38, 15, "502nd call: back to the title"},
           {660, Title, 38, 15, "the title menu runs"},
       }) {
    SCOPED_TRACE(std::string("pass ") + std::to_string(s.Pass) + ": " + s.What);
    const TraceRow& row = r.At(s.Pass);
    EXPECT_EQ(row.Int("GameMode"), s.Mode);
    EXPECT_EQ(row.Int("CurtainOffset"), s.Curtain);
    EXPECT_EQ(row.Int("FadeStep"), s.Fade);
  }
  EXPECT_EQ(r.At(647).Int("MenuCursor"), 0);
}

}  // namespace
}  // namespace hop::test
