// The solver's map: the level at full size with the route of the clear
// along the runner's own positions, start and goal marked, and the cells
// the player cannot reach tinted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "platform/pictures.h"
#include "services/layout.h"
#include "sim/sim.h"
#include "solve/map.h"
#include "solve/solver.h"
#include "test_support.h"

namespace hop::test {
namespace {

std::string ProgramDirIn(const TempDir& dir) {
  std::filesystem::create_directories(dir.Path() / "prog" / "system");
  for (const char* f : {"ok.wav", "select.wav"}) {
    std::filesystem::copy_file(SourcePath(std::string("assets/system/") + f),
                               dir.Path() / "prog" / "system" / f);
  }
  return (dir.Path() / "prog").string();
}

bool Tinted(const Surface& map, int row, int col) {
  for (int y = row * 32; y < row * 32 + 32; ++y) {
    for (int x = col * 32; x < col * 32 + 32; ++x) {
      const Colour c = map.At(x, y);
      if (c == map_colour::NeverReached || c == map_colour::NotReachedYet) return true;
    }
  }
  return false;
}

TEST(SolveMap, TheSampleIsDrawnWholeWithItsRouteAlongTheRunnersTrace) {
  TempDir dir;
  const std::string programDir = ProgramDirIn(dir);
  SolveOptions o;
  o.GamePath = SourcePath("games/sample/sample.agm");
  o.ProgramDir = programDir;
  o.BudgetSeconds = 120;
  o.MapFile = (dir.Path() / "map.png").string();
  const SolveResult r = Solve(o);
  ASSERT_EQ(r.Outcome, SolveOutcome::Cleared) << r.Message;
  ASSERT_TRUE(r.MapWritten) << r.MapNote;
  Surface map;
  std::string error;
  ASSERT_TRUE(LoadPictureFile(o.MapFile, map, error)) << error;
  const MapSize size = MapSizeFor(60, 15);
  EXPECT_EQ(size.Divisor, 1);
  EXPECT_EQ(map.W, 60 * 32);
  EXPECT_EQ(map.H, size.H);
  EXPECT_GT(map.H, 15 * 32);  // the legend below the level

  // The start (row 11, col 4) and the goals (col 55, rows 9-11), outlined.
  EXPECT_EQ(r.Level.StartCell, 11 * 60 + 4);
  for (auto [x, y] : {std::pair{4 * 32, 11 * 32}, std::pair{4 * 32 + 31, 11 * 32 + 31}}) {
    EXPECT_EQ(map.At(x, y), map_colour::Start) << x << "," << y;
  }
  for (int row : {9, 10, 11}) {
    EXPECT_EQ(map.At(55 * 32, row * 32), map_colour::Goal) << row;
    EXPECT_EQ(map.At(55 * 32 + 31, row * 32 + 31), map_colour::Goal) << row;
  }

  // The runner's trace of the replay: the route passes through every
  // position it gives, and no cell it visits is tinted.
  const std::string replay = (dir.Path() / "route.replay").string();
  WriteFile(replay, ReplayText(r.Replay));
  SimOptions sim;
  sim.ProgramDir = programDir;
  sim.ReplayFile = replay;
  sim.TraceFile = (dir.Path() / "trace.jsonl").string();
  ASSERT_EQ(RunSim(sim, error), 0) << error;
  const std::set<Colour> onRoute = {map_colour::Route, map_colour::Jump, map_colour::Stomp,
                                    map_colour::Start, map_colour::Goal};
  std::vector<Position> traced;
  for (const TraceRow& row : ReadTrace(sim.TraceFile)) {
    const int64_t mode = row.Int("GameMode");
    if (mode != static_cast<int>(GameMode::Playing) &&
        mode != static_cast<int>(GameMode::ClearTriggered)) {
      continue;
    }
    const int x = static_cast<int>(row.Int("PlayerX")) + 16;
    const int y = static_cast<int>(row.Int("PlayerY")) + 16;
    traced.push_back({static_cast<int16_t>(x - 16), static_cast<int16_t>(y - 16)});
    EXPECT_TRUE(onRoute.count(map.At(x, y))) << "pass " << row.Int("pass");
    EXPECT_FALSE(Tinted(map, y / 32, x / 32)) << "pass " << row.Int("pass");
  }
  ASSERT_EQ(traced.size(), r.Route.Points.size());
  for (size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(traced[i].X, r.Route.Points[i].X) << i;
    EXPECT_EQ(traced[i].Y, r.Route.Points[i].Y) << i;
  }
  EXPECT_FALSE(r.Route.Jumps.empty());

  // The sky over the hills is out of every jump's reach: tinted, as the
  // player's own pass found it, to its end.
  EXPECT_FALSE(r.Level.ReachCut);
  EXPECT_TRUE(Tinted(map, 0, 30));
  EXPECT_FALSE(Tinted(map, 12, 1));  // a block is never tinted
}

TEST(SolveMap, ASealedLevelIsTintedWhereThePlayerCannotGo) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "art");
  std::filesystem::copy_file(SourcePath("tests/fixtures/games/art/sheet.png"),
                             dir.Path() / "art" / "sheet.png");
  const std::vector<std::string> rows = {"################", "#..............#",
                                         "#.........####.#", "#...P.....#.G#.#",
                                         "################", "################"};
  std::string text = "\"Sealed\",\"\",\"art\\sheet.png\"\r\n400,6,6,16\r\n";
  text += "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\",\"song.mid\"\r\n";
  for (const std::string& row : rows) {
    for (char c : row) text += c == '#' ? "02" : c == 'P' ? "01" : c == 'G' ? "06" : "00";
    text += "\r\n";
  }
  SolveOptions o;
  o.GamePath = (dir.Path() / "sealed.agm").string();
  WriteFile(o.GamePath, text);
  o.ProgramDir = ProgramDirIn(dir);
  o.MapFile = (dir.Path() / "map.png").string();
  const SolveResult r = Solve(o);
  ASSERT_EQ(r.Outcome, SolveOutcome::Impossible) << r.Message;
  ASSERT_TRUE(r.MapWritten) << r.MapNote;
  Surface map;
  std::string error;
  ASSERT_TRUE(LoadPictureFile(o.MapFile, map, error)) << error;
  EXPECT_EQ(map.W, MapSizeFor(16, 6).W);
  // Inside the box: hatched "never reached"; the start's row outside it: not.
  for (int col : {11, 12}) {
    EXPECT_TRUE(Tinted(map, 3, col)) << col;
    const int y = 3 * 32 + 10, x = col * 32 + 12 - (col * 32 + 12 + y) % 6;
    EXPECT_EQ(map.At(x, y), map_colour::NeverReached) << col;
  }
  for (int col : {4, 6, 8}) EXPECT_FALSE(Tinted(map, 3, col)) << col;
  EXPECT_TRUE(r.Route.Points.empty());
  EXPECT_NE(
      std::find(r.Level.Warnings.begin(), r.Level.Warnings.end(), "no goal cell can be reached"),
      r.Level.Warnings.end());
}

