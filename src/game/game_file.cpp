/*
 * Reads a game file's text into a GameFile: twelve header items, then one map line per row at two
 * characters a cell, then an optional extended section when the line after the map is exactly
 * "16". A Reader walks the text once, keeping its position and line number, and hands out items
 * (ended by a comma or a line end, optionally quoted) or whole lines. Every failure throws a
 * LoadError that carries an error number, the file name and the line. ReadGameFile calls the
 * header, map and extended readers in that order, because each goes on where the last stopped and
 * the map needs the header's size. GameFileJson and NamedFiles then present a parsed GameFile as
 * JSON text and as the distinct files it names.
 */
#include "game/game_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

#include "core/escape_text.h"
#include "core/limits.h"
#include "core/utf8.h"

namespace hop {

// Numbers that match no case all share the name "Error".
std::string LoadErrorName(int number) {
  switch (number) {
    case LoadErrorNo::InvalidArgument:
      return "Invalid procedure call or argument";
    case LoadErrorNo::Overflow:
      return "Overflow";
    case LoadErrorNo::OutOfMemory:
      return "Out of memory";
    case LoadErrorNo::OutOfRange:
      return "Subscript out of range";
    case LoadErrorNo::TypeMismatch:
      return "Type mismatch";
    case LoadErrorNo::FileNotFound:
      return "File not found";
    case LoadErrorNo::InputPastEnd:
      return "Input past end of file";
    case LoadErrorNo::FileAccess:
      return "Path/File access error";
    case LoadErrorNo::PathNotFound:
      return "Path not found";
    case LoadErrorNo::InvalidPicture:
      return "Invalid picture";
    default:
      return "Error";
  }
}

LoadError LoadFailure(int number, MessageText detail) {
  // The number's name comes before the detail, as in "Overflow: the time limit ...".
  return LoadError(number, Say("{0}: {1}", {Say(LoadErrorName(number)), std::move(detail)}));
}

LoadError LoadFailureAt(int number, const std::string& file, int line, MessageText detail) {
  return LoadFailure(number,
                     Say("{0}, line {1}: {2}", {Value(file), Value(line), std::move(detail)}));
}

std::string LoadError::Message(
    const std::function<std::string(const std::string&)>& translate) const {
  // The number, a full-width colon and the description, rendered through `translate`.
  return std::to_string(number_) + " ： " + Render(description_, translate);
}

namespace {

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// One decimal number as the map pairs and number items are written: an
// optional sign, digits, an optional decimal point and digits. Returns the
// value and how many characters it used (0: no number).
struct Scanned {
  double Value = 0;
  size_t Used = 0;
  bool Digits = false;
};

template <typename Chars>
Scanned ScanNumber(const Chars& s) {
  Scanned r;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  double value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = value * 10 + static_cast<double>(s[i] - '0');
    r.Digits = true;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      value += scale * static_cast<double>(s[i] - '0');
      scale /= 10;
      r.Digits = true;
      ++i;
    }
  }
  r.Value = negative ? -value : value;
  r.Used = i;
  return r;
}

// Reads the text as the game file's two kinds of reading: items (ended by a
// comma or a line end) and whole lines. Counts lines for the messages.
class Reader {
 public:
  // Only a reference to `text` is kept, so the text must outlive the reader.
  Reader(const std::string& text, const std::string& fileName) : s_(text), file_(fileName) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  int Line() const { return line_; }

  [[noreturn]] void Fail(int number, int line, MessageText detail) const {
    throw LoadFailureAt(number, file_, line, std::move(detail));
  }

