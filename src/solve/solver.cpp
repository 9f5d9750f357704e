#include "solve/solver.h"

#include <chrono>
#include <limits>

#include "replay/playback_folder.h"
#include "services/layout.h"
#include "solve/confirm.h"
#include "solve/map.h"
#include "solve/report.h"
#include "solve/search.h"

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
  SearchStart start = StartSearch(o, folder.Path());
  if (!start.Search) {
    r.Outcome = SolveOutcome::LoadFailed;
    r.Message = start.Error;
    return r;
  }
  RoundSearch& search = *start.Search;
  r.TimeLimit = search.StartTime;
  SearchRun run = search.Run(o.BudgetSeconds, o.MaxStates, o.Report);
  r.StatesExplored = run.States;
  r.Exhausted = run.Exhausted;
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
    MeasureLevel(search, run, r.Route, o.BudgetSeconds, reachStates, r.Level);
    r.Measured = true;
    if (o.Report) FactLines(r.Level, r.Findings);
  }
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!o.MapFile.empty()) r.MapWritten = DrawSolveMap(search.P, r, o.MapFile, r.MapNote);
  return r;
}

}  // namespace hop
