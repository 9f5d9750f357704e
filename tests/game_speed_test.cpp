// The assist speed: a slower game speed stretches the frame period and
// nothing else, so a run at 50 % passes through the same states, pass for
// pass, as at full speed; the speed is kept in the comfort file and the
// runner takes it as an option.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shell/comfort.h"
#include "shell/main_loop.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(GameSpeed, TheFramePeriodIsTwentyFiveMillisecondsDividedByTheSpeedWithoutDrift) {
  struct Case {
    int Speed;
    int Frames;
    uint32_t Total;  // ms the frames take together: exactly 25 * Frames * 100 / Speed
    uint32_t Longest;
  } cases[] = {
      {100, 40, 1000, 25},
      {90, 9 * 40, 10'000, 28},  // 27.78 ms a frame: 27 or 28, never rounded every frame
      {75, 3 * 40, 4'000, 34},
      {50, 40, 2'000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Speed);
    ShellState s;
    uint32_t total = 0, longest = 0;
    for (int i = 0; i < c.Frames; ++i) {
      const uint32_t wait = PacedWait(s, FrameMillis, c.Speed);
      total += wait;
      longest = std::max(longest, wait);
    }
    EXPECT_EQ(total, c.Total);
    EXPECT_EQ(longest, c.Longest);
    EXPECT_EQ(s.FrameWaitCarry, 0u);
  }
  // A longer wait a step asks for is stretched alike.
  ShellState s;
  EXPECT_EQ(PacedWait(s, 100, 50), 200u);
}

TEST(GameSpeed, TheComfortFileKeepsOneOfTheOfferedSpeeds) {
  struct Case {
    std::string Text;
    int Speed;
  } cases[] = {
      {"speed=90\n", 90},   {"scale=2\r\nspeed=50\r\n", 50},
      {"speed=60\n", 100},  // not offered
      {"speed=0\n", 100},   {"speed=-50\n", 100},
      {"speed=75%\n", 100}, {"speed=\n", 100},
  };
  for (const Case& c : cases) {
    ComfortChoices choices;
    ReadComfortRecord(c.Text, choices);
    EXPECT_EQ(choices.SpeedPercent, c.Speed) << c.Text;
  }
  // Full speed writes no line, so a file written before keeps its text.
  ComfortChoices full;
  EXPECT_EQ(ComfortRecord(full).find("speed"), std::string::npos);
  for (int speed : GameSpeeds) {
    ComfortChoices c, back;
    c.SpeedPercent = speed;
    ReadComfortRecord(ComfortRecord(c), back);
    EXPECT_EQ(back.SpeedPercent, speed);
  }
}

TEST(GameSpeed, TheRunnerTakesOnlyTheOfferedSpeeds) {
  struct Case {
    const char* Value;
    int Speed;  // 0: refused
  } cases[] = {{"50", 50}, {"90", 90}, {"100", 100}, {"60", 0},
               {"0", 0},   {"-50", 0}, {"200", 0},   {"fast", 0}};
  for (const Case& c : cases) {
    SimOptions o;
    std::string error;
    const bool read = ParseSimArgs({"--speed", c.Value}, ".", o, error);
    EXPECT_EQ(read, c.Speed != 0) << c.Value << ": " << error;
    if (read) {
      EXPECT_EQ(o.SpeedPercent, c.Speed);
    }
  }
}

struct PacedRun {
  std::vector<std::string> Trace;
  std::vector<int> Speeds;  // the speed the program paced each pass at
  uint32_t Clock = 0;       // the virtual clock after the last pass
};

PacedRun RunAt(const std::filesystem::path& folder, int speed, const std::string& comfort) {
  const std::string dir = folder.string();
  ProgramDir(folder);
  if (!comfort.empty()) WriteFile(dir + "/system/comfort.ini", comfort);
  // The sample's first round: started, run right, a hop, then the miss
  // and its menu; a second round started from it.
  WriteFile(dir + "/input.txt",
            "5 down SPACE\n8 up SPACE\n10 down RIGHT\n94 down SPACE\n96 up SPACE\n"
            "240 down SPACE\n243 up SPACE\n250 down SPACE\n252 up SPACE\n300 tap SPACE\n");
  SimOptions o;
  o.ProgramDir = dir;
  o.CommandLine = SourcePath("games/sample/sample.agm");
  o.Seed = 3;
  o.Frames = 500;
  o.InputFile = dir + "/input.txt";
  o.TraceFile = dir + "/trace.jsonl";
  o.SpeedPercent = speed;
  PacedRun run;
  o.AfterEachPass = [&](const Program& p, int64_t) {
    run.Speeds.push_back(p.Comfort.Choices.SpeedPercent);
    run.Clock = p.Sys.Ticks();
  };
  std::string error;
  EXPECT_EQ(RunSim(o, error), 0) << error;
  std::istringstream lines(ReadFile(o.TraceFile));
  for (std::string line; std::getline(lines, line);) run.Trace.push_back(line);
  return run;
}

TEST(GameSpeed, ARunAtHalfSpeedPassesThroughTheFullSpeedStatesPassForPass) {
  TempDir dir;
  const PacedRun full = RunAt(dir.Path() / "full", 0, "");
  struct Case {
    const char* Name;
    int Option;           // --speed, 0: none
    std::string Comfort;  // the comfort file before the run
    int Speed;
  } cases[] = {
      {"--speed 50", 50, "", 50},
      {"the comfort file's 75", 0, "scale=2\nspeed=75\n", 75},
      {"--speed 90 over the comfort file's 50", 90, "speed=50\n", 90},
  };
  ASSERT_EQ(full.Trace.size(), 500u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path folder = dir.Path() / std::to_string(c.Speed);
    const PacedRun slow = RunAt(folder, c.Option, c.Comfort);
    ASSERT_EQ(slow.Trace.size(), full.Trace.size());
    for (size_t i = 0; i < full.Trace.size(); ++i) {
      ASSERT_EQ(slow.Trace[i], full.Trace[i]) << "pass " << i + 1;
    }
    EXPECT_EQ(slow.Speeds.back(), c.Speed);
    // The virtual clock ran the same passes slower.
    EXPECT_NEAR(static_cast<double>(slow.Clock), full.Clock * 100.0 / c.Speed, 2.0);
    // The runner's option is for its run only: the comfort file is as it was.
    if (c.Option != 0 && !c.Comfort.empty()) {
      EXPECT_EQ(ReadFile((folder / "system/comfort.ini").string()), c.Comfort);
    }
  }
  EXPECT_EQ(full.Speeds.back(), 100);
}

}  // namespace
}  // namespace hop::test
