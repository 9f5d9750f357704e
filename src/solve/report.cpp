/*
 * Gathers a level's facts for the solver's report and turns them into text lines. MeasureLevel
 * fills LevelFacts in this order: the map's cells and start cell, warnings from the tile codes and
 * sound files, a separate reaching search from the start with the enemies removed, reach merged
 * from that pass, the route search and the route, open and reached cell counts, runs of unreached
 * cells, and each enemy followed alone over the time limit. It restarts the caller's search
 * several times and leaves it at the round start. FactLines turns the finished facts into report
 * lines.
 */
#include "solve/report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "game/loader.h"
#include "play/enemies.h"
#include "solve/search.h"

namespace hop {

namespace {

size_t CellCount(const GameDef& g) {
  // Multiplied in size_t so large maps do not overflow int.
  return static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols());
}

// The map cell a box at (x, y) has its centre in, or -1 off the map.
int CellOf(const GameDef& g, int x, int y) {
  // +16 moves a box's top left to its centre: x = 47 gives column 1, x = 48 column 2. Division
  // truncates toward zero, so x from -47 to 15 all give column 0, and only x of -48 or less gives
  // -1.
  const int c = (x + 16) / 32, r = (y + 16) / 32;
  return r >= 0 && c >= 0 && r < g.Rows() && c < g.Cols() ? r * g.Cols() + c : -1;
}

// The map's own facts: no start cell, tile codes drawn from outside the
// sheet, codes the rules never read (decorations), goal cells.
void MapFacts(const GameDef& g, const Surface& sheet, LevelFacts& f, bool& goals) {
  // Scans no further than both the cell count and the map's size. The std::map keeps codes in
  // ascending order, so warnings come out by code, each with its count and first cell. A code is
  // flagged when its sheet cell is negative, its 32-pixel column ends past the sheet's width, or
  // the sheet is under 32 high. Codes outside Empty..Goal count as decorations.
  const size_t cells = CellCount(g);
  bool start = false;
  goals = false;
  std::map<int, std::pair<int, int>> codes;  // code -> count, first cell
  for (size_t i = 0; i < cells && i < g.Map->size(); ++i) {
    const int16_t code = (*g.Map)[i];
    start = start || code == PlayerStart;
    goals = goals || code == Goal;
    auto& [count, first] = codes[code];
    if (count++ == 0) first = static_cast<int>(i);
  }
  if (!start) f.Warnings.push_back("no start cell; the player starts at the top left");
  if (!goals) f.Warnings.push_back("no goal cell");
  for (const auto& [code, seen] : codes) {
    const std::string where = " (" + std::to_string(seen.first) +
                              (seen.first == 1 ? " cell" : " cells") + ", first at row " +
                              std::to_string(seen.second / g.Cols()) + " col " +
                              std::to_string(seen.second % g.Cols()) + ")";
    const int sheetCell = SheetCellOf(static_cast<int16_t>(code));
    if (sheetCell < 0 || (sheetCell + 1) * 32 > sheet.W || sheet.H < 32) {
      f.Warnings.push_back("tile code " + std::to_string(code) + " is drawn from sheet cell " +
                           std::to_string(sheetCell) + ", outside the " + std::to_string(sheet.W) +
                           " x " + std::to_string(sheet.H) + " tile sheet" + where);
    }
    if (code < Empty || code > Goal) {
      f.Decorations.push_back("tile code " + std::to_string(code) + " is only drawn" + where);
    }
  }
}

// Sound files the game names that are not there to play.
void SoundWarnings(const GameDef& g, std::vector<std::string>& out) {
  for (const std::string* file :
       {&g.JumpSoundFile, &g.EnemySoundFile, &g.ClearSoundFile, &g.GameOverSoundFile, &g.BgmFile}) {
    // Backslashes become forward slashes before the check, and empty names are skipped.
    std::string path = g.GameDir + *file;
    std::replace(path.begin(), path.end(), '\\', '/');
    // The error_code overload keeps a failing filesystem query from throwing; it just counts as
    // the file not being there.
    std::error_code ec;
    if (!file->empty() && !std::filesystem::is_regular_file(path, ec)) {
      out.push_back("sound " + *file + " does not open");
    }
  }
}

// Open cells the player never reached, as runs of one row.
std::vector<CellRange> UnreachedRanges(const GameDef& g, const std::vector<uint8_t>& reached) {
  // Scans each row left to right, extending a run while the next cell is open and unreached. Runs
  // come out in row, then column order, and FactLines groups them by row relying on that.
  std::vector<CellRange> out;
  for (int r = 0; r < g.Rows(); ++r) {
    for (int c = 0; c < g.Cols();) {
      auto open = [&](int col) {
        const size_t i = static_cast<size_t>(r * g.Cols() + col);
        return (*g.Map)[i] != Block && !reached[i];
      };
      if (!open(c)) {
        ++c;
        continue;
      }
      int last = c;
      while (last + 1 < g.Cols() && open(last + 1)) ++last;
      out.push_back({r, c, last});
      c = last + 1;
    }
  }
  return out;
}

// The player's space: every cell its box touched, taken as the cells its
// centre visited and their neighbours.
std::vector<uint8_t> PlayerSpace(const GameDef& g, const std::vector<uint8_t>& visited) {
  // Marks the 3 x 3 block around each visited cell, clipped to the map, since a 32-pixel box
  // centred in one cell can overlap its neighbours.
  std::vector<uint8_t> space(CellCount(g), 0);
  for (int r = 0; r < g.Rows(); ++r) {
    for (int c = 0; c < g.Cols(); ++c) {
      if (!visited[static_cast<size_t>(r * g.Cols() + c)]) continue;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          if (r + dr >= 0 && r + dr < g.Rows() && c + dc >= 0 && c + dc < g.Cols()) {
            space[static_cast<size_t>((r + dr) * g.Cols() + c + dc)] = 1;
          }
        }
      }
    }
  }
  return space;
}

