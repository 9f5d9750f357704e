// Playing a run: the window's way (PlayRun over the window's platform) gives
// the runner's trace pass for pass, whatever the window's own keys do, and
// stops on Escape or a close; a run made by another version of the digests
// is reported as such and not played; the playback speaks the user's
// language; a field can be in the trace without entering the digest.
#include "replay/play_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "services/library_file.h"
#include "services/replay_file.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

std::string SampleGame() { return SourcePath("games/sample/sample.agm"); }

// A run of the sample from program start in the runner (seed 1), written as
// a replay with its digests; its trace.
RecordedRun Record(const TempDir& dir, const std::string& name, const std::string& script,
                   int64_t passes, const std::string& settings = "") {
  return RecordRun(ProgramDir(dir.Path() / (name + "-original")), SampleGame(), script, passes,
                   (dir.Path() / (name + ".replay")).string(), settings);
}

// The window a run is watched in: the person at it presses keys of their
// own; the trace of what the playback showed, pass by pass.
struct Window : FrameObserver {
  HeadlessPlatform Sys;
  std::vector<ScriptEvent> Keys;
  std::vector<std::string> Trace;
  int32_t FrameSeen = 0;

  void BeforePass(Program& p, int64_t pass) override {
    Sys.SetPass(pass);
    ApplyScript(Keys, pass, Sys);
    FrameSeen = p.Shell.FrameCount;
  }
  void AfterPass(Program& p, int64_t pass) override {
    Trace.push_back(TraceLine(p, pass, FrameSeen));
  }
};

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string WithDigestLine(const std::string& text, const std::string& line) {
  return text.substr(0, text.find('\n') + 1) + line + "\n" + text.substr(text.find('\n') + 1);
}

TEST(PlayRun, TheWindowPlaysARunPassForPassAsTheRunnerDoes) {
  const std::string clear = ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt"));
  std::string clearWithF1 = clear;
  for (size_t at; (at = clearWithF1.find(" SPACE")) != std::string::npos;) {
    clearWithF1.replace(at, 6, " F1");
  }
  struct Case {
    const char* Name;
    std::string Script;    // the recorded run's input
    std::string Settings;  // its settings record; empty: none
    std::string Keys;      // pressed at the window while the run plays
    RunVerdict Verdict;
    size_t Passes;
  } cases[] = {
      {"watched to its end", clear, "", "", RunVerdict::InSync, 300},
      {"the window's own keys are not the run's", clear, "",
       "20 down RIGHT\n40 up RIGHT\n60 tap SPACE\n70 down LEFT\n", RunVerdict::InSync, 300},
      {"Escape stops it", clear, "", "150 tap ESCAPE\n", RunVerdict::Stopped, 150},
      {"closing the window stops it", clear, "", "150 close\n", RunVerdict::Stopped, 150},
      {"a window key the run binds as its jump is the run's", clearWithF1,
       "#TRUE#,#TRUE#,112,88,37,39,40,38,81,82,\"\"", "", RunVerdict::InSync, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const RecordedRun run = Record(dir, "run", c.Script, 300, c.Settings);
    ASSERT_EQ(run.Trace.size(), 300u);
    EXPECT_EQ(TraceRow(run.Trace[200]).Int("GameMode"), static_cast<int>(GameMode::Playing))
        << "the run's round started";

    PlayRunSetup setup;
    setup.ProgramDir = ProgramDir(dir.Path() / "player");
    PlayRun play(setup);
    ASSERT_TRUE(play.Open(run.File)) << play.Detail();
    Window window;
    std::string error;
    ASSERT_TRUE(ParseScript(c.Keys, window.Keys, error)) << error;
    EXPECT_EQ(play.Play(window.Sys, &window), c.Verdict) << play.Detail();
    EXPECT_EQ(play.Passes(), static_cast<int64_t>(c.Passes));
    ASSERT_EQ(window.Trace.size(), c.Passes);
    for (size_t i = 0; i < c.Passes; ++i)
      ASSERT_EQ(window.Trace[i], run.Trace[i]) << "pass " << i + 1;

    // The runner plays the same file to the same end.
    SimOptions o;
    o.ProgramDir = setup.ProgramDir;
    o.ReplayFile = run.File;
    EXPECT_EQ(RunSim(o, error), 0) << error;
  }
}

TEST(DigestVersion, ARunOfAnotherVersionIsReportedAsSuchAndNotPlayed) {
  TempDir dir;
  const RecordedRun run = Record(dir, "run", "5 down SPACE\n8 up SPACE\n10 down RIGHT\n", 150);
  const std::string text = ReadFile(run.File);
  ASSERT_EQ(text.find("\ndigest "), std::string::npos) << "the first digests name no version";
  // A newer version's run, whose digests this version would not make.
  ReplayData newer;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, newer, error)) << error;
  newer.DigestVersion = 2;
  for (ReplayCheck& check : newer.Checks) check.Digest = "00000000-00000000";
  struct Case {
    const char* Name;
    std::string Text;
    int Status;
    const char* Error;  // the start of what the runner says after the file's name
  } cases[] = {
      {"no digest line: version 1", text, 0, ""},
      {"digest 1", WithDigestLine(text, "digest 1"), 0, ""},
      {"digest 2", WithDigestLine(text, "digest 2"), 2,
       ": made by another version of Hopscape (its digests are of version 2; this version "
       "checks version 1)"},
      {"digest 2, its digests not this version's", ReplayText(newer), 2,
       ": made by another version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = (dir.Path() / "versioned.replay").string();
    WriteFile(file, c.Text);
    SimOptions o;
    o.ProgramDir = ProgramDir(dir.Path() / "player");
    o.ReplayFile = file;
    SimResult result;
    error.clear();
    EXPECT_EQ(RunSim(o, error, &result), c.Status) << error;
    if (c.Status == 0) continue;
    EXPECT_EQ(error.rfind(file + c.Error, 0), 0u) << error;
    EXPECT_EQ(error.find("diverged"), std::string::npos) << "never a divergence";
    EXPECT_EQ(result.Passes, 0) << "not played";
  }
}

