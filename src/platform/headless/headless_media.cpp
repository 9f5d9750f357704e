/*
 * Carries out media requests on the per-alias channels. Only Open touches the file, reading and
 * probing it for its length; the other verbs are left to the channels, at the virtual time `nowMs`
 * where they need one.
 */
#include "platform/headless/headless_media.h"

#include "platform/common/media_length.h"

namespace hop {

bool HeadlessMedia::Run(const MediaRequest& r, ChannelMode& mode, uint32_t nowMs) {
  switch (r.Verb) {
    case MediaVerb::Open: {
      // A second Open of an alias already open fails before the file is read.
      if (channels_.IsOpen(r.Alias)) return false;
      std::string bytes;
      if (!ReadSoundFile(r.File, bytes)) return false;
      std::optional<SoundInfo> info = ProbeSound(bytes);
      return info && channels_.Open(r.Alias, info->LengthMs);
    }
    case MediaVerb::Play:
      return channels_.PlayFromStart(r.Alias, nowMs);
    case MediaVerb::Resume:
      return channels_.Resume(r.Alias, nowMs);
    case MediaVerb::Pause:
      return channels_.Pause(r.Alias, nowMs);
    case MediaVerb::Stop:
      return channels_.Stop(r.Alias, nowMs);
    case MediaVerb::Close:
      return channels_.Close(r.Alias);
    case MediaVerb::Status:
      if (!channels_.IsOpen(r.Alias)) return false;
      mode = channels_.Mode(r.Alias, nowMs);
      return true;
  }
  return false;
}

}  // namespace hop
