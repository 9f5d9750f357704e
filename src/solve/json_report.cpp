/*
 * Builds the solver's JSON by hand. SolveJson gives one object per game for the reports, FactsJson
 * the level's facts, and RouteJson a cleared route. Text goes through JsonString and numbers
 * through std::to_string, and a value that does not apply is written as null.
 */
#include "solve/json_report.h"

#include <cstdio>
#include <vector>

#include "core/escape_text.h"
#include "core/seconds.h"

namespace hop {

namespace {

// For example, {"a","b"} gives ["a","b"], each item escaped by JsonString; an empty list gives [].
std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonString(items[i]);
  return out + "]";
}

// Hyphenated words, which match the keys of the batch summary, unlike the spaced words of the text
// reports.
std::string VerdictWord(SolveOutcome o) {
  switch (o) {
    case SolveOutcome::Cleared:
      return "clear";
    case SolveOutcome::Impossible:
      return "no-clear";
    case SolveOutcome::BudgetSpent:
      return "budget-spent";
    default:
      return "unreadable";
  }
}

// An empty path stands for a file that was not written, and is shown as null.
std::string FileOrNull(const std::string& path) { return path.empty() ? "null" : JsonString(path); }

}  // namespace

std::string SolveJson(const std::string& game, const SolveResult& r, int exitStatus,
                      const std::string& replay, const std::string& map) {
  const bool cleared = r.Outcome == SolveOutcome::Cleared;
  const LevelFacts& f = r.Level;
  char seconds[32];
  // Three decimals: for example, 2.3456 s gives "2.346".
  std::snprintf(seconds, sizeof seconds, "%.3f", r.Seconds);
  std::string o = "{\"game\":" + JsonString(game);
  o += ",\"title\":" + JsonString(f.Title);
  o += ",\"verdict\":\"" + VerdictWord(r.Outcome) + "\"";
  o += ",\"exit_status\":" + std::to_string(exitStatus);
  o += ",\"message\":" + JsonString(r.Message);
  o += ",\"frames\":" + (cleared ? std::to_string(r.Frames) : "null");
  o += ",\"time_left\":" + (cleared ? std::to_string(r.TimeLeftAtGoal) : "null");
  o += ",\"time_limit\":" + std::to_string(r.TimeLimit);
  o += ",\"states\":" + std::to_string(r.StatesExplored);
  o += ",\"search_exhausted\":" + std::string(r.Exhausted ? "true" : "false");
  const std::string limit = LimitWord(r.Limit);
  o += ",\"limit\":" + (limit.empty() ? std::string("null") : "\"" + limit + "\"");
  // Rounds the bytes up to whole mebibytes: 0 gives 0, 1 byte gives 1, 1048576 gives 1 and 1048577
  // gives 2.
  o += ",\"peak_memory_mb\":" + std::to_string((r.PeakBytes + (1u << 20) - 1) >> 20);
  // The clear's own time at 25 ms a frame, beside the search's.
  o += ",\"clear_seconds\":" + (cleared ? PassesAsSeconds(r.Frames) : "null");
  o += ",\"seconds\":" + std::string(seconds);
  o += ",\"load_warnings\":" + List(f.Warnings);
  o += ",\"decorations\":" + List(f.Decorations);
  // Given only when measured; SolveJob asks for measuring whenever JSON is requested.
  if (r.Measured) {
    o += ",\"reach\":{\"open_cells\":" + std::to_string(f.OpenCells) +
         ",\"reached_cells\":" + std::to_string(f.ReachedCells) +
         ",\"states\":" + std::to_string(f.ReachStates) +
         ",\"cut_short\":" + (f.ReachCut ? "true" : "false") + "}";
  } else {
    o += ",\"reach\":null";
  }
  o += ",\"unreached\":[";
  for (size_t i = 0; i < f.Unreached.size(); ++i) {
    const CellRange& c = f.Unreached[i];
    o += std::string(i ? "," : "") + "{\"row\":" + std::to_string(c.Row) +
         ",\"first_col\":" + std::to_string(c.First) + ",\"last_col\":" + std::to_string(c.Last) +
         "}";
  }
  o += "],\"lone_enemies\":[";
  // Only enemies that never meet the player are listed. The flag places the commas, because
  // skipped entries make the loop index useless for that.
  bool first = true;
  for (const EnemyTrack& t : f.Enemies) {
    if (t.MeetsPlayer) continue;
    o += std::string(first ? "" : ",") + "{\"kind\":\"" + (t.Walker ? "walker" : "bouncer") +
         "\",\"index\":" + std::to_string(t.Index) + ",\"row\":" + std::to_string(t.StartRow) +
         ",\"col\":" + std::to_string(t.StartCol) + "}";
    first = false;
  }
  o += "],\"findings\":" + List(r.Findings);
  o += ",\"replay\":" + FileOrNull(replay);
  o += ",\"map\":" + FileOrNull(map);
  return o + "}";
}