  // A whole line, without its line end (CR LF or LF).
  std::string ReadLine() {
    // A last line with no LF runs to the end of the text; each call counts one line.
    size_t end = s_.find('\n', pos_);
    std::string line;
    if (end == std::string::npos) {
      line = s_.substr(pos_);
      pos_ = s_.size();
    } else {
      line = s_.substr(pos_, end - pos_);
      pos_ = end + 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_;
    return line;
  }

  struct Item {
    std::string Text;
    int Line = 0;
  };

  // One item; `what` names it for the message when the file has ended.
  Item ReadItem(const MessageText& what) {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    // Leading blanks are skipped first, so an item of only blanks at the very end still counts as
    // missing.
    if (AtEnd()) Fail(LoadErrorNo::InputPastEnd, line_, Say("the file ends before {0}", {what}));
    Item item;
    item.Line = line_;
    // A quoted item runs to the closing quote or the line end: a quote never spans lines, and a
    // comma inside quotes is kept.
    if (s_[pos_] == '"') {
      ++pos_;
      size_t close = pos_;
      while (close < s_.size() && s_[close] != '"' && s_[close] != '\n') ++close;
      item.Text = s_.substr(pos_, close - pos_);
      if (close < s_.size() && s_[close] == '"') ++close;
      pos_ = close;
      // Anything between the closing quote and the delimiter is not part of the item.
      while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '\n') ++pos_;
      // With no closing quote on a CR LF line, the CR would end the text; it is dropped only when
      // the item also ends at the line end.
      if (!item.Text.empty() && item.Text.back() == '\r' &&
          (pos_ >= s_.size() || s_[pos_] == '\n')) {
        item.Text.pop_back();
      }
    } else {
      size_t end = pos_;
      while (end < s_.size() && s_[end] != ',' && s_[end] != '\n') ++end;
      item.Text = s_.substr(pos_, end - pos_);
      pos_ = end;
      // An unquoted item loses trailing blanks and a CR; its leading blanks were skipped above.
      while (!item.Text.empty() &&
             (item.Text.back() == ' ' || item.Text.back() == '\t' || item.Text.back() == '\r')) {
        item.Text.pop_back();
      }
    }
    // The delimiter is consumed here, and line_ advances only for LF, so item.Line stays the line
    // where the item began.
    if (pos_ < s_.size()) {
      if (s_[pos_] == '\n') ++line_;
      ++pos_;  // the delimiter
    }
    return item;
  }

  std::string ReadText(const MessageText& what) { return ReadItem(what).Text; }

  // A number item as a whole number (ties to even), checked against [lo, hi].
  long long ReadNumber(const MessageText& what, long long lo, long long hi, int overflowNumber,
                       int* lineOut = nullptr) {
    Item item = ReadItem(what);
    if (lineOut) *lineOut = item.Line;
    const std::string& t = item.Text;
    // "1,,2" reads its middle item as 0 without any range check.
    if (t.empty()) return 0;  // an empty item, such as two commas in a row
    Scanned n = ScanNumber(t);
    size_t rest = n.Used;
    while (rest < t.size() && (t[rest] == ' ' || t[rest] == '\t')) ++rest;
    // Trailing blanks are allowed, but "12abc" or a lone "-" is a type mismatch.
    if (!n.Digits || rest != t.size()) {
      Fail(LoadErrorNo::TypeMismatch, item.Line,
           Say("{0} must be a number, not \"{1}\"", {what, Value(t)}));
    }
    // The range is checked after rounding to nearest with ties to even: "2.5" gives 2, "3.5" gives
    // 4, and "32767.4" passes as 32767.
    double r = std::nearbyint(n.Value);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) {
      Fail(overflowNumber, item.Line,
           Say("{0} is {1}; it must lie between {2} and {3}",
               {what, Value(t), Value(lo), Value(hi)}));
    }
    return static_cast<long long>(r);
  }

  int16_t ReadInt16(const MessageText& what) {
    // The range check keeps this cast exact.
    return static_cast<int16_t>(ReadNumber(what, -32768, 32767, LoadErrorNo::Overflow));
  }

 private:
  const std::string& s_;
  std::string file_;
  size_t pos_ = 0;
  // Lines count from 1.
  int line_ = 1;
};

// Splits a UTF-8 line into characters (code points); the line is valid
// UTF-8 since the whole text was decoded.
std::u32string Characters(const std::string& line) {
  std::u32string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    std::optional<char32_t> cp = NextCodePoint(line, i);
    if (!cp) {
      // Decoding failures still produce one character per bad byte, so the loop always advances.
      cp = U'\uFFFD';  // not reached: the text was decoded
      ++i;
    }
    out.push_back(*cp);
  }
  return out;
}

