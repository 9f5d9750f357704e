#include "solve/solver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <queue>
#include <string_view>

#include "core/virtual_keys.h"
#include "platform/headless/headless_platform.h"
#include "play/enemies.h"
#include "play/player.h"
#include "replay/playback_folder.h"
#include "services/key_gate.h"
#include "services/script.h"
#include "shell/main_loop.h"
#include "sim/sim.h"

namespace hop {

namespace {

// Actions: keys held through one frame.
constexpr uint8_t HoldLeft = 1, HoldRight = 2, HoldJump = 4;
constexpr uint8_t Actions[] = {
    0, HoldLeft, HoldRight, HoldJump, HoldLeft | HoldJump, HoldRight | HoldJump};

constexpr int32_t Unreachable = 1 << 28;

// The machine as the play rules meet it during a search: the held keys, an
// active window, a music channel that is always playing. Nothing is drawn.
class SearchPlatform : public Platform {
 public:
  int Left = vk::Left, Right = vk::Right, Jump = vk::Space;
  uint8_t Held = 0;

  bool ClaimSingleInstance(const std::string&) override { return true; }
  uint64_t TimeOfDaySeed() override { return 1; }
  uint32_t Ticks() override { return 0; }
  void Idle(uint32_t) override {}
  int PumpEvents() override { return 0; }
  void ShowWindow() override {}
  void CloseWindow() override {}
  void SetCaption(const std::string&) override {}
  void Present(const Surface&) override {}
  bool IsActiveWindow() override { return true; }
  bool QueryKey(int vk) override {
    return (vk == Left && (Held & HoldLeft)) || (vk == Right && (Held & HoldRight)) ||
           (vk == Jump && (Held & HoldJump));
  }
  void MessageBox(MessageIcon, const std::string&, const std::string&) override {}
  std::string AskOpenFile(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {
    return {};
  }
  bool Media(const MediaRequest&, ChannelMode& mode) override {
    mode = ChannelMode::Playing;
    return true;
  }
  PictureLoad LoadPicture(const std::string&, Surface&, std::string& error) override {
    error = "no pictures in a search";
    return PictureLoad::NotAPicture;
  }
  void DrawText(Surface&, int, int, int, Colour, const std::string&) override {}
};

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

// The search: nodes of packed states in one arena, a hash table over them,
// and a queue ordered by the distance to the goal, then by frames.
class RoundSearch {
 public:
  SearchPlatform Keys;
  Program P{Keys};
  int32_t StartFrame = 0;
  int16_t StartTime = 0;
  std::array<int, 8> Keys8{};  // the bound keys, whose gates the state holds
  int Bouncers = 0, Walkers = 0;
  size_t StateSize = 0;
  std::vector<int32_t> GoalDistance;  // per map cell, in cells
  std::vector<uint8_t> Visited;       // per map cell: the player's centre was there
  int Reachable = 0;

