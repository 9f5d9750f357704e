#include "platform/sdl/file_dialog.h"

namespace hop {

// A page starts no programs: its own chooser stands in (web_platform.cpp),
// so the desktop backend's dialog is never asked for.
std::string RunFileDialog(const std::string&, const std::string&, const std::string&,
                          const std::string&, std::string& failure) {
  failure = "No file dialog in the browser.";
  return {};
}

}  // namespace hop