bool IsAscii(const std::string& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// A blank inside the pair is skipped, and a code point past ASCII becomes 0x7f, which stops the
// scan as a non-digit. So " 5" gives 5, "-3" gives -3, "A1" gives 0 and ".5" gives 0 (0.5 ties to
// even). A 0 second character marks a line that ended after the first.
int16_t TileCodeOfPair(char32_t first, char32_t second) {
  // Blanks are ignored; a missing character (0) ends the pair.
  char buf[2];
  size_t n = 0;
  for (char32_t c : {first, second}) {
    if (c == 0) break;
    if (IsBlank(c)) continue;
    // At most two characters reach buf, since the loop sees only `first` and `second`.
    buf[n++] = c < 0x80 ? static_cast<char>(c) : '\x7f';
  }
  std::string_view chars(buf, n);
  Scanned v = ScanNumber(chars);
  if (!v.Digits) return 0;
  return static_cast<int16_t>(std::nearbyint(v.Value));  // two characters: at most 99
}

namespace {

// Header items 1 to 12, and the map size they give.
void ReadHeader(Reader& in, GameFile& g) {
  // The items are read in file order; each message names the item and its position.
  g.GameTitle = in.ReadText(Say("the game title (header item 1)"));
  g.GameNote = in.ReadText(Say("the game note (header item 2)"));
  g.TileSheetFile = in.ReadText(Say("the tile sheet file (header item 3)"));
  g.TimeLimit = in.ReadInt16(Say("the time limit (header item 4)"));
  g.WalkAnimPeriod = in.ReadInt16(Say("the walk animation period (header item 5)"));
  int rowLine = 0;
  // Rows take a 32-bit range and columns a 16-bit one. The sign and size checks below run only
  // after all twelve items are read, so a file cut short fails with InputPastEnd first.
  long long rows =
      in.ReadNumber(Say("the row count (header item 6)"), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), LoadErrorNo::Overflow, &rowLine);
  long long cols = in.ReadNumber(Say("the column count (header item 7)"), -32768, 32767,
                                 LoadErrorNo::Overflow, &g.ColCountLine);
  g.JumpSoundFile = in.ReadText(Say("the jump sound file (header item 8)"));
  g.EnemySoundFile = in.ReadText(Say("the enemy sound file (header item 9)"));
  g.ClearSoundFile = in.ReadText(Say("the clear sound file (header item 10)"));
  g.GameOverSoundFile = in.ReadText(Say("the game-over sound file (header item 11)"));
  g.BgmFile = in.ReadText(Say("the music file (header item 12)"));

  // Zero and negative sizes are both refused.
  if (rows < 1) {
    in.Fail(LoadErrorNo::OutOfRange, rowLine,
            Say("the row count is {0}; a map needs at least 1 row", {Value(rows)}));
  }
  if (cols < 1) {
    in.Fail(LoadErrorNo::OutOfRange, g.ColCountLine,
            Say("the column count is {0}; a map needs at least 1 column", {Value(cols)}));
  }
  // Refused before any row is made: a few bytes of empty lines would
  // otherwise each become a full row.
  if (rows * cols > MaxLevelCells) {
    in.Fail(LoadErrorNo::OutOfMemory, rowLine,
            Say("the map has {0} rows of {1} columns, {2} cells; a level may have at most {3} "
                "cells",
                {Value(rows), Value(cols), Value(rows * cols), Value(MaxLevelCells)}));
  }
  g.RowCount = static_cast<int32_t>(rows);
  g.ColCount = static_cast<int16_t>(cols);
}

// The map rows, two characters a cell.
void ReadMap(Reader& in, GameFile& g) {
  // The header's size is within the level's bound: the grid is made at
  // its size at once, and filled as the rows are read.
  const size_t width = static_cast<size_t>(g.ColCount);
  // One allocation for the whole grid, bounded by MaxLevelCells through the header check.
  g.Map.reserve(static_cast<size_t>(g.RowCount) * width);
  // The line the reader is on, which is the first map row's line.
  g.FirstMapLine = in.Line();
  for (int32_t r = 0; r < g.RowCount; ++r) {
    // Having fewer lines than rows fails. Lines after the last row are left for the extended
    // check.
    if (in.AtEnd()) {
      in.Fail(LoadErrorNo::InputPastEnd, in.Line(),
              Say("the file ends before map row {0} of {1}", {Value(r + 1), Value(g.RowCount)}));
    }
    std::string line = in.ReadLine();
    size_t base = g.Map.size();
    // Each row starts zero-filled, so a short line leaves Empty cells and characters past the
    // width are ignored. With width 3, "0102" gives 1, 2, 0.
    g.Map.resize(base + width, 0);
    int16_t* row = g.Map.data() + base;
    // ASCII lines pair bytes directly. Other lines pair code points, so a multi-byte character
    // takes one place in a pair.
    if (IsAscii(line)) {
      for (size_t c = 0; c < width && 2 * c < line.size(); ++c) {
        char32_t a = static_cast<unsigned char>(line[2 * c]);
        char32_t b = 2 * c + 1 < line.size() ? static_cast<unsigned char>(line[2 * c + 1]) : 0;
        row[c] = TileCodeOfPair(a, b);
      }
    } else {
      std::u32string chars = Characters(line);
      for (size_t c = 0; c < width && 2 * c < chars.size(); ++c) {
        row[c] = TileCodeOfPair(chars[2 * c], 2 * c + 1 < chars.size() ? chars[2 * c + 1] : 0);
      }
    }
  }
}

// The extended section: the game's own look and speeds, menu sounds, skin.
void ReadExtendedSection(Reader& in, GameFile& g) {
  g.CustomLook = in.ReadInt16(Say("CustomLook (extended section)"));
  g.MenuStyle = in.ReadInt16(Say("MenuStyle (extended section)"));
  // The palette, speeds and menu sounds are read only for CustomLook 1. Otherwise those fields
  // keep what GameFile starts with.
  if (g.CustomLook == 1) {
    static const char* const kRoles[7] = {"PanelColour",    "OutlineColour", "TextColour",
                                          "DisabledColour", "OnColour",      "OffColour",
                                          "CursorColour"};
    static const char* const kParts[3] = {"red", "green", "blue"};
    for (int role = 0; role < 7; ++role) {
      unsigned rgb[3];
      for (int k = 0; k < 3; ++k) {
        // Each colour part must lie in 0 to 255, which the Overflow error enforces.
        rgb[k] = static_cast<unsigned>(in.ReadNumber(
            Say("the {0} of colour {1} ({2})", {Say(kParts[k]), Value(role), Value(kRoles[role])}),
            0, 255, LoadErrorNo::Overflow));
      }
      g.Palette[static_cast<size_t>(role)] = Rgb(rgb[0], rgb[1], rgb[2]);
    }
    g.MaxRunSpeed = in.ReadInt16(Say("MaxRunSpeed (extended section)"));
    g.MaxFallSpeed = in.ReadInt16(Say("MaxFallSpeed (extended section)"));
    g.JumpSpeed = in.ReadInt16(Say("JumpSpeed (extended section)"));
    g.BounceSpeed = in.ReadInt16(Say("BounceSpeed (extended section)"));
    g.SelectSoundFile = in.ReadText(Say("the select sound file (extended section)"));
    g.AcceptSoundFile = in.ReadText(Say("the accept sound file (extended section)"));
  }
  if (g.MenuStyle == 2) {
    // Any other keyword turns the skin off: MenuStyle drops to 0, no piece is read and SkinRead is
    // not set.
    if (in.ReadText(Say("the skin keyword (extended section)")) != "Skin") {
      g.MenuStyle = 0;
      return;
    }
    static const char* const kFields[6] = {"SrcX", "SrcY", "DstX", "DstY", "Width", "Height"};
    // Each piece is six 16-bit items in SrcX, SrcY, DstX, DstY, Width, Height order.
    for (size_t piece = 0; piece < g.SkinPieces.size(); ++piece) {
      int16_t v[6];
      for (int k = 0; k < 6; ++k) {
        v[k] = in.ReadInt16(Say("{0} of skin piece {1}",
                                {Value(kFields[k]), Value(static_cast<long long>(piece))}));
      }
      g.SkinPieces[piece] = SkinPiece{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    g.SkinRead = true;
  }
}

}  // namespace

GameFile ReadGameFile(const std::string& text, const std::string& fileName) {
  Reader in(text, fileName);
  GameFile g;
  ReadHeader(in, g);
  ReadMap(in, g);
  // ReadLine drops the CR, so "16" followed by CR LF counts. Any other line, or the end of the
  // text, makes a plain game, and the rest of the text is not read.
  g.ExtendedGame = !in.AtEnd() && in.ReadLine() == "16";
  if (g.ExtendedGame) ReadExtendedSection(in, g);
  return g;
}

std::string GameFileJson(const GameFile& f) {
  std::string out = "{";
  auto key = [&](const char* name) {
    // Every key after the first gets a comma; only the opening brace is in `out` before the first
    // key.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
  };
  auto text = [&](const char* name, const std::string& value) {
    key(name);
    AppendJsonString(out, value);
  };
  auto number = [&](const char* name, long long value) {
    key(name);
    out += std::to_string(value);
  };
  auto numbers = [&](std::initializer_list<long long> values) {
    out += '[';
    // Values are comma-separated inside one bracket pair.
    for (long long v : values) out += (out.back() == '[' ? "" : ",") + std::to_string(v);
    out += ']';
  };
  text("GameTitle", f.GameTitle);
  text("GameNote", f.GameNote);
  text("TileSheetFile", f.TileSheetFile);
  number("TimeLimit", f.TimeLimit);
  number("WalkAnimPeriod", f.WalkAnimPeriod);
  number("RowCount", f.RowCount);
  number("ColCount", f.ColCount);
  text("JumpSoundFile", f.JumpSoundFile);
  text("EnemySoundFile", f.EnemySoundFile);
  text("ClearSoundFile", f.ClearSoundFile);
  text("GameOverSoundFile", f.GameOverSoundFile);
  text("BgmFile", f.BgmFile);
  key("Map");
  out += '[';
  // Map rows become nested arrays of ColCount cells; a ColCount of zero or less writes an empty
  // array.
  const size_t cols = f.ColCount > 0 ? static_cast<size_t>(f.ColCount) : 0;
  for (size_t at = 0; cols > 0 && at < f.Map.size(); at += cols) {
    if (at > 0) out += ',';
    out += '[';
    for (size_t c = 0; c < cols; ++c) {
      if (c > 0) out += ',';
      out += std::to_string(f.Map[at + c]);
    }
    out += ']';
  }
  out += ']';
  key("ExtendedGame");
  out += f.ExtendedGame ? "true" : "false";
  number("CustomLook", f.CustomLook);
  number("MenuStyle", f.MenuStyle);
  key("Palette");
  out += '[';
  // The palette and skin pieces are written whatever CustomLook and SkinRead say.
  for (Colour c : f.Palette) {
    if (out.back() != '[') out += ',';
    numbers({RedOf(c), GreenOf(c), BlueOf(c)});
  }
  out += ']';
  number("MaxRunSpeed", f.MaxRunSpeed);
  number("MaxFallSpeed", f.MaxFallSpeed);
  number("JumpSpeed", f.JumpSpeed);
  number("BounceSpeed", f.BounceSpeed);
  text("SelectSoundFile", f.SelectSoundFile);
  text("AcceptSoundFile", f.AcceptSoundFile);
  key("SkinRead");
  out += f.SkinRead ? "true" : "false";
  key("SkinPieces");
  out += '[';
  for (const SkinPiece& p : f.SkinPieces) {
    if (out.back() != '[') out += ',';
    numbers({p.SrcX, p.SrcY, p.DstX, p.DstY, p.Width, p.Height});
  }
  out += "]}";
  return out;
}

std::vector<std::string> NamedFiles(const GameFile& f) {
  std::vector<std::string> names;
  for (const std::string* name :
       {&f.TileSheetFile, &f.JumpSoundFile, &f.EnemySoundFile, &f.ClearSoundFile,
        &f.GameOverSoundFile, &f.BgmFile, &f.SelectSoundFile, &f.AcceptSoundFile}) {
    std::string n = *name;
    // Backslashes become slashes first, so "snd\a.wav" and "snd/a.wav" count as one file.
    for (char& c : n) {
      if (c == '\\') c = '/';
    }
    // Empty names are dropped, and duplicates keep the position where they first appeared.
    if (n.empty() || std::find(names.begin(), names.end(), n) != names.end()) continue;
    names.push_back(std::move(n));
  }
  return names;
}

}  // namespace hop
