// The automatic playtester: searches the play rules for input that takes a
// new round from its start to a clear, and proves its answer with a replay
// played by the headless runner.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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
  int64_t MaxStates = std::numeric_limits<int64_t>::max();  // none: memory and time bound it
  // Everything the level and the searches hold together: the program's
  // copies with the loaded game, the level's maps, the searches' visited
  // sets and queues, the reach pass, the map picture.
  int64_t MaxMemoryMB = 1024;
  bool Report = false;   // search on past the first clear for the fastest
  bool Measure = false;  // the level facts without the fastest clear (--map, --json)
  std::string MapFile;   // a picture of the level, the route and the facts, when named
  // Set from outside (a signal asked the process to end): the searches stop
  // and the solver returns at once, its temporary files removed.
  const std::atomic<bool>* Interrupt = nullptr;
  // The search for a clear and the proof take turns on this thread instead
  // of running on two (the same answer and counts, in more time).
  bool OneThread = false;
  int64_t FirstTurn = 64;  // taking turns: the first turn's checks (then twice as many, ...)
  const std::atomic<bool>* Cancel = nullptr;     // set: the search gives up (a changed file)
  std::function<void(int64_t states)> Progress;  // with OneThread: the states so far, often
};

// A run of the same cells in one row: columns First to Last.
struct CellRange {
  int Row = 0, First = 0, Last = 0;
};

struct Position {
  int16_t X = 0, Y = 0;
};

// The confirming replay's run: where the player was at each playing pass.
struct RouteTrack {
  std::vector<Position> Points;
  std::vector<size_t> Jumps;     // indexes into Points where a jump leaves the ground
  std::vector<Position> Stomps;  // where an enemy was stomped
};

// One enemy followed alone from the round's start for the whole time limit.
struct EnemyTrack {
  bool Walker = true;  // else a bouncer
  int Index = 0;       // among its kind
  int StartRow = 0, StartCol = 0;
  bool MeetsPlayer = false;  // was once in the player's space
  std::vector<Position> Points;
};

// What a level is besides its route, for an author.
struct LevelFacts {
  std::string Title;
  int Cols = 0, Rows = 0;
  std::vector<int16_t> Codes;  // the map, row-major
  int StartCell = -1;          // where the player starts
  // Where the player can go: every player state from the start, ignoring
  // the clock and the enemies, together with the cells the route search met.
  std::vector<uint8_t> Reached;  // per map cell
  bool ReachCut = false;         // the pass ran out of budget before its end
  int64_t ReachStates = 0;
  int OpenCells = 0, ReachedCells = 0;
  std::vector<CellRange> Unreached;  // open cells the player never reached
  // The player's pass went to its end, every step whole, with goal cells on
  // the map and none reached.
  bool GoalOutOfReach = false;
  std::vector<std::string> Warnings;     // what an author would want to fix
  std::vector<std::string> Decorations;  // tile codes the rules never read
  std::vector<EnemyTrack> Enemies;       // walkers first, then bouncers
};

enum class SolveOutcome { Cleared, Impossible, BudgetSpent, LoadFailed };

// What ended a search before its answer.
enum class SearchLimit { None, States, Memory, Time, Stopped };

struct SolveResult {
  SolveOutcome Outcome = SolveOutcome::BudgetSpent;
  // A load failure, why a found route was not confirmed, or why no clear
  // exists when the searches did not end.
  std::string Message;
  int64_t Frames = 0;  // of the route, from the round's start to the clear
  int TimeLeftAtGoal = 0;
  int TimeLimit = 0;
  int64_t StatesExplored = 0;
  int CellsVisited = 0;                   // open cells the player's centre was in
  int CellsReachable = 0;                 // open cells joined to the start cell
  bool Exhausted = false;                 // every reachable state was explored
  SearchLimit Limit = SearchLimit::None;  // what was met when the budget was spent
  size_t PeakBytes = 0;                   // the level's and the searches' memory at its largest
  size_t LevelBytes = 0;                  // of that, what the level holds for the whole solve
  double Seconds = 0;
  ReplayData Replay;                  // the confirmed replay when cleared
  std::vector<std::string> Findings;  // the level report, one line each
  bool Measured = false;              // Level holds the facts (--report, --map, --json)
  LevelFacts Level;
  RouteTrack Route;     // when cleared
  std::string MapNote;  // how the map was drawn, or why it was not
  bool MapWritten = false;
};

SolveResult Solve(const SolveOptions& options);

// The limit that ended a search without an answer, as the report names it
// ("the state limit of 4000000 states"), or empty.
std::string LimitText(const SolveResult& r, const SolveOptions& options);
// Its word in the JSON report: "states", "memory", "time", or empty.
const char* LimitWord(SearchLimit limit);

// ---- The search itself, for the benchmark --------------------------------------

// What one copy of a program holds: the loaded game's map and the cells it
// is drawn with, its pictures.
size_t ProgramBytes(const ProgramState& program);
// The memory a level takes for the whole solve besides the searches'
// states: the copies of its program and its maps, from its size in cells.
size_t LevelBytes(const ProgramState& program);
// What a tile sheet of `pixels` holds in the solve: the search's copy and
// a load beside it, decoded while its file's picture is held.
size_t SheetLoadBytes(size_t pixels);

// A round of a loaded game at its first playing pass, ready to search.
class RoundSearch;
struct SearchStart {
  std::shared_ptr<RoundSearch> Search;
  int64_t StartPass = 0;  // the pass after which the round was playing
  std::vector<std::string> StartEvents;
  std::string Error;  // the loader's message when the game did not load
  size_t LevelBytes = 0;
  size_t HeldBytes = 0;  // the loaded program's, all that was made
  // The level alone takes more than the memory limit: nothing more of it
  // was made (Search is empty).
  bool TooLarge = false;
};
SearchStart StartSearch(const SolveOptions& options, const std::string& programDir);

struct SearchRun {
  bool Found = false;
  bool Exhausted = false;
  SearchLimit Limit = SearchLimit::None;
  int64_t Failures = 0;  // steps that threw: the real step goes on cut short
  size_t PeakBytes = 0;
  std::vector<uint8_t> Route;  // one action a frame
  int TimeLeftAtGoal = 0;
  int64_t States = 0;
};
// Searches until a clear (or, with `fastest`, until exhausted), the time
// budget or the state limit.
SearchRun RunSearch(RoundSearch& search, double budgetSeconds, int64_t maxStates, bool fastest);

}  // namespace hop
