// Racing the best run: the ghost never changes a round (its trace, media
// log, save file and digests are those of the round without it), it walks
// the best run's own course pass by pass, and it is drawn half see-through
// behind the player.
#include "replay/ghost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/seconds.h"
#include "platform/headless/headless_platform.h"
#include "replay/best_run.h"
#include "replay/round_keeper.h"
#include "services/script.h"
#include "shell/program_setup.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

std::string SampleGame() { return SourcePath("games/sample/sample.agm"); }
std::string ClearScript() {
  return ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt"));
}

// A program folder whose library holds the sample's best run: its clear.
std::string FolderWithBestRun(const TempDir& dir) {
  const std::string programDir = ProgramDir(dir.Path() / "best");
  SimOptions o;
  o.ProgramDir = programDir;
  o.CommandLine = SampleGame();
  o.KeepLibrary = true;
  o.Frames = 700;  // it clears at pass 575
  o.InputFile = programDir + "/keys.txt";
  WriteFile(o.InputFile, ClearScript());
  std::string error;
  EXPECT_EQ(RunSim(o, error), 0) << error;
  return programDir;
}

// The clear's input before `pass`, and what `more` adds.
std::string ClearBefore(int64_t pass, const std::string& more) {
  std::string out;
  for (const std::string& line : Lines(ClearScript())) {
    if (line.empty() || line[0] == '#' || std::stoll(line) >= pass) continue;
    out += line + "\n";
  }
  return out + more;
}

struct Round {
  std::string Trace, MediaLog, Save;
  std::vector<std::pair<int64_t, std::string>> Digests;
  std::vector<std::string> Notices;
};

// A round played in a copy of `from`, always at the same place (the media
// log names the folder).
Round PlayRound(const TempDir& dir, const std::string& from, const std::string& script,
                int64_t passes, bool ghost) {
  const fs::path folder = dir.Path() / "round";
  fs::remove_all(folder);
  fs::copy(from, folder, fs::copy_options::recursive);
  SimOptions o;
  o.ProgramDir = folder.string();
  o.CommandLine = SampleGame();
  o.KeepLibrary = true;
  o.Ghost = ghost;
  o.Frames = passes;
  o.InputFile = (folder / "keys.txt").string();
  o.TraceFile = (folder / "trace.jsonl").string();
  o.MediaLogFile = (folder / "media.log").string();
  o.NoticesFile = (folder / "notices.txt").string();
  WriteFile(o.InputFile, script);
  SimResult result;
  std::string error;
  EXPECT_EQ(RunSim(o, error, &result), 0) << error;
  Round r{ReadFile(o.TraceFile), ReadFile(o.MediaLogFile), "", result.Digests,
          Lines(ReadFile(o.NoticesFile))};
  const fs::path save = folder / "system" / "Hopscape Sample.sav";
  if (fs::exists(save)) r.Save = ReadFile(save.string());
  return r;
}

