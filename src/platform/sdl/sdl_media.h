// Media commands on the sound device (SDL2_mixer), one channel per alias.
#pragma once

#include <memory>
#include <string>

namespace hop {

class SdlMedia {
 public:
  SdlMedia();
  ~SdlMedia();
  SdlMedia(const SdlMedia&) = delete;
  SdlMedia& operator=(const SdlMedia&) = delete;

  // Runs one command string. Returns true on success; a status query's
  // answer goes to `reply`.
  bool Command(const std::string& command, std::string& reply);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hop
