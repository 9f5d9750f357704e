// Replay files and the solver: a recorded run plays back in sync, an edited
// one is caught at the right check, a replay of another game is refused,
// and the solver's clears replay to the clear while a walled-in goal is
// proven out of reach.
#include "services/replay_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/seconds.h"
#include "platform/headless/headless_platform.h"
#include "replay/playback_folder.h"
#include "replay/record.h"
#include "services/layout.h"
#include "services/script.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "sim/sim.h"
#include "solve/solver.h"
#include "test_support.h"

namespace hop::test {
namespace {

// The mode the runner's result must report for a playback that reached the goal; the tests below
// compare it with the mode a playback ends in.
constexpr int ClearTriggered = 4;

std::string SampleGame() { return SourcePath("games/sample/sample.agm"); }

// Plays a replay file in the runner.
int PlayBack(const std::string& programDir, const std::string& file, SimResult& result,
             std::string& error, bool force = false) {
  SimOptions o;
  o.ProgramDir = programDir;
  o.ReplayFile = file;
  o.Force = force;
  return RunSim(o, error, &result);
}

// Types a script's keys on a keyboard that a recorder stands in front of,
// as a player would.
struct RecordingDriver : FrameObserver {
  // All three are references, so the keyboard, the recorder and the script events must outlive the
  // driver; the tests build the driver after all three in the same scope.
  HeadlessPlatform& Keyboard;
  ReplayRecorder& Recorder;
  const std::vector<ScriptEvent>& Events;
  RecordingDriver(HeadlessPlatform& k, ReplayRecorder& r, const std::vector<ScriptEvent>& e)
      : Keyboard(k), Recorder(r), Events(e) {}
  // The order matters: the keyboard is told the pass first so the script's events for that pass
  // land on it, and only then does the recorder look, so it sees this pass's keys in this same
  // pass.
  void BeforePass(Program& p, int64_t pass) override {
    Keyboard.SetPass(pass);
    ApplyScript(Events, pass, Keyboard);
    Recorder.BeforePass(p, pass);
  }
  // Nothing is typed after a pass; the recorder alone needs to see its end.
  void AfterPass(Program& p, int64_t pass) override { Recorder.AfterPass(p, pass); }
};

// The sample game solved once for every test that needs its replay.
class SampleSolved : public ::testing::Test {
 protected:
  // The solve runs once per suite, not once per test, and its directory, program folder and result
  // live in static pointers that every test in the suite reads. A test that needs a changed replay
  // copies Replay rather than editing the shared one.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    programDir_ = new std::string(ProgramDir(*dir_));
    result_ = new SolveResult(Solve(SolveFor(SampleGame(), *programDir_)));
  }
  // Freed in the reverse order of creation, the temporary directory last, since the program folder
  // string was derived from it.
  static void TearDownTestSuite() {
    delete result_;
    delete programDir_;
    delete dir_;
  }
  // Every replay is written under the suite's shared directory, so tests must use distinct names;
  // writing an existing name replaces that file.
  std::string WriteReplay(const std::string& name, const std::string& text) const {
    std::string path = (dir_->Path() / name).string();
    WriteFile(path, text);
    return path;
  }
  static TempDir* dir_;
  static std::string* programDir_;
  static SolveResult* result_;
};
TempDir* SampleSolved::dir_ = nullptr;
std::string* SampleSolved::programDir_ = nullptr;
SolveResult* SampleSolved::result_ = nullptr;

TEST_F(SampleSolved, ClearsTheSampleInsideItsTimeAndTheReplayPlaysToTheClear) {
  ASSERT_EQ(result_->Outcome, SolveOutcome::Cleared) << result_->Message;
  // The clear must leave more than half the level's time unused, and the solver cannot have
  // visited more cells than it counted as reachable.
  EXPECT_GT(result_->TimeLeftAtGoal, result_->TimeLimit / 2);
  EXPECT_GT(result_->CellsVisited, 0);
  EXPECT_LE(result_->CellsVisited, result_->CellsReachable);

  std::string file = WriteReplay("clear.replay", ReplayText(result_->Replay));
  SimResult played;
  std::string error;
  ASSERT_EQ(PlayBack(*programDir_, file, played, error), 0) << error;
  EXPECT_EQ(played.Mode, ClearTriggered);
  // A playback that is in sync runs exactly to the replay's end pass and no further.
  EXPECT_EQ(played.Passes, result_->Replay.End);

  // The file reads back as written.
  ReplayData back;
  ASSERT_TRUE(ReadReplayFile(file, back, error)) << error;
  // Round trip: text written, read back and written again must match the solver's own text.
  EXPECT_EQ(ReplayText(back), ReplayText(result_->Replay));
  // The last check is taken on the end pass itself, so nothing past the final check goes
  // unverified.
  EXPECT_EQ(back.Checks.back().Pass, back.End);
}

TEST_F(SampleSolved, AKeyEventMovedByOnePassDivergesAtTheNextCheck) {
  ASSERT_EQ(result_->Outcome, SolveOutcome::Cleared) << result_->Message;
  ReplayData edited = result_->Replay;
  // The first event from pass 150 on, moved one pass later.
  size_t at = 0;
  int64_t pass = 0;
  // Each event line starts with its pass number, which stoll reads up to the first space; the loop
  // stops at the first event whose pass is 150 or more.
  for (; at < edited.EventLines.size(); ++at) {
    pass = std::stoll(edited.EventLines[at]);
    if (pass >= 150) break;
  }
  // If no event falls on or after pass 150 the test cannot edit anything, so it stops here.
  ASSERT_LT(at, edited.EventLines.size());
  std::string& line = edited.EventLines[at];
  // Keeps everything from the first space on and bumps the number, so "152 down SPACE" becomes
  // "153 down SPACE".
  line = std::to_string(pass + 1) + line.substr(line.find(' '));
  // Finds the first check at or after the moved event's original pass; the search relies on a
  // check existing that late, which holds since the last check sits at the end pass.
  size_t check = 0;
  while (edited.Checks[check].Pass < pass) ++check;

  std::string file = WriteReplay("edited.replay", ReplayText(edited));
  SimResult played;
  std::string error;
  EXPECT_EQ(PlayBack(*programDir_, file, played, error), 3);
  // The runner numbers checks from one, hence check + 1.
  const std::string where = "diverged at check " + std::to_string(check + 1) + " (pass " +
                            std::to_string(edited.Checks[check].Pass) + ")";
  EXPECT_NE(error.find(where), std::string::npos) << error;
  EXPECT_NE(error.find("player ("), std::string::npos) << error;
  // The playback must stop at the diverging check's pass, not run on to the end.
  EXPECT_EQ(played.Passes, edited.Checks[check].Pass) << "the playback stops at the divergence";
}

TEST_F(SampleSolved, AReplayOfAnotherGameFileIsRefusedUnlessForced) {
  ASSERT_EQ(result_->Outcome, SolveOutcome::Cleared) << result_->Message;
  ReplayData other = result_->Replay;
  // Replaces the recorded game digest so it no longer matches the sample's game file, leaving
  // everything else as recorded.
  other.GameSha256 = std::string(64, '0');
  std::string file = WriteReplay("other.replay", ReplayText(other));
  SimResult played;
  std::string error;
  EXPECT_EQ(PlayBack(*programDir_, file, played, error), 2);
  EXPECT_NE(error.find("not the one recorded"), std::string::npos) << error;
  // A refused replay plays no passes at all; the game is checked before play starts.
  EXPECT_EQ(played.Passes, 0);
  error.clear();
  // With force the same file plays back in sync, showing the refusal was about the game file
  // alone.
  EXPECT_EQ(PlayBack(*programDir_, file, played, error, true), 0) << error;
}

TEST(ReplayRecorder, ARunRecordedFromItsKeysPlaysBackInSync) {
  // The recorded clear of the sample, played into the recorder as if from
  // a keyboard: holds, taps and releases.
  TempDir dir;
  // A fresh program folder, separate from the suite's, so the settings file written below cannot
  // reach the other tests.
  const std::string programDir = ProgramDir(dir);
  std::vector<ScriptEvent> events;
  std::string error;
  // The appended lines add a tap, then a focus loss and return, after the fixture's clear, so the
  // recorder must also get right events that are not plain holds and releases.
  ASSERT_TRUE(ParseScript(ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt")) +
                              "540 tap DOWN\n545 focus off\n550 focus on\n",
                          events, error))
      << error;
  // Sound off: a playback that started from default settings would differ at its first check.
  const std::string settings = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"";
  WriteFile(programDir + "/system/config.dat", settings + "\r\n");
  HeadlessPlatform keyboard;
  // Turned off for this platform before the run starts.
  keyboard.SetSingleInstanceLock(false);
  const std::string file = (dir.Path() / "run.replay").string();
  // The recorder stands between the program and the keyboard: the program below is built on the
  // recorder, so every key it reads passes through it.
  ReplayRecorder recorder(keyboard, file);
  RecordingDriver driver(keyboard, recorder, events);
  std::string lastDigest;
  {
    Program p(recorder);
    p.Shell.ProgramDir = programDir;
    // Begin must come before Main and Finish after it; the seed given here is the same seed as the
    // run's, so playback starts from the same random state.
    ASSERT_TRUE(recorder.Begin(SampleGame(), programDir + "/system/config.dat", 7, error)) << error;
    RunOptions run;
    run.CommandLine = SampleGame();
    run.MaxPasses = 620;
    run.SeedGiven = true;
    run.Seed = 7;
    run.Observer = &driver;
    Main(p, run);
    ASSERT_TRUE(recorder.Finish(error)) << error;
  }
  ReplayData replay;
  ASSERT_TRUE(ReadReplayFile(file, replay, error)) << error;
  EXPECT_EQ(replay.Seed, 7u);
  EXPECT_EQ(replay.End, 620);
  EXPECT_TRUE(replay.HasSettings);
  EXPECT_EQ(replay.SettingsRecord, settings);
  // 620 passes give checks at 100, 200, 300, 400, 500 and 600 plus one at the end pass 620, seven
  // in all.
  ASSERT_EQ(replay.Checks.size(), 7u);  // every 100 passes and at the end
  SimResult played;
  // Played back in the same program folder, it must reach pass 620 with every one of the seven
  // checks matching.
  ASSERT_EQ(PlayBack(programDir, file, played, error), 0) << error;
  EXPECT_EQ(played.Passes, 620);
}

TEST(ReplayRecorder, InTheInstalledLayoutTheRunKeepsItsOwnSettingsAndFolders) {
  // Jump rebound to Z in the user's settings folder; the built-in sounds in
  // the read-only data folder, the saves in the user's data folder.
  TempDir dir;
  Folders places;
  places.Installed = true;
  places.Data = (dir.Path() / "share" / "system").string();
  places.Games = (dir.Path() / "share" / "games").string();
  places.Config = (dir.Path() / "config").string();
  // The saves folder doubles as the lock folder, and the games folder is never created; only the
  // three folders the run reads or writes are made.
  places.Saves = places.Lock = (dir.Path() / "data").string();
  for (const std::string& folder : {places.Data, places.Config, places.Saves}) {
    std::filesystem::create_directories(folder);
  }
  for (const char* f : {"ok.wav", "select.wav"}) {
    std::filesystem::copy_file(SourcePath(std::string("assets/system/") + f),
                               std::filesystem::path(places.Data) / f);
  }
  WriteFile(places.Saves + "/Other.sav", "kept");
  const std::string settings = "#TRUE#,#TRUE#,90,88,37,39,40,38,81,82,\"\"";
  WriteFile(places.Config + "/config.dat", settings + "\r\n");
  std::string script = ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt"));
  // Replaces every " SPACE" in the script, six characters, with " Z", so the fixture's jumps are
  // typed on Z; the loop searches afresh after each replacement.
  for (size_t at; (at = script.find(" SPACE")) != std::string::npos;) script.replace(at, 6, " Z");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript(script, events, error)) << error;

