// A program folder of its own for a playback.
#pragma once

#include <string>

#include "services/replay_file.h"

namespace hop {

// A program folder of its own for a playback: its system folder links the
// files of `programDir`'s system folder (built-in sounds, default games,
// saves) and holds the recorded settings record, or none, so that the run
// starts as the recorded one did and the player's own settings are left
// alone. Removed with the object.
class ReplayFolder {
 public:
  ReplayFolder() = default;
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;
  ~ReplayFolder();
  bool Prepare(const std::string& programDir, const ReplayData& replay, std::string& error);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace hop