// Searches cut short by the state limit: a goal the player alone cannot
// reach, with no walker ever near enough to lift it, has no clear; a walker
// in the player's room might, so that stays undecided, and so does a solve
// that measured nothing.
TEST(SolveMap, AGoalOutOfReachIsNoClearOnlyWhenNoWalkerCouldLiftThePlayer) {
  struct Case {
    const char* Name;
    const char* PlayerRow;
    const char* WalkerRow;
    bool Measure;
    SolveOutcome Outcome;
  } cases[] = {
      {"walker boxed off", "#...P..B..#.G#.#", "#...W..........#", true, SolveOutcome::Impossible},
      {"walker beside the player", "#...P.WB..#.G#.#", "#..............#", true,
       SolveOutcome::BudgetSpent},
      {"nothing measured", "#...P..B..#.G#.#", "#...W..........#", false,
       SolveOutcome::BudgetSpent},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "art");
    std::filesystem::copy_file(SourcePath("tests/fixtures/games/art/sheet.png"),
                               dir.Path() / "art" / "sheet.png");
    const std::vector<std::string> rows = {
        "################", "#..............#", "#.........####.#", c.PlayerRow,
        "################", c.WalkerRow,        "################", "################"};
    std::string text = "\"Sealed\",\"\",\"art\\sheet.png\"\r\n400,6,8,16\r\n";
    text += "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\",\"song.mid\"\r\n";
    for (const std::string& row : rows) {
      for (char ch : row) {
        text += ch == '#'   ? "02"
                : ch == 'P' ? "01"
                : ch == 'G' ? "06"
                : ch == 'W' ? "05"
                : ch == 'B' ? "04"
                            : "00";
      }
      text += "\r\n";
    }
    SolveOptions o;
    o.GamePath = (dir.Path() / "sealed.agm").string();
    WriteFile(o.GamePath, text);
    o.ProgramDir = ProgramDirIn(dir);
    o.Measure = c.Measure;
    // Too few for the searches; four times as many end the player's pass.
    o.MaxStates = 8000;
    const SolveResult r = Solve(o);
    EXPECT_EQ(r.Outcome, c.Outcome) << c.Name << ": " << r.Message;
    if (c.Outcome == SolveOutcome::Impossible) {
      EXPECT_EQ(r.Limit, SearchLimit::None) << c.Name;
      EXPECT_NE(r.Message.find("no goal cell can be reached"), std::string::npos) << c.Name;
    } else {
      EXPECT_EQ(r.Limit, SearchLimit::States) << c.Name;
    }
    if (c.Measure) {
      EXPECT_TRUE(r.Level.GoalOutOfReach) << c.Name;
      EXPECT_FALSE(r.Level.ReachCut) << c.Name;
    }
  }
}

TEST(SolveMap, ALevelTooLargeForOnePictureIsDrawnAtAWholeFraction) {
  struct Case {
    int Cols, Rows, Divisor;
  } cases[] = {{60, 15, 1}, {512, 15, 1}, {513, 15, 2}, {1023, 1000, 5}, {10, 100000, 197}};
  for (const Case& c : cases) {
    const MapSize m = MapSizeFor(c.Cols, c.Rows);
    EXPECT_EQ(m.Divisor, c.Divisor) << c.Cols << " x " << c.Rows;
    EXPECT_LE(m.W, MaxPictureSide);
    EXPECT_LE(m.H, MaxPictureSide);
    EXPECT_LE(int64_t{m.W} * m.H, MaxPicturePixels);
    EXPECT_EQ(m.LevelW, c.Cols * 32 / c.Divisor);
  }
}

}  // namespace
}  // namespace hop::test
