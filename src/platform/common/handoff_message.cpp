// The one message a hand-over carries, checked the same on every system.
#include "core/paths.h"
#include "core/utf8.h"
#include "platform/handoff.h"

namespace hop {

std::string HandoffPathOf(std::string_view message) {
  if (message.empty() || message.size() > HandoffMessageLimit) return {};
  if (message.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) return {};
  if (!IsValidUtf8(message)) return {};
  const char last = message.back();
  if (last == '/' || last == '\\') return {};
  std::string path(message);
  // Absolute as this system counts it: the sender resolved it in its own
  // folder, and the running copy works in another.
  if (!PathOf(path).is_absolute()) return {};
  return path;
}

}  // namespace hop
