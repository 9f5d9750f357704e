// Best runs: every round's input kept in memory as it is played, handed to
// the writer when its clear beats the record, left out when the bindings
// changed in it, and the same whether or not a comfort screen held the game
// still in the middle.
#include "replay/round_keeper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "replay/best_run.h"
#include "services/library_file.h"
#include "sim/sim.h"
#include "small_disk.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

struct Home {
  TempDir Dir;
  // A level whose goal is one cell right of the player's start: holding
  // right from pass `walk` clears it, the later the less time left.
  std::string Game = Dir.Str() + "/goal.agm";
  std::vector<KeptRound> Written;
  std::string BestRunFile() const {
    return Dir.Str() + "/system/library/" + Sha256Hex(ReadFile(Game)) + ".replay";
  }

  Home() {
    fs::create_directories(Dir.Path() / "system");
    WriteSmallLevel(Game, "Goal", 2000, "06");
  }

  // Runs a script; the rounds handed to the writer are kept in Written
  // (with `real`, the window's writer writes them as well).
  void Run(const std::string& script, int64_t frames, const std::string& game = "",
           bool real = false, int speed = 0) {
    static int runs = 0;
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = game.empty() ? Game : game;
    o.Frames = frames;
    o.KeepLibrary = true;
    o.SpeedPercent = speed;
    o.InputFile = Dir.Str() + "/keys" + std::to_string(runs++) + ".txt";
    o.BestRuns = [this, real](const Program& p, const KeptRound& r) {
      Written.push_back(r);
      return !real || WriteBestRun(p, r);
    };
    WriteFile(o.InputFile, script);
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
  }
};

std::string Walk(int from) {
  return "1 down SPACE\n2 up SPACE\n" + std::to_string(from) + " down RIGHT\n";
}

TEST(RoundKeeper, AClearIsWrittenOnlyWhenItBeatsTheRecordAndItsBindingsStayed) {
  Home home;
  struct Case {
    const char* What;
    std::string Script;
    bool Written;
  };
  // Row 1 of the settings screen is the spare key: rebinding it to V
  // changes nothing the round does, yet the round is not kept.
  const std::vector<Case> cases = {
      {"the first clear", Walk(30), true},
      {"faster, but the bindings changed",
       Walk(20) + "4 tap F1\n6 tap DOWN\n8 tap ENTER\n10 tap V\n12 tap ESCAPE\n", false},
      {"faster still, the settings screen only looked at", Walk(10) + "4 tap F1\n8 tap F1\n", true},
      {"slower than the record", Walk(15), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t before = home.Written.size();
    home.Run(c.Script, 90);
    ASSERT_EQ(home.Written.size(), before + (c.Written ? 1 : 0));
    if (!c.Written) continue;
    const KeptRound& r = home.Written.back();
    EXPECT_FALSE(r.Spoilt);
    EXPECT_FALSE(r.Resumed);
    ASSERT_FALSE(r.Checks.empty());
    EXPECT_EQ(r.Checks.back().first, r.Passes) << "a check at the clear";
  }
}

TEST(RoundKeeper, PassesHeldStillByAComfortScreenAreLeftOut) {
  Home plain, held;
  plain.Run(Walk(5), 60);
  // The library, then the settings screen, opened while the player runs.
  held.Run(Walk(5) + "7 tap F2\n10 tap F1\n13 tap F1\n", 60);
  ASSERT_EQ(plain.Written.size(), 1u);
  ASSERT_EQ(held.Written.size(), 1u);
  const KeptRound& a = plain.Written[0];
  const KeptRound& b = held.Written[0];
  EXPECT_EQ(a.Passes, b.Passes);
  EXPECT_EQ(a.EventLines, b.EventLines);
  EXPECT_EQ(a.Checks, b.Checks);
  EXPECT_EQ(a.Start.Frame, b.Start.Frame);
  EXPECT_EQ(a.Start.Draws, b.Start.Draws);
}

TEST(RoundKeeper, AResumedRoundKeepsTheSaveItStartedFrom) {
  Home home;
  // Saves at pass 4, then plays on; the next run resumes with "Load".
  home.Run("1 down SPACE\n2 up SPACE\n4 tap R\n", 8);
  const std::string save = ReadFile(home.Dir.Str() + "/system/Goal.sav");
  home.Run("1 down DOWN\n2 up DOWN\n3 down SPACE\n4 up SPACE\n6 down RIGHT\n", 60);
  ASSERT_EQ(home.Written.size(), 1u);
  EXPECT_TRUE(home.Written[0].Resumed);
  EXPECT_TRUE(home.Written[0].Start.HasSave);
  EXPECT_EQ(home.Written[0].Start.Save, save);
}

// Plays a best run in the runner: 0 when in sync to its end.
int PlayBack(const Home& home, const std::string& file, std::string& error) {
  SimOptions o;
  o.ProgramDir = home.Dir.Str();
  o.ReplayFile = file;
  return RunSim(o, error);
}

TEST(RoundKeeper, BestRunsAreWrittenWhenBeatenAndPlayBackInSync) {
  Home home;
  const std::string file = home.BestRunFile();
  struct Case {
    const char* What;
    std::string Script;
    int64_t Frames;
    bool Replaced;
  };
  const std::vector<Case> cases = {
      {"the first clear, the settings screen opened on the way",
       Walk(30) + "10 tap F1\n14 tap F1\n", 90, true},
      {"slower", Walk(40), 90, false},
      // Saved at pass 4, then "Load" in the next run, whose round is faster.
      {"a round that saves", "1 down SPACE\n2 up SPACE\n4 tap R\n", 8, false},
      {"resumed from the save, faster",
       "1 down DOWN\n2 up DOWN\n3 down SPACE\n4 up SPACE\n6 down RIGHT\n", 60, true},
  };
  std::string before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    home.Run(c.Script, c.Frames, "", true);
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    const std::string now = ReadFile(file);
    EXPECT_EQ(now != before, c.Replaced);
    before = now;
    std::string error;
    EXPECT_EQ(PlayBack(home, file, error), 0) << error;
  }
  EXPECT_NE(before.find("\nsave "), std::string::npos) << "the resumed round carries its save";
}

