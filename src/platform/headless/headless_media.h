// Media commands without a sound device: channels kept per alias, playback
// timed on the virtual clock.
#pragma once

#include <cstdint>
#include <string>

namespace hop {

class HeadlessMedia {
 public:
  // Runs one command at virtual time `nowMs`. Returns true on success.
  bool Command(const std::string& command, std::string& reply, uint32_t nowMs);
};

}  // namespace hop
