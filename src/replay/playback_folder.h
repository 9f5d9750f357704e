// A program folder of its own for a playback.
#pragma once

#include <string>
#include <vector>

#include "services/replay_file.h"

namespace hop {

// A program folder of its own for a playback, in the portable layout: its
// system folder links the files of the `sources` folders (built-in sounds,
// saves; see PlaybackSources) and holds the recorded settings record, or
// none, so that the run starts as the recorded one did and the player's own
// settings are left alone. Removed with the object.
class ReplayFolder {
 public:
  ReplayFolder() = default;
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;
  ~ReplayFolder();
  bool Prepare(const std::vector<std::string>& sources, const ReplayData& replay,
               std::string& error);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace hop
