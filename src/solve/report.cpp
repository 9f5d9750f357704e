#include "solve/report.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "play/enemies.h"
#include "solve/search.h"

namespace hop {

namespace {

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

}  // namespace

// The level report: load warnings, cells never reached, enemies that never
// meet the player's space. Enemies move on their own whatever the player
// does, so each is followed alone for the whole time limit.
void LevelReport(RoundSearch& search, const SearchRun& run, std::vector<std::string>& out) {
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

}  // namespace hop
