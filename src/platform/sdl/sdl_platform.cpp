#include "platform/sdl/sdl_platform.h"

namespace hop {

// Placeholder until the desktop backend is built.
std::unique_ptr<Platform> MakeSdlPlatform(std::string& error) {
  error = "the desktop backend is not built yet";
  return nullptr;
}

}  // namespace hop
