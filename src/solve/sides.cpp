#include "solve/sides.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace hop {

namespace {

using Clock = std::chrono::steady_clock;

// One round with both sides on it.
struct Round {
  SearchStart Start;
  std::unique_ptr<NoClearProof> Proof;
  SideCheck S, P;  // the search for a clear (and its pass by frames); the proof
  SearchRun Run;
  ProofRun Frames, Proven;
  size_t RunMarks = 0;  // the checks the search for a clear passed before its pass by frames
};

std::unique_ptr<Round> NewRound(const std::function<SearchStart()>& newRound,
                                const SolveOptions& o) {
  auto r = std::make_unique<Round>();
  r->Start = newRound();
  if (!r->Start.Search) return r;
  r->Start.Search->Interrupt = o.Interrupt;
  r->Proof = std::make_unique<NoClearProof>(*r->Start.Search);
  for (SideCheck* side : {&r->S, &r->P}) side->Cancel = o.Cancel;
  r->S.Other = &r->P;
  r->P.Other = &r->S;
  return r;
}

void ProofSide(Round& r, const SolveOptions& o, size_t bytes) {
  r.Proven = r.Proof->Run(o.BudgetSeconds, o.MaxStates, bytes / 2, &r.P);
  if (r.Proven.Proven) r.P.Answer();
}

void SearchSide(Round& r, const SolveOptions& o, size_t bytes) {
  RoundSearch& search = *r.Start.Search;
  const auto begun = Clock::now();
  search.Side = &r.S;
  search.MaxBytes = bytes - bytes / 2;
  r.Run = search.Run(o.BudgetSeconds, o.MaxStates, o.Report);
  search.Side = nullptr;
  r.RunMarks = r.S.Marks.size();
  search.Release();
  if (r.Run.Found || r.Run.Exhausted) {
    r.S.Answer();
    return;
  }
  // The search for a clear ran out of memory (or states) with time left:
  // the real round a frame at a time, in the search's memory, with the
  // time and states left. Only then, so that a clear the search finds is
  // the one reported and a level it decides costs no more.
  const std::chrono::duration<double> spent = Clock::now() - begun;
  if (r.Run.Limit == SearchLimit::Stopped || spent.count() >= o.BudgetSeconds) return;
  r.Frames = r.Proof->RunByFrames(o.BudgetSeconds - spent.count(), o.MaxStates - r.Run.States,
                                  bytes - bytes / 2, &r.S);
  if (r.Frames.Proven || r.Frames.Run.Found) r.S.Answer();
}

// A run as it stood at a check where it should have stopped.
void CutAt(SearchRun& run, const SideCheck::Mark& m) {
  run = SearchRun{};
  run.States = m.States;
  run.PeakBytes = m.PeakBytes;
  run.Limit = SearchLimit::Stopped;
}

// A side that ran on past the check after the other's answer (its thread
// had not yet seen it) is taken back to that check, as if it had stopped
// there.
void Settle(Round& s, Round& p, SidesResult& out) {
  const int64_t fs = s.S.Answered, fp = p.P.Answered;
  if (fp >= 0 && (fs < 0 || fp < fs) && static_cast<int64_t>(s.S.Marks.size()) > fp) {
    const SideCheck::Mark& m = s.S.Marks[static_cast<size_t>(fp)];
    if (static_cast<size_t>(fp) < s.RunMarks) {
      CutAt(s.Run, m);
      s.Frames = ProofRun{};
      RoundSearch& search = *s.Start.Search;
      for (size_t i = m.Visits; i < search.VisitOrder.size(); ++i) {
        search.Visited[static_cast<size_t>(search.VisitOrder[i])] = 0;
      }
      search.VisitOrder.resize(m.Visits);
    } else {
      CutAt(s.Frames.Run, m);
      s.Frames.Proven = false;
    }
  }
  if (fs >= 0 && (fp < 0 || fs < fp) && static_cast<int64_t>(p.P.Marks.size()) > fs) {
    CutAt(p.Proven.Run, p.P.Marks[static_cast<size_t>(fs)]);
    p.Proven.Proven = false;
  }
  out.Start = s.Start;
  out.Run = s.Run;
  out.Frames = s.Frames;
  out.Proven = p.Proven;
}

SidesResult OnTwoThreads(const SolveOptions& o, size_t bytes,
                         const std::function<SearchStart()>& newRound) {
  SidesResult out;
  std::unique_ptr<Round> r = NewRound(newRound, o);
  if (!r->Start.Search) {
    out.Start = r->Start;
    return out;
  }
  std::thread prover([&] {
    try {
      ProofSide(*r, o, bytes);
    } catch (const std::bad_alloc&) {
      // The machine had less than the limit allowed: the proof ends
      // undecided, at the memory limit.
      r->Proven = ProofRun{};
      r->Proven.Run.Limit = SearchLimit::Memory;
    }
  });
  try {
    SearchSide(*r, o, bytes);
  } catch (...) {
    // The proof stops at its next check, and its thread is waited for on
    // this way out too (a thread still running would end the process).
    r->S.Answered = 0;
    prover.join();
    throw;
  }
  prover.join();
  Settle(*r, *r, out);
  return out;
}

// The states of a search side and a proof side so far, for the caller.
std::function<void()> ProgressOf(const SolveOptions& o, const Round& s, const Round& p) {
  if (!o.Progress) return nullptr;
  return [&o, &s, &p] {
    auto last = [](const SideCheck& c) { return c.Marks.empty() ? 0 : c.Marks.back().States; };
    o.Progress(last(s.S) + last(p.P));
  };
}

// One thread: the proof runs a turn, then the search for a clear the same
// turn (stopping where the proof answered, if it did); what neither decided
// is run again from the start with a turn twice as long.
SidesResult TakingTurns(const SolveOptions& o, size_t bytes,
                        const std::function<SearchStart()>& newRound) {
  const auto started = Clock::now();
  SolveOptions left = o;
  auto budgetLeft = [&] {
    const std::chrono::duration<double> spent = Clock::now() - started;
    left.BudgetSeconds = o.BudgetSeconds - spent.count();
  };
  SidesResult out;
  // Each side first runs a turn of o.FirstTurn checks, then twice as many
  // from the start again, and so on: small levels are decided in the first.
  for (int64_t turn = std::max<int64_t>(o.FirstTurn, 1);;
       turn = turn > INT64_MAX / 2 ? INT64_MAX : 2 * turn) {
    std::unique_ptr<Round> r = NewRound(newRound, o);
    if (!r->Start.Search) {
      out.Start = r->Start;
      return out;
    }
    r->S.Progress = r->P.Progress = ProgressOf(o, *r, *r);
    r->P.Until = turn;
    budgetLeft();
    ProofSide(*r, left, bytes);
    const bool cancelled = o.Cancel && o.Cancel->load();
    const bool proofCut = !cancelled && r->Proven.Run.Limit == SearchLimit::Stopped &&
                          static_cast<int64_t>(r->P.Marks.size()) > turn;
    r->S.Until = proofCut ? turn : INT64_MAX;
    budgetLeft();
    SearchSide(*r, left, bytes);
    const bool searchCut = !cancelled && !(o.Cancel && o.Cancel->load()) &&
                           static_cast<int64_t>(r->S.Marks.size()) > r->S.Until;
    if (searchCut) continue;  // neither decided within the turn
    if (!proofCut || r->S.Answered >= 0) {
      Settle(*r, *r, out);
      return out;
    }
    // The search ended without an answer while the proof was still going:
    // the proof runs on to its own end, on a round of its own.
    std::unique_ptr<Round> q = NewRound(newRound, o);
    q->P.Other = &r->S;
    q->P.Progress = ProgressOf(o, *r, *q);
    budgetLeft();
    ProofSide(*q, left, bytes);
    Settle(*r, *q, out);
    return out;
  }
}

}  // namespace

SidesResult RunSides(const SolveOptions& o, size_t bytes,
                     const std::function<SearchStart()>& newRound) {
  return o.OneThread ? TakingTurns(o, bytes, newRound) : OnTwoThreads(o, bytes, newRound);
}

}  // namespace hop
