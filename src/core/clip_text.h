// Clipping UTF-8 text to the bounds of core/limits.h without cutting a
// character in two. Characters are counted as UTF-8 lead bytes, so text
// that is not UTF-8 is clipped all the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/limits.h"
#include "core/utf8.h"

namespace hop {

// At most `maxBytes` bytes, ending before a character that would not fit.
inline std::string ClipBytes(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  while (end > 0 && IsContinuationByte(text[end])) --end;
  return std::string(text.substr(0, end));
}

// At most `maxChars` characters: a longer text keeps its beginning and its
// end with "…" between, so that both a path's folder and its file show.
inline std::string ClipChars(std::string_view text, size_t maxChars) {
  const size_t count = CharCount(text);
  if (count <= maxChars) return std::string(text);
  if (maxChars == 0) return {};
  const size_t head = (maxChars - 1) / 2, tail = maxChars - 1 - head;
  return std::string(text.substr(0, CharStart(text, head))) + "\u2026" +
         std::string(text.substr(CharStart(text, count - tail)));
}

// A window caption: a title or a notice.
inline std::string CaptionText(std::string_view text) { return ClipChars(text, MaxCaptionChars); }

// A message box's title or text: each line clipped, and the lines beyond
// the last that may show left out with a line "…".
inline std::string MessageBoxText(std::string_view text) {
  std::string out;
  size_t lines = 0;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (lines == MaxMessageLines) {
      out += "\n\u2026";
      break;
    }
    if (lines++ > 0) out += '\n';
    out += ClipChars(text.substr(at, end - at), MaxMessageLineChars);
    at = end + 1;
  }
  return out;
}

}  // namespace hop
