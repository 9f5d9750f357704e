// The round's states one frame at a time: each frame's states are made from
// the last frame's and the last frame's are let go. Where the search for a
// clear keeps every state it met (to meet none twice), this keeps two
// frames' states and five bytes a state for the route, and can so go
// through a round whose states over all its frames would not fit. Its first
// clear is a fastest one.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "solve/search.h"

namespace hop {

// Two frames' states with their table, and each state's way back to the
// round's start.
struct RoundSearch::Layers {
  struct Met {
    int16_t TimeLeft;
    uint8_t PlayerFrame;
  };
  std::vector<uint8_t> Layer, Next;  // this frame's states, the next frame's
  std::vector<Met> Now, NextMet;
  TaggedTable Slots;  // the next frame's states
  std::vector<uint8_t> State;
  // For the route: each state's place in the frame before and the action
  // from there, five bytes a state over the whole round.
  std::vector<uint32_t> Parent{0};
  std::vector<uint8_t> Action{0};
  std::vector<size_t> FirstOf{0};  // each frame's first state in those
  // The most each frame's block held (cleared, a block keeps the pages it
  // wrote): the states' and their times', for Layer/Now and Next/NextMet,
  // swapped with them.
  size_t LayerMark = 0, NextMark = 0;
};

// Both frames' states, the table and the route, as far as written; the
// next state's growth must fit beside them (one block grows at a time).
bool RoundSearch::RoomFor(Layers& l, SearchRun& run) const {
  using Met = Layers::Met;
  const size_t perState = StateSize + sizeof(Met);
  l.NextMark = std::max(l.NextMark, l.NextMet.size());
  const size_t bytes = (l.LayerMark + l.NextMark) * perState + l.Slots.Bytes() + places_.size() +
                       placeTable_.Bytes() + movedTo_.size() * sizeof(uint32_t) +
                       l.Parent.size() * sizeof(uint32_t) + l.Action.size();
  const size_t step = std::size(Actions);
  const size_t growth =
      std::max({GrowthBytes(l.Next, step * StateSize), GrowthBytes(l.NextMet, step),
                GrowthBytes(l.Slots, step), GrowthBytes(l.Parent, step),
                GrowthBytes(l.Action, step), PlaceGrowth(step)});
  const bool fits = bytes + growth <= MaxBytes;
  run.PeakBytes = std::max(run.PeakBytes, bytes + (fits ? growth : 0));
  return fits;
}

// The program's state, stepped from this frame's `k`th with `held`, into
// the next frame's states: new, or in place of the same state met with less
// time left (more time left has every future of less).
void RoundSearch::KeepNext(Layers& l, size_t k, uint8_t held) {
  Pack(l.State.data());
  const uint64_t hash = HashOf(l.State.data());
  const size_t slot = l.Slots.Find(hash, [&](uint32_t n) {
    return std::memcmp(l.Next.data() + n * StateSize, l.State.data(), KeySize) == 0;
  });
  const uint32_t n = l.Slots.At(slot);
  if (n != TaggedTable::None) {
    if (l.NextMet[n].TimeLeft < P.Hero.TimeLeft) {
      l.NextMet[n] = {P.Hero.TimeLeft, P.Hero.PlayerFrame};
      std::memcpy(l.Next.data() + n * StateSize, l.State.data(), StateSize);
      l.Parent[l.FirstOf.back() + n] = static_cast<uint32_t>(k);
      l.Action[l.FirstOf.back() + n] = held;
    }
    return;
  }
  l.Slots.Put(slot, hash, static_cast<uint32_t>(l.NextMet.size()));
  l.Next.insert(l.Next.end(), l.State.begin(), l.State.end());
  l.NextMet.push_back({P.Hero.TimeLeft, P.Hero.PlayerFrame});
  l.Parent.push_back(static_cast<uint32_t>(k));
  l.Action.push_back(held);
}

// The clear reached from frame `frames`' `k`th state with `held`, followed
// back to the start.
void RoundSearch::RouteBack(const Layers& l, int32_t frames, size_t k, uint8_t held,
                            SearchRun& run) const {
  run.Found = true;
  run.TimeLeftAtGoal = P.Hero.TimeLeft;
  run.Route.push_back(held);
  for (size_t f = static_cast<size_t>(frames), at = k; f > 0; --f) {
    run.Route.push_back(l.Action[l.FirstOf[f] + at]);
    at = l.Parent[l.FirstOf[f] + at];
  }
  std::reverse(run.Route.begin(), run.Route.end());
}

SearchRun RoundSearch::RunByFrames(double budgetSeconds, int64_t maxStates) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  SearchRun run;
  Layers l;
  l.Layer = root_;
  l.Now = {{StartTime, rootFrame_}};
  l.LayerMark = 1;
  l.State.resize(StateSize);
  int64_t steps = 0;
  for (int32_t frames = 0; !l.Now.empty(); ++frames) {
    l.Next.clear();
    l.NextMet.clear();
    l.FirstOf.push_back(l.Parent.size());
    unsigned bits = 10;
    while ((size_t{1} << bits) < 2 * l.Now.size()) ++bits;
    l.Slots.Clear(bits);
    for (size_t k = 0; k < l.Now.size(); ++k) {
      const bool check = (++steps & 1023) == 0;
      if (check) {
        std::chrono::duration<double> spent = Clock::now() - start;
        if (spent.count() > budgetSeconds) run.Limit = SearchLimit::Time;
        if (Interrupted()) run.Limit = SearchLimit::Stopped;
      }
      if (run.States >= maxStates) run.Limit = SearchLimit::States;
      if (!RoomFor(l, run)) run.Limit = SearchLimit::Memory;
      if (check && Side && Side->Stops(run.States, run.PeakBytes, VisitOrder.size())) {
        run.Limit = SearchLimit::Stopped;
      }
      if (run.Limit != SearchLimit::None) return run;
      const uint8_t* from = l.Layer.data() + k * StateSize;
      const Layers::Met m = l.Now[k];
      const bool airborne = from[8] != 0;
      const Enemies* moved = MovesFrom(from, frames, m.TimeLeft, m.PlayerFrame);
      for (uint8_t held : Actions) {
        if ((held & HoldJump) && airborne && JumpAlone) continue;
        Step(from, frames, m.TimeLeft, m.PlayerFrame, held, moved, run);
        if (P.Shell.Mode == GameMode::ClearTriggered) {
          RouteBack(l, frames, k, held, run);
          return run;
        }
        if (P.Shell.Mode != GameMode::Playing) continue;  // a miss or the time ran out
        KeepNext(l, k, held);
      }
    }
    l.Layer.swap(l.Next);
    l.Now.swap(l.NextMet);
    std::swap(l.LayerMark, l.NextMark);
  }
  run.Exhausted = true;
  return run;
}

}  // namespace hop
