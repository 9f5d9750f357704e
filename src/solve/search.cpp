#include "solve/search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <string_view>

#include "platform/headless/headless_platform.h"
#include "play/player.h"
#include "services/key_gate.h"
#include "services/script.h"
#include "shell/main_loop.h"

namespace hop {

namespace {

constexpr uint8_t Actions[] = {
    0, HoldLeft, HoldRight, HoldJump, HoldLeft | HoldJump, HoldRight | HoldJump};

constexpr int32_t Unreachable = 1 << 28;

// Runs the program from its start until the round is playing, then hands
// the state over to the search.
class StartWatcher : public FrameObserver {
 public:
  StartWatcher(HeadlessPlatform& platform, const std::vector<ScriptEvent>& events,
               std::function<void(Program&, int64_t)> onPlaying)
      : platform_(platform), events_(events), onPlaying_(std::move(onPlaying)) {}
  void BeforePass(Program&, int64_t pass) override {
    platform_.SetPass(pass);
    ApplyScript(events_, pass, platform_);
  }
  void AfterPass(Program& p, int64_t pass) override {
    if (p.Shell.GameLoaded != 1) {
      done_ = true;
    } else if (p.Shell.Mode == GameMode::Playing) {
      onPlaying_(p, pass);
      done_ = true;
    }
  }
  bool StopRequested() override { return done_; }

 private:
  HeadlessPlatform& platform_;
  const std::vector<ScriptEvent>& events_;
  std::function<void(Program&, int64_t)> onPlaying_;
  bool done_ = false;
};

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

void RoundSearch::Begin(const ProgramState& from) {
  // The whole state, the level view with it (the enemies' borders are the
  // level's). Once a search, so the pictures it carries along cost nothing
  // that counts.
  static_cast<ProgramState&>(P) = from;
  Keys.Left = P.Config.KeyLeft;
  Keys.Right = P.Config.KeyRight;
  Keys.Jump = P.Config.KeyJump;
  const auto bound = BoundKeys(P.Config);
  for (size_t i = 0; i < Keys8.size(); ++i) Keys8[i] = *bound[i];
  StartFrame = P.Shell.FrameCount;
  StartTime = P.Hero.TimeLeft;
  Bouncers = std::max(0, std::min<int>(P.Foes.BouncerLast + 1, BouncerCapacity));
  Walkers = std::max(0, std::min<int>(P.Foes.WalkerLast + 1, WalkerCapacity));
  StateSize = 12 + 4 * Keys8.size() + 10 * static_cast<size_t>(Bouncers) +
              11 * static_cast<size_t>(Walkers);
  MapDistances();
  root_.resize(StateSize);
  Pack(root_.data());
  rootFrame_ = P.Hero.PlayerFrame;
}

void RoundSearch::Restart() { Unpack(root_.data(), 0, StartTime, rootFrame_); }

// Packs the state that decides the future. Time left and the frame count
// are kept out: they only count down, so the node keeps them and a state
// met again with more time left is searched again. Key gates are kept
// relative to the frame count; any gate in the past reads the same.
void RoundSearch::Pack(uint8_t* at) const {
  const Player& h = P.Hero;
  Put16(at, h.PlayerX);
  Put16(at, h.PlayerY);
  Put16(at, h.PlayerVX);
  Put16(at, h.PlayerVY);
  *at++ = h.Airborne;
  *at++ = h.Walking;
  *at++ = h.Facing;
  *at++ = h.Pose;
  for (int key : Keys8) {
    int32_t rel = GateOf(P, key) - P.Shell.FrameCount;
    if (rel < 0) rel = -1;
    std::memcpy(at, &rel, 4);
    at += 4;
  }
  const Enemies& e = P.Foes;
  for (int i = 0; i < Bouncers; ++i) {
    Put16(at, e.BouncerAlive[i]);
    Put16(at, e.BouncerX[i]);
    Put16(at, e.BouncerY[i]);
    Put16(at, e.BouncerVX[i]);
    Put16(at, e.BouncerVY[i]);
  }
  for (int i = 0; i < Walkers; ++i) {
    Put16(at, e.WalkerState[i]);
    Put16(at, e.WalkerX[i]);
    Put16(at, e.WalkerY[i]);
    std::memcpy(at, &e.WalkerSpeed[i], 4);
    at += 4;
    *at++ = e.WalkerDir[i];
  }
}

void RoundSearch::Unpack(const uint8_t* at, int32_t frames, int16_t timeLeft, uint8_t playerFrame) {
  P.Shell.Mode = GameMode::Playing;
  P.Shell.FrameCount = StartFrame + frames;
  Player& h = P.Hero;
  h.PlayerX = Get16(at);
  h.PlayerY = Get16(at);
  h.PlayerVX = Get16(at);
  h.PlayerVY = Get16(at);
  h.Airborne = *at++;
  h.Walking = *at++;
  h.Facing = *at++;
  h.Pose = *at++;
  // Reaching: a clock that never runs out.
  h.TimeLeft = Reaching ? int16_t{32767} : timeLeft;
  h.PlayerFrame = playerFrame;
  for (int key : Keys8) {
    int32_t rel;
    std::memcpy(&rel, at, 4);
    at += 4;
    SetGate(P, key, P.Shell.FrameCount + rel);
  }
  Enemies& e = P.Foes;
  for (int i = 0; i < Bouncers; ++i) {
    e.BouncerAlive[i] = Get16(at);
    e.BouncerX[i] = Get16(at);
    e.BouncerY[i] = Get16(at);
    e.BouncerVX[i] = Get16(at);
    e.BouncerVY[i] = Get16(at);
  }
  for (int i = 0; i < Walkers; ++i) {
    e.WalkerState[i] = Get16(at);
    e.WalkerX[i] = Get16(at);
    e.WalkerY[i] = Get16(at);
    std::memcpy(&e.WalkerSpeed[i], at, 4);
    at += 4;
    e.WalkerDir[i] = *at++;
  }
}

int RoundSearch::CellOfPlayer() const {
  const int col = (P.Hero.PlayerX + 16) / 32, row = (P.Hero.PlayerY + 16) / 32;
  if (row < 0 || col < 0 || row >= P.Game.Rows() || col >= P.Game.Cols()) return -1;
  return row * P.Game.Cols() + col;
}

int32_t RoundSearch::Heuristic() const {
  if (Reaching) return 0;  // breadth first: each state is met first by its shortest way
  int cell = CellOfPlayer();
  return cell < 0 ? Unreachable : GoalDistance[static_cast<size_t>(cell)];
}

void RoundSearch::Reset() {
  nodes_.clear();
  arena_.clear();
  table_.assign(1 << 16, Empty);
  used_ = 0;
  nodes_.push_back({0, 0, StartTime, 0, rootFrame_});
  arena_ = root_;
  Insert(0);
}

uint64_t RoundSearch::HashOf(const uint8_t* at) const {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(at), StateSize));
}

