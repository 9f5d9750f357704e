/*
 * Keeps one table, Fields, of named state values, each with a writer that appends JSON text.
 * TraceLine writes every field into one JSON object. StateDigestOf hashes the fields whose
 * Digested flag is set, group by group, with 32-bit FNV-1a, and joins the hex hashes with '-'.
 * DigestDifferences walks the same groups and names those whose hashes differ. The table's order
 * and grouping therefore define the digest's layout: moving a field to another group or position
 * changes the digests that recorded replays compare against.
 */
#include "services/state_fields.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string_view>

#include "core/escape_text.h"
#include "core/fnv.h"
#include "core/hex.h"

namespace hop {

namespace {

void Number(int64_t v, std::string& out) { out += std::to_string(v); }
void Bool(bool b, std::string& out) { out += b ? "true" : "false"; }

void Bouncers(const ProgramState& p, int32_t, std::string& out) {
  const Enemies& e = p.Foes;
  out += '[';
  // The loop stops at BouncerLast and never reaches BouncerCapacity, so a BouncerLast of -1 writes
  // "[]". Each bouncer is written as [alive,x,y,vx,vy].
  for (int i = 0; i <= e.BouncerLast && i < BouncerCapacity; ++i) {
    if (i) out += ',';
    out += '[' + std::to_string(e.BouncerAlive[i]) + ',' + std::to_string(e.BouncerX[i]) + ',' +
           std::to_string(e.BouncerY[i]) + ',' + std::to_string(e.BouncerVX[i]) + ',' +
           std::to_string(e.BouncerVY[i]) + ']';
  }
  out += ']';
}

void Walkers(const ProgramState& p, int32_t, std::string& out) {
  const Enemies& e = p.Foes;
  out += '[';
  // Each walker is written as [state,x,y,speed,dir], bounded like the bouncers.
  for (int i = 0; i <= e.WalkerLast && i < WalkerCapacity; ++i) {
    if (i) out += ',';
    // Nine digits give a float back exactly.
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.9g", static_cast<double>(e.WalkerSpeed[i]));
    out += '[' + std::to_string(e.WalkerState[i]) + ',' + std::to_string(e.WalkerX[i]) + ',' +
           std::to_string(e.WalkerY[i]) + ',' + speed + ',' + std::to_string(int{e.WalkerDir[i]}) +
           ']';
  }
  out += ']';
}

// The gates of the bound keys, by key code.
void Gates(const ProgramState& p, int32_t, std::string& out) {
  out += '{';
  bool first = true;
  // Only keys bound in Config appear, each keyed by its code as a JSON string; codes outside the
  // gate array are skipped. For example, bound key 32 with gate 3 writes "32":3.
  for (const int16_t* bound : BoundKeys(p.Config)) {
    const int key = *bound;
    if (key < 0 || key >= KeyGateSize) continue;
    if (!first) out += ',';
    AppendJsonString(out, std::to_string(key));
    out += ':';
    Number(p.KeyGate[static_cast<size_t>(key)], out);
    first = false;
  }
  out += '}';
}

// Each macro builds a table entry whose writer evaluates `expr` with `p` in scope. The lambda
// captures nothing, so it converts to the plain function pointer Write.
#define HOP_NUMBER(name, group, expr)                                                          \
  {                                                                                            \
    name, group, [](const ProgramState& p, int32_t, std::string& out) { Number((expr), out); } \
  }
#define HOP_BOOL(name, group, expr)                                                          \
  {                                                                                          \
    name, group, [](const ProgramState& p, int32_t, std::string& out) { Bool((expr), out); } \
  }

// A group ends wherever the next field's group name differs, so fields of one group must stay
// adjacent. A group split by another yields two separate hashes.
const StateField Fields[] = {
    {"f", "shell",
     [](const ProgramState&, int32_t frameSeen, std::string& out) { Number(frameSeen, out); }},
    HOP_NUMBER("GameMode", "shell", static_cast<int>(p.Shell.Mode)),
    HOP_NUMBER("MenuCursor", "shell", p.Shell.MenuCursor),
    HOP_NUMBER("GameLoaded", "shell", p.Shell.GameLoaded),
    HOP_BOOL("SoundOn", "shell", p.Config.SoundOn),
    HOP_BOOL("BgmOn", "shell", p.Config.BgmOn),
    HOP_NUMBER("PlayerX", "player", p.Hero.PlayerX),
    HOP_NUMBER("PlayerY", "player", p.Hero.PlayerY),
    HOP_NUMBER("PlayerVX", "player", p.Hero.PlayerVX),
    HOP_NUMBER("PlayerVY", "player", p.Hero.PlayerVY),
    HOP_BOOL("Airborne", "player", p.Hero.Airborne),
    HOP_BOOL("Walking", "player", p.Hero.Walking),
    HOP_NUMBER("Facing", "player", p.Hero.Facing),
    HOP_NUMBER("Pose", "player", p.Hero.Pose),
    HOP_NUMBER("PlayerFrame", "player", p.Hero.PlayerFrame),
    HOP_NUMBER("TimeLeft", "player", p.Hero.TimeLeft),
    HOP_NUMBER("SaveNoticeUntil", "player", p.Hero.SaveNoticeUntil),
    {"bouncers", "bouncers", Bouncers},
    {"walkers", "walkers", Walkers},
    HOP_NUMBER("EndFrame", "round end", p.End.EndFrame),
    HOP_NUMBER("CurtainOffset", "round end", p.End.CurtainOffset),
    HOP_NUMBER("FadeStep", "round end", p.End.FadeStep),
    {"gates", "key gates", Gates},
    {"screen", "screen",
     [](const ProgramState& p, int32_t, std::string& out) {
       // The screen is written as a 16-digit hex string.
       AppendJsonString(out, SurfaceDigest(p.Gfx.ScreenBuffer));
     }},
};

#undef HOP_NUMBER
#undef HOP_BOOL

// The fields that enter the digest, in their order.
std::vector<const StateField*> Digested(std::span<const StateField> fields) {
  std::vector<const StateField*> out;
  for (const StateField& f : fields) {
    if (f.Digested) out.push_back(&f);
  }
  return out;
}

bool SameGroup(const StateField& a, const StateField& b) {
  // Group names are compared by their text, not by pointer.
  return std::string_view(a.Group) == b.Group;
}

std::vector<std::string> SplitDigest(const std::string& digest) {
  std::vector<std::string> parts;
  std::istringstream in(digest);
  // "a-b-c" splits into {a,b,c}; an empty digest gives no parts.
  for (std::string part; std::getline(in, part, '-');) parts.push_back(part);
  return parts;
}

}  // namespace

std::span<const StateField> StateFields() { return Fields; }

std::string TraceLine(const ProgramState& p, int64_t pass, int32_t frameSeen) {
  std::string line = "{\"pass\":" + std::to_string(pass);
  for (const StateField& field : Fields) {
    line += ",\"";
    line += field.Name;
    line += "\":";
    field.Write(p, frameSeen, line);
  }
  // Only while the settings screen is open, so other traces keep their form.
  if (p.SettingsView.Screen.Open) line += ",\"overlay\":true";
  if (p.LibraryView.Screen.Open) line += ",\"library\":true";
  return line + '}';
}

std::string StateDigest(const ProgramState& p, int32_t frameSeen) {
  return StateDigestOf(Fields, p, frameSeen);
}

std::string StateDigestOf(std::span<const StateField> fields, const ProgramState& p,
                          int32_t frameSeen) {
  std::string digest, text;
  const std::vector<const StateField*> digested = Digested(fields);
  for (size_t i = 0; i < digested.size(); ++i) {
    text += digested[i]->Name;
    text += ':';
    digested[i]->Write(p, frameSeen, text);
    text += ';';
    // Text builds up until the next digested field starts a new group. For example, the six shell
    // fields give one hash.
    if (i + 1 < digested.size() && SameGroup(*digested[i + 1], *digested[i])) continue;
    if (!digest.empty()) digest += '-';
    // Each group's hash is 8 hex digits.
    digest += HexOfNumber(Fnv1a32(text), 8);
    text.clear();
  }
  return digest;
}

std::vector<std::string> DigestDifferences(const std::string& expected, const std::string& actual) {
  std::vector<std::string> a = SplitDigest(expected), b = SplitDigest(actual);
  std::vector<std::string> out;
  const std::vector<const StateField*> digested = Digested(Fields);
  size_t group = 0;
  // `group` indexes the split parts. A group missing from either digest, as in a shorter digest,
  // counts as differing.
  for (size_t i = 0; i < digested.size(); ++group) {
    size_t end = i;
    while (end < digested.size() && SameGroup(*digested[end], *digested[i])) ++end;
    if (!(group < a.size() && group < b.size() && a[group] == b[group])) {
      std::string name = std::string(digested[i]->Group) + " (";
      for (size_t k = i; k < end; ++k) name += (k > i ? " " : "") + std::string(digested[k]->Name);
      out.push_back(name + ")");
    }
    i = end;
  }
  return out;
}

std::string SurfaceDigest(const Surface& s) {
  // FNV-1a over the pixel values' bytes, low byte first.
  uint64_t h = ScreenDigestStart;
  for (Colour c : s.Px) {
    for (int k = 0; k < 4; ++k) h = Fnv1a64Step(h, static_cast<uint8_t>(c >> (8 * k)));
  }
  return HexOfNumber(h, 16);
}

}  // namespace hop
