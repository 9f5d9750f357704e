/*
 * Sends requests for the named sounds through p.Sys.Media. Play and resume are only sent while the
 * player's switch for them in p.Config is on. Pause, stop and close are sent regardless, so a
 * sound switched off can still be stopped or closed.
 */
#include "services/sound.h"

namespace hop {

void SendMedia(Program& p, const MediaRequest& request) {
  // The mode that Media reports is not needed here; only SoundStatus reads it.
  ChannelMode ignored;
  p.Sys.Media(request, ignored);
}

std::optional<ChannelMode> SoundStatus(Program& p, SoundName name) {
  ChannelMode mode = ChannelMode::Stopped;
  // A failed status query gives no mode at all, rather than Stopped.
  if (!p.Sys.Media(SoundRequest(MediaVerb::Status, name), mode)) return std::nullopt;
  return mode;
}

void OpenSound(Program& p, const std::string& file, SoundName name) {
  SendMedia(p, SoundRequest(MediaVerb::Open, name, file));
}

void PlaySound(Program& p, SoundName name) {
  if (p.Config.SoundOn) SendMedia(p, SoundRequest(MediaVerb::Play, name));
}

void PlayMusic(Program& p) {
  if (p.Config.BgmOn) SendMedia(p, SoundRequest(MediaVerb::Play, SoundName::Music));
}

void PauseMusic(Program& p) { SendMedia(p, SoundRequest(MediaVerb::Pause, SoundName::Music)); }

void ResumeMusic(Program& p) {
  if (p.Config.BgmOn) SendMedia(p, SoundRequest(MediaVerb::Resume, SoundName::Music));
}

void StopSound(Program& p, SoundName name) { SendMedia(p, SoundRequest(MediaVerb::Stop, name)); }

void CloseSound(Program& p, SoundName name) { SendMedia(p, SoundRequest(MediaVerb::Close, name)); }

void CloseAllSounds(Program& p) {
  for (SoundName name : kAllSounds) CloseSound(p, name);
}

// With a game loaded (GameLoaded == 1), the game's own sound plays. Otherwise Accept and Select
// map to the system menu sounds, and any other name stays silent.
void PlayMenuSound(Program& p, SoundName name) {
  if (p.Shell.GameLoaded == 1) {
    PlaySound(p, name);
  } else if (name == SoundName::Accept) {
    PlaySound(p, SoundName::SystemMenuAccept);
  } else if (name == SoundName::Select) {
    PlaySound(p, SoundName::SystemMenuSelect);
  }
}

}  // namespace hop
