/*
 * Reads and writes replay files, line-based text in version 1 or 2. ParseReplay handles the first
 * line with ParseFormatLine and every later line with ParseLine. ParseLine sends input lines,
 * which start with a digit, to ParseInputLine, check and end lines to ParsePassLine, and other
 * version-2 words to ParseRoundLine. A Reading records what has been met, so repeated lines are
 * refused and Complete can demand the required ones. ReplayHeader and ReplayText write the same
 * form back, escaping values that hold line breaks. ReplayChecker::AfterPass compares the state
 * after a pass with the recorded checks, in pass order.
 */
#include "services/replay_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <sstream>

#include "core/escape_text.h"
#include "core/hex.h"
#include "core/sha256.h"
#include "core/whole_number.h"
#include "platform/files.h"
#include "services/script.h"

namespace hop {

namespace {

constexpr const char* FormatWord = "hopscape-replay";

// Leaves `out` untouched when the text is not a whole number.
bool ParseCount(const std::string& text, int64_t& out) {
  std::optional<int64_t> n = ParseWholeNumber(text);
  if (n) out = *n;
  return n.has_value();
}

// A signed number within [lo, hi].
bool ParseSigned(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  std::optional<int64_t> n = ParseWholeNumber(text, lo, hi);
  if (n) out = *n;
  return n.has_value();
}

// The words of `rest`, exactly `count` of them.
bool Words(const std::string& rest, size_t count, std::vector<std::string>& words) {
  // Splits on whitespace; "a b c" asked for 2 words fails, and so does "a".
  words.clear();
  std::istringstream in(rest);
  std::string w;
  while (in >> w) words.push_back(w);
  return words.size() == count;
}

struct MenuName {
  const char* Name;
  GameMode Mode;
};
// The menus a round is started from.
constexpr std::array<MenuName, 4> Menus = {{{"title", GameMode::Title},
                                            {"clear", GameMode::ClearShown},
                                            {"time-up", GameMode::TimeUpShown},
                                            {"miss", GameMode::MissShown}}};

// A number of 64 bits without a sign, as seeds are.
bool ParseUnsigned(const std::string& text, uint64_t& out) {
  // A leading sign is refused, and the whole text must be digits: "12x" fails because `end` stops
  // short.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// One line of a version-2 round start; false with `why` when it is malformed.
bool ParseRoundLine(const std::string& word, const std::string& rest, ReplayData& r,
                    std::string& why) {
  ReplayRoundStart& s = r.Round;
  std::vector<std::string> w;
  int64_t a = 0, b = 0, c = 0;
  if (word == "speed") {
    if (!ParseCount(rest, a) ||
        std::find(GameSpeeds.begin(), GameSpeeds.end(), a) == GameSpeeds.end()) {
      // The comma expression sets `why` and then returns false.
      return why = "bad speed '" + rest + "' (100, 90, 75 or 50)", false;
    }
    r.SpeedPercent = static_cast<int>(a);
  } else if (word == "random") {
    uint64_t seed = 0, draws = 0;
    // Both numbers are unsigned 64-bit, the seed and how many numbers had been drawn from it.
    if (!Words(rest, 2, w) || !ParseUnsigned(w[0], seed) || !ParseUnsigned(w[1], draws)) {
      return why = "a random line is 'random SEED DRAWS'", false;
    }
    if (draws > MaxReplayDraws) {
      return why = "more than " + std::to_string(MaxReplayDraws) + " numbers drawn", false;
    }
    s.Seed = seed;
    s.Draws = draws;
  } else if (word == "frame") {
    if (!ParseSigned(rest, INT32_MIN, INT32_MAX, a)) return why = "bad frame '" + rest + "'", false;
    s.Frame = static_cast<int32_t>(a);
  } else if (word == "menu") {
    // `menu` stays at end() when the word count is wrong, and the test below checks it first, so
    // w[1] is only read when two words exist.
    auto menu = Menus.end();
    if (Words(rest, 2, w)) {
      menu = std::find_if(Menus.begin(), Menus.end(),
                          [&](const MenuName& m) { return w[0] == m.Name; });
    }
    // The cursor must be 0 to 4.
    if (menu == Menus.end() || !ParseSigned(w[1], 0, 4, a)) {
      return why = "a menu line is 'menu title|clear|time-up|miss CURSOR'", false;
    }
    s.Mode = menu->Mode;
    s.Cursor = static_cast<int16_t>(a);
  } else if (word == "round-end") {
    if (!Words(rest, 3, w) || !ParseSigned(w[0], INT32_MIN, INT32_MAX, a) ||
        !ParseSigned(w[1], INT16_MIN, INT16_MAX, b) ||
        !ParseSigned(w[2], INT16_MIN, INT16_MAX, c)) {
      return why = "a round-end line is 'round-end FRAME CURTAIN FADE'", false;
    }
    s.End = {static_cast<int32_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c)};
  } else if (word == "gate") {
    if (!Words(rest, 2, w) || !ParseSigned(w[0], 0, KeyGateSize - 1, a) ||
        !ParseSigned(w[1], INT32_MIN, INT32_MAX, b)) {
      return why = "a gate line is 'gate KEY VALUE', KEY 0 to " + std::to_string(KeyGateSize - 1),
             false;
    }
    // Keys must strictly increase, so a repeated key is refused too: "gate 3" after "gate 3"
    // fails.
    if (!s.Gates.empty() && a <= s.Gates.back().first) return why = "gates out of order", false;
    s.Gates.emplace_back(static_cast<int>(a), static_cast<int32_t>(b));
  } else if (word == "save") {
    std::optional<std::string> bytes;
    // The length test comes before decoding; N bytes take 2N hex characters.
    if (rest.size() > 2 * MaxReplaySaveBytes || !(bytes = BytesOfHex(rest))) {
      return why = "a save line is 'save HEX', lowercase, at most " +
                   std::to_string(MaxReplaySaveBytes) + " bytes",
             false;
    }
    s.Save = std::move(*bytes);
    s.HasSave = true;
  } else {
    return why = "unknown line '" + word + "'", false;
  }
  return true;
}

std::string PassLimitText() {
  return "beyond pass " + std::to_string(MaxReplayPass) + " (more than a day of play)";
}

// What a reading has met so far.
struct Reading {
  explicit Reading(ReplayData& r) : R(r) {}
  ReplayData& R;
  bool SawGame = false, SawSha = false, SawSeed = false, SawSettings = false, SawEnd = false;
  // Words already met that may appear only once; see ParseLine.
  std::vector<std::string> Once;  // lines that come at most once (but gates), as met
};

// The first line: the format and its version.
void ParseFormatLine(const std::string& line, ReplayData& r, std::string& why) {
  // An exact match: "hopscape-replay 1 " with a trailing space fails and is reported as an unknown
  // version.
  if (line == std::string(FormatWord) + " 1") {
    r.Version = 1;
  } else if (line == std::string(FormatWord) + " 2") {
    r.Version = 2;
  } else if (line.rfind(std::string(FormatWord) + " ", 0) == 0) {
    // Only the first 40 characters of the line are echoed in the message.
    why = "a replay of a newer or unknown version ('" + line.substr(0, 40) +
          "'); this program reads versions 1 and 2";
  } else {
    why = "not a hopscape replay (expected '" + std::string(FormatWord) + " 1' or 2)";
  }
}

// A line of input: "PASS down KEY..." and the like.
void ParseInputLine(const std::string& line, ReplayData& r, std::string& why) {
  std::vector<ScriptEvent> events;
  if (!ParseScript(line, events, why)) {
    // Keeps the part of ParseScript's message after the first ": ".
    why = why.substr(why.find(": ") + 2);
  } else if (events.front().Pass > MaxReplayPass) {
    why = "input " + PassLimitText();
  } else if (events.front().What == ScriptEvent::Kind::Handoff) {
    // The window refuses handed-over games while it records or plays.
    why = "a replay holds no handed-over games";
  } else {
    // The raw line is kept beside its events; ReplayText writes the raw lines back.
    r.EventLines.push_back(line);
    r.Events.insert(r.Events.end(), events.begin(), events.end());
  }
}

// "check PASS DIGEST" and "end PASS".
void ParsePassLine(const std::string& word, const std::string& rest, Reading& in,
                   std::string& why) {
  ReplayData& r = in.R;
  int64_t n = 0;
  if (word == "end") {
    if (!ParseCount(rest, n)) return void(why = "bad end '" + rest + "'");
    if (n > MaxReplayPass) return void(why = "the end " + PassLimitText());
    r.End = n;
    in.SawEnd = true;
    return;
  }
  std::vector<std::string> w;
  // Check passes start at 1; an end pass may be 0.
  if (!Words(rest, 2, w) || !ParseCount(w[0], n) || n < 1) {
    return void(why = "a check line is 'check PASS DIGEST'");
  }
  if (n > MaxReplayPass) return void(why = "a check " + PassLimitText());
  // Passes must strictly increase, the order AfterPass walks them in.
  if (!r.Checks.empty() && n <= r.Checks.back().Pass) return void(why = "checks out of order");
  r.Checks.push_back({n, w[1]});
}

// The words of lines that either version may hold, input aside.
bool CommonWord(const std::string& word) {
  for (const char* w : {"game", "game-sha256", "settings", "digest", "dialog", "check", "end"}) {
    if (word == w) return true;
  }
  // Lines starting with a digit are input lines.
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

// Any line after the first; `why` says what is wrong with it.
void ParseLine(const std::string& line, Reading& in, std::string& why) {
  ReplayData& r = in.R;
  const size_t space = line.find(' ');
  std::string word = line.substr(0, space);
  // With no space the whole line is the word and `rest` is empty.
  std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  // A value from outside that holds a line break comes escaped.
  if (word == "game-escaped" || word == "settings-escaped" || word == "dialog-escaped") {
    std::string value;
    if (!UnescapeLine(rest, value)) return void(why = "a bad escape in '" + word + "'");
    // Removes the suffix, so "game-escaped" is then handled exactly like "game" with the unescaped
    // value.
    word.resize(word.size() - std::string_view("-escaped").size());
    rest = std::move(value);
  }
  // The digest line, and a version-2 file's start lines but gates, come once.
  const bool once = word == "digest" || (r.Version == 2 && word != "gate" && !CommonWord(word));
  if (once && std::find(in.Once.begin(), in.Once.end(), word) != in.Once.end()) {
    return void(why = "a second '" + word + "' line");
  }
  int64_t n = 0;
  if (word == "game") {
    r.GamePath = rest;
    in.SawGame = true;
  } else if (word == "game-sha256") {
    r.GameSha256 = rest;
    in.SawSha = true;
  } else if (word == "seed" && r.Version == 1) {
    if (!ParseCount(rest, n)) return void(why = "bad seed '" + rest + "'");
    r.Seed = static_cast<uint64_t>(n);
    in.SawSeed = true;
  } else if (word == "settings") {
    // The word "none" means there is no settings record.
    r.HasSettings = rest != "none";
    r.SettingsRecord = r.HasSettings ? rest : std::string();
    in.SawSettings = true;
  } else if (word == "digest") {
    if (!ParseSigned(rest, 1, INT32_MAX, n)) return void(why = "bad digest version '" + rest + "'");
    r.DigestVersion = static_cast<int>(n);
  } else if (word == "dialog") {
    // Answers keep their order and may repeat.
    r.DialogAnswers.push_back(rest);
  } else if (word == "check" || word == "end") {
    ParsePassLine(word, rest, in, why);
  } else if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
    // The whole line goes to the script parser, pass number included.
    ParseInputLine(line, r, why);
  } else if (r.Version == 2) {
    ParseRoundLine(word, rest, r, why);
  } else {
    why = "unknown line '" + word + "'";
  }
  // A word is recorded only once its line has been read without error.
  if (once && why.empty()) in.Once.push_back(word);
}

// Every line the version needs was there.
bool Complete(const Reading& in, std::string& error) {
  if (in.R.Version == 1 && (!in.SawGame || !in.SawSha || !in.SawSeed || !in.SawSettings)) {
    error = "missing one of the game, game-sha256, seed and settings lines";
    return false;
  }
  if (in.R.Version == 2) {
    bool all = in.SawGame && in.SawSha && in.SawSettings;
    // Gate and save lines are optional; these five must each have appeared.
    for (const char* w : {"speed", "random", "frame", "menu", "round-end"}) {
      all = all && std::find(in.Once.begin(), in.Once.end(), w) != in.Once.end();
    }
    if (!all) {
      error =
          "missing one of the game, game-sha256, settings, speed, random, frame, menu and "
          "round-end lines";
      return false;
    }
  }
  return true;
}

}  // namespace

ReplayRoundStart RoundStartOf(const ProgramState& p) {
  ReplayRoundStart s;
  s.Seed = p.Shell.Random.SeedUsed;
  s.Draws = p.Shell.Random.Draws;
  s.Frame = p.Shell.FrameCount;
  s.Mode = p.Shell.Mode;
  s.Cursor = p.Shell.MenuCursor;
  s.End = p.End;
  // Only gates with non-zero values are kept, in ascending key order, which is the order
  // ParseRoundLine demands on reading back.
  for (size_t key = 0; key < p.KeyGate.size(); ++key) {
    if (p.KeyGate[key] != 0) s.Gates.emplace_back(static_cast<int>(key), p.KeyGate[key]);
  }
  return s;
}

bool ParseReplay(const std::string& text, ReplayData& r, std::string& error) {
  // Resets `r`, so nothing from an earlier parse remains.
  r = ReplayData{};
  Reading reading(r);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Drops one trailing carriage return, so CRLF files read as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string why;
    // A carriage return inside a line would not survive being written again.
    if (line.find('\r') != std::string::npos) {
      why = "a carriage return inside the line";
    } else if (lineNo == 1) {
      ParseFormatLine(line, r, why);
    } else if (!line.empty()) {
      ParseLine(line, reading, why);
    }
    // The first bad line ends the parse, and its number is put in the message.
    if (!why.empty()) return error = "line " + std::to_string(lineNo) + ": " + why, false;
  }
  if (lineNo == 0) return error = "empty file", false;
  if (!Complete(reading, error)) return false;
  // A recording cut short (the program crashed) plays up to its last check.
  if (!reading.SawEnd) r.End = r.Checks.empty() ? 0 : r.Checks.back().Pass;
  return true;
}

