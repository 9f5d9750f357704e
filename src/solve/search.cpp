#include "solve/search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "core/numbers.h"
#include "play/enemies.h"
#include "play/player.h"
#include "services/key_gate.h"
#include "solve/open_queue.h"

namespace hop {

namespace {

void Put16(uint8_t*& at, int16_t v) {
  std::memcpy(at, &v, 2);
  at += 2;
}
int16_t Get16(const uint8_t*& at) {
  int16_t v;
  std::memcpy(&v, at, 2);
  at += 2;
  return v;
}

}  // namespace

ProgramState PlayCopy(const ProgramState& from) { return from; }

void RoundSearch::Begin(const ProgramState& from) {
  // The whole state, the level view with it (the enemies' borders are the
  // level's); the pictures only as `from` has them (PlayCopy has none).
  static_cast<ProgramState&>(P) = from;
  // Nothing is heard in a search: no rule reads these, and each sound is
  // a request built and answered for nothing.
  P.Config.SoundOn = false;
  P.Config.BgmOn = false;
  Keys.Left = P.Config.KeyLeft;
  Keys.Right = P.Config.KeyRight;
  Keys.Jump = P.Config.KeyJump;
  const auto bound = BoundKeys(P.Config);
  for (size_t i = 0; i < Keys8.size(); ++i) Keys8[i] = *bound[i];
  StartFrame = P.Shell.FrameCount;
  StartTime = P.Hero.TimeLeft;
  Bouncers = std::max(0, std::min<int>(P.Foes.BouncerLast + 1, BouncerCapacity));
  Walkers = std::max(0, std::min<int>(P.Foes.WalkerLast + 1, WalkerCapacity));
  // The play step reads the gates only for the pause and save keys, whose
  // gates only change when those keys are pressed: unless one shares its
  // code with a key the search holds, the gates stay as they are.
  const int held[] = {Keys.Left, Keys.Right, Keys.Jump};
  bool gatesMatter = false;
  for (int key : held) gatesMatter |= key == P.Config.KeyPause || key == P.Config.KeySave;
  Gates = gatesMatter ? Keys8.size() : 0;
  // Whole words, zero-filled: the hash reads eight bytes at a time.
  KeySize = (9 + 4 * Gates + 4 + 7) / 8 * 8;
  StateSize = KeySize + 3;
  ResetPlaces();
  // With its own key, a jump held in the air changes nothing.
  JumpAlone = std::count(Keys8.begin(), Keys8.end(), Keys.Jump) == 1;
  MapDistances();
  root_.resize(StateSize);
  Pack(root_.data());
  rootFrame_ = P.Hero.PlayerFrame;
}

void RoundSearch::Restart() { Unpack(root_.data(), 0, StartTime, rootFrame_); }

void RoundSearch::Release() {
  std::vector<Node>().swap(nodes_);
  std::vector<uint8_t>().swap(arena_);
  table_.Release();
}

// Packs the state that decides the future, then what is only drawn. Time
// left and the frame count are kept out: they only count down, so the node
// keeps them and a state met again with more time left is searched again.
// Key gates, when they matter, are kept relative to the frame count; any
// gate in the past reads the same. The enemies are a place's number: many
// states share their places. The tail (the player's walking, facing and
// pose) is read by no rule, only by the drawing: states that differ in it
// alone are one state (the replay's confirmation plays the real frames).
void RoundSearch::Pack(uint8_t* at) {
  const uint8_t* const start = at;
  const Player& h = P.Hero;
  Put16(at, h.PlayerX);
  Put16(at, h.PlayerY);
  Put16(at, h.PlayerVX);
  Put16(at, h.PlayerVY);
  *at++ = h.Airborne;
  for (size_t k = 0; k < Gates; ++k) {
    int32_t rel = GateOf(P, Keys8[k]) - P.Shell.FrameCount;
    if (rel < 0) rel = -1;
    std::memcpy(at, &rel, 4);
    at += 4;
  }
  // After a whole step with the moves made, the enemies stand in the moved
  // place unless a walker was stomped: only the walkers' states are read.
  const uint32_t place = stepMoved_ && SameWalkerStates(lastMoved_) ? lastMoved_ : PlaceNow();
  std::memcpy(at, &place, 4);
  at += 4;
  while (at < start + KeySize) *at++ = 0;
  *at++ = h.Walking;
  *at++ = h.Facing;
  *at++ = h.Pose;
}

void RoundSearch::Unpack(const uint8_t* at, int32_t frames, int16_t timeLeft, uint8_t playerFrame,
                         bool places) {
  const uint8_t* const start = at;
  P.Shell.Mode = GameMode::Playing;
  P.Shell.FrameCount = StartFrame + frames;
  Player& h = P.Hero;
  h.PlayerX = Get16(at);
  h.PlayerY = Get16(at);
  h.PlayerVX = Get16(at);
  h.PlayerVY = Get16(at);
  h.Airborne = *at++;
  // Reaching: a clock that never runs out.
  h.TimeLeft = Reaching ? int16_t{32767} : timeLeft;
  h.PlayerFrame = playerFrame;
  for (size_t k = 0; k < Gates; ++k) {
    int32_t rel;
    std::memcpy(&rel, at, 4);
    at += 4;
    SetGate(P, Keys8[k], P.Shell.FrameCount + rel);
  }
  uint32_t place;
  std::memcpy(&place, at, 4);
  // Without places, the step puts every moving enemy in its moved place,
  // direction included, itself: only a stomp is to be undone.
  PutPlace(place, places);
  at = start + KeySize;
  h.Walking = *at++;
  h.Facing = *at++;
  h.Pose = *at++;
}

const Enemies* RoundSearch::MovesFrom(const uint8_t* state, int32_t frames, int16_t timeLeft,
                                      uint8_t playerFrame) {
  if (Bouncers + Walkers == 0) return nullptr;
  Unpack(state, frames, timeLeft, playerFrame);
  return MoveEnemies(PlaceOfState(state)) ? &moved_ : nullptr;
}

void RoundSearch::Step(const uint8_t* state, int32_t frames, int16_t timeLeft, uint8_t playerFrame,
                       uint8_t action, const Enemies* moved, SearchRun& run) {
  Unpack(state, frames, timeLeft, playerFrame, moved == nullptr);
  Keys.Held = action;
  try {
    PlayRules(P, moved);
    stepMoved_ = moved != nullptr;
  } catch (const std::exception&) {
    stepMoved_ = false;
    // The real loop goes on from a step cut short, and so does the search:
    // from the whole state, the step fails again where it failed.
    run.Failures++;
    if (moved) {
      Unpack(state, frames, timeLeft, playerFrame);
      try {
        PlayRules(P, moved);
      } catch (const std::exception&) {
      }
    }
  }
  P.Shell.FrameCount = static_cast<int32_t>(static_cast<uint32_t>(P.Shell.FrameCount) + 1u);
  run.States++;
}

int32_t RoundSearch::Heuristic() const {
  if (Reaching) return 0;  // breadth first: each state is met first by its shortest way
  int cell = CellOfPlayer();
  return cell < 0 ? Unreachable : GoalDistance[static_cast<size_t>(cell)];
}

void RoundSearch::Reset() {
  nodes_.clear();
  arena_.clear();
  table_.Clear(14);
  nodes_.push_back({0, 0, StartTime, 0, rootFrame_});
  arena_ = root_;
  Insert(0);
}

// Eight bytes at a time, each multiplied in, in two lanes so that the
// multiplications overlap: the state's bytes are few and their changes
// small, and this is taken for every state stepped.
uint64_t RoundSearch::HashOf(const uint8_t* at) const {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull, L = 0xC2B2AE3D27D4EB4Full;
  uint64_t a = KeySize * K, b = KeySize * L;
  size_t i = 0;
  for (; i + 16 <= KeySize; i += 16) {
    uint64_t v, w;
    std::memcpy(&v, at + i, 8);
    std::memcpy(&w, at + i + 8, 8);
    a = (a ^ v) * K;
    b = (b ^ w) * L;
    a ^= a >> 32;
    b ^= b >> 29;
  }
  if (i < KeySize) {  // KeySize is whole words
    uint64_t v;
    std::memcpy(&v, at + i, 8);
    a = (a ^ v) * K;
    a ^= a >> 32;
  }
  uint64_t h = a ^ (b >> 29) ^ (b << 35);
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// The table slot holding this state, or the free slot where it would go.
size_t RoundSearch::Find(const uint8_t* state, uint64_t hash) const {
  return table_.Find(hash,
                     [&](uint32_t n) { return std::memcmp(StateOf(n), state, KeySize) == 0; });
}

void RoundSearch::Insert(uint32_t n) {
  const uint64_t hash = HashOf(StateOf(n));
  table_.Put(Find(StateOf(n), hash), hash, n);
}

size_t RoundSearch::PlaceGrowth(size_t step) const {
  return std::max({GrowthBytes(places_, step * placeSize_), GrowthBytes(movedTo_, step),
                   GrowthBytes(placeTable_, step)});
}

size_t RoundSearch::Bytes(size_t queued) const {
  return nodes_.size() * sizeof(Node) + arena_.size() + table_.Bytes() + queued * sizeof(Queued) +
         places_.size() + placeTable_.Bytes() + movedTo_.size() * sizeof(uint32_t);
}

// A node's steps are packed and hashed first and their table slots fetched
// from memory together; then each becomes a node in the order stepped,
// unless its state was met before in as few frames.
struct RoundSearch::Steps {
  struct Stepped {
    uint64_t Hash;
    int32_t H;
    int16_t TimeLeft;
    uint8_t Action, PlayerFrame;
  };
  static constexpr size_t Most = 2 * std::size(Actions);  // a stomp offers a second
  std::array<Stepped, Most> Made;
  std::vector<uint8_t> Packed;
  size_t Count = 0;
  explicit Steps(size_t stateSize) : Packed(Most * stateSize) {}
};

// The next node's growth must fit: a full vector holds its new block beside
// the old while it copies into it, and a full table makes its new slots
// beside the old; one at a time, as each lets its old block go before the
// next grows. The peak counts the growth that fits, as it will be made.
bool RoundSearch::RoomFor(size_t queueMark, size_t queued, size_t queueCapacity,
                          SearchRun& run) const {
  const size_t step = 2 * std::size(Actions);
  const size_t bytes = Bytes(queueMark);
  const size_t growth = std::max(
      {GrowthBytes(nodes_, step), GrowthBytes(arena_, step * StateSize), GrowthBytes(table_, step),
       queued + step > queueCapacity ? queued * sizeof(Queued) : 0, PlaceGrowth(step)});
  const bool fits = bytes + growth <= MaxBytes;
  run.PeakBytes = std::max(run.PeakBytes, bytes + (fits ? growth : 0));
  return fits;
}

// Every action from node `from`: a clear is noted (the fastest kept in
// `best`), a step still playing kept in `steps`. True when a proof met a
// clear, which ends it.
bool RoundSearch::StepActions(uint32_t from, const Node& node, uint32_t& best, Steps& steps,
                              SearchRun& run) {
  auto keep = [&](uint8_t action) {
    uint8_t* at = steps.Packed.data() + steps.Count * StateSize;
    Pack(at);
    const uint64_t hash = HashOf(at);
    table_.Prefetch(hash);
    steps.Made[steps.Count++] = {hash, Heuristic(), P.Hero.TimeLeft, action, P.Hero.PlayerFrame};
  };
  // Airborne at the start of a step stays so until the jump test.
  const bool airborne = StateOf(from)[8] != 0;
  // The enemies move the same whatever the player does: once for all the
  // actions, unless a move fails (then each step makes them itself).
  const Enemies* moved = MovesFrom(StateOf(from), node.Frames, node.TimeLeft, node.PlayerFrame);
  for (uint8_t action : Actions) {
    if ((action & HoldJump) && airborne && JumpAlone) continue;
    Step(StateOf(from), node.Frames, node.TimeLeft, node.PlayerFrame, action, moved, run);
    const int cell = CellOfPlayer();
    if (cell >= 0 && !Visited[static_cast<size_t>(cell)]) {
      Visited[static_cast<size_t>(cell)] = 1;
      VisitOrder.push_back(cell);
    }
    if (P.Shell.Mode == GameMode::ClearTriggered && Reaching) {
      run.Found = true;
      MarkGoalCells();
      // A proof met a clear: the level may have one.
      if (Proving) return true;
      continue;
    }
    if (P.Shell.Mode == GameMode::ClearTriggered) {
      if (best == NoNode || node.Frames + 1 < nodes_[best].Frames) {
        nodes_.push_back({from, node.Frames + 1, P.Hero.TimeLeft, action, P.Hero.PlayerFrame});
        arena_.resize(arena_.size() + StateSize);
        Pack(arena_.data() + arena_.size() - StateSize);
        best = static_cast<uint32_t>(nodes_.size() - 1);
      }
      continue;
    }
    if (P.Shell.Mode != GameMode::Playing) continue;  // a miss or the time ran out
    keep(action);
    bool stomp = false;
    try {
      stomp = Proving && StompPossible();
    } catch (const std::exception&) {
      run.Failures++;  // the stomp test would fail: the proof no longer holds
    }
    if (stomp) {
      // What the stomp test does to the player; the walker's end is not
      // followed, so every walker may be stomped again and again.
      Player& h = P.Hero;
      h.PlayerVY = Neg16(P.Game.BounceSpeed);
      h.Airborne = true;
      h.Walking = false;
      h.Pose = 2;
      keep(action);
    }
  }
  return false;
}

void RoundSearch::RouteTo(uint32_t best, SearchRun& run) const {
  if (best == NoNode) return;
  run.Found = true;
  run.TimeLeftAtGoal = nodes_[best].TimeLeft;
  for (uint32_t n = best; n != 0; n = nodes_[n].Parent)
    run.Route.push_back(static_cast<uint8_t>(nodes_[n].Action & ~Stale));
  std::reverse(run.Route.begin(), run.Route.end());
}

SearchRun RoundSearch::Run(double budgetSeconds, int64_t maxStates, bool fastest) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  SearchRun run;
  Reset();
  OpenQueue<Queued> open;
  Unpack(root_.data(), 0, StartTime, nodes_[0].PlayerFrame);
  Visited.assign(Visited.size(), 0);
  VisitOrder.clear();
  open.push({Heuristic(), 0, 0});
  uint32_t best = NoNode;
  int64_t expansions = 0;
  Steps steps(StateSize);
  auto offer = [&](uint32_t parent, int32_t frames, const Steps::Stepped& st,
                   const uint8_t* state) {
    const size_t slot = Find(state, st.Hash);
    const uint32_t seen = table_.At(slot);
    // The clock decides what is left to do: a step cut short does not count
    // it down, so a state is dropped only when met before with as much time
    // left (and, with as much, in as few frames).
    if (seen != NoNode &&
        (nodes_[seen].TimeLeft > st.TimeLeft ||
         (nodes_[seen].TimeLeft == st.TimeLeft && nodes_[seen].Frames <= frames))) {
      return;
    }
    const uint32_t n = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({parent, frames, st.TimeLeft, st.Action, st.PlayerFrame});
    arena_.insert(arena_.end(), state, state + StateSize);
    if (seen != NoNode) nodes_[seen].Action |= Stale;
    table_.Put(slot, st.Hash, n);
    open.push({st.H, frames, n});
  };
  bool cut = false;
  // The most the queue held: its block keeps those pages when it shrinks.
  size_t queueMark = 0;
  while (!open.empty() && !cut) {
    queueMark = std::max(queueMark, open.size());
    Queued q = open.top();
    open.pop();
    const Node node = nodes_[q.Node];
    // A state later met with more time left replaced this one in the table.
    if (node.Action & Stale) continue;
    if (best != NoNode && node.Frames + 1 >= nodes_[best].Frames) continue;
    if (node.Frames >= MaxFrames) continue;
    const bool check = (++expansions & 1023) == 0;
    if (check) {
      std::chrono::duration<double> spent = Clock::now() - start;
      if (spent.count() > budgetSeconds) run.Limit = SearchLimit::Time;
      if (Interrupted()) run.Limit = SearchLimit::Stopped;
    }
    if (run.States >= maxStates) run.Limit = SearchLimit::States;
    if (!RoomFor(queueMark, open.size(), open.Capacity(), run)) run.Limit = SearchLimit::Memory;
    // Beside another run, this check decides where both stop, whatever
    // else ended here.
    if (check && Side && Side->Stops(run.States, run.PeakBytes, VisitOrder.size())) {
      run.Limit = SearchLimit::Stopped;
    }
    if (run.Limit != SearchLimit::None) {
      open.push(q);
      break;
    }
    cut = StepActions(q.Node, node, best, steps, run);
    for (size_t k = 0; k < steps.Count; ++k)
      offer(q.Node, node.Frames + 1, steps.Made[k], steps.Packed.data() + k * StateSize);
    steps.Count = 0;
    if (best != NoNode && !fastest) break;
  }
  run.Exhausted = open.empty() && !cut;
  RouteTo(best, run);
  return run;
}

}  // namespace hop
