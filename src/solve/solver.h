// The automatic playtester: searches the play rules for input that takes a
// new round from its start to a clear, and proves its answer with a replay
// played by the headless runner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "services/replay_file.h"

namespace hop {

struct SolveOptions {
  std::string GamePath;
  std::string ProgramDir;  // its system folder gives the built-in sounds
  uint64_t Seed = 1;
  double BudgetSeconds = 60;
  int64_t MaxStates = 4000000;
  bool Report = false;  // search on past the first clear for the fastest
};

enum class SolveOutcome { Cleared, Impossible, BudgetSpent, LoadFailed };

struct SolveResult {
  SolveOutcome Outcome = SolveOutcome::BudgetSpent;
  std::string Message;  // a load failure, or why a found route was not confirmed
  int64_t Frames = 0;   // of the route, from the round's start to the clear
  int TimeLeftAtGoal = 0;
  int TimeLimit = 0;
  int64_t StatesExplored = 0;
  int CellsVisited = 0;    // open cells the player's centre was in
  int CellsReachable = 0;  // open cells joined to the start cell
  bool Exhausted = false;  // every reachable state was explored
  double Seconds = 0;
  ReplayData Replay;                  // the confirmed replay when cleared
  std::vector<std::string> Findings;  // the level report, one line each
};

SolveResult Solve(const SolveOptions& options);

// ---- The search itself, for the benchmark --------------------------------------

// A round of a loaded game at its first playing pass, ready to search.
class RoundSearch;
struct SearchStart {
  std::shared_ptr<RoundSearch> Search;
  int64_t StartPass = 0;  // the pass after which the round was playing
  std::vector<std::string> StartEvents;
  std::string Error;  // the loader's message when the game did not load
};
SearchStart StartSearch(const SolveOptions& options, const std::string& programDir);

struct SearchRun {
  bool Found = false;
  bool Exhausted = false;
  std::vector<uint8_t> Route;  // one action a frame
  int TimeLeftAtGoal = 0;
  int64_t States = 0;
};
// Searches until a clear (or, with `fastest`, until exhausted), the time
// budget or the state limit.
SearchRun RunSearch(RoundSearch& search, double budgetSeconds, int64_t maxStates, bool fastest);

}  // namespace hop
