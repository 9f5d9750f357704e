#include "solve/report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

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

size_t CellCount(const GameDef& g) {
  return static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols());
}

// The map cell a box at (x, y) has its centre in, or -1 off the map.
int CellOf(const GameDef& g, int x, int y) {
  const int c = (x + 16) / 32, r = (y + 16) / 32;
  return r >= 0 && c >= 0 && r < g.Rows() && c < g.Cols() ? r * g.Cols() + c : -1;
}

// A map with no start cell, and tile codes the play rules do not know.
void MapWarnings(const GameDef& g, std::vector<std::string>& out) {
  const size_t cells = CellCount(g);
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
}

// Sound files the game names that are not there to play.
void SoundWarnings(const GameDef& g, std::vector<std::string>& out) {
  for (const std::string* file :
       {&g.JumpSoundFile, &g.EnemySoundFile, &g.ClearSoundFile, &g.GameOverSoundFile, &g.BgmFile}) {
    std::string path = g.GameDir + *file;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code ec;
    if (!file->empty() && !std::filesystem::is_regular_file(path, ec)) {
      out.push_back("load warning: sound " + *file + " does not open");
    }
  }
}

// Open cells the player's centre was never in.
void UnreachedCells(const GameDef& g, const std::vector<uint8_t>& visited, bool exhausted,
                    std::vector<std::string>& out) {
  const std::string reach =
      exhausted ? "never reached by the player: " : "not reached by the player within the budget: ";
  const size_t cells = CellCount(g);
  std::vector<uint8_t> unreached(cells, 0);
  for (size_t i = 0; i < cells; ++i) {
    unreached[i] = g.Map[i] != Block && !visited[i];
  }
  CellLines(g, unreached, reach, out);
}

// The player's space: every cell its box touched, taken as the cells its
// centre visited and their neighbours.
std::vector<uint8_t> PlayerSpace(const GameDef& g, const std::vector<uint8_t>& visited) {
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

// Per enemy: it was once in the player's space.
struct Meetings {
  std::vector<uint8_t> Bouncers, Walkers;
};

// Enemies move on their own whatever the player does, so each is followed
// alone from the round's start for the whole time limit.
Meetings FollowEnemies(RoundSearch& search, const std::vector<uint8_t>& space) {
  Program& p = search.P;
  auto inSpace = [&](int x, int y) {
    const int cell = CellOf(p.Game, x, y);
    return cell >= 0 && space[static_cast<size_t>(cell)];
  };
  Meetings meets{std::vector<uint8_t>(static_cast<size_t>(search.Bouncers), 0),
                 std::vector<uint8_t>(static_cast<size_t>(search.Walkers), 0)};
  search.Restart();
  for (int frame = 0; frame <= search.StartTime; ++frame) {
    const Enemies& e = p.Foes;
    for (size_t i = 0; i < meets.Bouncers.size(); ++i) {
      if (inSpace(e.BouncerX[i], e.BouncerY[i])) meets.Bouncers[i] = 1;
    }
    for (size_t i = 0; i < meets.Walkers.size(); ++i) {
      if (inSpace(e.WalkerX[i], e.WalkerY[i])) meets.Walkers[i] = 1;
    }
    try {
      RunEnemies(p, false);
    } catch (const std::exception&) {
      break;
    }
  }
  search.Restart();
  return meets;
}

// The enemies that never met the player's space, named by where they start
// (`foes` as at the round's start).
void LoneEnemies(const Enemies& foes, const Meetings& meets, std::vector<std::string>& out) {
  auto line = [&](const std::string& kind, size_t i, int x, int y) {
    out.push_back(kind + " " + std::to_string(i) + " (starts at row " +
                  std::to_string((y + 16) / 32) + " col " + std::to_string((x + 16) / 32) +
                  ") never reaches the player's space");
  };
  for (size_t i = 0; i < meets.Walkers.size(); ++i) {
    if (!meets.Walkers[i]) line("walker", i, foes.WalkerX[i], foes.WalkerY[i]);
  }
  for (size_t i = 0; i < meets.Bouncers.size(); ++i) {
    if (!meets.Bouncers[i]) line("bouncer", i, foes.BouncerX[i], foes.BouncerY[i]);
  }
}

}  // namespace

void LevelReport(RoundSearch& search, const SearchRun& run, std::vector<std::string>& out) {
  const GameDef& g = search.P.Game;
  MapWarnings(g, out);
  SoundWarnings(g, out);
  UnreachedCells(g, search.Visited, run.Exhausted, out);
  const Meetings meets = FollowEnemies(search, PlayerSpace(g, search.Visited));
  LoneEnemies(search.P.Foes, meets, out);
}

}  // namespace hop
