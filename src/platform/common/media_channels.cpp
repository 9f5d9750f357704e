/*
 * Tracks each alias's play state on a millisecond clock that the caller passes in, with no timer
 * of its own. A playing channel stores its position as of StartedMs, and every change or query
 * first settles it to the given time. The const queries settle a copy, so reading never moves the
 * stored state. Settle also stops a channel once it reaches its length.
 */
#include "platform/common/media_channels.h"

namespace hop {

void MediaChannels::Settle(Channel& c, uint32_t nowMs) {
  if (c.Mode != ChannelMode::Playing) return;
  // Unsigned differences keep working when the 32-bit clock wraps round.
  uint64_t pos = static_cast<uint64_t>(c.PositionMs) + static_cast<uint32_t>(nowMs - c.StartedMs);
  if (pos >= c.LengthMs) {
    c.Mode = ChannelMode::Stopped;
    c.PositionMs = c.LengthMs;
  } else {
    c.PositionMs = static_cast<uint32_t>(pos);
    // Moving the base to now keeps PositionMs and StartedMs a matching pair, so the next settle
    // adds only the time since this one.
    c.StartedMs = nowMs;
  }
}

bool MediaChannels::Open(const std::string& alias, uint32_t lengthMs) {
  if (IsOpen(alias)) return false;
  channels_[alias].LengthMs = lengthMs;
  return true;
}

bool MediaChannels::Close(const std::string& alias) { return channels_.erase(alias) != 0; }

bool MediaChannels::PlayFromStart(const std::string& alias, uint32_t nowMs) {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return false;
  Channel& c = it->second;
  c.PositionMs = 0;
  c.StartedMs = nowMs;
  // A zero-length sound has nothing to play and stays stopped at position 0.
  c.Mode = c.LengthMs == 0 ? ChannelMode::Stopped : ChannelMode::Playing;
  return true;
}

bool MediaChannels::Resume(const std::string& alias, uint32_t nowMs) {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return false;
  Channel& c = it->second;
  Settle(c, nowMs);
  // A channel that stopped at its length stays stopped; one stopped earlier plays on from where
  // Stop left it.
  if (c.Mode != ChannelMode::Playing && c.PositionMs < c.LengthMs) {
    c.Mode = ChannelMode::Playing;
    c.StartedMs = nowMs;
  }
  return true;
}

bool MediaChannels::Pause(const std::string& alias, uint32_t nowMs) {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return false;
  Settle(it->second, nowMs);
  if (it->second.Mode == ChannelMode::Playing) it->second.Mode = ChannelMode::Paused;
  return true;
}

bool MediaChannels::Stop(const std::string& alias, uint32_t nowMs) {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return false;
  Settle(it->second, nowMs);
  it->second.Mode = ChannelMode::Stopped;
  return true;
}

ChannelMode MediaChannels::Mode(const std::string& alias, uint32_t nowMs) const {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return ChannelMode::Stopped;
  Channel c = it->second;
  Settle(c, nowMs);
  return c.Mode;
}

uint32_t MediaChannels::PositionMs(const std::string& alias, uint32_t nowMs) const {
  auto it = channels_.find(alias);
  if (it == channels_.end()) return 0;
  Channel c = it->second;
  Settle(c, nowMs);
  return c.PositionMs;
}

uint32_t MediaChannels::LengthMs(const std::string& alias) const {
  auto it = channels_.find(alias);
  return it == channels_.end() ? 0 : it->second.LengthMs;
}

const char* ModeReply(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Playing:
      return "playing";
    case ChannelMode::Paused:
      return "paused";
    case ChannelMode::Stopped:
      return "stopped";
  }
  return "stopped";
}

}  // namespace hop
