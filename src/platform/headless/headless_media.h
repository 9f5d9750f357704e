// Media commands without a sound device: channels kept per alias, playback
// timed on the virtual clock for each file's real length.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/media_channels.h"

namespace hop {

class HeadlessMedia {
 public:
  // Runs one request at virtual time `nowMs`. Returns true on success; a
  // status query's answer goes to `mode`. A failed request changes nothing.
  // A file opens when it is a sound whose length can be read (WAV, MIDI,
  // Ogg Vorbis or Opus, FLAC, MP3); relative names resolve against the
  // current folder, as the desktop's do.
  bool Run(const MediaRequest& request, ChannelMode& mode, uint32_t nowMs);

  // The state behind the replies, for tests.
  const MediaChannels& Channels() const { return channels_; }

 private:
  MediaChannels channels_;
};

}  // namespace hop
