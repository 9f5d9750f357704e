// The search's set-up: the round's start from the title menu, and the
// guide to the goal.
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/paths.h"
#include "platform/headless/headless_platform.h"
#include "platform/picture_header.h"
#include "services/script.h"
#include "shell/main_loop.h"
#include "solve/search.h"

namespace hop {

namespace {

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

}  // namespace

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

namespace {

// The machine of the first load: a tile sheet whose pixels alone would pass
// the memory limit is refused from its header, before it is decoded.
class BudgetPlatform : public HeadlessPlatform {
 public:
  explicit BudgetPlatform(size_t budget) : budget_(budget) {}
  size_t RefusedBytes = 0;  // what the refused sheet would have needed

  PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) override {
    std::ifstream in(PathOf(path), std::ios::binary);
    const std::optional<PictureHeader> h = ReadPictureHeader(in);
    if (h && PictureFits(*h)) {
      const size_t needs = SheetLoadBytes(static_cast<size_t>(h->W) * static_cast<size_t>(h->H));
      if (needs > budget_) {
        RefusedBytes = needs;
        error = "over the memory limit";
        return PictureLoad::TooLarge;
      }
    }
    return HeadlessPlatform::LoadPicture(path, out, error);
  }

 private:
  size_t budget_;
};

}  // namespace

SearchStart StartSearch(const SolveOptions& o, const std::string& programDir) {
  SearchStart s;
  s.StartEvents = {"1 down SPACE", "2 up SPACE"};
  std::vector<ScriptEvent> events;
  std::string error;
  std::string script;
  for (const std::string& line : s.StartEvents) script += line + "\n";
  ParseScript(script, events, error);
  const size_t budget = static_cast<size_t>(std::max<int64_t>(o.MaxMemoryMB, 1)) << 20;
  BudgetPlatform platform(budget);
  platform.SetSingleInstanceLock(false);
  auto search = std::make_shared<RoundSearch>();
  bool playing = false;
  {
    Program p(platform);
    p.Shell.ProgramDir = programDir;
    StartWatcher watcher(platform, events, [&](Program& prog, int64_t pass) {
      // Refused before the searches copy anything of the level.
      s.LevelBytes = LevelBytes(prog);
      s.HeldBytes = ProgramBytes(prog);
      s.TooLarge = s.LevelBytes > budget;
      if (!s.TooLarge) {
        // The pictures are shared with the search, not copied.
        search->Begin(PlayCopy(prog));
      }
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
    if (platform.RefusedBytes > 0) {
      s.LevelBytes = platform.RefusedBytes;
      s.HeldBytes = ProgramBytes(p);  // all the refused load made
      s.TooLarge = true;
      return s;
    }
    if (p.Shell.GameLoaded != 1) {
      s.Error = platform.Messages.empty() ? "the game did not load" : platform.Messages.back().Text;
      return s;
    }
  }
  if (!playing) {
    s.Error = "the round did not start from the title menu";
    return s;
  }
  if (!s.TooLarge) s.Search = search;
  return s;
}

// One full copy of the program: the loaded game's map and the cells it is
// drawn with (two bytes a cell each), its screen and pictures.
size_t ProgramBytes(const ProgramState& s) {
  return sizeof(ProgramState) + s.Game.Map->capacity() * sizeof(int16_t) +
         s.Gfx.Level->SheetCells.capacity() * sizeof(int16_t) +
         (s.Gfx.TileSheet->Px.size() + s.Gfx.ScreenBuffer.Px.size() +
          s.Gfx.BackdropStrip->Px.size()) *
             sizeof(Colour);
}

size_t SheetLoadBytes(size_t pixels) { return 3 * pixels * sizeof(Colour); }

// The copies alive at once: the search's own (with the pictures, for the
// map) and, in turn, the proof's two with the one they are made from, or
// the reach pass's with its source, all sharing the pictures (PlayCopy); or
// the confirming run's load of the game beside the search's, whose sheet
// is held twice while it is decoded. Each of the four searches keeps, per
// map cell, its distances to the goal and from the start (4 bytes each,
// the second with its queue while made) and the cells visited; the report
// keeps the map's codes and the cells reached.
size_t LevelBytes(const ProgramState& s) {
  constexpr size_t PlayCopies = 3;
  constexpr size_t SearchMaps = 4;
  constexpr size_t SearchBytesPerCell = 4 + 4 + 4 + 1;
  constexpr size_t ReportBytesPerCell = 2 + 1 + 1 + 1;
  const size_t cells = static_cast<size_t>(std::max(0, s.Game.Rows())) *
                       static_cast<size_t>(std::max(0, s.Game.Cols()));
  const size_t full = ProgramBytes(s);
  const size_t sheet = s.Gfx.TileSheet->Px.size();
  const size_t play = full - (sheet + s.Gfx.BackdropStrip->Px.size()) * sizeof(Colour);
  const size_t load = 2 * full + sheet * sizeof(Colour);
  return std::max(full + PlayCopies * play, load) +
         cells * (SearchMaps * SearchBytesPerCell + ReportBytesPerCell);
}

SearchRun RunSearch(RoundSearch& search, double budgetSeconds, int64_t maxStates, bool fastest) {
  return search.Run(budgetSeconds, maxStates, fastest);
}

}  // namespace hop