TEST(Ghost, ARoundIsTheSameWithTheGhostOnAndOff) {
  TempDir dir;
  const std::string best = FolderWithBestRun(dir);
  ASSERT_TRUE(fs::exists(fs::path(best) / "system")) << best;
  const std::string clear = ClearScript();
  struct Case {
    const char* Name;
    std::string Script;
    int64_t Passes;
    GameMode Ends;  // a mode the round reaches
    bool SaveWritten;
  } cases[] = {
      {"clear", clear, 700, GameMode::ClearShown, false},
      // Without the jump over the first spikes.
      {"miss", ClearBefore(206, ""), 300, GameMode::MissShown, false},
      // Stopped short of the flags until the time is up.
      {"time over", ClearBefore(470, "470 up RIGHT\n"), 3700, GameMode::TimeUpShown, false},
      {"paused", clear + "60 tap Q\n90 tap Q\n", 700, GameMode::Paused, false},
      {"saved", "5 down SPACE\n8 up SPACE\n10 down RIGHT\n40 tap R\n60 up RIGHT\n", 120,
       GameMode::Playing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Round off = PlayRound(dir, best, c.Script, c.Passes, false);
    const Round on = PlayRound(dir, best, c.Script, c.Passes, true);
    EXPECT_NE(off.Trace.find("\"GameMode\":" + std::to_string(static_cast<int>(c.Ends))),
              std::string::npos);
    EXPECT_EQ(on.Trace, off.Trace);
    EXPECT_EQ(on.MediaLog, off.MediaLog);
    EXPECT_EQ(on.Digests, off.Digests);
    EXPECT_EQ(on.Save, off.Save);
    EXPECT_EQ(!off.Save.empty(), c.SaveWritten);
  }
}

TEST(Ghost, AClearSaysByHowMuchItBeatOrMissedTheBestRun) {
  TempDir dir;
  const std::string best = FolderWithBestRun(dir);
  // The same run: no faster, no slower.
  const Round same = PlayRound(dir, best, ClearScript(), 700, true);
  EXPECT_EQ(same.Notices, std::vector<std::string>{"575\tゴーストとの差: 0.00 s"});
  const Round off = PlayRound(dir, best, ClearScript(), 700, false);
  EXPECT_TRUE(off.Notices.empty());
}

// The ghost's figure at every pass of the round: where the best run's own
// player stood at the same pass of its run.
struct Rig : FrameObserver {
  std::vector<ScriptEvent> Keys;
  HeadlessPlatform* Sys = nullptr;
  GhostLayer* Ghost = nullptr;
  std::vector<std::vector<int>> Seen;  // ghost pass, x, y, frame
  void BeforePass(Program&, int64_t pass) override {
    Sys->SetPass(pass);
    ApplyScript(Keys, pass, *Sys);
  }
  void AfterPass(Program&, int64_t) override {
    if (const ProgramState* g = Ghost->Ghost()) {
      Seen.push_back({static_cast<int>(Ghost->GhostPasses()), g->Hero.PlayerX, g->Hero.PlayerY,
                      g->Hero.PlayerFrame});
    }
  }
};

// Plays `script` in the window's way with the ghost on, in `folder`.
void RaceIn(const std::string& folder, const std::string& script, int64_t passes, Rig& rig) {
  HeadlessPlatform sys;
  rig.Sys = &sys;
  std::string error;
  ASSERT_TRUE(ParseScript(script, rig.Keys, error)) << error;
  GhostLayer ghost(sys, true, &rig);
  rig.Ghost = &ghost;
  RoundKeeper keeper(ghost, WriteBestRun, &ghost);
  Program p(keeper);
  ProgramSetup setup;
  setup.ProgramDir = folder;
  setup.KeepLibrary = true;
  SetUpProgram(p, setup);
  RunOptions run;
  run.CommandLine = SampleGame();
  run.MaxPasses = passes;
  run.SeedGiven = true;
  run.Observer = &keeper;
  Main(p, run);
}

TEST(Ghost, WalksTheBestRunsOwnCourse) {
  TempDir dir;
  const std::string best = FolderWithBestRun(dir);
  // The best run's own trace, as the runner plays it.
  std::string bestRun;
  for (const auto& entry : fs::recursive_directory_iterator(best)) {
    if (entry.path().extension() == ".replay") bestRun = entry.path().string();
  }
  ASSERT_FALSE(bestRun.empty());
  SimOptions o;
  o.ProgramDir = best;
  o.ReplayFile = bestRun;
  o.TraceFile = (dir.Path() / "best.jsonl").string();
  std::string error;
  ASSERT_EQ(RunSim(o, error), 0) << error;
  const std::vector<std::string> trace = Lines(ReadFile(o.TraceFile));

  Rig rig;
  // A slower start than the best run's: the ghost starts with the round.
  RaceIn(best, "30 down SPACE\n33 up SPACE\n40 down RIGHT\n", 250, rig);
  ASSERT_GT(rig.Seen.size(), 200u);
  EXPECT_EQ(rig.Seen.front()[0], 1) << "from the best run's first pass";
  for (const std::vector<int>& s : rig.Seen) {
    ASSERT_LE(static_cast<size_t>(s[0]), trace.size());
    const TraceRow row(trace[static_cast<size_t>(s[0] - 1)]);
    ASSERT_EQ(row.Int("PlayerX"), s[1]) << "ghost pass " << s[0];
    ASSERT_EQ(row.Int("PlayerY"), s[2]) << "ghost pass " << s[0];
    ASSERT_EQ(row.Int("PlayerFrame"), s[3]) << "ghost pass " << s[0];
  }
}

TEST(Ghost, ARoundResumedFromASaveHasNone) {
  TempDir dir;
  const std::string best = FolderWithBestRun(dir);
  Rig rig;
  // Saved at 40, missed at the spikes (212), resumed by the round end's
  // Load (308).
  RaceIn(best, ClearBefore(206, "40 tap R\n300 tap DOWN\n305 down SPACE\n308 up SPACE\n"), 330,
         rig);
  ASSERT_FALSE(rig.Seen.empty());
  EXPECT_EQ(rig.Seen.front()[0], 1) << "the round started from the menu has it";
  EXPECT_LT(rig.Seen.size(), 210u) << "it ends with the miss; the resumed round has none";
}

TEST(Ghost, DrawnHalfSeeThroughBehindThePlayer) {
  Surface sheet;
  sheet.Resize(64, 64, Rgb(255, 255, 255));  // masks white: nothing of a figure
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      sheet.At(x, y) = Rgb(200, 100, 0);               // frame 0's colours
      if (x < 16) sheet.At(x, 32 + y) = Rgb(0, 0, 0);  // its left half is the figure
    }
  }
  Surface screen;
  screen.Resize(224, 224, Rgb(0, 100, 200));
  Player player, ghost;
  player.PlayerX = 500;
  ghost.PlayerX = 508;  // 8 pixels ahead: its left half overlaps the player's
  DrawGhost(screen, sheet, player, ghost);
  EXPECT_EQ(screen.At(100, 100), Rgb(0, 100, 200)) << "the player's figure stays";
  EXPECT_EQ(screen.At(112, 100), Rgb(100, 100, 100)) << "half the ghost, half the scene";
  EXPECT_EQ(screen.At(120, 100), Rgb(0, 100, 200)) << "outside the ghost's figure";
}

TEST(Seconds, PassesReadAsSecondsWithTwoDecimals) {
  const std::pair<int64_t, const char*> cases[] = {{0, "0.00"},     {1, "0.02"},  {3, "0.08"},
                                                   {4, "0.10"},     {50, "1.25"}, {-50, "-1.25"},
                                                   {4000, "100.00"}};
  for (const auto& [passes, text] : cases) EXPECT_EQ(PassesAsSeconds(passes), text) << passes;
  EXPECT_EQ(GhostDifference(-50),
            "\xE2\x88\x92"
            "1.25 s");
  EXPECT_EQ(GhostDifference(20), "+0.50 s");
}

}  // namespace
}  // namespace hop::test
