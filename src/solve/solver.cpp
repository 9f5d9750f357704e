#include "solve/solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <new>
#include <thread>

#include "core/seconds.h"
#include "replay/playback_folder.h"
#include "services/layout.h"
#include "solve/confirm.h"
#include "solve/map.h"
#include "solve/proof.h"
#include "solve/report.h"
#include "solve/search.h"

namespace hop {

namespace {

// Stops the proof's thread and waits for it on every way out of the solve,
// an exception's among them (a thread still running would end the process).
class JoinOnExit {
 public:
  JoinOnExit(std::thread& t, std::atomic<bool>& stop) : t_(t), stop_(stop) {}
  ~JoinOnExit() {
    stop_ = true;
    if (t_.joinable()) t_.join();
  }
  JoinOnExit(const JoinOnExit&) = delete;
  JoinOnExit& operator=(const JoinOnExit&) = delete;

 private:
  std::thread& t_;
  std::atomic<bool>& stop_;
};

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
  SearchStart start = StartSearch(o, folder.Path());
  r.LevelBytes = start.LevelBytes;
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(o.MaxMemoryMB, 1)) << 20;
  if (start.TooLarge) {
    r.Outcome = SolveOutcome::BudgetSpent;
    r.Limit = SearchLimit::Memory;
    r.PeakBytes = start.HeldBytes;
    r.Message = "the level alone needs " +
                std::to_string((start.LevelBytes + (1u << 20) - 1) >> 20) + " MB";
    return r;
  }
  if (!start.Search) {
    r.Outcome = SolveOutcome::LoadFailed;
    r.Message = start.Error;
    return r;
  }
  RoundSearch& search = *start.Search;
  search.Interrupt = o.Interrupt;
  r.TimeLimit = search.StartTime;
  // What the searches may take: the limit less what the level holds.
  const size_t room = bytes - start.LevelBytes;
  // The proof that no clear exists runs on the second core beside the
  // search for a clear. Neither's answer depends on the other's timing: a
  // clear found ends the proof, a proof ends the search, and both cannot be.
  NoClearProof proof(search);
  std::atomic<bool> stop{false};
  ProofRun proven;
  std::thread prover([&] {
    try {
      proven = proof.Run(o.BudgetSeconds, o.MaxStates, room / 2, &stop, o.Interrupt);
      if (proven.Proven) stop = true;
    } catch (const std::bad_alloc&) {
      proven = ProofRun{};
      proven.Run.Limit = SearchLimit::Memory;
    }
  });
  JoinOnExit joined(prover, stop);
  const auto searchBegun = std::chrono::steady_clock::now();
  search.Stop = &stop;
  search.MaxBytes = room - room / 2;
  SearchRun run = search.Run(o.BudgetSeconds, o.MaxStates, o.Report);
  if (run.Found || run.Exhausted) stop = true;
  search.Release();
  // The search for a clear ran out of memory with time left, and the proof
  // has not answered: the real round a frame at a time, in the search's
  // memory, with the time and states left. Only then, so that a clear the
  // search finds is the one reported and a level it decides costs no more.
  ProofRun frames;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - searchBegun;
  if (!run.Found && !run.Exhausted && !stop && !Interrupted(o) && spent.count() < o.BudgetSeconds) {
    frames = proof.RunByFrames(o.BudgetSeconds - spent.count(), o.MaxStates - run.States,
                               room - room / 2, &stop, o.Interrupt);
    if (frames.Proven || frames.Run.Found) stop = true;
  }
  stop = stop || Interrupted(o);
  prover.join();
  search.Stop = nullptr;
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
      r.Findings.push_back("fastest clear found: " + std::to_string(r.Frames) + " frames (" +
                           PassesAsSeconds(r.Frames) + " s), " + std::to_string(r.TimeLeftAtGoal) +
                           " of " + std::to_string(r.TimeLimit) + " left" +
                           (run.Exhausted ? " (the fastest there is)" : ""));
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
