// Media commands on the sound device (SDL2_mixer), one channel per alias.
// Effects are decoded whole into chunks, each alias on a mixer channel of
// its own; aliases named "BGM_..." and MIDI files play as the mixer's one
// music, MIDI through FluidSynth with a General MIDI soundfont. Without an
// audio device every command still keeps its state and nothing is heard.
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
  // answer goes to `reply`. A failed command changes nothing.
  bool Command(const std::string& command, std::string& reply);

  // True when an audio device was opened (otherwise the program runs silent).
  bool HasDevice() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hop
