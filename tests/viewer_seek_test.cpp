// The viewer's controls: a seek to any pass (forward, back, again, to the
// start, past the end), a pause and a step show exactly the state that
// playing straight through reaches, and the digests of every pass played
// for the first time are still checked. The kept copies stay within their
// bound by keeping fewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/virtual_keys.h"
#include "platform/headless/headless_platform.h"
#include "replay/kept_states.h"
#include "replay/play_run.h"
#include "services/replay_file.h"
#include "services/state_fields.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

constexpr int64_t RunPasses = 1500;

// The sample cleared, then started again from the round end and played on:
// a run that crosses rounds and menus. Its replay and its trace.
RecordedRun RecordLongRun(const TempDir& dir) {
  const std::string script = ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt")) +
                             "420 down SPACE\n423 up SPACE\n430 down RIGHT\n520 down SPACE\n"
                             "522 up SPACE\n700 up RIGHT\n900 down LEFT\n1100 up LEFT\n";
  return RecordRun(ProgramDir(dir.Path() / "original"), SourcePath("games/sample/sample.agm"),
                   script, RunPasses, (dir.Path() / "long.replay").string());
}

// What the viewer showed, in order: the pass and its trace line.
struct Shown : FrameObserver {
  int32_t FrameSeen = 0;
  std::vector<std::pair<int64_t, std::string>> Lines;
  void BeforePass(Program& p, int64_t) override { FrameSeen = p.Shell.FrameCount; }
  void AfterPass(Program& p, int64_t pass) override {
    Lines.emplace_back(pass, TraceLine(p, pass, FrameSeen));
  }
};

ViewerStep Seek(int64_t tick, int64_t pass) { return {tick, ViewerCommand::SeekTo, pass}; }
ViewerStep Do(int64_t tick, ViewerCommand what) { return {tick, what, 0}; }

TEST(ViewerSeek, EverySeekLandsOnThePlayedThroughState) {
  TempDir dir;
  const RecordedRun run = RecordLongRun(dir);
  ASSERT_EQ(run.Trace.size(), static_cast<size_t>(RunPasses));
  struct Case {
    const char* Name;
    std::vector<ViewerStep> Script;
    std::vector<int64_t> Landings;  // the passes shown right after each seek
    RunVerdict Verdict;
  } cases[] = {
      {"forward past what was played", {Seek(10, 900)}, {900}, RunVerdict::InSync},
      {"back, then the same pass again",
       {Seek(600, 250), Seek(601, 250)},
       {250, 250},
       RunVerdict::InSync},
      {"from a kept pass, and back to one",
       {Seek(700, 401), Seek(701, 201)},
       {401, 201},
       RunVerdict::InSync},
      {"to the start, then forward and back by 5 s",
       {Do(300, ViewerCommand::ToStart), Do(320, ViewerCommand::Forward),
        Do(321, ViewerCommand::Back)},
       {1, 220, 20},
       RunVerdict::InSync},
      {"past the end holds it; back from there",
       {Seek(5, 99999), Seek(6, 1200), Do(7, ViewerCommand::PauseResume)},
       {1500, 1200},
       RunVerdict::InSync},
      {"stopping at the held end keeps the verdict",
       {Seek(5, 99999), Do(9, ViewerCommand::Stop), Do(10, ViewerCommand::Step)},
       {1500},
       RunVerdict::InSync},
      {"stopping before the end stops", {Do(40, ViewerCommand::Stop)}, {}, RunVerdict::Stopped},
      {"paused, stepped, resumed",
       {Do(50, ViewerCommand::PauseResume), Do(60, ViewerCommand::Step),
        Do(61, ViewerCommand::Step), Do(70, ViewerCommand::PauseResume)},
       {},
       RunVerdict::InSync},
      {"slower and faster change no state",
       {Do(5, ViewerCommand::Faster), Do(6, ViewerCommand::Faster), Do(100, ViewerCommand::Slower),
        Do(101, ViewerCommand::Slower), Do(102, ViewerCommand::Slower)},
       {},
       RunVerdict::InSync},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PlayRunSetup setup;
    setup.ProgramDir = ProgramDir(dir.Path() / "player");
    setup.Controls.Script = c.Script;
    PlayRun play(setup);
    ASSERT_TRUE(play.Open(run.File)) << play.Detail();
    HeadlessPlatform sys;
    Shown shown;
    EXPECT_EQ(play.Play(sys, &shown), c.Verdict) << play.Detail();
    ASSERT_FALSE(shown.Lines.empty());
    if (c.Verdict == RunVerdict::InSync) {
      EXPECT_EQ(shown.Lines.back().first, RunPasses) << "played to its end";
    }
    std::vector<int64_t> landings;
    for (size_t i = 0; i < shown.Lines.size(); ++i) {
      const auto& [pass, line] = shown.Lines[i];
      ASSERT_GE(pass, 1);
      ASSERT_LE(pass, RunPasses);
      ASSERT_EQ(line, run.Trace[static_cast<size_t>(pass - 1)]) << "pass " << pass;
      if (i > 0 && pass != shown.Lines[i - 1].first + 1) landings.push_back(pass);
    }
    EXPECT_EQ(landings, c.Landings);
  }
}

