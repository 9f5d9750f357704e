// The game library, its records and its file: games remembered by every
// route a game is loaded, the F2 screen driven by the runner's key script,
// rounds counted from their ends, and a library file this program cannot
// read left as it is.
#include "shell/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "platform/pictures.h"
#include "services/library_file.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// A program folder for runs of the runner that keep the library, with
// games of its own that a test may delete.
struct Home {
  // Dir is declared before Games, so it already exists when Games is built from its path.
  TempDir Dir;
  std::string Games = Dir.Str() + "/games";

  Home() {
    // A system folder in the program folder makes the runs portable, so the library lands under
    // system/library.
    fs::create_directories(Dir.Path() / "system");
    fs::create_directories(Games);
    fs::copy(SourcePath("games/sample"), fs::path(Games) / "sample");
  }
  std::string Sample() const { return Games + "/sample/sample.agm"; }
  // A level written into the games folder.
  std::string Level(const std::string& name, int timeLimit, const char* beside) const {
    std::string path = Games + "/" + name + ".agm";
    WriteSmallLevel(path, name, timeLimit, beside);
    return path;
  }
  std::string LibraryFile() const { return Dir.Str() + "/system/library/library.txt"; }

  // The EXPECT makes a missing or unreadable library fail the calling test; the list then comes
  // back empty.
  std::vector<LibraryEntry> Library() const {
    std::vector<LibraryEntry> games;
    std::string why;
    EXPECT_EQ(ReadLibraryText(ReadFile(LibraryFile()), games, why), LibraryRead::Read) << why;
    return games;
  }

  struct Result {
    std::vector<std::string> Trace;
    std::vector<TraceRow> Rows;
  };
  // Each run writes its key script to a fresh input file and runs the runner for the given number
  // of frames. It returns the trace both as raw lines, for exact comparison, and as parsed rows.
  // dialog queues answers for file dialogs, keep turns the library on, and shots maps a frame to
  // screenshot files.
  Result Run(const std::string& commandLine, const std::string& script, int64_t frames,
             std::vector<std::string> dialog = {}, bool keep = true,
             std::map<int64_t, std::vector<std::string>> shots = {}) {
    // The static counter is shared by every Home, so file names in one folder never repeat.
    static int runs = 0;
    const std::string name = Dir.Str() + "/run" + std::to_string(runs++);
    SimOptions o;
    o.ProgramDir = Dir.Str();
    o.CommandLine = commandLine;
    o.Frames = frames;
    o.KeepLibrary = keep;
    o.DialogAnswers = std::move(dialog);
    o.Screenshots = std::move(shots);
    o.InputFile = name + ".txt";
    o.TraceFile = name + ".jsonl";
    WriteFile(o.InputFile, script);
    std::string error;
    EXPECT_EQ(RunSim(o, error), 0) << error;
    return {Lines(ReadFile(o.TraceFile)), ReadTrace(o.TraceFile)};
  }
};

// Each script line gives a frame, an action and a key; this press and release of Space starts the
// round.
const char* StartRound =
    "1 down SPACE\n"
    "2 up SPACE\n";

TEST(LibraryFile, WrittenTextReadsBackAsWritten) {
  LibraryEntry odd;
  // A path with a backslash, a newline and a carriage return, and a title with a literal
  // backslash-n, check that escaping is undone exactly.
  odd.Path = "/games/a \\ b\nnew line\r.agm";
  odd.Title = "タイトル \\n";
  odd.Sha256 = std::string(64, 'a');
  odd.LastPlayed = 1'800'000'000;
  odd.Records = {5, 2, 3, 1, 4, 1234, true};
  LibraryEntry plain;
  plain.Path = "/g.agm";
  plain.Sha256 = std::string(64, '0');
  // The empty list is a case too: its text must still read back as Read with no games.
  const std::vector<std::vector<LibraryEntry>> cases = {{}, {odd}, {plain, odd}};
  for (const auto& games : cases) {
    std::vector<LibraryEntry> back;
    std::string why;
    ASSERT_EQ(ReadLibraryText(LibraryText(games), back, why), LibraryRead::Read) << why;
    EXPECT_EQ(back, games);
  }
}