  HeadlessPlatform keyboard;
  keyboard.SetSingleInstanceLock(false);
  const std::string file = (dir.Path() / "run.replay").string();
  ReplayRecorder recorder(keyboard, file);
  RecordingDriver driver(keyboard, recorder, events);
  int recordedMode = 0;
  {
    Program p(recorder);
    p.Shell.ProgramDir = (dir.Path() / "bin").string();
    p.Shell.Places = places;
    // The settings path comes from the program's folders, so in this layout the recorder stores
    // the user's config folder settings.
    ASSERT_TRUE(recorder.Begin(SampleGame(), SettingsPath(p), 3, error)) << error;
    RunOptions run;
    run.CommandLine = SampleGame();
    run.MaxPasses = 620;
    run.SeedGiven = true;
    run.Seed = 3;
    run.Observer = &driver;
    Main(p, run);
    ASSERT_TRUE(recorder.Finish(error)) << error;
    // Read before the program is destroyed at the end of the block, for comparison with the
    // playback.
    recordedMode = static_cast<int>(p.Shell.Mode);
  }
  ReplayData replay;
  ASSERT_TRUE(ReadReplayFile(file, replay, error)) << error;
  ASSERT_TRUE(replay.HasSettings);
  EXPECT_EQ(replay.SettingsRecord, settings);
  // Under the default settings Z would not have started the round, so a mode other than the title
  // shows the recorded settings were the ones in force.
  EXPECT_NE(recordedMode, static_cast<int>(GameMode::Title)) << "Z started no round";