  void Begin(const Program& from) {
    P.Shell.Mode = from.Shell.Mode;
    P.Shell.FrameCount = from.Shell.FrameCount;
    P.Shell.Random = from.Shell.Random;
    P.Shell.ProgramDir = from.Shell.ProgramDir;
    P.Shell.GameLoaded = from.Shell.GameLoaded;
    P.Config = from.Config;
    P.Game = from.Game;
    P.Hero = from.Hero;
    P.Foes = from.Foes;
    P.Save = from.Save;
    P.End = from.End;
    P.KeyGate = from.KeyGate;
    P.Gfx.Level = from.Gfx.Level;  // the enemies' borders are the canvas's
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

  // Packs the state that decides the future. Time left and the frame count
  // are kept out: they only count down, so the node keeps them and a state
  // met again with more time left is searched again. Key gates are kept
  // relative to the frame count; any gate in the past reads the same.
  void Pack(uint8_t* at) const {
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

  void Unpack(const uint8_t* at, int32_t frames, int16_t timeLeft, uint8_t playerFrame) {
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
    h.TimeLeft = timeLeft;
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

  int CellOfPlayer() const {
    const int col = (P.Hero.PlayerX + 16) / 32, row = (P.Hero.PlayerY + 16) / 32;
    if (row < 0 || col < 0 || row >= P.Game.Rows() || col >= P.Game.Cols()) return -1;
    return row * P.Game.Cols() + col;
  }

  int32_t Heuristic() const {
    int cell = CellOfPlayer();
    return cell < 0 ? Unreachable : GoalDistance[static_cast<size_t>(cell)];
  }

  SearchRun Run(double budgetSeconds, int64_t maxStates, bool fastest);
  // Puts the program back at the round's start.
  void Restart() { Unpack(root_.data(), 0, StartTime, rootFrame_); }

  struct Node {
    uint32_t Parent;
    int32_t Frames;
    int16_t TimeLeft;
    uint8_t Action;
    uint8_t PlayerFrame;
  };

 private:
  struct Queued {
    int32_t H, G;
    uint32_t Node;
    bool operator>(const Queued& o) const { return H != o.H ? H > o.H : G > o.G; }
  };

  void MapDistances();
  void Reset() {
    nodes_.clear();
    arena_.clear();
    table_.assign(1 << 16, Empty);
    used_ = 0;
    nodes_.push_back({0, 0, StartTime, 0, rootFrame_});
    arena_ = root_;
    Insert(0);
  }
  uint64_t HashOf(const uint8_t* at) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(at), StateSize));
  }
  const uint8_t* StateOf(uint32_t n) const { return arena_.data() + n * StateSize; }
  // The table slot holding this state, or the empty slot where it would go.
  size_t Find(const uint8_t* state, uint64_t hash) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t n = table_[i];
      if (n == Empty || std::memcmp(StateOf(n), state, StateSize) == 0) return i;
    }
  }
  void Insert(uint32_t n) {
    if (2 * (used_ + 1) > table_.size()) Grow();
    size_t slot = Find(StateOf(n), HashOf(StateOf(n)));
    if (table_[slot] == Empty) used_++;
    table_[slot] = n;
  }
  void Grow() {
    std::vector<uint32_t> old = std::move(table_);
    table_.assign(old.size() * 2, Empty);
    for (uint32_t n : old) {
      if (n != Empty) table_[Find(StateOf(n), HashOf(StateOf(n)))] = n;
    }
  }

  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  std::vector<Node> nodes_;
  std::vector<uint8_t> arena_;
  std::vector<uint8_t> root_;
  uint8_t rootFrame_ = 0;
  std::vector<uint32_t> table_;
  size_t used_ = 0;
};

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

namespace {

// The route as key events, from the pass after `startPass` on.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void RouteEvents(const std::vector<uint8_t>& route, int64_t startPass, const Settings& keys,
                 std::vector<std::string>& lines) {
  const std::pair<uint8_t, int> held[] = {
      {HoldLeft, keys.KeyLeft}, {HoldRight, keys.KeyRight}, {HoldJump, keys.KeyJump}};
  uint8_t before = 0;
  for (size_t i = 0; i < route.size(); ++i) {
    const int64_t pass = startPass + 1 + static_cast<int64_t>(i);
    for (const auto& [bit, key] : held) {
      if ((route[i] & bit) && !(before & bit)) {
        lines.push_back(std::to_string(pass) + " down " + ScriptKeyName(key));
      }
      if (!(route[i] & bit) && (before & bit)) {
        lines.push_back(std::to_string(pass) + " up " + ScriptKeyName(key));
      }
    }
    before = route[i];
  }
}

// Plays the replay in the runner: true when it reproduces the clear.
bool Confirm(ReplayData& replay, const std::string& programDir, std::string& error) {
  std::string script;
  for (const std::string& line : replay.EventLines) script += line + "\n";
  replay.Events.clear();
  if (!ParseScript(script, replay.Events, error)) return false;
  ReplayFolder folder;
  if (!folder.Prepare(programDir, replay, error)) return false;
  std::string file = folder.Path() + "/route.hopscape-replay";
  // First run: the digests along the way.
  {
    ReplayData unchecked = replay;
    unchecked.Checks.clear();
    WriteText(file, ReplayText(unchecked));
    SimOptions o;
    o.ProgramDir = programDir;
    o.ReplayFile = file;
    SimResult result;
    if (RunSim(o, error, &result) != 0) return false;
    for (const auto& [pass, digest] : result.Digests) replay.Checks.push_back({pass, digest});
  }
  // Second run: the replay as written, checks and all, must end on the clear.
  WriteText(file, ReplayText(replay));
  SimOptions o;
  o.ProgramDir = programDir;
  o.ReplayFile = file;
  SimResult result;
  if (RunSim(o, error, &result) != 0) return false;
  if (result.Mode != static_cast<int>(GameMode::ClearTriggered)) {
    error = "the replay of the route does not end on the clear";
    return false;
  }
  return true;
}

// "row 3: cols 5-9, 12" for the marked cells of each row, one line a row.
void CellLines(const GameDef& g, const std::vector<uint8_t>& marked, const std::string& lead,
               std::vector<std::string>& out) {
  for (int r = 0; r < g.Rows(); ++r) {
    std::string cols;
    for (int c = 0; c < g.Cols();) {
      if (!marked[static_cast<size_t>(r * g.Cols() + c)]) {
        ++c;
        continue;
      }
      int last = c;
      while (last + 1 < g.Cols() && marked[static_cast<size_t>(r * g.Cols() + last + 1)]) ++last;
      cols += (cols.empty() ? "" : ", ") + std::to_string(c);
      if (last > c) cols += "-" + std::to_string(last);
      c = last + 1;
    }
    if (!cols.empty()) out.push_back(lead + "row " + std::to_string(r) + ": cols " + cols);
  }
}

// The level report: load warnings, cells never reached, enemies that never
// meet the player's space. Enemies move on their own whatever the player
// does, so each is followed alone for the whole time limit.
void Report(RoundSearch& search, const SearchRun& run, std::vector<std::string>& out) {
  Program& p = search.P;
  const GameDef& g = p.Game;
  const size_t cells = static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols());
  bool start = false;
  std::map<int, std::pair<int, int>> ignored;  // code -> count, first cell
  for (size_t i = 0; i < cells && i < g.Map.size(); ++i) {
    const int16_t code = g.Map[i];
    start = start || code == PlayerStart;
    if (code < Empty || code > Goal) {
      auto& [count, first] = ignored[code];
      if (count++ == 0) first = static_cast<int>(i);
    }
  }
  if (!start) out.push_back("load warning: no start cell; the player starts at the top left");
  for (const auto& [code, seen] : ignored) {
    out.push_back("load warning: tile code " + std::to_string(code) +
                  " has no rule, it is only drawn (" + std::to_string(seen.first) +
                  (seen.first == 1 ? " cell" : " cells") + ", first at row " +
                  std::to_string(seen.second / g.Cols()) + " col " +
                  std::to_string(seen.second % g.Cols()) + ")");
  }
  for (const std::string* file :
       {&g.JumpSoundFile, &g.EnemySoundFile, &g.ClearSoundFile, &g.GameOverSoundFile, &g.BgmFile}) {
    std::string path = g.GameDir + *file;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code ec;
    if (!file->empty() && !std::filesystem::is_regular_file(path, ec)) {
      out.push_back("load warning: sound " + *file + " does not open");
    }
  }
  const std::string reach = run.Exhausted ? "never reached by the player: "
                                          : "not reached by the player within the budget: ";
  std::vector<uint8_t> unreached(cells, 0);
  for (size_t i = 0; i < cells; ++i) {
    unreached[i] = g.Map[i] != Block && !search.Visited[i];
  }
  CellLines(g, unreached, reach, out);