// The runner drives the same controls from a list: its trace shows each
// pass played, and each is the played-through one.
TEST(ViewerSeek, TheRunnerSeeksAsAListSays) {
  TempDir dir;
  const RecordedRun run = RecordLongRun(dir);
  const std::string list = (dir.Path() / "viewer.txt").string();
  WriteFile(list,
            "# to 900, back 5 s, to the start\n10 seek 900\n11 back\n12 start\n20 pause\n"
            "25 step\n30 pause\n");
  SimOptions o;
  o.ProgramDir = ProgramDir(dir.Path() / "player");
  o.ReplayFile = run.File;
  o.ViewerFile = list;
  o.TraceFile = (dir.Path() / "seen.jsonl").string();
  std::string error;
  ASSERT_EQ(RunSim(o, error), 0) << error;
  std::vector<int64_t> passes;
  for (const std::string& line : Lines(ReadFile(o.TraceFile))) {
    const int64_t pass = TraceRow(line).Int("pass");
    ASSERT_EQ(line, run.Trace[static_cast<size_t>(pass - 1)]) << "pass " << pass;
    passes.push_back(pass);
  }
  EXPECT_EQ(std::vector<int64_t>(passes.begin(), passes.begin() + 13),
            (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 900, 700, 1}));
  EXPECT_EQ(passes.back(), RunPasses);

  const std::pair<const char*, const char*> bad[] = {
      {"5 jump\n", "line 1: not a viewer command: 5 jump"},
      {"# fine\n0 pause\n", "line 2: not a viewer command: 0 pause"},
      {"5 seek\n", "line 1: not a viewer command: 5 seek"},
      {"5 back 3\n", "line 1: not a viewer command: 5 back 3"},
  };
  for (const auto& [text, why] : bad) {
    WriteFile(list, text);
    error.clear();
    EXPECT_EQ(RunSim(o, error), 2);
    EXPECT_EQ(error, list + ": " + why);
  }
}

// The input display of a playback shows the run's keys, whatever the
// person watching holds.
TEST(ViewerSeek, APlaybackShowsTheRunsKeysNotThePersons) {
  TempDir dir;
  const RecordedRun run = RecordLongRun(dir);
  struct Keys : FrameObserver {
    HeadlessPlatform* Sys = nullptr;
    std::map<int64_t, int> Shown;
    void BeforePass(Program&, int64_t pass) override {
      if (pass == 20) Sys->PressKey(vk::Left);  // the person's own
      Shown[pass] = Sys->LastKeysHeld;
    }
    void AfterPass(Program&, int64_t) override {}
  };
  PlayRunSetup setup;
  setup.ProgramDir = ProgramDir(dir.Path() / "player");
  PlayRun play(setup);
  ASSERT_TRUE(play.Open(run.File)) << play.Detail();
  HeadlessPlatform sys;
  Keys keys;
  keys.Sys = &sys;
  EXPECT_EQ(play.Play(sys, &keys), RunVerdict::InSync);
  // Bits: jump, spare, left, right, down, up, pause, save.
  EXPECT_EQ(keys.Shown[3], 0);
  EXPECT_EQ(keys.Shown[5], 1) << "the jump, pressed in pass 5";
  EXPECT_EQ(keys.Shown[50], 8) << "right, held from pass 10";
  EXPECT_EQ(keys.Shown[95], 8 | 1) << "right and the jump of pass 94";
}

TEST(ViewerSeek, ADivergenceFoundDuringASeekIsReported) {
  TempDir dir;
  const RecordedRun run = RecordLongRun(dir);
  ReplayData r;
  std::string error;
  ASSERT_TRUE(ParseReplay(ReadFile(run.File), r, error)) << error;
  for (ReplayCheck& check : r.Checks) {
    if (check.Pass == 800)
      check.Digest = "00000000-00000000-00000000-00000000-00000000-00000000-00000000";
  }
  WriteFile(run.File, ReplayText(r));
  PlayRunSetup setup;
  setup.ProgramDir = ProgramDir(dir.Path() / "player");
  setup.Controls.Script = {Seek(10, 1400)};
  PlayRun play(setup);
  ASSERT_TRUE(play.Open(run.File)) << play.Detail();
  HeadlessPlatform sys;
  EXPECT_EQ(play.Play(sys), RunVerdict::Diverged);
  EXPECT_NE(play.Detail().find("(pass 800)"), std::string::npos) << play.Detail();
}

