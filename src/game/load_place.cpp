/*
 * Finds where a load failure points by walking its MessageText tree: Walk matches each non-literal
 * node's pattern against known message patterns and fills line, row, column, header item, field or
 * file from that node's literal parts, then recurses into the parts. Because children are visited
 * after their parent, a deeper match overwrites what an outer one set. PlaceOf then falls back to
 * the header item's field name when no pattern named a field.
 */
#include "game/load_place.h"

#include <string_view>

namespace hop {

namespace {

// The header items' fields, by item number.
constexpr const char* HeaderFields[] = {"",
                                        "GameTitle",
                                        "GameNote",
                                        "TileSheetFile",
                                        "TimeLimit",
                                        "WalkAnimPeriod",
                                        "row count",
                                        "column count",
                                        "JumpSoundFile",
                                        "EnemySoundFile",
                                        "ClearSoundFile",
                                        "GameOverSoundFile",
                                        "BgmFile"};
// Equals the twelve named entries after the empty slot 0, so HeaderFields[Item] stays in bounds
// for every Item from 1 to 12.
constexpr int HeaderItems = 12;

// Descriptions that name an item or a field without "(header item N)".
struct Named {
  std::string_view Pattern;
  // 0 leaves the item found so far; a Field of "" (the row and column messages) lets PlaceOf fill
  // in the header field, for example item 6 gives "row count".
  int Item;
  const char* Field;
};
constexpr Named NamedItems[] = {
    {"the row count is {0}; a map needs at least 1 row", 6, ""},
    {"the column count is {0}; a map needs at least 1 column", 7, ""},
    {"the map has {0} columns; at most 1023 are possible", 7, ""},
    {"the map has {0} rows, too many for the level", 6, ""},
    {"the map has {0} rows of {1} columns, {2} cells; a level may have at most {3} cells", 6, ""},
    {"CustomLook (extended section)", 0, "CustomLook"},
    {"MenuStyle (extended section)", 0, "MenuStyle"},
    {"MaxRunSpeed (extended section)", 0, "MaxRunSpeed"},
    {"MaxFallSpeed (extended section)", 0, "MaxFallSpeed"},
    {"JumpSpeed (extended section)", 0, "JumpSpeed"},
    {"BounceSpeed (extended section)", 0, "BounceSpeed"},
    {"the select sound file (extended section)", 0, "SelectSoundFile"},
    {"the accept sound file (extended section)", 0, "AcceptSoundFile"},
    {"the skin keyword (extended section)", 0, "skin keyword"},
};

// Descriptions whose first part is the file (or folder) they are about.
constexpr std::string_view FileFirst[] = {
    "the game file {0} does not exist",
    "{0} is not a game file",
    "the game file {0} cannot be read",
    "the game file {0} is {1} bytes; a game file may have at most {2} MiB",
    "the folder {0} does not exist",
    "the path {0} names no file",
    "the path \"{0}\" names no folder and file",
};

// Reads a literal part as a non-negative decimal. A null or non-literal part, any non-digit or an
// empty pattern gives 0; the limit is checked before each multiply, so n stays below 1000000010
// and never leaves int's range.
int NumberOf(const MessageText* m) {
  if (!m || !m->AsIs) return 0;
  int n = 0;
  for (char c : m->Pattern) {
    if (c < '0' || c > '9' || n > 100000000) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string ValueOf(const MessageText* m) { return m && m->AsIs ? m->Pattern : std::string(); }

void Walk(const MessageText& m, LoadPlace& at) {
  if (m.AsIs) return;
  const std::string& p = m.Pattern;
  auto part = [&m](size_t i) { return i < m.Parts.size() ? &m.Parts[i] : nullptr; };
  if (p == "{0}, line {1}: {2}") {
    at.Line = NumberOf(part(1));
  } else if (p == "map row {0}, column {1}") {
    at.Row = NumberOf(part(0));
    at.Col = NumberOf(part(1));
  } else if (p == "the file ends before map row {0} of {1}") {
    // The message counts rows from 1 and LoadPlace from 0: "map row 3 of 5" sets Row 2.
    at.Row = NumberOf(part(0)) - 1;
  } else if (p == "the {0} of colour {1} ({2})") {
    at.Field = ValueOf(part(2));
  } else if (p == "{0} of skin piece {1}") {
    at.Field = ValueOf(part(0));
  }
  const size_t item = p.find("(header item ");
  if (item != std::string::npos) {
    int n = 0;
    // item + 13 skips "(header item " (13 characters), so "(header item 3 of {1})" reads 3; the
    // cap keeps n small on long digit runs.
    for (size_t i = item + 13; i < p.size() && p[i] >= '0' && p[i] <= '9' && n < 100; ++i) {
      n = n * 10 + (p[i] - '0');
    }
    // Numbers outside 1 to 12 leave Item as it was.
    if (n >= 1 && n <= HeaderItems) at.Item = n;
    // The tile sheet's messages name its path first.
    if (n == 3 && p.rfind("the tile sheet {0}", 0) == 0) at.File = ValueOf(part(0));
  }
  for (const Named& named : NamedItems) {
    if (p != named.Pattern) continue;
    if (named.Item) at.Item = named.Item;
    at.Field = named.Field;
  }
  for (std::string_view file : FileFirst) {
    if (p == file) at.File = ValueOf(part(0));
  }
  for (const MessageText& child : m.Parts) Walk(child, at);
}

}  // namespace

LoadPlace PlaceOf(const MessageText& description) {
  LoadPlace at;
  Walk(description, at);
  // Only when no pattern named a field; Item is 1 to 12 here, which keeps the lookup in range.
  if (at.Field.empty() && at.Item > 0) at.Field = HeaderFields[at.Item];
  return at;
}

}  // namespace hop