TEST(LibraryFile, NewerOrBrokenFilesAreRefusedWhole) {
  const std::string game = "game\npath=/g.agm\nsha256=" + std::string(64, 'b') + "\nend\n";
  struct Case {
    std::string Text;
    LibraryRead Expected;
  };
  // Version 2 is refused as Newer; every other case is Broken. Those are a wrong or missing
  // header, a non-numeric version, a game cut off before end, a digest that is missing or is not
  // 64 hex digits, a negative count, an unknown key, an unknown escape, and a field outside a game
  // block.
  const std::vector<Case> cases = {
      {"hopscape-library 2\n" + game, LibraryRead::Newer},
      {"", LibraryRead::Broken},
      {"library 1\n" + game, LibraryRead::Broken},
      {"hopscape-library one\n" + game, LibraryRead::Broken},
      {"hopscape-library 1\n" + game + "game\npath=/h.agm\n", LibraryRead::Broken},  // cut short
      {"hopscape-library 1\ngame\npath=/g.agm\nsha256=xyz\nend\n", LibraryRead::Broken},
      {"hopscape-library 1\ngame\npath=/g.agm\nend\n", LibraryRead::Broken},  // no digest
      {"hopscape-library 1\n" + game.substr(0, game.size() - 4) + "clears=-1\nend\n",
       LibraryRead::Broken},
      {"hopscape-library 1\n" + game.substr(0, game.size() - 4) + "colour=red\nend\n",
       LibraryRead::Broken},
      {"hopscape-library 1\ngame\npath=/g\\x.agm\nsha256=" + std::string(64, 'b') + "\nend\n",
       LibraryRead::Broken},
      {"hopscape-library 1\npath=/g.agm\n", LibraryRead::Broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Pre-filled so the test can see that a refused read empties the list and gives a reason.
    std::vector<LibraryEntry> games = {LibraryEntry{}};
    std::string why;
    EXPECT_EQ(ReadLibraryText(c.Text, games, why), c.Expected);
    EXPECT_TRUE(games.empty());
    EXPECT_FALSE(why.empty());
  }
}

TEST(Library, GamesByThreeRoutesAreListedMostRecentFirstAndAGoneOneCanBeForgotten) {
  Home home;
  const std::string clear = home.Level("Clear", 2000, "06");
  const std::string miss = home.Level("Miss", 2000, "03");
  home.Run(home.Sample(), "", 5);  // the command line
  // "Open", once the menu takes keys (a start without a game holds them 20 frames).
  home.Run("", "21 tap DOWN\n23 tap SPACE\n", 26, {clear});
  home.Run("", "12 handoff " + miss + "\n", 16);  // a drop from another copy
  std::vector<LibraryEntry> games = home.Library();
  ASSERT_EQ(games.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {miss, "Miss"}, {clear, "Clear"}, {home.Sample(), "Hopscape Sample"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Paths are stored lexically normalised, and each game's digest names its thumbnail under
    // system/library.
    EXPECT_EQ(fs::path(games[i].Path), fs::path(expected[i].first).lexically_normal());
    EXPECT_EQ(games[i].Title, expected[i].second);
    EXPECT_EQ(games[i].Sha256, Sha256Hex(ReadFile(expected[i].first)));
    EXPECT_TRUE(
        fs::is_regular_file(home.Dir.Path() / "system" / "library" / (games[i].Sha256 + ".png")))
        << "thumbnail of " << games[i].Title;
  }

  // The level opened through "Open" is gone. On the screen: down to it, and
  // Delete forgets it; Enter on the sample game, the row below, opens it as
  // a drop on the title menu does.
  fs::remove(clear);
  // With the list ordered Miss, Clear, Sample, one DOWN selects the removed Clear. ENTER on it
  // does nothing, and DELETE forgets it, which leaves the selection on the sample game. The second
  // ENTER opens that game.
  Home::Result r = home.Run("",
                            "2 tap F2\n"
                            "4 tap DOWN\n"
                            "6 tap ENTER\n"  // a gone game does not open
                            "8 tap DELETE\n"
                            "10 tap ENTER\n",
                            14);
  ASSERT_EQ(r.Trace.size(), 14u);
  EXPECT_FALSE(r.Rows[0].Marker("library"));
  // There is one trace row per pass: the screen is shown from pass 2 through 9 and closed at pass
  // 10 by the choice.
  for (int pass = 2; pass <= 9; ++pass) EXPECT_TRUE(r.Rows[pass - 1].Marker("library")) << pass;
  EXPECT_FALSE(r.Rows[9].Marker("library")) << "closed by the choice";
  // The frame counter at pass 2 equals the one at pass 10, so the game stands still while the
  // screen is open.
  EXPECT_EQ(r.Rows[1].Int("f"), r.Rows[9].Int("f")) << "the game stands still";
  games = home.Library();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].Title, "Hopscape Sample") << "opened last";
  EXPECT_EQ(games[1].Title, "Miss");
}

