#include "solve/solver.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

#include "core/seconds.h"
#include "replay/playback_folder.h"
#include "services/layout.h"
#include "solve/confirm.h"
#include "solve/map.h"
#include "solve/proof.h"
#include "solve/report.h"
#include "solve/search.h"
#include "solve/sides.h"

namespace hop {

namespace {

bool Interrupted(const SolveOptions& o) {
  return o.Interrupt && o.Interrupt->load(std::memory_order_relaxed);
}

void Stopped(SolveResult& r) {
  r.Outcome = SolveOutcome::BudgetSpent;
  r.Limit = SearchLimit::Stopped;
  r.Message = "interrupted";
}

// The three answers as one: a clear from either pass, or a proof from
// either; the states of all three; the limit that ended the search for a
// clear, or else the one that ended the proof.
void CombineAnswers(SidesResult& a, SolveResult& r) {
  SearchRun& run = a.Run;
  if (!run.Found && a.Frames.Run.Found) {
    run.Found = true;
    run.Route = a.Frames.Run.Route;
    run.TimeLeftAtGoal = a.Frames.Run.TimeLeftAtGoal;
    run.Limit = SearchLimit::None;
  }
  if ((a.Proven.Proven || a.Frames.Proven) && !run.Found) {
    run.Exhausted = true;
    run.Limit = SearchLimit::None;
  } else if (run.Limit == SearchLimit::Stopped) {
    run.Limit = SearchLimit::None;
  }
  r.StatesExplored = run.States + a.Proven.Run.States + a.Frames.Run.States;
  r.Exhausted = run.Exhausted;
  r.Limit = run.Found || run.Exhausted                   ? SearchLimit::None
            : run.Limit != SearchLimit::None             ? run.Limit
            : a.Proven.Run.Limit != SearchLimit::Stopped ? a.Proven.Run.Limit
                                                         : SearchLimit::None;
}

// The route found, as a replay confirmed by playing it in the runner; the
// outcome either way.
void ConfirmRoute(const SearchStart& start, const SearchRun& run, const SolveOptions& o,
                  ReplayData& replay, SolveResult& r) {
  if (!run.Found) {
    r.Outcome = run.Exhausted ? SolveOutcome::Impossible : SolveOutcome::BudgetSpent;
    return;
  }
  replay.EventLines = start.StartEvents;
  RouteEvents(run.Route, start.StartPass, start.Search->P.Config, replay.EventLines);
  replay.End = start.StartPass + static_cast<int64_t>(run.Route.size());
  if (ConfirmReplay(replay, o.ProgramDir, r.Message, &r.Route)) {
    r.Outcome = SolveOutcome::Cleared;
    r.Frames = static_cast<int64_t>(run.Route.size());
    r.TimeLeftAtGoal = run.TimeLeftAtGoal;
    r.Replay = replay;
  } else {
    r.Outcome = SolveOutcome::BudgetSpent;
    r.Message = "a route was found but its replay did not confirm it: " + r.Message;
  }
}

// The level's facts for the report and the map: the player's reach, the
// cells never reached, the enemies that never meet the player. The memory
// it took; false when interrupted.
bool MeasureForReport(RoundSearch& search, const SearchRun& run, const SolveOptions& o, size_t room,
                      SolveResult& r, size_t& peak) {
  if (o.Report && r.Outcome == SolveOutcome::Cleared) {
    r.Findings.push_back("fastest clear found: " + std::to_string(r.Frames) + " frames (" +
                         PassesAsSeconds(r.Frames) + " s), " + std::to_string(r.TimeLeftAtGoal) +
                         " of " + std::to_string(r.TimeLimit) + " left" +
                         (run.Exhausted ? " (the fastest there is)" : ""));
  }
  if (!o.Report && !o.Measure && o.MapFile.empty()) return true;
  // The player's states alone are small and quick to step: their pass may
  // take four times as many.
  const int64_t reachStates =
      o.MaxStates > std::numeric_limits<int64_t>::max() / 4 ? o.MaxStates : 4 * o.MaxStates;
  peak = std::max(peak, MeasureLevel(search, run, r.Route, o.BudgetSeconds, reachStates, room,
                                     o.Interrupt, r.Level));
  r.Measured = true;
  if (Interrupted(o)) return false;
  if (o.Report) FactLines(r.Level, r.Findings);
  return true;
}

// The player alone reaches no goal cell, and no walker ever comes near
// enough to be stomped (a bouncer can only end the round): every real route
// is one of the player alone, so no clear exists, however far the searches
// got within the budget.
void NoClearOutOfReach(SolveResult& r) {
  if (r.Outcome != SolveOutcome::BudgetSpent || !r.Measured || !r.Level.GoalOutOfReach) return;
  if (r.Limit == SearchLimit::None || r.Limit == SearchLimit::Stopped) return;
  for (const EnemyTrack& t : r.Level.Enemies) {
    if (t.Walker && t.MeetsPlayer) return;
  }
  r.Outcome = SolveOutcome::Impossible;
  r.Limit = SearchLimit::None;
  r.Message = "no goal cell can be reached, and no walker comes near enough to lift the player";
}

// The search set up on the loaded level, or why not (with the outcome).
bool Started(const SearchStart& start, SolveResult& r) {
  r.LevelBytes = start.LevelBytes;
  if (start.TooLarge) {
    r.Outcome = SolveOutcome::BudgetSpent;
    r.Limit = SearchLimit::Memory;
    r.PeakBytes = start.HeldBytes;
    r.Message = "the level alone needs " +
                std::to_string((start.LevelBytes + (1u << 20) - 1) >> 20) + " MB";
    return false;
  }
  if (!start.Search) {
    r.Outcome = SolveOutcome::LoadFailed;
    r.Message = start.Error;
    return false;
  }
  return true;
}

SolveResult SolveWithin(const SolveOptions& o) {
  SolveResult r;
  const auto started = std::chrono::steady_clock::now();
  ReplayData replay;
  replay.GamePath = o.GamePath;
  replay.Seed = o.Seed;
  if (!FileSha256(o.GamePath, replay.GameSha256, r.Message)) {
    r.Outcome = SolveOutcome::LoadFailed;
    return r;
  }
  // Removed with the object, on every way out: an answer, an interruption,
  // memory running out.
  ReplayFolder folder;
  if (!folder.Prepare(PlaybackSources(o.ProgramDir, Folders{}), replay, r.Message)) {
    r.Outcome = SolveOutcome::LoadFailed;
    return r;
  }
  // The level's own memory first: a level that alone passes the limit is
  // not searched; the searches get what it leaves.
  SearchStart first = StartSearch(o, folder.Path());
  if (!Started(first, r)) return r;
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(o.MaxMemoryMB, 1)) << 20;
  const size_t room = bytes - first.LevelBytes;
  // The search for a clear and the proof side by side; they take the round
  // loaded above, then (taking turns) fresh ones.
  bool firstTaken = false;
  SidesResult answers = RunSides(o, room, [&] {
    if (firstTaken) return StartSearch(o, folder.Path());
    firstTaken = true;
    return std::move(first);
  });
  if (!Started(answers.Start, r)) return r;
  if (Interrupted(o)) {
    Stopped(r);
    return r;
  }
  if (o.Cancel && o.Cancel->load()) {
    r.Message = "stopped";
    return r;
  }
  const SearchStart& start = answers.Start;
  RoundSearch& search = *start.Search;
  r.TimeLimit = search.StartTime;
  CombineAnswers(answers, r);
  const SearchRun& run = answers.Run;
  size_t searchPeak =
      std::max(run.PeakBytes, answers.Frames.Run.PeakBytes) + answers.Proven.Run.PeakBytes;
  r.CellsReachable = search.Reachable;
  for (uint8_t v : search.Visited) r.CellsVisited += v;
  ConfirmRoute(start, run, o, replay, r);
  if (!MeasureForReport(search, run, o, room, r, searchPeak)) {
    Stopped(r);
    return r;
  }
  NoClearOutOfReach(r);
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!o.MapFile.empty()) {
    size_t mapBytes = 0;
    r.MapWritten = DrawSolveMap(search.P, r, o.MapFile, room, r.MapNote, mapBytes);
    searchPeak = std::max(searchPeak, mapBytes);
  }
  r.PeakBytes = start.LevelBytes + searchPeak;
  return r;
}

}  // namespace

