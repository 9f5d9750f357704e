// The desktop's open-file dialog, run as a separate dialog program.
#pragma once

#include <string>

namespace hop {

// Shows the dialog and returns the chosen file's full path, or empty on
// cancel. When no dialog program can be started, returns empty and sets
// `unavailable`.
std::string RunFileDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          bool& unavailable);
// The save dialog, offering `suggestedName` in `initialDir`; asks before a
// file is written over. As RunFileDialog otherwise.
std::string RunSaveDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName, bool& unavailable);

}  // namespace hop
