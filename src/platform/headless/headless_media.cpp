#include "platform/headless/headless_media.h"

namespace hop {

// Placeholder: every command succeeds and nothing is ever playing.
bool HeadlessMedia::Command(const std::string& command, std::string& reply, uint32_t) {
  if (command.rfind("status ", 0) == 0) reply = "stopped";
  return true;
}

}  // namespace hop