TEST(RoundKeeper, AnAssistedClearNeverBeatsAFullSpeedOne) {
  Home home;
  const std::string file = home.BestRunFile();
  struct Case {
    const char* What;
    int Walk;
    int Speed;
    bool Written;
  };
  const std::vector<Case> cases = {
      {"assisted, the first clear", 10, 50, true},
      {"at full speed, slower", 30, 100, true},
      {"assisted, faster", 5, 50, false},
      {"at 75 %, faster", 5, 75, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t before = home.Written.size();
    home.Run(Walk(c.Walk), 90, "", true, c.Speed);
    EXPECT_EQ(home.Written.size(), before + (c.Written ? 1 : 0));
    std::string error;
    EXPECT_EQ(PlayBack(home, file, error), 0) << error << " (at its own speed)";
  }
  std::vector<LibraryEntry> games;
  std::string why;
  ASSERT_EQ(ReadLibraryText(ReadFile(home.Dir.Str() + "/system/library/library.txt"), games, why),
            LibraryRead::Read);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_FALSE(games[0].Records.BestAssisted);
  EXPECT_EQ(games[0].Records.Clears, 4);
}

// The record's best and the best run kept: (assisted, time left) of the
// record, and of the run as it plays back.
struct BestPair {
  bool Assisted = false;
  int TimeLeft = -1;
  bool operator==(const BestPair&) const = default;
};

BestPair Record(const Home& home) {
  std::vector<LibraryEntry> games;
  std::string why;
  if (ReadLibraryText(ReadFile(home.Dir.Str() + "/system/library/library.txt"), games, why) !=
          LibraryRead::Read ||
      games.size() != 1) {
    return {};
  }
  return {games[0].Records.BestAssisted, games[0].Records.BestTimeLeft};
}

BestPair KeptRun(const Home& home) {
  ReplayData r;
  std::string error;
  if (!ReadReplayFile(home.BestRunFile(), r, error)) return {};
  SimOptions o;
  o.ProgramDir = home.Dir.Str();
  o.ReplayFile = home.BestRunFile();
  int left = -1;
  o.AfterEachPass = [&](const Program& p, int64_t) {
    if (p.Shell.Mode == GameMode::ClearTriggered) left = p.Hero.TimeLeft;
  };
  if (RunSim(o, error) != 0) return {};
  return {r.SpeedPercent < 100, left};
}

TEST(RoundKeeper, OnAFullDiskTheRecordAndTheBestRunKeptNeverDisagree) {
  Home home;
  // Long rounds: a best run of more than a page (its check lines), where
  // the library's record takes less.
  WriteSmallLevel(home.Game, "Goal", 9000, "06");
  const std::string system = home.Dir.Str() + "/system";
  // In a child: the disk is the child's own.
  const pid_t child = ::fork();
  if (child == 0) {
    if (!MountSmallDisk(system, 1 << 20)) ::_exit(77);
    int wrong = 0;
    home.Run(Walk(6500), 6700, "", true, 50);  // assisted: the first best run
    const BestPair first = Record(home);
    if (!first.Assisted || !(KeptRun(home) == first)) wrong |= 1;
    // Room for the record, not for the run: the clear at full speed beats
    // the assisted one, yet its run cannot be kept.
    FillDisk(system, 4096);
    home.Run(Walk(6000), 6200, "", true);
    if (!(Record(home) == first) || !(KeptRun(home) == first)) wrong |= 2;
    if (ReadFile(system + "/library/library.txt").find("clears=2") == std::string::npos) {
      wrong |= 8;  // the record itself was written
    }
    EmptyDisk(system);
    home.Run(Walk(6800), 7000, "", true);  // still better than the assisted one: now kept
    const BestPair last = Record(home);
    if (last.Assisted || !(KeptRun(home) == last)) wrong |= 4;
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small disk can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "record and run differ: 1 the first run, 2 the run on the full disk, 4 the run once "
         "there was room again; 8: the record could not be written on the full disk";
}

TEST(RoundKeeper, AGamePathWithLineBreaksStaysOneLineOfTheBestRun) {
  Home home;
  // A folder whose name would otherwise add lines to the replay.
  const std::string folder = home.Dir.Str() + "/a\nb\ndialog x\ncheck 1 0\r";
  fs::create_directories(folder);
  const std::string game = folder + "/goal.agm";
  WriteSmallLevel(game, "Goal", 2000, "06");
  home.Run(Walk(10), 90, game, true);
  const std::string file =
      home.Dir.Str() + "/system/library/" + Sha256Hex(ReadFile(game)) + ".replay";
  ReplayData r;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(file, r, error)) << error;
  EXPECT_EQ(r.GamePath, fs::absolute(game).lexically_normal().string());
  EXPECT_TRUE(r.DialogAnswers.empty());
  EXPECT_EQ(PlayBack(home, file, error), 0) << error;
}

}  // namespace
}  // namespace hop::test