// A long seek still hears the window: a close stops it at once, Escape at
// its next turn, long before the seek's end.
TEST(ViewerSeek, ALongSeekStopsOnEscapeOrAClose) {
  TempDir dir;
  const RecordedRun run = RecordLongRun(dir);
  // A played pass pumps the events once and shows its picture; a seek's
  // passes pump without showing. After `Unshown` such pumps in a row the
  // person presses Escape or closes the window.
  struct Impatient : HeadlessPlatform {
    bool Close = false;
    int64_t Unshown = 100;
    int64_t Since = 0;
    int PumpEvents() override {
      if (++Since == Unshown) Close ? RequestClose() : PressKey(vk::Escape);
      return HeadlessPlatform::PumpEvents();
    }
    void Present(const Surface& s) override {
      Since = 0;
      HeadlessPlatform::Present(s);
    }
  };
  constexpr int64_t From = 10;
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "Escape");
    PlayRunSetup setup;
    setup.ProgramDir = ProgramDir(dir.Path() / "player");
    setup.Controls.Script = {Seek(From, RunPasses)};
    PlayRun play(setup);
    ASSERT_TRUE(play.Open(run.File)) << play.Detail();
    Impatient sys;
    sys.Close = close;
    EXPECT_EQ(play.Play(sys), RunVerdict::Stopped);
    const int64_t asked = From + sys.Unshown;  // about the pass the person acted in
    EXPECT_GE(play.Passes(), asked - 2);
    // A close is heard in the next pass; Escape within 256 passes.
    EXPECT_LE(play.Passes(), close ? asked + 1 : asked + 256) << "not at the seek's end";
  }
}

TEST(KeptStates, ABoundKeepsFewerCopiesFartherApart) {
  HeadlessPlatform sys;
  Program p(sys);
  p.Game.Map.Edit().assign(5000, 2);  // shared by every copy and the program, not counted
  const std::vector<ScriptEvent> events;
  RunKeys keys(events);
  KeptStates unbounded(size_t{1} << 40, 10);
  for (int64_t pass = 0; pass <= 1000; ++pass) unbounded.Keep(pass, p, keys, "");
  ASSERT_EQ(unbounded.Count(), 101u);
  EXPECT_TRUE(unbounded.Nearest(0)->State.Game.Map.SameAs(p.Game.Map)) << "held once";
  EXPECT_TRUE(unbounded.Nearest(1000)->State.Game.Map.SameAs(p.Game.Map)) << "held once";
  const size_t copy = unbounded.Bytes() / 101;
  EXPECT_GT(copy, sizeof(ProgramState) + ScreenSize * ScreenSize * sizeof(Colour));

  KeptStates bounded(copy * 12, 10);
  for (int64_t pass = 0; pass <= 1000; ++pass) {
    bounded.Keep(pass, p, keys, "");
    ASSERT_LE(bounded.Bytes(), bounded.Bound()) << "pass " << pass;
  }
  // 10, doubled until the copies fit: at least 1000 / 12 apart.
  const int64_t period = bounded.Period();
  EXPECT_TRUE(period == 80 || period == 160) << period;
  EXPECT_LE(bounded.Count(), 12u);
  for (int64_t pass : {0, 159, 160, 999, 1000}) {
    const KeptState* k = bounded.Nearest(pass);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Pass, pass / period * period);
  }
  Program back(sys);
  RunKeys backKeys(events);
  KeptStates::Restore(*bounded.Nearest(500), back, backKeys);
  EXPECT_EQ(*back.Game.Map, *p.Game.Map) << "the shared parts come back";
}

