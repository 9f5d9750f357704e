/*
 * Turns the player's library of games into versioned, line-based text and back. LibraryText writes
 * a header line and then, for each game, a block running from "game" to "end" of key=value lines.
 * ReadLibraryText checks the header and version, then reads those blocks, handing each key=value
 * line to ReadField, which checks its value and stores it. Reading builds a local list and moves
 * it into the caller's only on full success, so a Newer or Broken result leaves `games` empty.
 */
#include "services/library_file.h"

#include <sstream>

#include "core/clip_text.h"
#include "core/escape_text.h"
#include "core/hex.h"
#include "core/whole_number.h"

namespace hop {

namespace {

// The number fields of a game, by name.
struct CountField {
  const char* Name;
  int64_t GameRecords::*Field;
};
// One table drives both writing and reading the counts, so the written order and the accepted keys
// cannot drift apart.
constexpr CountField CountFields[] = {
    {"started", &GameRecords::Started},      {"resumed", &GameRecords::Resumed},
    {"clears", &GameRecords::Clears},        {"misses", &GameRecords::Misses},
    {"time-overs", &GameRecords::TimeOvers},
};
// Upper bound for any count read back.
constexpr int64_t LargestCount = 1'000'000'000'000;

// One "key=value" line into the game; false when the line is not one.
bool ReadField(const std::string& key, const std::string& value, LibraryEntry& g,
               std::string& why) {
  // Sets `why` to "key: what" and returns false, so each check below can fail in a single
  // statement.
  auto bad = [&](const char* what) {
    why = key + ": " + what;
    return false;
  };
  if (key == "path" || key == "title") {
    std::string text;
    if (!UnescapeLine(value, text)) return bad("bad escape");
    if (key == "path") {
      g.Path = text;
    } else {
      // A title is cut to MaxLibraryTitleBytes on reading, however long the file's text is.
      g.Title = ClipBytes(text, MaxLibraryTitleBytes);
    }
    return true;
  }
  if (key == "sha256") {
    // Only a 64-character hex string is accepted, checked by IsHexOfLength.
    if (!IsHexOfLength(value, 64)) return bad("not a SHA-256 digest");
    g.Sha256 = value;
    return true;
  }
  if (key == "played") {
    auto n = ParseWholeNumber(value, 0);
    if (!n) return bad("not a whole number");
    // A key met twice in one game is not refused; the later line's value replaces the earlier one.
    g.LastPlayed = *n;
    return true;
  }
  if (key == "best") {
    // The best time must lie between -1 and 32767, the range of the int32_t cast below.
    auto n = ParseWholeNumber(value, -1, 32767);
    if (!n) return bad("not a time");
    g.Records.BestTimeLeft = static_cast<int32_t>(*n);
    return true;
  }
  if (key == "best-assisted") {
    if (value != "yes" && value != "no") return bad("not yes or no");
    g.Records.BestAssisted = value == "yes";
    return true;
  }
  // Any key not handled above is looked up among the count fields; a key that is in neither is
  // refused.
  for (const CountField& f : CountFields) {
    if (key != f.Name) continue;
    auto n = ParseWholeNumber(value, 0, LargestCount);
    if (!n) return bad("not a count");
    g.Records.*f.Field = *n;
    return true;
  }
  return bad("unknown field");
}

}  // namespace

// Writes every field of every game, counts in CountFields order; the reader accepts the fields in
// any order.
std::string LibraryText(const std::vector<LibraryEntry>& games) {
  std::string s = std::string(LibraryHeader) + " " + std::to_string(LibraryVersion) + "\n";
  for (const LibraryEntry& g : games) {
    s += "game\n";
    s += "path=" + EscapeLine(g.Path) + "\n";
    s += "title=" + EscapeLine(g.Title) + "\n";
    s += "sha256=" + g.Sha256 + "\n";
    s += "played=" + std::to_string(g.LastPlayed) + "\n";
    for (const CountField& f : CountFields) {
      s += std::string(f.Name) + "=" + std::to_string(g.Records.*f.Field) + "\n";
    }
    s += "best=" + std::to_string(g.Records.BestTimeLeft) + "\n";
    s += std::string("best-assisted=") + (g.Records.BestAssisted ? "yes" : "no") + "\n";
    s += "end\n";
  }
  return s;
}

LibraryRead ReadLibraryText(const std::string& text, std::vector<LibraryEntry>& games,
                            std::string& why) {
  // Cleared first, so even the early Newer return leaves `games` empty.
  games.clear();
  std::istringstream in(text);
  std::string line;
  int lineNo = 1;
  auto broken = [&](const std::string& what) {
    why = "line " + std::to_string(lineNo) + ": " + what;
    games.clear();
    return LibraryRead::Broken;
  };
  if (!std::getline(in, line)) return broken("no header");
  const std::string head = std::string(LibraryHeader) + " ";
  // A prefix test: the header must start with the header word and a space.
  if (line.rfind(head, 0) != 0) return broken("not a library file");
  // A version below 1 or not a number is Broken; one above LibraryVersion is Newer, for example
  // "hopscape-library 2" while LibraryVersion is 1.
  auto version = ParseWholeNumber(line.substr(head.size()), 1);
  if (!version) return broken("bad version");
  if (*version > LibraryVersion) {
    why = "version " + std::to_string(*version) + " is newer than this program's " +
          std::to_string(LibraryVersion);
    return LibraryRead::Newer;
  }
  // Games go into a local list, so a failure partway through never hands back partial results.
  std::vector<LibraryEntry> read;
  bool inGame = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line == "game") {
      if (inGame) return broken("game inside a game");
      read.emplace_back();
      inGame = true;
    } else if (line == "end") {
      if (!inGame) return broken("end outside a game");
      // Path and digest are the only required fields; the others keep their defaults when absent.
      if (read.back().Path.empty() || read.back().Sha256.empty()) {
        return broken("a game without its path or digest");
      }
      inGame = false;
    } else {
      const size_t eq = line.find('=');
      // Any other line must be a key=value line inside a game.
      if (!inGame || eq == std::string::npos) return broken("unexpected line");
      if (!ReadField(line.substr(0, eq), line.substr(eq + 1), read.back(), why)) {
        return broken(why);
      }
    }
  }
  if (inGame) return broken("the last game has no end");
  // The loop ends at end of text; any other stop of the stream counts as unreadable.
  if (!in.eof()) return broken("unreadable");
  games = std::move(read);
  return LibraryRead::Read;
}

}  // namespace hop
