/*
 * Reads, writes and checks replay files. ParseReplay turns a replay's text into ReplayData, and
 * ReplayHeader and ReplayText write it back in the same line forms. StateDigest hashes groups of a
 * program's trace fields into one string per check; ReplayChecker compares that string with the
 * replay's checks after each pass, and DigestDifferences names the groups that differ. GameMatches
 * ties a replay to its game file by SHA-256. ReplayFolder makes a temporary folder whose system
 * files link to the program's, with the recorded settings in place of the player's.
 */
#include "replay/replay.h"

#include <nettle/sha2.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "core/paths.h"
#include "services/atomic_file.h"
#include "sim/sim.h"

namespace hop {

namespace {

// The first line of each replay ReplayHeader writes; the parser refuses any file whose first line
// differs.
constexpr const char* FormatLine = "hopscape-replay 1";

// Digits only, at most 18 of them, so std::stoll cannot go out of range: 999999999999999999 is
// below the largest int64_t. Signs, spaces and empty text are refused.
bool ParseCount(const std::string& text, int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  out = std::stoll(text);
  return true;
}

// The digest's groups: trace fields hashed together, in this order.
struct DigestGroup {
  const char* Name;
  std::vector<std::string> Fields;
};

// Built once, on first use. The group order fixes the order of the digest's parts, and
// DigestDifferences maps parts back to groups by index, so reordering or inserting a group changes
// every digest written.
const std::vector<DigestGroup>& DigestGroups() {
  static const std::vector<DigestGroup> groups = {
      {"shell", {"f", "GameMode", "MenuCursor", "GameLoaded", "SoundOn", "BgmOn"}},
      {"player",
       {"PlayerX", "PlayerY", "PlayerVX", "PlayerVY", "Airborne", "Walking", "Facing", "Pose",
        "PlayerFrame", "TimeLeft", "SaveNoticeUntil"}},
      {"bouncers", {"bouncers"}},
      {"walkers", {"walkers"}},
      {"round end", {"EndFrame", "CurtainOffset", "FadeStep"}},
      {"key gates", {"gates"}},
      {"screen", {"screen"}},
  };
  return groups;
}

// The top-level members of a trace line (a flat JSON object whose values
// hold no quotes but the screen digest's and the gates' key names).
std::map<std::string, std::string> TraceMembers(const std::string& line) {
  // Scans key by key: a key is the quoted text at the start or after a comma, and its value runs
  // to the next comma or closing bracket at depth 0, so nested arrays, objects and quoted strings
  // (backslash escapes skipped) stay whole. Example: {"a":1,"b":[2,3]} gives a=1 and b=[2,3].
  // Scanning stops where a key should start but no quote is found.
  std::map<std::string, std::string> members;
  size_t i = 1;  // past '{'
  while (i < line.size() && line[i] == '"') {
    size_t keyEnd = line.find('"', i + 1);
    if (keyEnd == std::string::npos) break;
    std::string key = line.substr(i + 1, keyEnd - i - 1);
    // Assumes the colon follows the key's closing quote with no space between.
    size_t start = keyEnd + 2;  // past '":'
    int depth = 0;
    bool quoted = false;
    size_t j = start;
    for (; j < line.size(); ++j) {
      char c = line[j];
      if (quoted) {
        if (c == '\\') ++j;
        if (c == '"') quoted = false;
        continue;
      }
      if (c == '"') quoted = true;
      if (c == '[' || c == '{') depth++;
      if (c == ']' || c == '}') {
        if (depth == 0) break;
        depth--;
      }
      if (c == ',' && depth == 0) break;
    }
    members[key] = line.substr(start, j - start);
    i = j + 1;
  }
  return members;
}

// 32-bit FNV-1a: each byte is xored in, then the hash is multiplied, wrapping modulo 2^32.
uint32_t Fnv1a32(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Splits at '-'; an empty digest gives no parts.
std::vector<std::string> SplitDigest(const std::string& digest) {
  std::vector<std::string> parts;
  std::istringstream in(digest);
  for (std::string part; std::getline(in, part, '-');) parts.push_back(part);
  return parts;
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
    // Lines ending in CR LF lose the CR here, before the format line is compared.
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
      // 'none' is what ReplayHeader writes for a replay without settings.
      r.HasSettings = rest != "none";
      r.SettingsRecord = r.HasSettings ? rest : std::string();
      sawSettings = true;
    } else if (word == "dialog") {
      r.DialogAnswers.push_back(rest);
    } else if (word == "check") {
      std::istringstream words(rest);
      std::string passText, digest, extra;
      // Exactly two words, the pass a count of at least 1; a third word is refused.
      if (!(words >> passText >> digest) || (words >> extra) || !ParseCount(passText, n) || n < 1) {
        return bad("a check line is 'check PASS DIGEST'");
      }
      // Check passes must rise strictly, the order in which ReplayChecker walks them.
      if (!r.Checks.empty() && n <= r.Checks.back().Pass) return bad("checks out of order");
      r.Checks.push_back({n, digest});
    } else if (word == "end") {
      if (!ParseCount(rest, n)) return bad("bad end '" + rest + "'");
      r.End = n;
      sawEnd = true;
    } else if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
      std::vector<ScriptEvent> events;
      std::string why;
      // The line is kept as written for ReplayText, and its events are appended in file order.
      if (!ParseScript(line, events, why)) return bad(why.substr(why.find(": ") + 2));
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
  // Read in binary so the parser gets the bytes unchanged; it drops the CRs itself.
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return error = "cannot read " + path, false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseReplay(text, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The header in the order and form ParseReplay reads; a replay without settings gets 'settings
// none'.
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
  // An event line's leading word is its pass number.
  auto passOf = [](const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); };
  for (const std::string& line : r.EventLines) {
    int64_t pass = passOf(line);
    // Checks of earlier passes go out before this event line, so a check for pass P follows the
    // events of P. Example: events at passes 3 and 5 and a check at 4 give the line of 3, check 4,
    // the line of 5. Checks past the last event line follow the loop.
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

// Splits the program's trace line into members, then hashes each group's 'field:value;' text with
// FNV-1a as eight hex digits, joined by '-'. With the seven groups the result is 62 characters. A
// field absent from the trace hashes as an empty value.
std::string StateDigest(const Program& p, int32_t frameSeen) {
  std::map<std::string, std::string> members = TraceMembers(TraceLine(p, 0, frameSeen));
  std::string digest;
  for (const DigestGroup& g : DigestGroups()) {
    std::string text;
    for (const std::string& field : g.Fields) text += field + ":" + members[field] + ";";
    // Eight hex digits and the terminator fit in 12 bytes.
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08" PRIx32, Fnv1a32(text));
    if (!digest.empty()) digest += '-';
    digest += buf;
  }
  return digest;
}

// A group is named when its parts differ or when either digest has too few parts, so a digest of
// another shape reports each group it cannot match. Each name lists the group's fields, as in 'key
// gates (gates)'.
std::vector<std::string> DigestDifferences(const std::string& expected, const std::string& actual) {
  std::vector<std::string> a = SplitDigest(expected), b = SplitDigest(actual);
  std::vector<std::string> out;
  const auto& groups = DigestGroups();
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    std::string name = std::string(groups[i].Name) + " (";
    for (size_t k = 0; k < groups[i].Fields.size(); ++k) {
      name += (k ? " " : "") + groups[i].Fields[k];
    }
    out.push_back(name + ")");
  }
  return out;
}

// Hashes the file in 64 KiB reads; gcount counts the last, short read. End of file sets failbit
// and ends the loop; only badbit marks a read error. The result is 64 lowercase hex digits.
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

// A replay with no game path must carry 'none' as its digest; otherwise the named file must be
// readable and hash to the recorded digest.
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

// Removes the whole playback folder, links and copies included; a folder never prepared leaves
// path_ empty and nothing is removed. Errors go into the error code and are ignored.
ReplayFolder::~ReplayFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(PathOf(path_), ec);
}

bool ReplayFolder::Prepare(const std::string& programDir, const ReplayData& r, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
#ifdef _WIN32
  // No mkdtemp here: a random name, taken only if the folder is made anew.
  const fs::path temp = fs::temp_directory_path(ec);
  std::random_device randomDevice;
  // create_directory returns false for a folder that already exists, so a name already taken is
  // never shared; after 100 tries the preparation fails.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate = temp / ("hopscape-replay." + std::to_string(randomDevice()));
    if (fs::create_directory(candidate, ec)) path_ = GenericTextOf(candidate);
  }
  if (path_.empty()) return error = "cannot make a folder for the playback", false;
#else
  // mkdtemp fills in the X's in place and needs a writable, NUL-terminated buffer, hence the
  // vector copy.
  std::string pattern = (fs::temp_directory_path(ec) / "hopscape-replay.XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return error = "cannot make a folder for the playback", false;
  path_ = name.data();
#endif
  const fs::path system = PathOf(path_) / "system";
  fs::create_directories(system, ec);
  if (ec) return error = "cannot make " + TextOf(system), false;
  // Each other file of the program's system folder appears in the playback folder, so the played
  // program reads the same data files.
  for (const auto& entry : fs::directory_iterator(PathOf(programDir) / "system", ec)) {
    const std::string file = TextOf(entry.path().filename());
    // The settings come from the replay; the lock belongs to the running copy.
    if (file == "config.dat" || file == ".hopscape.lock") continue;
    fs::create_symlink(fs::absolute(entry.path()), system / entry.path().filename(), ec);
    // Windows allows symbolic links to administrators only: a copy then.
    if (ec) fs::copy_file(entry.path(), system / entry.path().filename(), ec);
  }
  if (r.HasSettings) {
    try {
      // Written with a CR LF ending; a replay without settings leaves the playback folder with no
      // config.dat.
      ReplaceFileAtomically(TextOf(system / "config.dat"), r.SettingsRecord + "\r\n");
    } catch (const std::exception& e) {
      return error = std::string("cannot write the recorded settings: ") + e.what(), false;
    }
  }
  return true;
}

// Once diverged, later passes are not checked. Checks for passes before this one are passed over,
// so a pass the caller never reports drops its check. On a mismatch next_ has already moved past
// the check, so it is that check's number counted from 1: a mismatch at the first check reads
// 'check 1'.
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