// The table slot holding this state, or the empty slot where it would go.
size_t RoundSearch::Find(const uint8_t* state, uint64_t hash) const {
  const size_t mask = table_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t n = table_[i];
    if (n == Empty || std::memcmp(StateOf(n), state, StateSize) == 0) return i;
  }
}

void RoundSearch::Insert(uint32_t n) {
  if (2 * (used_ + 1) > table_.size()) Grow();
  size_t slot = Find(StateOf(n), HashOf(StateOf(n)));
  if (table_[slot] == Empty) used_++;
  table_[slot] = n;
}

void RoundSearch::Grow() {
  std::vector<uint32_t> old = std::move(table_);
  table_.assign(old.size() * 2, Empty);
  for (uint32_t n : old) {
    if (n != Empty) table_[Find(StateOf(n), HashOf(StateOf(n)))] = n;
  }
}

void RoundSearch::MapDistances() {
  const GameDef& g = P.Game;
  const int cols = g.Cols(), rows = g.Rows();
  const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  GoalDistance.assign(cells, Unreachable);
  Visited.assign(cells, 0);
  auto open = [&](int r, int c) {
    return r >= 0 && c >= 0 && r < rows && c < cols && g.MapAt(r, c) != Block;
  };
  // Breadth first over open cells, eight ways: a guide, not a rule.
  auto spread = [&](std::vector<int32_t>& dist, std::deque<int>& todo) {
    while (!todo.empty()) {
      int at = todo.front();
      todo.pop_front();
      int r = at / cols, c = at % cols;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          if ((dr || dc) && open(r + dr, c + dc)) {
            size_t next = static_cast<size_t>((r + dr) * cols + c + dc);
            if (dist[next] == Unreachable) {
              dist[next] = dist[static_cast<size_t>(at)] + 1;
              todo.push_back(static_cast<int>(next));
            }
          }
        }
      }
    }
  };
  std::deque<int> todo;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (g.MapAt(r, c) == Goal) {
        GoalDistance[static_cast<size_t>(r * cols + c)] = 0;
        todo.push_back(r * cols + c);
      }
    }
  }
  spread(GoalDistance, todo);
  std::vector<int32_t> fromStart(cells, Unreachable);
  int start = CellOfPlayer();
  Reachable = 0;
  if (start >= 0) {
    fromStart[static_cast<size_t>(start)] = 0;
    todo.push_back(start);
    spread(fromStart, todo);
    for (int32_t d : fromStart) Reachable += d != Unreachable;
  }
}

