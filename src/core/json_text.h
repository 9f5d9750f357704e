// Text inside JSON, as the runner's trace and the playtester's report write
// it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/hex.h"
#include "core/utf8.h"

namespace hop {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped,
// line feed, carriage return and tab by their short escapes, other control
// characters and DEL as \u00XX, and each byte that begins no well-formed
// UTF-8 character as \ufffd, so the result is always valid JSON.
inline void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t from = i;
      if (NextCodePoint(text, i)) {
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

}  // namespace hop