TEST(DigestVersion, ReadAndWrittenBack) {
  const std::string head = "hopscape-replay 1\ngame g.agm\ngame-sha256 00\nseed 1\nsettings none\n";
  ReplayData r;
  std::string error;
  ASSERT_TRUE(ParseReplay(head + "end 3\n", r, error)) << error;
  EXPECT_EQ(r.DigestVersion, 1);
  EXPECT_EQ(ReplayText(r), head + "end 3\n") << "the first version writes no line";
  r.DigestVersion = 7;
  const std::string text = ReplayText(r);
  EXPECT_EQ(text.rfind("hopscape-replay 1\ndigest 7\n", 0), 0u) << text;
  ReplayData back;
  ASSERT_TRUE(ParseReplay(text, back, error)) << error;
  EXPECT_EQ(back.DigestVersion, 7);
  EXPECT_EQ(ReplayText(back), text);

  struct Case {
    std::string Text;
    const char* Error;
  } bad[] = {
      {head + "digest 0\n", "line 6: bad digest version '0'"},
      {head + "digest two\n", "line 6: bad digest version 'two'"},
      {head + "digest 2\ndigest 2\n", "line 7: a second 'digest' line"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(ParseReplay(c.Text, r, error)) << c.Text;
    EXPECT_EQ(error, c.Error);
  }
}

// The playback's program speaks the user's language: the loader's message
// box and the verdict on a run of another version.
TEST(PlayRun, SpeaksTheUsersLanguage) {
  TempDir dir;
  const std::string game = SourcePath("tests/fixtures/games/broken_header_ends.agm");
  ReplayData broken;
  broken.GamePath = game;
  std::string error;
  ASSERT_TRUE(FileSha256(game, broken.GameSha256, error)) << error;
  broken.End = 3;
  const std::string brokenFile = (dir.Path() / "broken.replay").string();
  WriteFile(brokenFile, ReplayText(broken));
  ReplayData other = broken;
  other.DigestVersion = 2;
  const std::string otherFile = (dir.Path() / "other.replay").string();
  WriteFile(otherFile, ReplayText(other));
  struct Case {
    const char* Language;
    const char* Title;  // of the loader's message box
    const char* OtherVersion;
  } cases[] = {
      {"ja", "エラー", ": 別のバージョンの Hopscape で作られた記録です"},
      {"en", "Error", ": made by another version of Hopscape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Language);
    ScopedVariable language("LANGUAGE", c.Language);
    PlayRunSetup setup;
    setup.ProgramDir = ProgramDir(dir.Path() / "player");
    setup.Catalogues = {std::string(HOPSCAPE_BINARY_DIR) + "/locale"};
    PlayRun play(setup);
    ASSERT_TRUE(play.Open(brokenFile)) << play.Detail();
    HeadlessPlatform window;
    EXPECT_EQ(play.Play(window), RunVerdict::InSync) << play.Detail();
    ASSERT_EQ(window.Messages.size(), 1u);
    EXPECT_EQ(window.Messages[0].Title, c.Title);

    PlayRun another(setup);
    EXPECT_FALSE(another.Open(otherFile));
    EXPECT_EQ(another.Verdict(), RunVerdict::OtherVersion);
    EXPECT_EQ(another.ShownDetail().rfind(otherFile + c.OtherVersion, 0), 0u)
        << another.ShownDetail();
  }
}

TEST(StateFields, AFieldShownInTheTraceOnlyLeavesTheDigestAsItWas) {
  HeadlessFixture f;
  Program& p = *f.P;
  p.Hero.PlayerX = 123;
  const std::string digest = StateDigest(p, 5);
  auto extra = [](bool digested) {
    std::vector<StateField> fields(StateFields().begin(), StateFields().end());
    auto player = std::find_if(fields.begin(), fields.end(), [](const StateField& field) {
      return std::string(field.Name) == "PlayerY";
    });
    fields.insert(player,
                  {"Extra", "player",
                   [](const ProgramState&, int32_t, std::string& out) { out += "1"; }, digested});
    return fields;
  };
  EXPECT_EQ(StateDigestOf(extra(false), p, 5), digest);
  const std::string changed = StateDigestOf(extra(true), p, 5);
  EXPECT_NE(changed, digest);
  EXPECT_EQ(DigestDifferences(digest, changed),
            (std::vector<std::string>{"player (PlayerX PlayerY PlayerVX PlayerVY Airborne Walking "
                                      "Facing Pose PlayerFrame TimeLeft SaveNoticeUntil)"}));
}

TEST(PlayRun, AGameThatMovedIsFoundBesideTheRunOrInTheLibraryByItsDigest) {
  const std::string clear = ReadFile(SourcePath("tests/fixtures/replays/sample_clear.txt"));
  struct Case {
    const char* Name;
    bool Beside;         // the game's folder copied beside the run
    bool InLibrary;      // the library names the game where it is
    bool LookInLibrary;  // the player's library is looked in
    bool Found;
  } cases[] = {
      {"beside the run", true, false, false, true},
      {"in the library, by its digest", false, true, true, true},
      {"a library not looked in", false, true, false, false},
      {"nowhere", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const RecordedRun run = Record(dir, "run", clear, 300);
    // The run names a game whose folder is gone.
    ReplayData r;
    std::string error;
    ASSERT_TRUE(ParseReplay(ReadFile(run.File), r, error)) << error;
    r.GamePath = (dir.Path() / "gone" / "sample.agm").string();
    const std::filesystem::path handed = dir.Path() / "handed";
    std::filesystem::create_directories(handed);
    if (c.Beside) {
      std::filesystem::copy(SourcePath("games/sample"), handed);
    }
    const std::string file = (handed / "run.replay").string();
    WriteFile(file, ReplayText(r));
    PlayRunSetup setup;
    setup.ProgramDir = ProgramDir(dir.Path() / "player");
    setup.LookInLibrary = c.LookInLibrary;
    if (c.InLibrary) {
      LibraryEntry e;
      e.Path = SampleGame();
      e.Sha256 = r.GameSha256;
      std::filesystem::create_directories(setup.ProgramDir + "/system/library");
      // Another game first: only the digest picks the game.
      LibraryEntry other = e;
      other.Path = SourcePath("games/sample/sample_skin.agm");
      other.Sha256 = std::string(64, '0');
      WriteFile(setup.ProgramDir + "/system/library/library.txt", LibraryText({other, e}));
    }
    PlayRun play(setup);
    ASSERT_EQ(play.Open(file), c.Found) << play.Detail();
    if (!c.Found) {
      EXPECT_EQ(play.Verdict(), RunVerdict::OtherGame);
      EXPECT_NE(play.Detail().find(r.GamePath), std::string::npos)
          << "says which game it needs: " << play.Detail();
      continue;
    }
    Window window;
    EXPECT_EQ(play.Play(window.Sys, &window), RunVerdict::InSync) << play.Detail();
    ASSERT_EQ(window.Trace.size(), run.Trace.size());
    for (size_t i = 0; i < run.Trace.size(); ++i)
      ASSERT_EQ(window.Trace[i], run.Trace[i]) << "pass " << i + 1;
  }
}

}  // namespace
}  // namespace hop::test
