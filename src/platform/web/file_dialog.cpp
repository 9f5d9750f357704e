#include "platform/sdl/file_dialog.h"

namespace hop {

// A page starts no programs: its own chooser stands in (web_platform.cpp),
// so the desktop backend's dialog is never asked for.
std::string RunFileDialog(const std::string&, const std::string&, const std::string&,
                          const std::string&, bool& unavailable) {
  unavailable = true;
  return {};
}

std::string RunSaveDialog(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, bool& unavailable) {
  unavailable = true;
  return {};
}

}  // namespace hop
