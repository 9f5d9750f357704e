// The desktop's open-file dialog, run as a separate dialog program.
#pragma once

#include <string>

namespace hop {

// Shows the dialog and returns the chosen file's full path, or empty on
// cancel. When no dialog program can be started, returns empty and sets
// `failure` to a message for the user.
std::string RunFileDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          std::string& failure);

}  // namespace hop
