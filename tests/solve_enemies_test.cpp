// The solver on levels whose enemies move: clears found and replayed, no
// clear proven where there is none, the limit that ended a search named, and
// the proof never saying "no clear" on a level that has one.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "play/player.h"
#include "sim/sim.h"
#include "solve/proof.h"
#include "solve/search.h"
#include "solve/solver.h"
#include "test_support.h"

namespace hop::test {
namespace {

constexpr int ClearTriggered = 4;

std::string Picture(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& row : rows) s += row + "\n";
  return s;
}

// A room three blocks of floor deep, with walkers pacing the floor and
// bouncers in the air.
std::vector<std::string> Room(const std::vector<std::string>& inside) {
  std::vector<std::string> rows;
  const std::string wall(inside[0].size() + 2, '#');
  rows.push_back(wall);
  for (const std::string& r : inside) rows.push_back("#" + r + "#");
  for (int i = 0; i < 3; ++i) rows.push_back(wall);
  return rows;
}

TEST(SolveEnemies, VerdictsWithMovingEnemies) {
  struct Case {
    std::string Name;
    int TimeLimit;
    std::vector<std::string> Rows;
    SolveOutcome Outcome;
  } cases[] = {
      // Walkers and bouncers between the start and the goal.
      {"Open", 3000,
       Room({"........................", "........................", "..........B.............",
             "........................", "........#.....#.........", "....B...................",
             "........................", "...P.....W.....W.....G.."}),
       SolveOutcome::Cleared},
      // The goal walled in; outside, two walkers and a bouncer never stop
      // moving, so that no two rounds' states repeat for long.
      {"Sealed", 3000,
       Room({"........................", "...........B............", "........................",
             "........................", "..................####..", "..................#..#..",
             "..................#G.#..", "...P....W....W....####.."}),
       SolveOutcome::Impossible},
      // Hazards across the whole floor between the start and the goal, too
      // wide to jump even after a stomp on the walker penned before them.
      {"HazardMoat", 3000,
       Room({"........................", "........................", "..........B.............",
             "........................", "........................", "........................",
             "........................", "...P.#W.#HHHHHHHHHHHH.G."}),
       SolveOutcome::Impossible},
      // The goal is open but farther than the clock lets the player run.
      {"TooFar", 40,
       Room({"........................", "........................", "..........B.............",
             "........................", "........................", "........................",
             "........................", "...P......W..........G.."}),
       SolveOutcome::Impossible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + "\n" + Picture(c.Rows));
    TempDir dir;
    const std::string programDir = ProgramDir(dir);
    SolveResult r = Solve(SolveFor(WriteLevel(dir, c.Name, c.TimeLimit, c.Rows), programDir));
    ASSERT_EQ(r.Outcome, c.Outcome) << r.Message;
    EXPECT_EQ(r.Limit, SearchLimit::None);
    if (c.Outcome != SolveOutcome::Cleared) continue;
    const std::string file = (dir.Path() / "route.replay").string();
    WriteFile(file, ReplayText(r.Replay));
    SimOptions o;
    o.ProgramDir = programDir;
    o.ReplayFile = file;
    SimResult played;
    std::string error;
    ASSERT_EQ(RunSim(o, error, &played), 0) << error;
    EXPECT_EQ(played.Mode, ClearTriggered);
  }
}

TEST(SolveEnemies, ABudgetSpentNamesTheLimitMet) {
  // Too much to decide in the limits given: the walkers multiply the states
  // of the search for a clear, and the bouncer blocks the only way.
  const std::vector<std::string> rows =
      Room({"..............................", "..............................",
            "..............................", "..............................",
            "..............................", "..............................",
            "..................B...........", "...P....W.......W.......W...G."});
  struct Case {
    std::string Name;
    int64_t MaxStates;
    int64_t MaxMemoryMB;
    double Budget;
    SearchLimit Limit;
    std::string Text;
  } cases[] = {
      {"States", 3000, 1024, 120, SearchLimit::States, "the state limit of 3000 states"},
      // The level's own copies and maps count: about 6 MB of the 12.
      {"Memory", 100000000, 12, 120, SearchLimit::Memory, "the memory limit of 12 MB"},
      {"Memory, the level alone", 100000000, 1, 120, SearchLimit::Memory,
       "the memory limit of 1 MB"},
      {"Time", 100000000, 1024, 0, SearchLimit::Time, "the time limit of 0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    SolveOptions o = SolveFor(WriteLevel(dir, "Budget", 3000, rows), ProgramDir(dir));
    o.MaxStates = c.MaxStates;
    o.MaxMemoryMB = c.MaxMemoryMB;
    o.BudgetSeconds = c.Budget;
    SolveResult r = Solve(o);
    ASSERT_EQ(r.Outcome, SolveOutcome::BudgetSpent) << r.Message;
    EXPECT_EQ(r.Limit, c.Limit);
    EXPECT_EQ(LimitText(r, o), c.Text);
    if (c.Limit == SearchLimit::Memory && r.LevelBytes <= (size_t(c.MaxMemoryMB) << 20)) {
      EXPECT_GT(r.StatesExplored, 0);
      EXPECT_LE(r.PeakBytes, size_t(c.MaxMemoryMB) << 20);
      EXPECT_GE(r.PeakBytes, r.LevelBytes);
    } else if (c.Limit == SearchLimit::Memory) {
      // Refused before the searches began: what was held is the loaded game.
      EXPECT_EQ(r.StatesExplored, 0);
      EXPECT_NE(r.Message.find("the level alone needs"), std::string::npos) << r.Message;
      EXPECT_GT(r.PeakBytes, 0u);
      EXPECT_LT(r.PeakBytes, r.LevelBytes);
    }
  }
}

// Levels made clearable by construction (an open room, the goal on the
// floor, enemies added at random): the proof, run to its end alone, must
// never find them without a clear, and the full search clears them.
TEST(SolveEnemies, TheProofNeverDeniesAClear) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    const int cols = 22 + static_cast<int>(random() % 10);
    std::vector<std::string> inside(8, std::string(static_cast<size_t>(cols), '.'));
    for (int c = 5; c < cols - 5; ++c) {
      if (random() % 6 == 0) inside[7][static_cast<size_t>(c)] = '#';
      if (random() % 6 == 0) inside[3 + random() % 2][static_cast<size_t>(c)] = '#';
    }
    inside[7][3] = 'P';
    inside[7][static_cast<size_t>(cols - 4)] = 'G';
    for (unsigned n = 0; n < 2 + random() % 3; ++n) {
      inside[7][static_cast<size_t>(6 + random() % static_cast<unsigned>(cols - 12))] = 'W';
    }
    inside[1 + random() % 3][static_cast<size_t>(cols / 2)] = 'B';
    const std::vector<std::string> rows = Room(inside);
    SCOPED_TRACE("level seed " + std::to_string(seed) + "\n" + Picture(rows));
    TempDir dir;
    const std::string programDir = ProgramDir(dir);
    SolveOptions o = SolveFor(WriteLevel(dir, "Clearable", 3000, rows), programDir);
    SearchStart start = StartSearch(o, programDir);
    ASSERT_TRUE(start.Search) << start.Error;
    NoClearProof proof(*start.Search);
    ProofRun p = proof.Run(120, 100000000, size_t{1} << 30, nullptr);
    EXPECT_FALSE(p.Proven);
    EXPECT_TRUE(p.Run.Found);
    EXPECT_EQ(Solve(o).Outcome, SolveOutcome::Cleared);
  }
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

// The pass by frames on its own: a fastest clear where there is one, as
// fast as the full search's fastest and replayed to the clear; every state
// gone through where there is none; the memory limit named when met.
TEST(SolveEnemies, ThePassByFramesFindsAFastestClearOrGoesThroughEveryState) {
  const std::vector<std::string> open =
      Room({"..............", "......B.......", "..............", ".W.P.......G.."});
  const std::vector<std::string> sealed =
      Room({"...........B............", "..................####..", "..................#..#..",
            "..................#G.#..", "...P....W....W....####.."});
  struct Case {
    std::string Name;
    std::vector<std::string> Rows;
    int TimeLimit;
    size_t MaxBytes;
    bool Found, Exhausted;
    SearchLimit Limit;
  } cases[] = {
      {"Open", open, 200, size_t{1} << 30, true, false, SearchLimit::None},
      {"Sealed", sealed, 40, size_t{1} << 30, false, true, SearchLimit::None},
      {"Tiny", sealed, 40, 4096, false, false, SearchLimit::Memory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + "\n" + Picture(c.Rows));
    TempDir dir;
    const std::string programDir = ProgramDir(dir);
    SolveOptions o = SolveFor(WriteLevel(dir, c.Name, c.TimeLimit, c.Rows), programDir);
    SearchStart start = StartSearch(o, programDir);
    ASSERT_TRUE(start.Search) << start.Error;
    start.Search->MaxBytes = c.MaxBytes;
    const SearchRun frames = start.Search->RunByFrames(120, 100000000);
    EXPECT_EQ(frames.Found, c.Found);
    EXPECT_EQ(frames.Exhausted, c.Exhausted);
    EXPECT_EQ(frames.Limit, c.Limit);
    if (!c.Found) continue;
    start.Search->Restart();
    start.Search->MaxBytes = SIZE_MAX;
    const SearchRun fastest = RunSearch(*start.Search, 120, 100000000, true);
    ASSERT_TRUE(fastest.Found);
    EXPECT_EQ(frames.Route.size(), fastest.Route.size());
    // The route, stepped by the play rules from the round's start, clears
    // on its last frame and not before.
    RoundSearch& s = *start.Search;
    s.Restart();
    for (size_t i = 0; i < frames.Route.size(); ++i) {
      ASSERT_EQ(s.P.Shell.Mode, GameMode::Playing) << "frame " << i;
      s.Keys.Held = frames.Route[i];
      PlayRules(s.P);
      s.P.Shell.FrameCount++;
    }
    EXPECT_EQ(s.P.Shell.Mode, GameMode::ClearTriggered);
  }
}

}  // namespace
}  // namespace hop::test
