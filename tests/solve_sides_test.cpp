// The search for a clear and the proof side by side: on two threads or
// taking turns on one (as the browser's worker runs them), the answer, the
// states counted, the memory, the route and the level's facts are the same,
// run after run; and the search's queue takes equal states in the standard
// library's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "solve/open_queue.h"
#include "solve/solver.h"
#include "test_support.h"

namespace hop::test {
namespace {

std::vector<std::string> Room(const std::vector<std::string>& inside) {
  std::vector<std::string> rows;
  const std::string wall(inside[0].size() + 2, '#');
  rows.push_back(wall);
  for (const std::string& r : inside) rows.push_back("#" + r + "#");
  for (int i = 0; i < 3; ++i) rows.push_back(wall);
  return rows;
}

// Everything of a result that does not depend on the time taken.
std::string Fingerprint(const SolveResult& r) {
  std::string s = "outcome " + std::to_string(static_cast<int>(r.Outcome)) + " frames " +
                  std::to_string(r.Frames) + " left " + std::to_string(r.TimeLeftAtGoal) +
                  " states " + std::to_string(r.StatesExplored) + " peak " +
                  std::to_string(r.PeakBytes) + " exhausted " + std::to_string(r.Exhausted) +
                  " limit " + LimitWord(r.Limit) + " visited " + std::to_string(r.CellsVisited) +
                  " reach " + std::to_string(r.Level.ReachedCells) + "/" +
                  std::to_string(r.Level.ReachStates) + "\n" + r.Message + "\n";
  for (uint8_t v : r.Level.Reached) s += v ? '1' : '0';
  return s + "\n" + ReplayText(r.Replay);
}

TEST(SolveSides, TwoThreadsAndTakingTurnsGiveTheSameAnswerAndCounts) {
  const std::vector<std::string> crowded =
      Room({"..............................", "..............................",
            "..............................", "..............................",
            "..............................", "..............................",
            "..................B...........", "...P....W.......W.......W...G."});
  struct Case {
    std::string Name;
    int TimeLimit;
    std::vector<std::string> Rows;
    int64_t MaxStates = INT64_MAX;
    int64_t MaxMemoryMB = 1024;
    SolveOutcome Outcome;
  } cases[] = {
      {"Clear",
       400,
       {"################", "#..............#", "#..............#", "#.........####.#",
        "#.........#BW#.#", "#...P9...G####.#", "################", "################",
        "################", "################"},
       INT64_MAX,
       1024,
       SolveOutcome::Cleared},
      // The proof answers long before the search for a clear would.
      {"Sealed",
       400,
       {"################", "#..............#", "#.........####.#", "#...P.....#.G#.#",
        "################", "################", "################", "################"},
       INT64_MAX,
       1024,
       SolveOutcome::Impossible},
      {"Walkers", 3000,
       Room({"........................", "........................", "..........B.............",
             "........................", "........#.....#.........", "....B...................",
             "........................", "...P.....W.....W.....G.."}),
       INT64_MAX, 1024, SolveOutcome::Cleared},
      // Out of memory: the pass by frames takes over, beside the proof.
      {"Memory", 3000, crowded, INT64_MAX, 1, SolveOutcome::BudgetSpent},
      {"States", 3000, crowded, 3000, 1024, SolveOutcome::BudgetSpent},
  };
  int64_t progressed = 0;  // the most states reported while taking turns
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    SolveOptions o = SolveFor(WriteLevel(dir, c.Name, c.TimeLimit, c.Rows), ProgramDir(dir));
    o.MaxStates = c.MaxStates;
    o.MaxMemoryMB = c.MaxMemoryMB;
    o.Measure = true;
    const SolveResult threads = Solve(o);
    ASSERT_EQ(threads.Outcome, c.Outcome) << threads.Message;
    EXPECT_EQ(Fingerprint(Solve(o)), Fingerprint(threads)) << "two runs on threads";
    o.OneThread = true;
    o.Progress = [&](int64_t states) { progressed = std::max(progressed, states); };
    EXPECT_EQ(Fingerprint(Solve(o)), Fingerprint(threads)) << "taking turns";
    // Turns of one check: each side is run again and again from its start.
    o.FirstTurn = 1;
    EXPECT_EQ(Fingerprint(Solve(o)), Fingerprint(threads)) << "taking short turns";
  }
  EXPECT_GT(progressed, 0);
}

TEST(SolveSides, TheQueueTakesEqualStatesInTheStandardLibrarysOrder) {
  struct Item {
    uint64_t Order;
    uint32_t Id;
    bool operator>(const Item& o) const { return Order > o.Order; }
  };
  std::mt19937 random(7);
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> standard;
  OpenQueue<Item> ours;
  uint32_t next = 0;
  for (int i = 0; i < 20000; ++i) {
    if (random() % 3 != 0 || standard.empty()) {
      const Item item{random() % 5, next++};  // many equal orders
      standard.push(item);
      ours.push(item);
      continue;
    }
    ASSERT_EQ(ours.top().Id, standard.top().Id) << "at step " << i;
    standard.pop();
    ours.pop();
  }
  EXPECT_EQ(ours.size(), standard.size());
}

}  // namespace
}  // namespace hop::test
