// What the running copy does with a game another copy hands over, in the
// headless runner (a script's `handoff` line arrives as the desktop backend
// reports one, a dropped file): on the title menu the game opens as a
// dropped one does; in a round the caption says it waits, the round plays on
// as without it, and it opens when the title menu is next shown; a
// recording or a playback turns it away. And the line's syntax in scripts
// and replays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/record.h"
#include "replay/viewer.h"
#include "services/replay_file.h"
#include "services/script.h"
#include "shell/comfort.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

constexpr int Playing = 3;

// The runner with a key script; the trace by line and by row, the notices by line.
struct Runner {
  Runner(const std::string& commandLine, const std::string& script, int64_t frames) {
    std::filesystem::create_directories(Dir.Path() / "system");
    WriteFile((Dir.Path() / "keys.txt").string(), script);
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = commandLine;
    o.Frames = frames;
    o.InputFile = (Dir.Path() / "keys.txt").string();
    o.TraceFile = (Dir.Path() / "trace.jsonl").string();
    o.NoticesFile = (Dir.Path() / "notices.txt").string();
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
    Trace = Lines(ReadFile(o.TraceFile));
    Rows = ReadTrace(o.TraceFile);
    Notices = Lines(ReadFile(o.NoticesFile));
  }
  // The trace row after `pass`.
  const TraceRow& At(int64_t pass) const { return Rows.at(static_cast<size_t>(pass - 1)); }
  TempDir Dir;
  std::vector<std::string> Trace;
  std::vector<TraceRow> Rows;
  std::vector<std::string> Notices;
};

const std::string Sample = SourcePath("games/sample/sample.agm");
const std::string Skin = SourcePath("games/sample/sample_skin.agm");

TEST(HandoffRunner, OnTheTitleMenuTheGameOpensAsAtAStartWithIt) {
  Runner handed("", "10 handoff " + Sample + "\n", 40);
  EXPECT_EQ(handed.At(9).Int("GameLoaded"), 0);
  EXPECT_EQ(handed.At(10).Int("GameLoaded"), 1);
  EXPECT_TRUE(handed.Notices.empty());
  Runner started(Sample, "", 40);
  EXPECT_EQ(handed.At(40).Text("screen"), started.At(40).Text("screen"))
      << "the title menu of the handed-over game";
  EXPECT_EQ(handed.At(40).Int("MenuCursor"), 0);

  // Another game handed over on the title replaces the one open.
  Runner again(Sample, "10 handoff " + Skin + "\n", 40);
  Runner skin(Skin, "", 40);
  EXPECT_NE(again.At(9).Text("screen"), again.At(40).Text("screen"));
  EXPECT_EQ(again.At(40).Text("screen"), skin.At(40).Text("screen"));
}

// The first pass at or after `from` that leaves the title menu on screen.
int64_t FirstTitlePass(const Runner& r, int64_t from) {
  for (int64_t pass = from; pass <= static_cast<int64_t>(r.Trace.size()); ++pass) {
    if (r.At(pass).Int("GameMode") == 1) return pass;
  }
  return -1;
}

TEST(HandoffRunner, InARoundItWaitsAndOpensWhenTheTitleMenuIsNextShown) {
  // A round from the title; paused at 80 and back to the title menu.
  const std::string start = "20 down SPACE\n22 up SPACE\n";
  const std::string back = "80 down Q\n82 up Q\n100 down SPACE\n102 up SPACE\n";
  Runner handed(Sample, start + "60 handoff " + Skin + "\n" + back, 160);
  Runner plain(Sample, start + back, 160);
  ASSERT_EQ(handed.At(60).Int("GameMode"), Playing);
  EXPECT_EQ(handed.Notices, std::vector<std::string>{"60\t" + std::string(GameWaitsNotice)});
  EXPECT_TRUE(plain.Notices.empty());
  const int64_t title = FirstTitlePass(plain, 61);
  ASSERT_GT(title, 80) << "back on the title menu after the pause screen";
  for (int64_t pass = 1; pass <= title; ++pass) {
    ASSERT_EQ(handed.Trace.at(static_cast<size_t>(pass - 1)),
              plain.Trace.at(static_cast<size_t>(pass - 1)))
        << "the round goes on as if nothing came, pass " << pass;
  }
  // Then as if it had been dropped on the title menu's first frame.
  Runner atTitle(Sample, start + back + std::to_string(title + 1) + " handoff " + Skin + "\n", 160);
  EXPECT_EQ(handed.Trace, atTitle.Trace);
  EXPECT_NE(handed.Trace, plain.Trace) << "the skin game's title menu";
}

TEST(HandoffRunner, ARecordingOrAPlaybackTurnsItAway) {
  TempDir dir;
  HeadlessPlatform window;
  ReplayRecorder recorder(window, (dir.Path() / "run.hopscape-replay").string());
  EXPECT_FALSE(recorder.TakeComfortRequests().DropsRefused) << "nothing to turn away";
  window.DropFile(Skin);
  ComfortRequests r = recorder.TakeComfortRequests();
  EXPECT_TRUE(r.DroppedFiles.empty());
  EXPECT_TRUE(r.DropsRefused);

  ReplayData replay;
  ReplayViewer viewer(window, replay);
  window.DropFile(Skin);
  window.DropFile(Sample);
  r = viewer.TakeComfortRequests();
  EXPECT_TRUE(r.DroppedFiles.empty());
  EXPECT_TRUE(r.DropsRefused);
}

TEST(HandoffScript, TheRestOfTheLineIsThePathAndAReplayHoldsNone) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("7 handoff   /my games/a game.agm  \n8 tap SPACE\n", events, error))
      << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Pass, 7);
  EXPECT_EQ(events[0].What, ScriptEvent::Kind::Handoff);
  EXPECT_EQ(events[0].Path, "/my games/a game.agm");
  for (const char* bad : {"7 handoff\n", "7 handoff   \n"}) {
    events.clear();
    EXPECT_FALSE(ParseScript(bad, events, error)) << bad;
    EXPECT_EQ(error, "line 1: handoff needs a path");
  }

  const std::string header = "hopscape-replay 1\ngame \ngame-sha256 none\nseed 1\nsettings none\n";
  ReplayData replay;
  ASSERT_TRUE(ParseReplay(header + "5 tap SPACE\nend 10\n", replay, error)) << error;
  EXPECT_FALSE(ParseReplay(header + "5 handoff /g.agm\nend 10\n", replay, error));
  EXPECT_EQ(error, "line 6: a replay holds no handed-over games");
}

}  // namespace
}  // namespace hop::test
