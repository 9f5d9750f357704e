#include "services/replay_file.h"

#include <nettle/sha2.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/paths.h"
#include "core/whole_number.h"
#include "services/script.h"

namespace hop {

namespace {

constexpr const char* FormatLine = "hopscape-replay 1";

bool ParseCount(const std::string& text, int64_t& out) {
  std::optional<int64_t> n = ParseWholeNumber(text);
  if (n) out = *n;
  return n.has_value();
}

}  // namespace

bool ParseReplay(const std::string& text, ReplayData& r, std::string& error) {
  r = ReplayData{};
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool sawGame = false, sawSha = false, sawSeed = false, sawSettings = false, sawEnd = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (lineNo == 1) {
      if (line != FormatLine)
        return bad("not a hopscape replay (expected '" + std::string(FormatLine) + "')");
      continue;
    }
    if (line.empty()) continue;
    size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    int64_t n = 0;
    if (word == "game") {
      r.GamePath = rest;
      sawGame = true;
    } else if (word == "game-sha256") {
      r.GameSha256 = rest;
      sawSha = true;
    } else if (word == "seed") {
      if (!ParseCount(rest, n)) return bad("bad seed '" + rest + "'");
      r.Seed = static_cast<uint64_t>(n);
      sawSeed = true;
    } else if (word == "settings") {
      r.HasSettings = rest != "none";
      r.SettingsRecord = r.HasSettings ? rest : std::string();
      sawSettings = true;
    } else if (word == "dialog") {
      r.DialogAnswers.push_back(rest);
    } else if (word == "check") {
      std::istringstream words(rest);
      std::string passText, digest, extra;
      if (!(words >> passText >> digest) || (words >> extra) || !ParseCount(passText, n) || n < 1) {
        return bad("a check line is 'check PASS DIGEST'");
      }
      if (!r.Checks.empty() && n <= r.Checks.back().Pass) return bad("checks out of order");
      r.Checks.push_back({n, digest});
    } else if (word == "end") {
      if (!ParseCount(rest, n)) return bad("bad end '" + rest + "'");
      r.End = n;
      sawEnd = true;
    } else if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
      std::vector<ScriptEvent> events;
      std::string why;
      if (!ParseScript(line, events, why)) return bad(why.substr(why.find(": ") + 2));
      // The window refuses handed-over games while it records or plays.
      if (events.front().What == ScriptEvent::Kind::Handoff) {
        return bad("a replay holds no handed-over games");
      }
      r.EventLines.push_back(line);
      r.Events.insert(r.Events.end(), events.begin(), events.end());
    } else {
      return bad("unknown line '" + word + "'");
    }
  }
  if (lineNo == 0) return error = "empty file", false;
  if (!sawGame || !sawSha || !sawSeed || !sawSettings) {
    error = "missing one of the game, game-sha256, seed and settings lines";
    return false;
  }
  // A recording cut short (the program crashed) plays up to its last check.
  if (!sawEnd) r.End = r.Checks.empty() ? 0 : r.Checks.back().Pass;
  return true;
}

bool ReadReplayFile(const std::string& path, ReplayData& replay, std::string& error) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return error = "cannot read " + path, false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseReplay(text, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string ReplayHeader(const ReplayData& r) {
  std::string s = std::string(FormatLine) + "\n";
  s += "game " + r.GamePath + "\n";
  s += "game-sha256 " + r.GameSha256 + "\n";
  s += "seed " + std::to_string(r.Seed) + "\n";
  s += "settings " + (r.HasSettings ? r.SettingsRecord : std::string("none")) + "\n";
  return s;
}

std::string ReplayText(const ReplayData& r) {
  std::string s = ReplayHeader(r);
  for (const std::string& answer : r.DialogAnswers) s += "dialog " + answer + "\n";
  // Events and checks in pass order; a check comes after its pass's events.
  size_t c = 0;
  auto passOf = [](const std::string& line) {
    return ParseWholeNumber(std::string_view(line).substr(0, line.find(' '))).value_or(0);
  };
  for (const std::string& line : r.EventLines) {
    int64_t pass = passOf(line);
    for (; c < r.Checks.size() && r.Checks[c].Pass < pass; ++c) {
      s += "check " + std::to_string(r.Checks[c].Pass) + " " + r.Checks[c].Digest + "\n";
    }
    s += line + "\n";
  }
  for (; c < r.Checks.size(); ++c) {
    s += "check " + std::to_string(r.Checks[c].Pass) + " " + r.Checks[c].Digest + "\n";
  }
  s += "end " + std::to_string(r.End) + "\n";
  return s;
}

bool FileSha256(const std::string& path, std::string& hex, std::string& error) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return error = "cannot read " + path, false;
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::array<char, 65536> buf;
  while (in) {
    in.read(buf.data(), buf.size());
    sha256_update(&ctx, static_cast<size_t>(in.gcount()), reinterpret_cast<uint8_t*>(buf.data()));
  }
  if (in.bad()) return error = "cannot read " + path, false;
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  hex.clear();
  for (uint8_t b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return true;
}

bool GameMatches(const ReplayData& r, std::string& error) {
  if (r.GamePath.empty()) {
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
  if (Diverged()) return;
  while (next_ < replay_.Checks.size() && replay_.Checks[next_].Pass < pass) ++next_;
  if (next_ >= replay_.Checks.size() || replay_.Checks[next_].Pass != pass) return;
  const ReplayCheck& check = replay_.Checks[next_++];
  std::string digest = StateDigest(p, frameSeen);
  if (digest == check.Digest) {
    passed_++;
    return;
  }
  std::string fields;
  for (const std::string& d : DigestDifferences(check.Digest, digest)) {
    fields += (fields.empty() ? "" : ", ") + d;
  }
  divergence_ = "the run diverged at check " + std::to_string(next_) + " (pass " +
                std::to_string(pass) + "): " + fields + " differ";
}

}  // namespace hop
