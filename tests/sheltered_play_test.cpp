// Watching a best run from the library screen: W plays the selected game's
// best run, reports how it went, and the player's game goes on exactly where
// it stood, as if the screen had only been opened and closed.
#include "replay/sheltered_play.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/sha256.h"
#include "shell/library_screen.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

struct Home {
  TempDir Dir;
  // A level whose goal is one cell right of the player's start.
  std::string Game = Dir.Str() + "/goal.agm";
  std::string BestRun;

  Home() {
    fs::create_directories(Dir.Path() / "system");
    WriteSmallLevel(Game, "Goal", 2000, "06");
    BestRun = Dir.Str() + "/system/library/" + Sha256Hex(ReadFile(Game)) + ".replay";
  }

  struct Result {
    std::vector<TraceRow> Trace;
    std::string Notices;
  };

  Result Run(const std::string& script, int64_t frames,
             const std::vector<std::string>& dialog = {}) {
    static int runs = 0;
    const std::string n = std::to_string(runs++);
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = Game;
    o.Frames = frames;
    o.KeepLibrary = true;
    o.DialogAnswers = dialog;
    o.InputFile = Dir.Str() + "/keys" + n + ".txt";
    o.TraceFile = Dir.Str() + "/trace" + n + ".jsonl";
    o.NoticesFile = Dir.Str() + "/notices" + n + ".txt";
    WriteFile(o.InputFile, script);
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
    // The library screen's own picture shows the records, which every run
    // counts up: of its passes, only the game's state is compared.
    std::vector<TraceRow> trace = ReadTrace(o.TraceFile);
    for (TraceRow& row : trace) {
      if (row.Marker("library")) row.Fields.erase("screen");
    }
    return {trace, ReadFile(o.NoticesFile)};
  }
};

// Starts a round and walks right from pass 30: a clear.
const std::string Clear = "1 down SPACE\n2 up SPACE\n30 down RIGHT\n";
// Starts a round and stands; the library opens at pass 10 and closes at 20.
const std::string Stand = "1 down SPACE\n2 up SPACE\n10 tap F2\n20 tap ESCAPE\n";

TEST(Watch, WPlaysTheBestRunAndThePlayerGoesOnWhereHeStood) {
  struct Case {
    const char* What;
    bool Kept;           // a clear was played first, keeping its best run
    bool Spoilt;         // its first check's digest is written over
    std::string Keys;    // pressed on the library screen
    const char* Notice;  // in the notices, or nullptr for none
    bool Newer = false;  // its digests are of a version after this one's
  };
  const std::vector<Case> cases = {
      {"in sync", true, false, "14 tap W\n", "\t最高記録の再生: 一致しました\n"},
      {"watched twice", true, false, "12 tap W\n16 tap W\n", "\t最高記録の再生: 一致しました\n"},
      {"a check that no longer matches: the run leaves its course", true, true, "14 tap W\n",
       "\t最高記録の再生: ずれました\n"},
      {"no best run: W does nothing", false, false, "14 tap W\n", nullptr},
      {"made by another version: said so, never that it left its course", true, true, "14 tap W\n",
       "\t最高記録の再生: 別のバージョンで作られました\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Home home;
    if (c.Kept) {
      home.Run(Clear, 90);
      ASSERT_TRUE(fs::is_regular_file(home.BestRun));
    }
    if (c.Spoilt) {
      std::string text = ReadFile(home.BestRun);
      const size_t line = text.find("\ncheck ");
      ASSERT_NE(line, std::string::npos);
      const size_t digest = text.find(' ', line + 7) + 1;
      const size_t end = text.find('\n', digest);
      text.replace(digest, end - digest, std::string(end - digest, '0'));
      WriteFile(home.BestRun, text);
    }
    if (c.Newer) {
      std::string text = ReadFile(home.BestRun);
      text.insert(text.find('\n') + 1, "digest 2\n");
      WriteFile(home.BestRun, text);
    }
    const std::string before = c.Kept ? ReadFile(home.BestRun) : "";
    const Home::Result plain = home.Run(Stand, 40);
    const Home::Result watched = home.Run(Stand + c.Keys, 40);
    EXPECT_EQ(watched.Trace, plain.Trace) << "the player's game stood still";
    if (c.Notice) {
      EXPECT_NE(watched.Notices.find(c.Notice), std::string::npos) << watched.Notices;
    } else {
      EXPECT_EQ(watched.Notices, plain.Notices);
    }
    if (c.Kept) {
      EXPECT_EQ(ReadFile(home.BestRun), before) << "the watch wrote nothing";
    }
  }
}

TEST(Watch, EExportsTheBestRunWhichPlaysInSyncFromItsNewPlace) {
  struct Case {
    const char* What;
    bool Kept;            // a clear was played first, keeping its best run
    std::string Answer;   // the save dialog's answer, under the folder "out"
    std::string Written;  // the file then written, or empty for none
  };
  const std::vector<Case> cases = {
      {"where the player chose", true, "mine.replay", "mine.replay"},
      {"a name without the ending gets it", true, "mine", "mine.replay"},
      {"cancelled: nothing written", true, "cancel", ""},
      {"no best run: no dialog, nothing written", false, "mine.replay", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Home home;
    if (c.Kept) home.Run(Clear, 90);
    const fs::path out = home.Dir.Path() / "out";
    fs::create_directories(out);
    const std::string answer = c.Answer == "cancel" ? c.Answer : (out / c.Answer).string();
    const Home::Result plain = home.Run(Stand, 40);
    const Home::Result exported = home.Run(Stand + "14 tap E\n", 40, {answer});
    EXPECT_EQ(exported.Trace, plain.Trace) << "the player's game stood still";
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(out)) files.push_back(f.path().filename().string());
    if (c.Written.empty()) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files, std::vector<std::string>{c.Written});
    EXPECT_EQ(ReadFile((out / c.Written).string()), ReadFile(home.BestRun));
    EXPECT_NE(exported.Notices.find("\t最高記録を書き出しました\n"), std::string::npos)
        << exported.Notices;
    // Watched by another copy of the program, from where it was written.
    TempDir other;
    SimOptions o;
    o.ProgramDir = ProgramDir(other);
    o.ReplayFile = (out / c.Written).string();
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
  }
}

TEST(Watch, AnExportedRunIsNamedAfterItsGameAndTime) {
  const std::vector<std::tuple<std::string, int64_t, std::string>> cases = {
      {"Goal", 3033, "Goal 75.82s.replay"},
      {"a/b:c*?\"<>|", 40, "a_b_c______ 1.00s.replay"},
      {"ゴール. ", 1, "ゴール 0.02s.replay"},  // Windows drops trailing dots and spaces
      {"...", 0, "run 0.00s.replay"},
  };
  for (const auto& [title, passes, name] : cases) EXPECT_EQ(ExportedRunName(title, passes), name);
}

}  // namespace
}  // namespace hop::test
