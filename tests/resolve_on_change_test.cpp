// hopscape-solve --watch: the verdict and the map again after the game
// changes, and after a file it names changes; a map that would overwrite
// one of the game's files is refused.
#include "solve/resolve_on_change.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> Sealed = {"################", "#..............#", "#.........####.#",
                                         "#...P.....#.G#.#", "################", "################",
                                         "################", "################"};
const std::vector<std::string> Open = {"################", "#..............#", "#.........####.#",
                                       "#...P.......G#.#", "################", "################",
                                       "################", "################"};

// Quick enough for a test; the settling still has to see the files hold still.
constexpr WatchTiming Quick{0.02, 0.05, 0.01};

TEST(SolveWatch, SolvesAgainAndRedrawsTheMapWhenTheGameOrItsFilesChange) {
  TempDir dir;
  const std::string game = WriteLevel(dir, "Watched", 400, Sealed);
  SolveCommand c;
  c.Base = SolveFor(game, ProgramDir(dir));
  c.Paths = {game};
  c.Watch = true;
  const std::string map = WatchMapFor(game);
  EXPECT_EQ(map, dir.Str() + "/Watched.map.png");
  std::vector<int> statuses;
  std::vector<std::string> maps;
  const int last = WatchGame(c, Quick, [&](int status) {
    statuses.push_back(status);
    maps.push_back(ReadFile(map));
    if (statuses.size() == 1) WriteLevel(dir, "Watched", 400, Open);  // the wall opened
    if (statuses.size() == 2) {
      // The tile sheet touched: a file the game names.
      const fs::path sheet = dir.Path() / "art" / "sheet.png";
      fs::last_write_time(sheet, fs::last_write_time(sheet) + std::chrono::seconds(5));
    }
    return statuses.size() < 3;
  });
  EXPECT_EQ(last, 0);
  EXPECT_EQ(statuses, (std::vector<int>{1, 0, 0}));
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0].substr(1, 3), "PNG");
  EXPECT_NE(maps[1], maps[0]) << "the map of the clear is drawn anew";
  EXPECT_EQ(maps[2], maps[1]);
}

TEST(SolveWatch, NeverDrawsOverTheGamesFiles) {
  TempDir dir;
  const std::string game = WriteLevel(dir, "Watched", 400, Open);
  const std::vector<std::string> files = WatchedFiles(game);
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[1], dir.Str() + "/art/sheet.png");
  SolveCommand c;
  c.Base = SolveFor(game, ProgramDir(dir));
  c.Paths = {game};
  c.Map = dir.Str() + "/art/../art/sheet.png";
  const std::string before = ReadFile(dir.Str() + "/art/sheet.png");
  EXPECT_EQ(WatchGame(c, Quick, [](int) { return false; }), 2);
  EXPECT_EQ(ReadFile(dir.Str() + "/art/sheet.png"), before);
  c.Map.clear();
  c.Paths = {dir.Str()};  // a folder is not one game
  EXPECT_EQ(WatchGame(c, Quick, [](int) { return false; }), 2);
}

}  // namespace
}  // namespace hop::test
