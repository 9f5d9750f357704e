// Sound channels: every sound is a media command string naming an alias.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

// Sends a command with no reply wanted; failures are ignored.
void SendMedia(Program& p, const std::string& command);
// Sends a status query; the reply lands in p.MediaReply (empty on failure).
void QueryMedia(Program& p, const std::string& command);

void OpenSound(Program& p, const std::string& file, const std::string& alias);
void PlaySound(Program& p, const std::string& alias);
void PlayMusic(Program& p, const std::string& alias);
void StopSound(Program& p, const std::string& alias);
void CloseSound(Program& p, const std::string& alias);
void CloseAllSounds(Program& p);
void PlayMenuSound(Program& p, const std::string& alias);

}  // namespace hop