SolveResult Solve(const SolveOptions& o) {
  try {
    return SolveWithin(o);
  } catch (const std::bad_alloc&) {
    // The machine had less than the limit allowed; everything the solve
    // made is let go, its temporary folder too.
    SolveResult r;
    r.Outcome = SolveOutcome::BudgetSpent;
    r.Limit = SearchLimit::Memory;
    r.Message = "the machine ran out of memory before the limit of " +
                std::to_string(o.MaxMemoryMB) + " MB";
    return r;
  }
}

std::string LimitText(const SolveResult& r, const SolveOptions& o) {
  switch (r.Limit) {
    case SearchLimit::States:
      return "the state limit of " + std::to_string(o.MaxStates) + " states";
    case SearchLimit::Memory:
      return "the memory limit of " + std::to_string(o.MaxMemoryMB) + " MB";
    case SearchLimit::Time:
      return "the time limit of " + std::to_string(static_cast<long long>(o.BudgetSeconds)) + " s";
    case SearchLimit::Stopped:
      return "an interruption";
    default:
      return {};
  }
}

const char* LimitWord(SearchLimit limit) {
  switch (limit) {
    case SearchLimit::States:
      return "states";
    case SearchLimit::Memory:
      return "memory";
    case SearchLimit::Time:
      return "time";
    case SearchLimit::Stopped:
      return "interrupted";
    default:
      return "";
  }
}

}  // namespace hop