SearchRun RoundSearch::Run(double budgetSeconds, int64_t maxStates, bool fastest) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  SearchRun run;
  Reset();
  std::priority_queue<Queued, std::vector<Queued>, std::greater<Queued>> open;
  Unpack(root_.data(), 0, StartTime, nodes_[0].PlayerFrame);
  Visited.assign(Visited.size(), 0);
  open.push({Heuristic(), 0, 0});
  std::vector<uint8_t> state(StateSize);
  uint32_t best = Empty;
  int64_t expansions = 0;
  while (!open.empty()) {
    Queued q = open.top();
    open.pop();
    const Node node = nodes_[q.Node];
    // A state later met with more time left replaced this one in the table.
    if (table_[Find(StateOf(q.Node), HashOf(StateOf(q.Node)))] != q.Node) continue;
    if (best != Empty && node.Frames + 1 >= nodes_[best].Frames) continue;
    if ((++expansions & 1023) == 0) {
      std::chrono::duration<double> spent = Clock::now() - start;
      if (spent.count() > budgetSeconds) break;
    }
    if (run.States >= maxStates) break;
    for (uint8_t action : Actions) {
      Unpack(StateOf(q.Node), node.Frames, node.TimeLeft, node.PlayerFrame);
      Keys.Held = action;
      bool failed = false;
      try {
        PlayRules(P);
      } catch (const std::exception&) {
        failed = true;  // the real step would be cut short; this search stops here
      }
      P.Shell.FrameCount = static_cast<int32_t>(static_cast<uint32_t>(P.Shell.FrameCount) + 1u);
      run.States++;
      if (failed) continue;
      const int cell = CellOfPlayer();
      if (cell >= 0) Visited[static_cast<size_t>(cell)] = 1;
      if (P.Shell.Mode == GameMode::ClearTriggered && Reaching) {
        run.Found = true;
        MarkGoalCells();
        continue;
      }
      if (P.Shell.Mode == GameMode::ClearTriggered) {
        if (best == Empty || node.Frames + 1 < nodes_[best].Frames) {
          nodes_.push_back({q.Node, node.Frames + 1, P.Hero.TimeLeft, action, P.Hero.PlayerFrame});
          arena_.resize(arena_.size() + StateSize);
          Pack(arena_.data() + arena_.size() - StateSize);
          best = static_cast<uint32_t>(nodes_.size() - 1);
        }
        continue;
      }
      if (P.Shell.Mode != GameMode::Playing) continue;  // a miss or the time ran out
      Pack(state.data());
      const uint64_t hash = HashOf(state.data());
      size_t slot = Find(state.data(), hash);
      uint32_t seen = table_[slot];
      if (seen != Empty && nodes_[seen].Frames <= node.Frames + 1) continue;
      const uint32_t n = static_cast<uint32_t>(nodes_.size());
      nodes_.push_back({q.Node, node.Frames + 1, P.Hero.TimeLeft, action, P.Hero.PlayerFrame});
      arena_.insert(arena_.end(), state.begin(), state.end());
      if (seen != Empty) {
        table_[slot] = n;
      } else {
        Insert(n);
      }
      open.push({Heuristic(), node.Frames + 1, n});
    }
    if (best != Empty && !fastest) break;
  }
  run.Exhausted = open.empty();
  if (best != Empty) {
    run.Found = true;
    run.TimeLeftAtGoal = nodes_[best].TimeLeft;
    for (uint32_t n = best; n != 0; n = nodes_[n].Parent) run.Route.push_back(nodes_[n].Action);
    std::reverse(run.Route.begin(), run.Route.end());
  }
  return run;
}

// The goal cells under the points the goal test read: the player's centre
// may stop in the cell beside.
void RoundSearch::MarkGoalCells() {
  const GameDef& g = P.Game;
  for (int dx : {10, 21}) {
    for (int dy : {15, 16}) {
      const int c = (P.Hero.PlayerX + dx) / 32, r = (P.Hero.PlayerY + dy) / 32;
      if (r >= 0 && c >= 0 && r < g.Rows() && c < g.Cols() && g.MapAt(r, c) == Goal) {
        Visited[static_cast<size_t>(r * g.Cols() + c)] = 1;
      }
    }
  }
}

SearchStart StartSearch(const SolveOptions& o, const std::string& programDir) {
  SearchStart s;
  s.StartEvents = {"1 down SPACE", "2 up SPACE"};
  std::vector<ScriptEvent> events;
  std::string error;
  std::string script;
  for (const std::string& line : s.StartEvents) script += line + "\n";
  ParseScript(script, events, error);
  HeadlessPlatform platform;
  platform.SetSingleInstanceLock(false);
  auto search = std::make_shared<RoundSearch>();
  bool playing = false;
  {
    Program p(platform);
    p.Shell.ProgramDir = programDir;
    StartWatcher watcher(platform, events, [&](Program& prog, int64_t pass) {
      search->Begin(prog);
      s.StartPass = pass;
      playing = true;
    });
    RunOptions run;
    run.CommandLine = o.GamePath;
    run.MaxPasses = 200;
    run.SeedGiven = true;
    run.Seed = o.Seed;
    run.Observer = &watcher;
    Main(p, run);
    if (p.Shell.GameLoaded != 1) {
      s.Error = platform.Messages.empty() ? "the game did not load" : platform.Messages.back().Text;
      return s;
    }
  }
  if (!playing) {
    s.Error = "the round did not start from the title menu";
    return s;
  }
  s.Search = search;
  return s;
}

SearchRun RunSearch(RoundSearch& search, double budgetSeconds, int64_t maxStates, bool fastest) {
  return search.Run(budgetSeconds, maxStates, fastest);
}

}  // namespace hop