  // The player's settings change afterwards; the playback keeps the recorded ones.
  WriteFile(places.Config + "/config.dat", "#FALSE#,#FALSE#,32,88,37,39,40,38,81,82,\"\"\r\n");
  const std::vector<std::string> sources = PlaybackSources((dir.Path() / "bin").string(), places);
  // Playback draws only on the read-only data folder and the saves folder, in that order; the
  // program folder and the config folder are not sources.
  EXPECT_EQ(sources, (std::vector<std::string>{places.Data, places.Saves}));
  ReplayFolder folder;
  // The playback folder gets the sources' files in its system folder, plus the recorded settings
  // as config.dat with the CRLF ending the game writes.
  ASSERT_TRUE(folder.Prepare(sources, replay, error)) << error;
  for (const char* f : {"ok.wav", "select.wav", "Other.sav"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.Path()) / "system" / f)) << f;
  }
  EXPECT_EQ(ReadFile(folder.Path() + "/system/config.dat"), settings + "\r\n");

  SimOptions o;
  o.ProgramDir = (dir.Path() / "bin").string();
  o.Places = places;
  o.ReplayFile = file;
  SimResult played;
  // The runner is given the same folders but a changed config file, yet plays to the same pass and
  // mode, since it uses the prepared folder's recorded settings.
  ASSERT_EQ(RunSim(o, error, &played), 0) << error;
  EXPECT_EQ(played.Passes, 620);
  EXPECT_EQ(played.Mode, recordedMode);
}

