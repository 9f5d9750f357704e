// The state of each open alias on a millisecond clock: stopped, playing or
// paused, and the position within a sound of known length. Playing ends by
// itself when the position reaches the length, exactly as a player that
// finishes the file would.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/media.h"

namespace hop {

class MediaChannels {
 public:
  bool IsOpen(const std::string& alias) const { return channels_.count(alias) != 0; }
  // False when the alias is open already.
  bool Open(const std::string& alias, uint32_t lengthMs);
  // Each of these is false when the alias is not open, and then changes nothing.
  bool Close(const std::string& alias);
  bool PlayFromStart(const std::string& alias, uint32_t nowMs);
  // Goes on from the current position; a paused or stopped channel starts
  // again there, a playing one is left alone.
  bool Resume(const std::string& alias, uint32_t nowMs);
  // Keeps the position; a channel that is not playing is left alone.
  bool Pause(const std::string& alias, uint32_t nowMs);
  // Keeps the position.
  bool Stop(const std::string& alias, uint32_t nowMs);
  // For an open alias.
  ChannelMode Mode(const std::string& alias, uint32_t nowMs) const;
  uint32_t PositionMs(const std::string& alias, uint32_t nowMs) const;
  uint32_t LengthMs(const std::string& alias) const;

 private:
  struct Channel {
    uint32_t LengthMs = 0;
    ChannelMode Mode = ChannelMode::Stopped;
    uint32_t PositionMs = 0;  // at StartedMs while playing, else now
    uint32_t StartedMs = 0;
  };
  // Brings a playing channel up to `nowMs`, ending it at its length.
  static void Settle(Channel& c, uint32_t nowMs);
  std::map<std::string, Channel> channels_;
};

}  // namespace hop
