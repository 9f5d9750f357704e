// Media commands on the sound device (SDL2_mixer), one channel per alias.
// Effects are decoded whole into chunks, each alias on a mixer channel of
// its own; aliases named "BGM_..." and MIDI files play as the mixer's one
// music, MIDI through FluidSynth with a General MIDI soundfont. Without an
// audio device every command still keeps its state and nothing is heard.
#pragma once

#include <memory>
#include <string>

#include "platform/media.h"

namespace hop {

class SdlMedia {
 public:
  SdlMedia();
  ~SdlMedia();
  SdlMedia(const SdlMedia&) = delete;
  SdlMedia& operator=(const SdlMedia&) = delete;

  // Runs one request. Returns true on success; a status query's answer goes
  // to `mode`. A failed request changes nothing.
  bool Run(const MediaRequest& request, ChannelMode& mode);

  // Loads the copies of music wanted for their next start. The frame loop
  // calls it from its idle time, so the loading costs no frame.
  void LoadSpares();

  // True when an audio device was opened (otherwise the program runs silent).
  bool HasDevice() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hop
