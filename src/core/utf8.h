// UTF-8, the program's one text encoding: checked, decoded and encoded here
// only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hop {

// Decodes the UTF-8 character at `i` and moves `i` past it; nothing (and `i`
// unmoved) for a malformed sequence: a stray or cut-short byte, an overlong
// form, a surrogate or a value past U+10FFFF.
inline std::optional<char32_t> NextCodePoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07u;
  } else {
    return std::nullopt;
  }
  if (i + extra >= s.size()) return std::nullopt;
  for (size_t k = 1; k <= extra; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (d & 0x3Fu);
  }
  static constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < Least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

inline bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (!NextCodePoint(s, i)) return false;
  }
  return true;
}

// The code point at `i` as a text shaper reads it: a byte that begins no
// well-formed character stands for U+FFFD and is passed over alone.
inline char32_t NextCodePointOrReplacement(std::string_view s, size_t& i) {
  if (std::optional<char32_t> cp = NextCodePoint(s, i)) return *cp;
  ++i;
  return 0xFFFD;
}

// A byte that goes on a character begun before it (10xxxxxx).
inline bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters counted by their first bytes, so that text that is not UTF-8
// is counted all the same: the number of bytes that begin none.
inline size_t CharCount(std::string_view text) {
  size_t chars = 0;
  for (char c : text) chars += !IsContinuationByte(c);
  return chars;
}

// The byte at which character `n` begins, counted as CharCount counts (the
// size when there are fewer).
inline size_t CharStart(std::string_view text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) continue;
    if (chars++ == n) return i;
  }
  return text.size();
}

// The length of `text` without a character cut short at its end (which
// waits for the rest of its bytes). Only the last character's first byte
// and the bytes after it are looked at.
inline size_t WholeCharsLength(std::string_view text) {
  const size_t n = text.size();
  size_t back = 0;
  while (back < 3 && back < n && IsContinuationByte(text[n - 1 - back])) ++back;
  if (back == n) return n;
  const auto lead = static_cast<unsigned char>(text[n - 1 - back]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > back + 1 ? n - 1 - back : n;
}

// Appends `cp` (at most U+10FFFF) as UTF-8.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace hop
