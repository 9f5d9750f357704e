#include "solve/json_report.h"

#include <cstdio>
#include <vector>

#include "core/seconds.h"

namespace hop {

namespace {

// The length of the UTF-8 sequence at `i`, or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (n == 2 && c < 0xC2) return 0;
  if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
  if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && b(i + 1) >= 0x90))) {
    return 0;
  }
  return n;
}

std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonString(items[i]);
  return out + "]";
}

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

std::string FileOrNull(const std::string& path) { return path.empty() ? "null" : JsonString(path); }

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out + "\"";
}

std::string SolveJson(const std::string& game, const SolveResult& r, int exitStatus,
                      const std::string& replay, const std::string& map) {
  const bool cleared = r.Outcome == SolveOutcome::Cleared;
  const LevelFacts& f = r.Level;
  char seconds[32];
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
  o += ",\"peak_memory_mb\":" + std::to_string((r.PeakBytes + (1u << 20) - 1) >> 20);
  // The clear's own time at 25 ms a frame, beside the search's.
  o += ",\"clear_seconds\":" + (cleared ? PassesAsSeconds(r.Frames) : "null");
  o += ",\"seconds\":" + std::string(seconds);
  o += ",\"load_warnings\":" + List(f.Warnings);
  o += ",\"decorations\":" + List(f.Decorations);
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

}  // namespace hop
