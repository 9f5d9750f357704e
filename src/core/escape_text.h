// Text from outside (files, their names, titles) escaped for where it goes:
// inside JSON, on one line of a text file, or to a terminal. One home for
// every escaping, so that each place picks the one it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/hex.h"
#include "core/utf8.h"

namespace hop {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped,
// line feed, carriage return and tab by their short escapes, other control
// characters, DEL and C1 characters as \u00XX, and each byte that begins no
// well-formed UTF-8 character as \ufffd, so the result is always valid JSON
// and safe to print.
inline void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t from = i;
      if (const std::optional<char32_t> cp = NextCodePoint(text, i); cp && *cp <= 0x9F) {
        out += "\\u" + HexOfNumber(*cp, 4);  // C1: a terminal would obey it
      } else if (cp) {
        out.append(text, from, i - from);
      } else {
        out += "\\ufffd";
        ++i;
      }
      continue;
    }
    ++i;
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
      out += "\\u" + HexOfNumber(c, 4);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

inline std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// One value on one line of a text file (the library, replays): a backslash,
// a line break or a carriage return in it is written as an escape, so that
// a path or a title from outside can never start a line of its own.
inline std::string EscapeLine(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// False for an escape that EscapeLine does not write.
inline bool UnescapeLine(const std::string& v, std::string& out) {
  out.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    if (++i == v.size()) return false;
    if (v[i] == '\\') {
      out += '\\';
    } else if (v[i] == 'n') {
      out += '\n';
    } else if (v[i] == 'r') {
      out += '\r';
    } else {
      return false;
    }
  }
  return true;
}

// Whether a value must be escaped to stay on its line.
inline bool BreaksLine(const std::string& v) {
  return v.find_first_of("\r\n") != std::string::npos;
}

// Text for a terminal or a console: each control character (C0, DEL and
// C1) and each byte that begins no well-formed UTF-8 character written as an
// escape, so that a name or a title from a file can neither command the
// terminal (colours, its title, the cursor) nor start a line of its own.
// Line feed, carriage return and tab as \n, \r, \t; other C0 characters,
// DEL and stray bytes as \xHH; C1 characters as \u00HH. Backslashes stay,
// as Windows paths have them.
inline std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t from = i;
    const std::optional<char32_t> cp = NextCodePoint(text, i);
    if (!cp) {
      out += "\\x" + HexOfNumber(static_cast<unsigned char>(text[i]), 2);
      ++i;
    } else if (*cp == '\n') {
      out += "\\n";
    } else if (*cp == '\r') {
      out += "\\r";
    } else if (*cp == '\t') {
      out += "\\t";
    } else if (*cp < 0x20 || *cp == 0x7F) {
      out += "\\x" + HexOfNumber(*cp, 2);
    } else if (*cp >= 0x80 && *cp <= 0x9F) {
      out += "\\u" + HexOfNumber(*cp, 4);
    } else {
      out.append(text, from, i - from);
    }
  }
  return out;
}

// The same for text of several lines (a message box's text): each line
// escaped, the line feeds between them kept.
inline std::string PrintableLines(std::string_view text) {
  std::string out;
  for (size_t from = 0;;) {
    const size_t end = text.find('\n', from);
    out += PrintableText(text.substr(from, end - from));
    if (end == std::string_view::npos) return out;
    out += '\n';
    from = end + 1;
  }
}

}  // namespace hop
