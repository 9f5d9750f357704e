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

SearchRun RoundSearch::RunByFrames(double budgetSeconds, int64_t maxStates) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  SearchRun run;
  struct Met {
    int16_t TimeLeft;
    uint8_t PlayerFrame;
  };
  std::vector<uint8_t> layer = root_, next;
  std::vector<Met> met{{StartTime, rootFrame_}}, nextMet;
  TaggedTable slots;
  std::vector<uint8_t> state(StateSize);
  // For the route: each state's place in the frame before and the action
  // from there, five bytes a state over the whole round.
  std::vector<uint32_t> parent{0};
  std::vector<uint8_t> action{0};
  std::vector<size_t> firstOf{0};  // each frame's first state in those
  int64_t steps = 0;
  for (int32_t frames = 0; !met.empty(); ++frames) {
    next.clear();
    nextMet.clear();
    firstOf.push_back(parent.size());
    unsigned bits = 10;
    while ((size_t{1} << bits) < 2 * met.size()) ++bits;
    slots.Clear(bits);
    for (size_t k = 0; k < met.size(); ++k) {
      const bool check = (++steps & 1023) == 0;
      if (check) {
        std::chrono::duration<double> spent = Clock::now() - start;
        if (spent.count() > budgetSeconds) run.Limit = SearchLimit::Time;
        if (Interrupted()) run.Limit = SearchLimit::Stopped;
      }
      if (run.States >= maxStates) run.Limit = SearchLimit::States;
      // Both frames' states and the table, each of which may double.
      const size_t bytes = layer.capacity() + next.capacity() +
                           (met.capacity() + nextMet.capacity()) * sizeof(Met) + slots.Bytes() +
                           places_.capacity() + placeTable_.Bytes() +
                           movedTo_.capacity() * sizeof(uint32_t) +
                           parent.capacity() * sizeof(uint32_t) + action.capacity();
      run.PeakBytes = std::max(run.PeakBytes, bytes);
      if (bytes + next.capacity() + nextMet.capacity() * sizeof(Met) + 2 * slots.Bytes() +
              parent.capacity() * sizeof(uint32_t) + action.capacity() +
              PlaceGrowth(std::size(Actions)) >
          MaxBytes) {
        run.Limit = SearchLimit::Memory;
      }
      if (check && Side && Side->Stops(run.States, run.PeakBytes, VisitOrder.size())) {
        run.Limit = SearchLimit::Stopped;
      }
      if (run.Limit != SearchLimit::None) return run;
      const uint8_t* from = layer.data() + k * StateSize;
      const Met m = met[k];
      const bool airborne = from[8] != 0;
      const Enemies* moved = MovesFrom(from, frames, m.TimeLeft, m.PlayerFrame);
      for (uint8_t held : Actions) {
        if ((held & HoldJump) && airborne && JumpAlone) continue;
        Step(from, frames, m.TimeLeft, m.PlayerFrame, held, moved, run);
        if (P.Shell.Mode == GameMode::ClearTriggered) {
          run.Found = true;
          run.TimeLeftAtGoal = P.Hero.TimeLeft;
          run.Route.push_back(held);
          for (size_t f = static_cast<size_t>(frames), at = k; f > 0; --f) {
            run.Route.push_back(action[firstOf[f] + at]);
            at = parent[firstOf[f] + at];
          }
          std::reverse(run.Route.begin(), run.Route.end());
          return run;
        }
        if (P.Shell.Mode != GameMode::Playing) continue;  // a miss or the time ran out
        Pack(state.data());
        const uint64_t hash = HashOf(state.data());
        const size_t slot = slots.Find(hash, [&](uint32_t n) {
          return std::memcmp(next.data() + n * StateSize, state.data(), KeySize) == 0;
        });
        const uint32_t n = slots.At(slot);
        if (n != TaggedTable::None) {
          // Met before in this frame: more time left has every future of less.
          if (nextMet[n].TimeLeft < P.Hero.TimeLeft) {
            nextMet[n] = {P.Hero.TimeLeft, P.Hero.PlayerFrame};
            std::memcpy(next.data() + n * StateSize, state.data(), StateSize);
            parent[firstOf.back() + n] = static_cast<uint32_t>(k);
            action[firstOf.back() + n] = held;
          }
          continue;
        }
        slots.Put(slot, hash, static_cast<uint32_t>(nextMet.size()));
        next.insert(next.end(), state.begin(), state.end());
        nextMet.push_back({P.Hero.TimeLeft, P.Hero.PlayerFrame});
        parent.push_back(static_cast<uint32_t>(k));
        action.push_back(held);
      }
    }
    layer.swap(next);
    met.swap(nextMet);
  }
  run.Exhausted = true;
  return run;
}

}  // namespace hop