TEST(Library, DeleteKeepsAGameWhoseFileIsThereAndEscapeOrF2Closes) {
  Home home;
  home.Run(home.Sample(), "", 3);
  // DELETE on a game whose file exists keeps it. ESCAPE closes the screen at pass 6; F2 opens it
  // at 8 and closes it at 10.
  Home::Result r = home.Run("", "2 tap F2\n4 tap DELETE\n6 tap ESCAPE\n8 tap F2\n10 tap F2\n", 12);
  const std::vector<std::pair<int, bool>> open = {{1, false}, {2, true}, {5, true},
                                                  {6, false}, {8, true}, {10, false}};
  for (auto [pass, shown] : open) EXPECT_EQ(r.Rows[pass - 1].Marker("library"), shown) << pass;
  EXPECT_EQ(home.Library().size(), 1u);
}

TEST(Library, ThumbnailIsTheRunnersTitlePictureScaledDown) {
  Home home;
  const std::string shot = home.Dir.Str() + "/title.png";
  // A screenshot at frame 1 captures the title picture the thumbnail is built from.
  home.Run(home.Sample(), "", 3, {}, true, {{1, {shot}}});
  Surface title, thumbnail;
  std::string error;
  ASSERT_TRUE(LoadPictureFile(shot, title, error)) << error;
  const std::string sha = Sha256Hex(ReadFile(home.Sample()));
  ASSERT_TRUE(LoadPictureFile(home.Dir.Str() + "/system/library/" + sha + ".png", thumbnail, error))
      << error;
  const Surface expected = ThumbnailOf(title);
  ASSERT_EQ(thumbnail.W, ScreenSize / ThumbnailScale);
  // The stored thumbnail must match ThumbnailOf applied to that picture, pixel for pixel, and be
  // ScreenSize / ThumbnailScale wide.
  EXPECT_EQ(thumbnail.Px, expected.Px);
}

TEST(Library, RecordsCountClearsMissesTimeOversAndResumedRounds) {
  Home home;
  const std::string clear = home.Level("Clear", 2000, "06");
  const std::string miss = home.Level("Miss", 2000, "03");
  // The Slow level gets a time limit of 12, and its run makes no move.
  const std::string slow = home.Level("Slow", 12, "00");
  const std::string walk = std::string(StartRound) + "5 down RIGHT\n";
  // The clear game twice: the second clear comes later, with less time left.
  Home::Result first = home.Run(clear, walk, 60);
  // This run starts walking at frame 20 instead of 5 and reaches the goal later with less time
  // left, so the record is expected to keep the first run's TimeLeft.
  home.Run(clear, std::string(StartRound) + "20 down RIGHT\n", 80);
  home.Run(miss, walk, 60);
  home.Run(slow, StartRound, 60);
  long long firstLeft = -1;
  for (const TraceRow& row : first.Rows) {
    // The first row with GameMode 4 gives the TimeLeft of the first clear.
    if (row.Int("GameMode") == 4) {
      firstLeft = row.Int("TimeLeft");
      break;
    }
  }
  ASSERT_GT(firstLeft, 0) << "the walk right reaches the goal";
  struct Expected {
    std::string Title;
    GameRecords Records;
  };
  // The games are listed most recent first, so Slow, run last, leads.
  const std::vector<Expected> expected = {
      {"Slow", {1, 0, 0, 0, 1, -1, false}},
      {"Miss", {1, 0, 0, 1, 0, -1, false}},
      {"Clear", {2, 0, 2, 0, 0, static_cast<int32_t>(firstLeft), false}},
  };
  std::vector<LibraryEntry> games = home.Library();
  ASSERT_EQ(games.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].Title);
    EXPECT_EQ(games[i].Title, expected[i].Title);
    EXPECT_EQ(games[i].Records, expected[i].Records);
  }
}