  // The player's space: every cell its box touched, taken as the cells its
  // centre visited and their neighbours.
  std::vector<uint8_t> space(cells, 0);
  for (int r = 0; r < g.Rows(); ++r) {
    for (int c = 0; c < g.Cols(); ++c) {
      if (!search.Visited[static_cast<size_t>(r * g.Cols() + c)]) continue;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          if (r + dr >= 0 && r + dr < g.Rows() && c + dc >= 0 && c + dc < g.Cols()) {
            space[static_cast<size_t>((r + dr) * g.Cols() + c + dc)] = 1;
          }
        }
      }
    }
  }
  auto cellOf = [&](int x, int y) {
    const int c = (x + 16) / 32, r = (y + 16) / 32;
    return r >= 0 && c >= 0 && r < g.Rows() && c < g.Cols() ? r * g.Cols() + c : -1;
  };
  search.Restart();
  std::vector<uint8_t> bouncerMeets(static_cast<size_t>(search.Bouncers), 0);
  std::vector<uint8_t> walkerMeets(static_cast<size_t>(search.Walkers), 0);
  for (int frame = 0; frame <= search.StartTime; ++frame) {
    for (int i = 0; i < search.Bouncers; ++i) {
      int cell = cellOf(p.Foes.BouncerX[i], p.Foes.BouncerY[i]);
      if (cell >= 0 && space[static_cast<size_t>(cell)]) bouncerMeets[static_cast<size_t>(i)] = 1;
    }
    for (int i = 0; i < search.Walkers; ++i) {
      int cell = cellOf(p.Foes.WalkerX[i], p.Foes.WalkerY[i]);
      if (cell >= 0 && space[static_cast<size_t>(cell)]) walkerMeets[static_cast<size_t>(i)] = 1;
    }
    try {
      RunEnemies(p, false);
    } catch (const std::exception&) {
      break;
    }
  }
  search.Restart();
  auto home = [&](int x, int y) {
    return " (starts at row " + std::to_string((y + 16) / 32) + " col " +
           std::to_string((x + 16) / 32) + ")";
  };
  for (int i = 0; i < search.Walkers; ++i) {
    if (!walkerMeets[static_cast<size_t>(i)]) {
      out.push_back("walker " + std::to_string(i) + home(p.Foes.WalkerX[i], p.Foes.WalkerY[i]) +
                    " never reaches the player's space");
    }
  }
  for (int i = 0; i < search.Bouncers; ++i) {
    if (!bouncerMeets[static_cast<size_t>(i)]) {
      out.push_back("bouncer " + std::to_string(i) + home(p.Foes.BouncerX[i], p.Foes.BouncerY[i]) +
                    " never reaches the player's space");
    }
  }
}

}  // namespace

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
  if (!folder.Prepare(o.ProgramDir, replay, r.Message)) {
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
    if (Confirm(replay, o.ProgramDir, r.Message)) {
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
    Report(search, run, r.Findings);
  }
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return r;
}

}  // namespace hop
