/*
 * Tests the shell's start-up and frame loop on the headless platform. Main runs start-up, then
 * passes until a pass limit, a shutdown or another running copy ends it, and a FrameObserver sees
 * each pass before and after its step. The checks read what the platform logs: media commands,
 * message boxes, presents, window state and the virtual clock. Close requests are handled the same
 * way from the loop, from HandleCloseRequests and from inside the pacing wait. The pacing wait
 * targets 25 ms after FrameStart, using unsigned arithmetic so that a clock wrap is handled.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace hop::test {
namespace {

// Only the command strings of the media log, in the order they were issued.
std::vector<std::string> Commands(const HeadlessPlatform& sys) {
  std::vector<std::string> out;
  for (const LoggedMedia& m : sys.MediaLog) out.push_back(m.Command);
  return out;
}

// Records the FrameCount each pass's step saw and the mode after the pass.
class Recorder : public FrameObserver {
 public:
  explicit Recorder(HeadlessPlatform& sys) : sys_(sys) {}
  // FrameCount as each pass's step will see it, because it is pushed before the step runs.
  std::vector<int32_t> Frames;
  std::vector<GameMode> Modes;
  std::vector<uint32_t> Clock;
  std::function<void(Program&, int64_t)> Before;
  void BeforePass(Program& p, int64_t pass) override {
    sys_.SetPass(pass);
    if (Before) Before(p, pass);
    Frames.push_back(p.Shell.FrameCount);
  }
  // Records after the step, so each difference between successive Clock entries is one pass's
  // length, including its pacing wait.
  void AfterPass(Program& p, int64_t) override {
    Modes.push_back(p.Shell.Mode);
    Clock.push_back(sys_.Ticks());
  }

 private:
  HeadlessPlatform& sys_;
};

// KeyGate and Palette are filled with other values first, so the checks prove that start-up sets
// them itself. MaxPasses 0 runs start-up alone, which ends in PassLimit and opens exactly the two
// system menu sounds, select before ok.
TEST(StartUp, SetsDefaultsAndOpensTheBuiltInSoundsInOrder) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.KeyGate.fill(-5);
  p.Gfx.Palette.fill(1);
  RunOptions run;
  run.MaxPasses = 0;
  EXPECT_EQ(Main(p, run), RunEnd::PassLimit);

  std::string dir = f.Dir.Str();
  EXPECT_EQ(
      Commands(f.Sys),
      (std::vector<std::string>{"open \"" + dir + "/system/select.wav\" alias SFX_SystemMenuSelect",
                                "open \"" + dir + "/system/ok.wav\" alias SFX_SystemMenuAccept"}));
  EXPECT_EQ(p.Shell.Mode, GameMode::Title);
  EXPECT_EQ(p.Shell.FrameCount, 0);
  EXPECT_EQ(p.Shell.GameLoaded, 0);
  EXPECT_EQ(p.Gfx.Palette, DefaultPalette);
  EXPECT_EQ(p.Gfx.FillColour, Rgb(100, 100, 100));
  for (int32_t gate : p.KeyGate) EXPECT_EQ(gate, 10);
  EXPECT_TRUE(p.Config.SoundOn);
  EXPECT_EQ(p.Config.KeyPause, 81);
  EXPECT_TRUE(f.Sys.WindowShown);
  EXPECT_TRUE(f.Sys.Messages.empty());
}

struct CommandLineCase {
  std::string CommandLine;
  // FrameCount seen by the first pass's step.
  int32_t FirstFrame;
  // The least number of message boxes expected on pass 0, that is, during start-up.
  size_t Messages;
};

// Named in test listings by the command line itself.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << c.CommandLine << '"'; }

class StartUpCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(StartUpCommandLine, FirstFrameAndMessages) {
  const CommandLineCase& c = GetParam();
  HeadlessFixture f;
  Recorder rec(f.Sys);
  RunOptions run;
  run.CommandLine = c.CommandLine;
  run.MaxPasses = 3;
  run.Observer = &rec;
  Main(*f.P, run);
  ASSERT_EQ(rec.Frames.size(), 3u);
  EXPECT_EQ(rec.Frames[0], c.FirstFrame);
  // FrameCount rises by one per pass from its first value.
  EXPECT_EQ(rec.Frames[2], c.FirstFrame + 2);
  EXPECT_EQ(rec.Modes[0], GameMode::Title);
  size_t boxes = 0;
  for (const LoggedMessage& m : f.Sys.Messages) {
    if (m.Pass == 0) ++boxes;
  }
  EXPECT_GE(boxes, c.Messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpCommandLine,
    ::testing::Values(CommandLineCase{"", 0, 0}, CommandLineCase{"/develop", 0, 1},
                      // A game path, even one that cannot load, starts the frames at 100.
                      CommandLineCase{"/nowhere/missing.agm", 100, 0},
                      CommandLineCase{"\"/nowhere/missing.agm\"", 100, 0}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
      // Cases are named by index, because the command lines hold characters that test names cannot
      // contain.
      return "Case" + std::to_string(info.index);
    });

// /develop shows exactly one information box, then counts frames from 0 as with an empty command
// line: 2 after 2 passes.
TEST(StartUp, DevelopShowsItsNoticeOnceAndOtherwiseActsLikeNoCommandLine) {
  HeadlessFixture f;
  RunOptions run;
  run.CommandLine = "/develop";
  run.MaxPasses = 2;
  Main(*f.P, run);
  ASSERT_EQ(f.Sys.Messages.size(), 1u);
  EXPECT_EQ(f.Sys.Messages[0].Icon, MessageIcon::Information);
  EXPECT_EQ(f.Sys.Messages[0].Text, "開発者向けモードで起動しています。");
  EXPECT_EQ(f.P->Shell.FrameCount, 2);
}

// The lock taken here makes Main end with AnotherCopyRunning before it opens any sound, shows the
// window, presents a frame or writes settings. Closing fd releases the lock.
TEST(StartUp, AnotherCopyRunningEndsAtOnceAndTouchesNothing) {
  HeadlessFixture f;
  bool another = false;
  int fd = ClaimProgramLock(f.Dir.Str(), another);
  ASSERT_GE(fd, 0);
  RunOptions run;
  run.MaxPasses = 5;
  EXPECT_EQ(Main(*f.P, run), RunEnd::AnotherCopyRunning);
  EXPECT_TRUE(f.Sys.MediaLog.empty());
  EXPECT_FALSE(f.Sys.WindowShown);
  EXPECT_EQ(f.Sys.Presents, 0);
  EXPECT_FALSE(std::filesystem::exists(f.Dir.Path() / "system" / "config.dat"));
  ::close(fd);
}

TEST(FrameLoop, CloseRequestIsRefusedOnceThenTheNextPassShutsDown) {
  HeadlessFixture f;
  Recorder rec(f.Sys);
  rec.Before = [&](Program&, int64_t pass) {
    if (pass == 3) f.Sys.RequestClose();
  };
  RunOptions run;
  run.MaxPasses = 10;
  run.Observer = &rec;
  EXPECT_EQ(Main(*f.P, run), RunEnd::ShutDown);
  // The close arrives at the top of pass 3 and is refused; the same pass's
  // dispatch finds Quitting and shuts down: no step runs and nothing is shown.
  ASSERT_EQ(rec.Modes.size(), 2u);
  // Passes 1 and 2 finished in Title and presented a frame each. The shutdown then closes nine
  // aliases in this fixed order, with the two system menu sounds last.
  EXPECT_EQ(rec.Modes[1], GameMode::Title);
  EXPECT_EQ(f.Sys.Presents, 2);
  EXPECT_TRUE(f.Sys.WindowClosed);
  std::vector<std::string> closes;
  for (const LoggedMedia& m : f.Sys.MediaLog) {
    if (m.Command.rfind("close ", 0) == 0) closes.push_back(m.Command);
  }
  EXPECT_EQ(closes,
            (std::vector<std::string>{"close SFX_Jump", "close SFX_Enemy", "close SFX_Clear",
                                      "close SFX_GameOver", "close BGM_Game", "close SFX_Select",
                                      "close SFX_Accept", "close SFX_SystemMenuSelect",
                                      "close SFX_SystemMenuAccept"}));
}

// With n requests, HandleCloseRequests refuses the first by switching to Quitting and lets later
// ones close the window; while the mode is already Quitting, a single request closes it.
TEST(FrameLoop, CloseRequestWhileQuittingIsLetThrough) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Shell.Mode = GameMode::Quitting;
  HandleCloseRequests(p, 1);
  EXPECT_FALSE(p.Shell.WindowOpen);
  EXPECT_TRUE(f.Sys.WindowClosed);
  // Two requests in one batch: the first is refused, the second let through.
  HeadlessFixture g;
  g.P->Shell.Mode = GameMode::Playing;
  HandleCloseRequests(*g.P, 2);
  EXPECT_EQ(g.P->Shell.Mode, GameMode::Quitting);
  EXPECT_FALSE(g.P->Shell.WindowOpen);
}

TEST(FrameLoop, UnknownModeRunsNoStepButTheFrameIsCountedShownAndPaced) {
  HeadlessFixture f;
  Recorder rec(f.Sys);
  rec.Before = [](Program& p, int64_t pass) {
    if (pass == 1) p.Shell.Mode = static_cast<GameMode>(42);
  };
  RunOptions run;
  run.MaxPasses = 4;
  run.Observer = &rec;
  EXPECT_EQ(Main(*f.P, run), RunEnd::PassLimit);
  // The pass that set mode 42 still counts as a frame, so 4 passes give FrameCount 4 and 4
  // presents.
  EXPECT_EQ(f.P->Shell.FrameCount, 4);
  EXPECT_EQ(f.Sys.Presents, 4);
  // Each pass takes exactly 25 ms of virtual time.
  for (size_t i = 1; i < rec.Clock.size(); ++i) EXPECT_EQ(rec.Clock[i] - rec.Clock[i - 1], 25u);
  // Pass limit: no shutdown, no close commands.
  for (const LoggedMedia& m : f.Sys.MediaLog) EXPECT_NE(m.Command.rfind("close", 0), 0u);
}

struct PaceCase {
  const char* Name;
  uint32_t FrameStart;
  uint32_t Now;       // clock when the wait begins
  uint32_t Expected;  // clock when the wait ends
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.Name; }

class Pacing : public ::testing::TestWithParam<PaceCase> {};

// PaceFrame waits until FrameStart + 25 in wrapping unsigned time. For the wrap case, 0xFFFFFFF0 +
// 25 wraps to 0x00000009, and 5 ms have passed at 0xFFFFFFF5, so it waits. For the wrap-after-step
// case, 0x10 - 0xFFFFFFF0 is 32 ms, more than 25, so it returns at once.
TEST_P(Pacing, WaitsUntil25MillisecondsAfterFrameStart) {
  const PaceCase& c = GetParam();
  HeadlessFixture f;
  f.P->Shell.FrameStart = c.FrameStart;
  f.Sys.SetClock(c.Now);
  PaceFrame(*f.P);
  EXPECT_EQ(f.Sys.Ticks(), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pacing,
    ::testing::Values(PaceCase{"quick step", 1000, 1000, 1025},
                      PaceCase{"step used 10 ms", 1000, 1010, 1025},
                      // A long step: the next frame starts at once, nothing made up.
                      PaceCase{"step used 40 ms", 1000, 1040, 1040},
                      // The clock wraps between FrameStart and the reading.
                      PaceCase{"wrap", 0xFFFFFFF0u, 0xFFFFFFF5u, 0x00000009u},
                      PaceCase{"wrap after step", 0xFFFFFFF0u, 0x00000010u, 0x00000010u}),
    [](const ::testing::TestParamInfo<PaceCase>& info) {
      // Turns each non-alphanumeric character of Name into an underscore, e.g. "step used 10 ms"
      // becomes step_used_10_ms. The unsigned char cast keeps isalnum defined for bytes above 127.
      std::string name;
      for (const char* c = info.param.Name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// A close that is pending while PaceFrame waits is handled there like the first one in the loop:
// refused, with the mode switched to Quitting and the window left open.
TEST(FrameLoop, CloseRequestDuringThePacingWaitIsHandled) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Shell.Mode = GameMode::Title;
  p.Shell.FrameStart = f.Sys.Ticks();
  f.Sys.RequestClose();
  PaceFrame(p);
  EXPECT_EQ(p.Shell.Mode, GameMode::Quitting);
  EXPECT_TRUE(p.Shell.WindowOpen);
}

}  // namespace
}  // namespace hop::test