TEST(Library, ARoundResumedFromASaveCountsAsResumed) {
  Home home;
  const std::string game = SourcePath("tests/fixtures/games/resume_zone.agm");
  // This run starts a round and taps R at frame 9 to save. The next run picks Load with DOWN then
  // SPACE, and the round it resumes is expected to count once as started and once as resumed.
  home.Run(game, std::string(StartRound) + "9 tap R\n", 12);                // saves in the round
  home.Run(game, "1 down DOWN\n2 up DOWN\n3 down SPACE\n4 up SPACE\n", 8);  // "Load"
  std::vector<LibraryEntry> games = home.Library();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].Records.Started, 1);
  EXPECT_EQ(games[0].Records.Resumed, 1);
}

TEST(Library, KeepingItChangesNoTraceAndWithoutTheOptionNothingIsWritten) {
  Home home;
  const std::string script = std::string(StartRound) + "5 down RIGHT\n40 up RIGHT\n";
  Home::Result kept = home.Run(home.Sample(), script, 80);
  ASSERT_TRUE(fs::is_regular_file(home.LibraryFile()));
  Home other;
  Home::Result plain = other.Run(other.Sample(), script, 80, {}, false);
  EXPECT_FALSE(fs::exists(other.Dir.Path() / "system" / "library"));
  ASSERT_EQ(kept.Trace.size(), plain.Trace.size());
  // Keeping the library must not change a single trace line; without the option, not even the
  // library folder is made.
  for (size_t i = 0; i < kept.Trace.size(); ++i) EXPECT_EQ(kept.Trace[i], plain.Trace[i]) << i;
}

TEST(Library, InstalledTheRunnerKeepsItInTheUsersDataFolderAsTheWindowDoes) {
  TempDir dir;
  SimOptions o;
  o.ProgramDir = dir.Str() + "/bin";
  o.Places.Installed = true;
  o.Places.Data = dir.Str() + "/share/system";
  o.Places.Games = dir.Str() + "/share/games";
  o.Places.Config = dir.Str() + "/config";
  // Saves and Lock share the data folder, and the library is expected there under library/, not
  // beside the settings in Config.
  o.Places.Saves = o.Places.Lock = dir.Str() + "/data";
  o.CommandLine = SourcePath("games/sample/sample.agm");
  o.Frames = 3;
  std::string error;
  ASSERT_EQ(RunSim(o, error), 0) << error;
  std::vector<LibraryEntry> games;
  ASSERT_EQ(ReadLibraryText(ReadFile(dir.Str() + "/data/library/library.txt"), games, error),
            LibraryRead::Read)
      << error;
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].Title, "Hopscape Sample");
  EXPECT_FALSE(fs::exists(dir.Path() / "config" / "library")) << "not beside the settings";
}

TEST(Library, AFileItCannotReadIsLeftAsItIsAndPlayGoesOn) {
  const std::string game = "game\npath=/g.agm\nsha256=" + std::string(64, 'c') + "\nend\n";
  for (const std::string& text :
       {"hopscape-library 9\n" + game + "future=yes\n", "hopscape-library 1\n" + game + "game\n"}) {
    SCOPED_TRACE(text);
    Home home;
    fs::create_directories(home.Dir.Path() / "system" / "library");
    WriteFile(home.LibraryFile(), text);
    Home::Result r =
        home.Run(home.Sample(), std::string(StartRound) + "20 tap F2\n30 tap F2\n", 40);
    // The unreadable file must stay byte for byte as it was.
    EXPECT_EQ(ReadFile(home.LibraryFile()), text);
    EXPECT_EQ(r.Rows.back().Int("GameMode"), 3) << "the round plays on";
    // Row 24 falls between the F2 taps at frames 20 and 30, so the screen is open there.
    EXPECT_TRUE(r.Rows[24].Marker("library")) << "the screen still opens";
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(home.Dir.Path() / "system" / "library")) {
      (void)f;
      ++files;
    }
    // Only library.txt is in the folder afterwards: no thumbnail was written beside a library that
    // could not be read.
    EXPECT_EQ(files, 1u) << "no thumbnail either";
  }
}

}  // namespace
}  // namespace hop::test
