#include "solve/solver.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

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
  r.LevelBytes = first.LevelBytes;
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(o.MaxMemoryMB, 1)) << 20;
  if (first.TooLarge) {
    r.Outcome = SolveOutcome::BudgetSpent;
    r.Limit = SearchLimit::Memory;
    r.PeakBytes = first.HeldBytes;
    r.Message = "the level alone needs " +
                std::to_string((first.LevelBytes + (1u << 20) - 1) >> 20) + " MB";
    return r;
  }
  const size_t room = bytes - first.LevelBytes;
  // The sides take the round loaded above, then (taking turns) fresh ones.
  bool firstTaken = false;
  SidesResult sides = RunSides(o, room, [&] {
    if (firstTaken) return StartSearch(o, folder.Path());
    firstTaken = true;
    return std::move(first);
  });
  if (!sides.Start.Search) {
    r.Outcome = SolveOutcome::LoadFailed;
    r.Message = sides.Start.Error;
    return r;
  }
  if (o.Cancel && o.Cancel->load()) {
    r.Message = "stopped";
    return r;
  }
  const SearchStart& start = sides.Start;
  RoundSearch& search = *start.Search;
  r.TimeLimit = search.StartTime;
  SearchRun& run = sides.Run;
  const ProofRun& frames = sides.Frames;
  const ProofRun& proven = sides.Proven;
  if (Interrupted(o)) {
    Stopped(r);
    return r;
  }
  if (!run.Found && frames.Run.Found) {
    run.Found = true;
    run.Route = frames.Run.Route;
    run.TimeLeftAtGoal = frames.Run.TimeLeftAtGoal;
    run.Limit = SearchLimit::None;
  }
  if ((proven.Proven || frames.Proven) && !run.Found) {
    run.Exhausted = true;
    run.Limit = SearchLimit::None;
  } else if (run.Limit == SearchLimit::Stopped) {
    run.Limit = SearchLimit::None;
  }
  r.StatesExplored = run.States + proven.Run.States + frames.Run.States;
  r.Exhausted = run.Exhausted;
  // The limit named is the one that ended the search for a clear, or else
  // the one that ended the proof.
  r.Limit = run.Found || run.Exhausted                 ? SearchLimit::None
            : run.Limit != SearchLimit::None           ? run.Limit
            : proven.Run.Limit != SearchLimit::Stopped ? proven.Run.Limit
                                                       : SearchLimit::None;
  size_t searchPeak = std::max(run.PeakBytes, frames.Run.PeakBytes) + proven.Run.PeakBytes;
  r.CellsReachable = search.Reachable;
  for (uint8_t v : search.Visited) r.CellsVisited += v;
  if (run.Found) {
    replay.EventLines = start.StartEvents;
    RouteEvents(run.Route, start.StartPass, search.P.Config, replay.EventLines);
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
  } else {
    r.Outcome = run.Exhausted ? SolveOutcome::Impossible : SolveOutcome::BudgetSpent;
  }
  if (o.Report) {
    if (r.Outcome == SolveOutcome::Cleared) {
      r.Findings.push_back("fastest clear found: " + std::to_string(r.Frames) + " frames, " +
                           std::to_string(r.TimeLeftAtGoal) + " of " + std::to_string(r.TimeLimit) +
                           " left" + (run.Exhausted ? " (the fastest there is)" : ""));
    }
  }
  if (o.Report || o.Measure || !o.MapFile.empty()) {
    // The player's states alone are small and quick to step: their pass
    // may take four times as many.
    const int64_t reachStates =
        o.MaxStates > std::numeric_limits<int64_t>::max() / 4 ? o.MaxStates : 4 * o.MaxStates;
    searchPeak = std::max(searchPeak, MeasureLevel(search, run, r.Route, o.BudgetSeconds,
                                                   reachStates, room, o.Interrupt, r.Level));
    r.Measured = true;
    if (Interrupted(o)) {
      Stopped(r);
      return r;
    }
    if (o.Report) FactLines(r.Level, r.Findings);
  }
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