namespace {

// Positions as pairs, for example [[3,4],[5,4]].
std::string Points(const std::vector<Position>& points) {
  std::string o = "[";
  for (size_t i = 0; i < points.size(); ++i) {
    o += std::string(i ? "," : "") + "[" + std::to_string(points[i].X) + "," +
         std::to_string(points[i].Y) + "]";
  }
  return o + "]";
}

}  // namespace

std::string FactsJson(const LevelFacts& f) {
  // The keys here are camelCase and ranges use first/last, unlike SolveJson's snake_case keys and
  // first_col/last_col.
  std::string o = "{\"cols\":" + std::to_string(f.Cols) + ",\"rows\":" + std::to_string(f.Rows) +
                  ",\"startCell\":" + std::to_string(f.StartCell) + ",\"reached\":[";
  for (size_t i = 0; i < f.Reached.size(); ++i)
    o += i ? (f.Reached[i] ? ",1" : ",0") : (f.Reached[i] ? "1" : "0");
  o += "],\"unreached\":[";
  for (size_t i = 0; i < f.Unreached.size(); ++i) {
    const CellRange& c = f.Unreached[i];
    o += std::string(i ? "," : "") + "{\"row\":" + std::to_string(c.Row) +
         ",\"first\":" + std::to_string(c.First) + ",\"last\":" + std::to_string(c.Last) + "}";
  }
  o += "],\"enemies\":[";
  // Every enemy is listed here, with meetsPlayer and its points, not only the ones that never meet
  // the player.
  for (size_t i = 0; i < f.Enemies.size(); ++i) {
    const EnemyTrack& t = f.Enemies[i];
    o += std::string(i ? "," : "") + "{\"walker\":" + (t.Walker ? "true" : "false") +
         ",\"index\":" + std::to_string(t.Index) + ",\"startRow\":" + std::to_string(t.StartRow) +
         ",\"startCol\":" + std::to_string(t.StartCol) +
         ",\"meetsPlayer\":" + (t.MeetsPlayer ? "true" : "false") +
         ",\"points\":" + Points(t.Points) + "}";
  }
  return o + "],\"warnings\":" + List(f.Warnings) + ",\"decorations\":" + List(f.Decorations) + "}";
}

std::string RouteJson(const SolveResult& r) {
  // A route exists only for a clear; otherwise the result is the literal null.
  if (r.Outcome != SolveOutcome::Cleared) return "null";
  std::string jumps = "[";
  for (size_t i = 0; i < r.Route.Jumps.size(); ++i) {
    jumps += (i ? "," : "") + std::to_string(r.Route.Jumps[i]);
  }
  // Seconds are frames times 25 ms: for example, 480 frames gives "12.000".
  char seconds[32];
  // A frame is 25 ms.
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(r.Frames) * 0.025);
  // The jumps array opened above is closed by the "]" at the start of the next piece.
  return "{\"points\":" + Points(r.Route.Points) + ",\"jumps\":" + jumps +
         "],\"stomps\":" + Points(r.Route.Stomps) + ",\"frames\":" + std::to_string(r.Frames) +
         ",\"seconds\":" + seconds + "}";
}

}  // namespace hop
