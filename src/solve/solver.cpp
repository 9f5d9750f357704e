#include "solve/solver.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "replay/playback_folder.h"
#include "services/layout.h"
#include "solve/confirm.h"
#include "solve/map.h"
#include "solve/proof.h"
#include "solve/report.h"
#include "solve/search.h"
#include "solve/sides.h"

namespace hop {

SolveResult Solve(const SolveOptions& o) {
  SolveResult r;
  const auto started = std::chrono::steady_clock::now();
  ReplayData replay;
  replay.GamePath = o.GamePath;
  replay.Seed = o.Seed;
  if (!FileSha256(o.GamePath, replay.GameSha256, r.Message)) {
    r.Outcome = SolveOutcome::LoadFailed;
    return r;
  }
  ReplayFolder folder;
  if (!folder.Prepare(PlaybackSources(o.ProgramDir, Folders{}), replay, r.Message)) {
    r.Outcome = SolveOutcome::LoadFailed;
    return r;
  }
  // Both sides measure their memory together: half each.
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(o.MaxMemoryMB, 1)) << 20;
  SidesResult sides = RunSides(o, bytes, [&] { return StartSearch(o, folder.Path()); });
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
  r.PeakBytes = std::max(run.PeakBytes, frames.Run.PeakBytes) + proven.Run.PeakBytes;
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
    MeasureLevel(search, run, r.Route, o.BudgetSeconds, reachStates, bytes, r.Level);
    r.Measured = true;
    if (o.Report) FactLines(r.Level, r.Findings);
  }
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!o.MapFile.empty()) r.MapWritten = DrawSolveMap(search.P, r, o.MapFile, r.MapNote);
  return r;
}

std::string LimitText(const SolveResult& r, const SolveOptions& o) {
  switch (r.Limit) {
    case SearchLimit::States:
      return "the state limit of " + std::to_string(o.MaxStates) + " states";
    case SearchLimit::Memory:
      return "the memory limit of " + std::to_string(o.MaxMemoryMB) + " MB";
    case SearchLimit::Time:
      return "the time limit of " + std::to_string(static_cast<long long>(o.BudgetSeconds)) + " s";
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
    default:
      return "";
  }
}

}  // namespace hop
