// Sound channels: every sound is a request on one of the nine named sounds.
#pragma once

#include <optional>
#include <string>

#include "core/program.h"
#include "platform/media.h"

namespace hop {

// Sends a request with no answer wanted; failures are ignored.
void SendMedia(Program& p, const MediaRequest& request);
// The sound's mode, or nothing when the query fails (the sound is not open).
std::optional<ChannelMode> SoundStatus(Program& p, SoundName name);

void OpenSound(Program& p, const std::string& file, SoundName name);
void PlaySound(Program& p, SoundName name);
void PlayMusic(Program& p);
void PauseMusic(Program& p);
void ResumeMusic(Program& p);
void StopSound(Program& p, SoundName name);
void CloseSound(Program& p, SoundName name);
void CloseAllSounds(Program& p);
void PlayMenuSound(Program& p, SoundName name);

}  // namespace hop
