// The one message a hand-over carries, checked the same on every system.
#include <cstdint>

#include "core/paths.h"
#include "platform/handoff.h"

namespace hop {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool WellFormedUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t more = 0;
    uint32_t cp = 0, least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1, cp = b & 0x1Fu, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2, cp = b & 0x0Fu, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3, cp = b & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

std::string HandoffPathOf(std::string_view message) {
  if (message.empty() || message.size() > HandoffMessageLimit) return {};
  if (message.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) return {};
  if (!WellFormedUtf8(message)) return {};
  const char last = message.back();
  if (last == '/' || last == '\\') return {};
  std::string path(message);
  // Absolute as this system counts it: the sender resolved it in its own
  // folder, and the running copy works in another.
  if (!PathOf(path).is_absolute()) return {};
  return path;
}

}  // namespace hop