// A game with the largest tile sheet a game may have (256 MB decoded, its
// file a few KiB): the copies share it with the program, so they keep the
// regular period within their bound, and a seek back plays at most one
// period of passes.
TEST(KeptStates, TheLargestTileSheetIsSharedNotCopied) {
  TempDir dir;
  const std::string game =
      WriteLevel(dir, "Large", 400,
                 {"################", "#..............#", "#.P...........G#", "################"});
  std::filesystem::copy_file(SourcePath("tests/fixtures/games/art/large_sheet.png"),
                             dir.Path() / "art" / "sheet.png",
                             std::filesystem::copy_options::overwrite_existing);
  constexpr int64_t Passes = 2500;
  const RecordedRun run =
      RecordRun(ProgramDir(dir.Path() / "original"), game, "10 down RIGHT\n30 up RIGHT\n", Passes,
                (dir.Path() / "large.replay").string());
  ASSERT_EQ(run.Trace.size(), static_cast<size_t>(Passes));
  PlayRunSetup setup;
  setup.ProgramDir = ProgramDir(dir.Path() / "player");
  // Back from pass 2499 to 1500, then stop once 1500 is shown.
  setup.Controls.Script = {Seek(Passes - 1, 1500), Do(Passes, ViewerCommand::Stop)};
  PlayRun play(setup);
  ASSERT_TRUE(play.Open(run.File)) << play.Detail();
  HeadlessPlatform sys;
  Shown shown;
  EXPECT_EQ(play.Play(sys, &shown), RunVerdict::Stopped) << play.Detail();
  ASSERT_FALSE(shown.Lines.empty());
  EXPECT_EQ(shown.Lines.back().first, 1500);
  EXPECT_EQ(shown.Lines.back().second, run.Trace[1500 - 1]);

  const KeptFigures& kept = play.Kept();
  EXPECT_EQ(kept.Period, KeptStates::FirstPeriod) << "not thinned";
  EXPECT_EQ(kept.Count, static_cast<size_t>((Passes - 1) / KeptStates::FirstPeriod + 1));
  EXPECT_LE(kept.Bytes, kept.Bound);
  EXPECT_LT(kept.Bytes / kept.Count, size_t{1} << 20) << "a copy owns no tile sheet";
  // Passes 1 to 2499, the seek's unshown ones, then 1500 shown.
  const int64_t seekPlayed = play.PassesPlayed() - (Passes - 1) - 1;
  EXPECT_GE(seekPlayed, 0);
  EXPECT_LT(seekPlayed, KeptStates::FirstPeriod);
}

// What a copy shares it keeps as it was: the program's later changes to a
// loaded part (another game's sheet, the backdrop's tile) are its own.
TEST(KeptStates, ACopyKeepsTheLoadedPartsAsTheyWere) {
  HeadlessPlatform sys;
  Program p(sys);
  p.Gfx.TileSheet = Surface{2, 1, {Rgb(1, 2, 3), Rgb(4, 5, 6)}};
  p.Gfx.BackdropStrip.Edit().Resize(64, 32, Rgb(7, 8, 9));
  const std::vector<ScriptEvent> events;
  RunKeys keys(events);
  KeptStates kept(KeptStates::DefaultBound, 10);
  kept.Keep(0, p, keys, "");
  EXPECT_TRUE(kept.Nearest(0)->State.Gfx.TileSheet.SameAs(p.Gfx.TileSheet)) << "shared";

  const Colour* own = p.Gfx.TileSheet->Px.data();
  p.Gfx.BackdropStrip.Edit().At(40, 5) = Rgb(255, 0, 0);
  p.Gfx.TileSheet = Surface{1, 1, {Rgb(9, 9, 9)}};
  Program back(sys);
  RunKeys backKeys(events);
  KeptStates::Restore(*kept.Nearest(0), back, backKeys);
  EXPECT_EQ(back.Gfx.TileSheet->Px, (std::vector<Colour>{Rgb(1, 2, 3), Rgb(4, 5, 6)}));
  EXPECT_EQ(back.Gfx.TileSheet->Px.data(), own) << "given back, not copied";
  EXPECT_EQ(back.Gfx.BackdropStrip->At(40, 5), Rgb(7, 8, 9));
  EXPECT_EQ(p.Gfx.BackdropStrip->At(40, 5), Rgb(255, 0, 0));

  // A part nothing else holds is changed where it is.
  Loaded<std::vector<int>> alone(std::vector<int>{1, 2});
  const int* at = alone->data();
  alone.Edit()[0] = 3;
  EXPECT_EQ(alone->data(), at);
  EXPECT_EQ(*alone, (std::vector<int>{3, 2}));
}

// A run may save over the file it loaded: a seek back gives the file back
// as it stood, or takes away one written later.
TEST(KeptStates, TheSaveFileComesBackAsItStood) {
  TempDir dir;
  const std::string save = (dir.Path() / "Sample.sav").string();
  HeadlessPlatform sys;
  Program p(sys);
  const std::vector<ScriptEvent> events;
  RunKeys keys(events);
  KeptStates kept(KeptStates::DefaultBound, 10);
  kept.Keep(0, p, keys, save);  // no file yet
  WriteFile(save, "loaded");
  kept.Keep(10, p, keys, save);
  WriteFile(save, "saved later");
  KeptStates::RestoreSaveFile(*kept.Nearest(15), save);
  EXPECT_EQ(ReadFile(save), "loaded");
  KeptStates::RestoreSaveFile(*kept.Nearest(5), save);
  EXPECT_FALSE(std::filesystem::exists(save));
}

}  // namespace
}  // namespace hop::test
