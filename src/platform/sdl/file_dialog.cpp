#include "platform/sdl/file_dialog.h"

namespace hop {

// Placeholder until the dialog program is started.
std::string RunFileDialog(const std::string&, const std::string&, const std::string&,
                          const std::string&, std::string& failure) {
  failure = "No file dialog is available.";
  return {};
}

}  // namespace hop