// A 16-column level with a box whose walls are columns 10 and 13 from row 3 down: its inside is
// rows 4 and 5, columns 11 and 12. The goal sits at row 5 column 12 and inside fills column 11
// beside it, while the player starts at row 5 column 4 outside.
std::vector<std::string> WalledLevel(char inside) {
  return {
      "################", "#..............#", "#..............#",
      "#.........####.#", "#.........#..#.#", std::string("#...P.....#") + inside + "G#.#",
      "################", "################", "################",
      "################",
  };
}

TEST(Solver, AWalledInGoalIsProvenOutOfReachAndTheReportSaysWhatCannotBeReached) {
  TempDir dir;
  SolveOptions o = SolveFor(WriteLevel(dir, "Walled", 400, WalledLevel('.')), ProgramDir(dir));
  o.Report = true;
  SolveResult r = Solve(o);
  // Impossible together with Exhausted means the search ran out of states to explore before the
  // budget did.
  EXPECT_EQ(r.Outcome, SolveOutcome::Impossible) << r.Message;
  EXPECT_TRUE(r.Exhausted);
  // The box's inside is listed with the cells outside the play area's margins.
  auto has = [&](const std::string& start, const std::string& part) {
    return std::any_of(r.Findings.begin(), r.Findings.end(), [&](const std::string& line) {
      return line.rfind(start, 0) == 0 && line.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("never reached by the player: row 4: cols ", " 11-12,"));
  EXPECT_TRUE(has("never reached by the player: row 5: cols ", " 11-12,"));
  EXPECT_TRUE(has("load warning: sound jump.wav does not open", ""));
  // The level has a start cell, so no finding may mention one.
  for (const std::string& line : r.Findings) {
    EXPECT_EQ(line.find("start cell"), std::string::npos) << line;
  }
}

TEST(Solver, AWalkerShutInIsReportedAndABudgetSpentIsNoAnswer) {
  // The walker's to and fro multiplies the states past the limit given, and
  // the proof that the goal is out of reach needs more than that too.
  TempDir dir;
  // The same box with a walker at row 5 column 11, which is the position the finding below names.
  SolveOptions o = SolveFor(WriteLevel(dir, "Shut", 400, WalledLevel('W')), ProgramDir(dir));
  o.Report = true;
  o.MaxStates = 20000;
  SolveResult r = Solve(o);
  EXPECT_EQ(r.Outcome, SolveOutcome::BudgetSpent);
  EXPECT_FALSE(r.Exhausted);
  // The budget runs out before the search finishes, so the result is neither a clear nor a proof,
  // and the limit hit is the state count.
  EXPECT_EQ(r.Limit, SearchLimit::States);
  EXPECT_NE(std::find(r.Findings.begin(), r.Findings.end(),
                      "walker 0 (starts at row 5 col 11) never reaches the player's space"),
            r.Findings.end());
}

TEST(Solver, TheReportListsEachKindOfFindingInItsOrder) {
  struct Case {
    std::string Name;
    std::vector<std::string> Rows;
    int64_t MaxStates;
    // The scan below does not move past a line that matched, so two texts may be found in the same
    // finding.
    std::vector<std::string> InOrder;  // each in the line of the one before or a later one
    std::vector<std::string> Absent;
  } cases[] = {
      {"NoStart",
       [] {
         auto rows = WalledLevel('.');
         // Replaces the player's start at row 5 column 4 with a tile code, leaving the level with
         // no start cell.
         rows[5][4] = '9';
         return rows;
       }(),
       20000,
       {"load warning: no start cell; the player starts at the top left",
        "load warning: sound jump.wav does not open", "load warning: sound song.mid does not open",
        "decoration: tile code 9 is only drawn (1 cell, first at row 5 col 4)"},
       {"fastest clear found"}},
      // Both enemies shut in a box beside the reachable goal.
      {"Boxed",
       {"################", "#..............#", "#..............#", "#.........####.#",
        "#.........#BW#.#", "#...P....G####.#", "################", "################",
        "################", "################"},
       200000,
       {"fastest clear found: ", "load warning: sound jump.wav does not open",
        "reached by the player",
        "walker 0 (starts at row 4 col 12) never reaches the player's space",
        "bouncer 0 (starts at row 4 col 11) never reaches the player's space"},
       {"start cell", "decoration"}},
      // No enemies and the goal close by: the search runs out and the clear is the fastest.
      {"Open",
       {"################", "#..............#", "#..............#", "#..............#",
        "#..............#", "#...P..G.......#", "################", "################",
        "################", "################"},
       4000000,
       {"fastest clear found: ", "(the fastest there is)", "load warning: sound jump.wav"},
       {"walker", "bouncer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    SolveOptions o = SolveFor(WriteLevel(dir, c.Name, 400, c.Rows), ProgramDir(dir));
    o.Report = true;
    // Each case's budget is set on purpose: small where no clear exists, large enough in Open for
    // the search to finish and call the clear the fastest.
    o.MaxStates = c.MaxStates;
    SolveResult r = Solve(o);
    std::string all;
    for (const std::string& line : r.Findings) all += line + "\n";
    size_t at = 0;
    // Each text is searched for from where the one before it was found; once one is missing, the
    // index sits at the end and every later text is reported missing too.
    for (const std::string& text : c.InOrder) {
      while (at < r.Findings.size() && r.Findings[at].find(text) == std::string::npos) ++at;
      EXPECT_LT(at, r.Findings.size()) << "'" << text << "' missing or out of order in\n" << all;
    }
    for (const std::string& text : c.Absent) {
      EXPECT_EQ(all.find(text), std::string::npos) << all;
    }
    if (r.Outcome == SolveOutcome::Cleared) {
      ASSERT_FALSE(r.Findings.empty());
      // The first finding of a clear is rebuilt from the result's own numbers; 400 is the time
      // limit every level here is written with.
      EXPECT_EQ(r.Findings[0], "fastest clear found: " + std::to_string(r.Frames) + " frames (" +
                                   PassesAsSeconds(r.Frames) + " s), " +
                                   std::to_string(r.TimeLeftAtGoal) + " of 400 left" +
                                   (r.Exhausted ? " (the fastest there is)" : ""));
    }
  }
}

TEST(Solver, AGameThatDoesNotLoadSaysWhy) {
  TempDir dir;
  SolveResult r =
      Solve(SolveFor(SourcePath("tests/fixtures/games/broken_sheet_missing.agm"), ProgramDir(dir)));
  // A game that fails to load ends as LoadFailed and must give a reason.
  EXPECT_EQ(r.Outcome, SolveOutcome::LoadFailed);
  EXPECT_FALSE(r.Message.empty());
}

TEST(Solver, RandomOpenLevelsAreClearedAndReplayToTheClear) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("level seed " + std::to_string(seed));
    // mt19937 with a fixed seed yields the same sequence everywhere, so each of the three levels
    // is the same on every run.
    std::mt19937 random(seed);
    // From 24 to 35 columns wide.
    const int cols = 24 + static_cast<int>(random() % 12);
    std::vector<std::string> rows(12, std::string(static_cast<size_t>(cols), '.'));
    for (auto& row : rows) row.front() = row.back() = '#';
    rows[0] = std::string(static_cast<size_t>(cols), '#');
    // Row 0 and rows 9 to 11 are solid and every row gets side walls, leaving rows 1 to 8 open
    // with row 8 standing on the floor.
    for (int r = 9; r < 12; ++r) rows[static_cast<size_t>(r)] = rows[0];
    // Bumps one block high on the floor, ledges in the air, a walker.
    for (int c = 6; c < cols - 6; ++c) {
      // Bumps on the floor row, about one column in five; only columns 6 to cols-7 are used,
      // keeping the start and goal ends clear.
      if (random() % 5 == 0) rows[8][static_cast<size_t>(c)] = '#';
      // About one column in six gets a ledge on row 4 or 5; the row is drawn only when the first
      // draw hits, so the draws consumed depend on earlier results.
      if (random() % 6 == 0) rows[4 + random() % 2][static_cast<size_t>(c)] = '#';
    }
    // Placed after the bumps, so the player, the goal and the walker overwrite any bump drawn on
    // their cells.
    rows[8][4] = 'P';
    rows[8][static_cast<size_t>(cols - 5)] = 'G';
    rows[8][static_cast<size_t>(cols / 2)] = 'W';
    TempDir dir;
    const std::string programDir = ProgramDir(dir);
    // A time limit of 3000 gives wide levels room to be cleared.
    SolveResult r = Solve(SolveFor(WriteLevel(dir, "Open", 3000, rows), programDir));
    std::string level;
    for (const std::string& row : rows) level += row + "\n";
    // The level text is printed on failure so a failing layout can be seen.
    ASSERT_EQ(r.Outcome, SolveOutcome::Cleared) << r.Message << "\n" << level;
    const std::string file = (dir.Path() / "route.replay").string();
    WriteFile(file, ReplayText(r.Replay));
    SimResult played;
    std::string error;
    ASSERT_EQ(PlayBack(programDir, file, played, error), 0) << error;
    EXPECT_EQ(played.Mode, ClearTriggered);
  }
}

// The largest replay the file bound lets in, of the shortest input lines:
// parsed within the stated memory beside its text.
TEST(ReplayFile, LargestReplayParsedInStatedMemory) {
  std::string text = "hopscape-replay 1\ngame g.agm\ngame-sha256 00\nseed 1\nsettings none\n";
  const std::string line = "1 tap A\n", end = "end 1\n";
  // Fills what is left of the bound with eight-byte event lines after the header and the six-byte
  // end line, the most events a file within the bound can hold.
  const size_t lines = (MaxReplayFileBytes - text.size() - end.size()) / line.size();
  // Reserved up front so the text's own growth happens before the measurement, not inside it.
  text.reserve(MaxReplayFileBytes);
  for (size_t k = 0; k < lines; ++k) text += line;
  text += end;
  ASSERT_LE(text.size(), MaxReplayFileBytes);
  bool parsed = false;
  size_t events = 0;
  // Only the parse runs inside the measured call, so the growth counted is the parser's alone.
  const std::optional<size_t> grown = PeakGrowth([&] {
    ReplayData replay;
    std::string error;
    parsed = ParseReplay(text, replay, error);
    events = replay.Events.size();
  });
  ASSERT_TRUE(parsed);
  EXPECT_EQ(events, lines);
  // Where no peak growth can be measured the parse is still checked, but the memory bound is
  // skipped.
  if (!grown) GTEST_SKIP() << "the peak resident size cannot be measured here";
  EXPECT_LE(*grown, MaxReplayParsedBytes) << "the parser's peak growth, bytes";
}

TEST(ReplayFile, BadFilesNameTheirLine) {
  const std::string head = "hopscape-replay 1\ngame g.agm\ngame-sha256 00\nseed 1\nsettings none\n";
  struct Case {
    std::string Text;
    std::string Error;
  } cases[] = {
      {"hopscape-replay 3\n", "line 1: a replay of a newer or unknown version"},
      {"hopscape replay\n", "line 1: not a hopscape replay"},
      {head + "5 down NOKEY\nend 5\n", "line 6: unknown key 'NOKEY'"},
      {head + "check 100\nend 100\n", "line 6: a check line is"},
      {head + "check 200 a\ncheck 100 b\nend 200\n", "line 7: checks out of order"},
      {head + "seed x\nend 1\n", "line 6: bad seed"},
      {head + "jump 5\nend 5\n", "line 6: unknown line 'jump'"},
      {"hopscape-replay 1\ngame g.agm\nend 5\n", "missing one of"},
  };
  for (const Case& c : cases) {
    ReplayData r;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.Text, r, error)) << c.Text;
    // Each error must start with its expected text, which for most cases names the line at fault.
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
  }
}

TEST(ReplayFile, ARecordingCutShortPlaysToItsLastCheck) {
  ReplayData r;
  std::string error;
  ASSERT_TRUE(
      ParseReplay("hopscape-replay 1\ngame g.agm\ngame-sha256 00\nseed 1\nsettings none\n"
                  "5 down SPACE\ncheck 100 a\ncheck 200 b\n230 up SPACE\n",
                  r, error))
      << error;
  // With no end line, the end is the last check's pass, 200.
  EXPECT_EQ(r.End, 200);
  // The event at pass 230, after the last check, is still kept, giving two events.
  EXPECT_EQ(r.Events.size(), 2u);
}

TEST(ReplayFile, DigestDifferencesNameTheGroupsThatDiffer) {
  // Dash-separated groups in which the second and the last differ.
  const std::string a = "1-2-3-4-5-6-7", b = "1-9-3-4-5-6-8";
  std::vector<std::string> d = DigestDifferences(a, b);
  // One difference per group that differs, in group order; identical digests give none.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].rfind("player (PlayerX", 0), 0u);
  EXPECT_EQ(d[1], "screen (screen)");
  EXPECT_TRUE(DigestDifferences(a, a).empty());
}

}  // namespace
}  // namespace hop::test