// Enemies move on their own whatever the player does, so each is followed
// alone from the round's start for the whole time limit.
std::vector<EnemyTrack> FollowEnemies(RoundSearch& search, const std::vector<uint8_t>& space) {
  // Restarted before and after, so every enemy starts at the round's start and the search is left
  // there. Each frame records every active enemy's position before stepping, dropping repeats so a
  // standing enemy adds one point. MeetsPlayer is set once the enemy's centre cell lies in the
  // player's space. An exception from RunEnemies ends the following for all enemies, keeping the
  // points recorded so far.
  Program& p = search.P;
  search.Restart();
  std::vector<EnemyTrack> tracks;
  for (const EnemyId id : p.Foes.All()) {
    tracks.push_back({id.Kind == EnemyKind::Walker,
                      id.Index,
                      (p.Foes.Y(id) + 16) / 32,
                      (p.Foes.X(id) + 16) / 32,
                      false,
                      {}});
  }
  for (int frame = 0; frame <= search.StartTime; ++frame) {
    const Enemies& e = p.Foes;
    for (EnemyTrack& t : tracks) {
      const EnemyId id{t.Walker ? EnemyKind::Walker : EnemyKind::Bouncer, t.Index};
      if (!e.Active(id)) continue;
      const Position at{e.X(id), e.Y(id)};
      const int cell = CellOf(p.Game, at.X, at.Y);
      if (cell >= 0 && space[static_cast<size_t>(cell)]) t.MeetsPlayer = true;
      if (t.Points.empty() || t.Points.back().X != at.X || t.Points.back().Y != at.Y) {
        t.Points.push_back(at);
      }
    }
    try {
      RunEnemies(p, false);
    } catch (const std::exception&) {
      break;
    }
  }
  search.Restart();
  return tracks;
}

// Every player state reachable from the start with the enemies gone and
// the clock held still, within the budget.
struct Reach {
  // Visited is indexed like the map; Cleared means the pass found a clear.
  std::vector<uint8_t> Visited;
  bool Exhausted = false, Cleared = false;
  int64_t States = 0, Failures = 0;
  size_t PeakBytes = 0;
};
Reach ReachFromStart(RoundSearch& search, double budgetSeconds, int64_t maxStates, size_t maxBytes,
                     const std::atomic<bool>* interrupt) {
  // The pass runs on its own RoundSearch from a copy of the start state with BouncerLast and
  // WalkerLast set to -1; the caller's search is only restarted and copied.
  search.Restart();
  ProgramState alone = PlayCopy(search.P);
  alone.Foes.BouncerLast = -1;
  alone.Foes.WalkerLast = -1;
  auto pass = std::make_unique<RoundSearch>();
  pass->Reaching = true;
  pass->Begin(alone);
  pass->MaxBytes = maxBytes;
  pass->Interrupt = interrupt;
  const SearchRun run = pass->Run(budgetSeconds, maxStates, true);
  return {pass->Visited, run.Exhausted, run.Found, run.States, run.Failures, run.PeakBytes};
}

}  // namespace