bool ReadReplayFile(const std::string& path, ReplayData& replay, std::string& error) {
  std::string text;
  uint64_t size = 0;
  // The read is bounded by MaxReplayFileBytes; FileReadProblem words any failure.
  const FileRead read = ReadFileBounded(path, MaxReplayFileBytes, text, &size);
  if (read != FileRead::Read) {
    error = "the replay " + path + " " + FileReadProblem(read, size, MaxReplayFileBytes);
    return false;
  }
  if (!ParseReplay(text, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string ReplayValueLine(const std::string& word, const std::string& value) {
  // "game a.hop" stays plain; a value holding a line break is written with the -escaped word,
  // which ParseLine undoes.
  if (!BreaksLine(value)) return word + " " + value + "\n";
  return word + "-escaped " + EscapeLine(value) + "\n";
}

std::string ReplayHeader(const ReplayData& r) {
  // Any version other than 2 is written as 1.
  std::string s = std::string(FormatWord) + " " + std::to_string(r.Version == 2 ? 2 : 1) + "\n";
  // Files of the first digests name none, so that they stay as they were
  // and older copies still read them.
  if (r.DigestVersion != 1) s += "digest " + std::to_string(r.DigestVersion) + "\n";
  s += ReplayValueLine("game", r.GamePath);
  s += "game-sha256 " + r.GameSha256 + "\n";
  if (r.Version != 2) s += "seed " + std::to_string(r.Seed) + "\n";
  s += ReplayValueLine("settings", r.HasSettings ? r.SettingsRecord : std::string("none"));
  if (r.Version != 2) return s;
  const ReplayRoundStart& st = r.Round;
  s += "speed " + std::to_string(r.SpeedPercent) + "\n";
  s += "random " + std::to_string(st.Seed) + " " + std::to_string(st.Draws) + "\n";
  s += "frame " + std::to_string(st.Frame) + "\n";
  // A mode that matches none of the menus is written as "title".
  const char* menu = "title";
  for (const MenuName& m : Menus) {
    if (m.Mode == st.Mode) menu = m.Name;
  }
  s += std::string("menu ") + menu + " " + std::to_string(st.Cursor) + "\n";
  s += "round-end " + std::to_string(st.End.EndFrame) + " " + std::to_string(st.End.CurtainOffset) +
       " " + std::to_string(st.End.FadeStep) + "\n";
  for (const auto& [key, value] : st.Gates) {
    s += "gate " + std::to_string(key) + " " + std::to_string(value) + "\n";
  }
  if (st.HasSave) s += "save " + HexOfBytes(st.Save) + "\n";
  return s;
}

std::string ReplayText(const ReplayData& r) {
  std::string s = ReplayHeader(r);
  for (const std::string& answer : r.DialogAnswers) s += ReplayValueLine("dialog", answer);
  // Events and checks in pass order; a check comes after its pass's events.
  size_t c = 0;
  auto passOf = [](const std::string& line) {
    // A line whose pass cannot be read counts as pass 0.
    return ParseWholeNumber(std::string_view(line).substr(0, line.find(' '))).value_or(0);
  };
  for (const std::string& line : r.EventLines) {
    int64_t pass = passOf(line);
    // Checks before this line's pass come first. With checks at 3 and 7 and input at 5 and 7, the
    // output is check 3, input 5, input 7, check 7.
    for (; c < r.Checks.size() && r.Checks[c].Pass < pass; ++c) {
      s += "check " + std::to_string(r.Checks[c].Pass) + " " + r.Checks[c].Digest + "\n";
    }
    s += line + "\n";
  }
  // Checks after the last input line, or all of them when there is none, come at the end.
  for (; c < r.Checks.size(); ++c) {
    s += "check " + std::to_string(r.Checks[c].Pass) + " " + r.Checks[c].Digest + "\n";
  }
  s += "end " + std::to_string(r.End) + "\n";
  return s;
}

bool FileSha256(const std::string& path, std::string& hex, std::string& error) {
  // No game file is larger than the loader takes.
  std::string bytes;
  uint64_t size = 0;
  // The read is bounded by MaxGameFileBytes; FileReadProblem words any failure.
  const FileRead read = ReadFileBounded(path, MaxGameFileBytes, bytes, &size);
  if (read != FileRead::Read) {
    error = "the game file " + path + " " + FileReadProblem(read, size, MaxGameFileBytes);
    return false;
  }
  hex = Sha256Hex(bytes);
  return true;
}

bool IsRunFileName(const std::string& path) {
  std::string lower = path;
  // ASCII only: a name's other letters never make the ending.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  auto ends = [&](const std::string& tail) {
    // The name must be longer than the ending: "Run.REPLAY" matches, ".replay" alone does not.
    return lower.size() > tail.size() &&
           lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends(".replay") || ends(".hopscape-replay");
}

bool GameMatches(const ReplayData& r, std::string& error) {
  if (r.GamePath.empty()) {
    // With no game path, the recorded digest must be the word "none".
    if (r.GameSha256 == "none") return true;
    return error = "the replay names no game but gives a game digest", false;
  }
  std::string hex;
  if (!FileSha256(r.GamePath, hex, error)) return false;
  if (hex != r.GameSha256) {
    error = "the game file " + r.GamePath + " is not the one recorded (sha256 " + hex +
            ", recorded " + r.GameSha256 + ")";
    return false;
  }
  return true;
}

void ReplayChecker::AfterPass(const Program& p, int64_t pass, int32_t frameSeen) {
  // Once Diverged() reports true, nothing more is compared.
  if (Diverged()) return;
  while (next_ < replay_.Checks.size() && replay_.Checks[next_].Pass < pass) ++next_;
  if (next_ >= replay_.Checks.size() || replay_.Checks[next_].Pass != pass) return;
  // next_ now counts this check from 1, so the first failing check is reported as check 1.
  const ReplayCheck& check = replay_.Checks[next_++];
  std::string digest = StateDigest(p, frameSeen);
  if (digest == check.Digest) {
    passed_++;
    return;
  }
  std::string fields;
  // The differing digest fields are joined with commas for the message.
  for (const std::string& d : DigestDifferences(check.Digest, digest)) {
    fields += (fields.empty() ? "" : ", ") + d;
  }
  divergence_ = "the run diverged at check " + std::to_string(next_) + " (pass " +
                std::to_string(pass) + "): " + fields + " differ";
}

}  // namespace hop