size_t MeasureLevel(RoundSearch& search, const SearchRun& run, const RouteTrack& route,
                    double budgetSeconds, int64_t maxStates, size_t maxBytes,
                    const std::atomic<bool>* interrupt, LevelFacts& f) {
  const GameDef& g = search.P.Game;
  f.Title = g.GameTitle;
  f.Cols = g.Cols();
  f.Rows = g.Rows();
  // Only Rows x Cols codes are copied, even if the map holds more.
  f.Codes.assign(g.Map->begin(), g.Map->begin() + static_cast<std::ptrdiff_t>(CellCount(g)));
  search.Restart();
  f.StartCell = CellOf(g, search.P.Hero.PlayerX, search.P.Hero.PlayerY);
  bool goals = false;
  MapFacts(g, search.P.Gfx.TileSheet, f, goals);
  SoundWarnings(g, f.Warnings);
  const Reach reach = ReachFromStart(search, budgetSeconds, maxStates, maxBytes, interrupt);
  f.ReachCut = !reach.Exhausted;
  f.ReachStates = reach.States;
  // The route search and the route itself met the enemies, whose stomps may
  // lift the player where it could not go alone.
  f.Reached = reach.Visited;
  // Indexes search.Visited at every index of f.Reached, so it must be at least as long.
  for (size_t i = 0; i < f.Reached.size(); ++i) f.Reached[i] |= search.Visited[i];
  for (const Position& at : route.Points) {
    const int cell = CellOf(g, at.X, at.Y);
    if (cell >= 0) f.Reached[static_cast<size_t>(cell)] = 1;
  }
  // A step that failed went on cut short: the pass no longer holds every state.
  f.GoalOutOfReach = goals && !reach.Cleared && !run.Found && !f.ReachCut && reach.Failures == 0;
  if (goals && !reach.Cleared && !run.Found) {
    f.Warnings.push_back(f.ReachCut ? "no goal cell was reached within the budget"
                                    : "no goal cell can be reached");
  }
  f.OpenCells = f.ReachedCells = 0;
  for (size_t i = 0; i < f.Reached.size(); ++i) {
    // Only non-Block cells count, as open cells and as reached ones.
    if ((*g.Map)[i] == Block) continue;
    f.OpenCells++;
    f.ReachedCells += f.Reached[i] != 0;
  }
  f.Unreached = UnreachedRanges(g, f.Reached);
  // The enemies are followed against the merged reach, widened by PlayerSpace; the reach pass's
  // peak memory is returned to the caller.
  f.Enemies = FollowEnemies(search, PlayerSpace(g, f.Reached));
  return reach.PeakBytes;
}

// Lines come in a fixed order: warnings, decorations, the reach summary, unreached runs a line per
// row, then enemies that never meet the player.
void FactLines(const LevelFacts& f, std::vector<std::string>& out) {
  for (const std::string& w : f.Warnings) out.push_back("load warning: " + w);
  for (const std::string& d : f.Decorations) out.push_back("decoration: " + d);
  out.push_back("the player's reach: " + std::to_string(f.ReachedCells) + " of " +
                std::to_string(f.OpenCells) + " open cells" +
                (f.ReachCut ? " (cut short: the budget ran out after " +
                                  std::to_string(f.ReachStates) + " states)"
                            : " (every player state from the start, ignoring the clock and "
                              "the enemies)"));
  const std::string lead = f.ReachCut ? "not reached by the player within the budget: "
                                      : "never reached by the player: ";
  for (size_t i = 0; i < f.Unreached.size();) {
    const int row = f.Unreached[i].Row;
    std::string cols;
    // Joins a row's runs: {3, 0, 2} and {3, 5, 5} give "row 3: cols 0-2, 5".
    for (; i < f.Unreached.size() && f.Unreached[i].Row == row; ++i) {
      const CellRange& c = f.Unreached[i];
      cols += (cols.empty() ? "" : ", ") + std::to_string(c.First);
      if (c.Last > c.First) cols += "-" + std::to_string(c.Last);
    }
    out.push_back(lead + "row " + std::to_string(row) + ": cols " + cols);
  }
  for (const EnemyTrack& t : f.Enemies) {
    if (t.MeetsPlayer) continue;
    out.push_back(std::string(t.Walker ? "walker " : "bouncer ") + std::to_string(t.Index) +
                  " (starts at row " + std::to_string(t.StartRow) + " col " +
                  std::to_string(t.StartCol) + ") never reaches the player's space");
  }
}

}  // namespace hop
