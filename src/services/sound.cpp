#include "services/sound.h"

namespace hop {

void SendMedia(Program& p, const std::string& command) {
  std::string ignored;
  p.Sys.MediaCommand(command, ignored);
}

void QueryMedia(Program& p, const std::string& command) {
  p.MediaReply.clear();
  if (!p.Sys.MediaCommand(command, p.MediaReply)) p.MediaReply.clear();
  if (p.MediaReply.size() > 254) p.MediaReply.resize(254);  // a 255-character buffer
}

void OpenSound(Program& p, const std::string& file, const std::string& alias) {
  SendMedia(p, "open \"" + file + "\" alias " + alias);
}

void PlaySound(Program& p, const std::string& alias) {
  if (p.Config.SoundOn) SendMedia(p, "play " + alias + " from 0");
}

void PlayMusic(Program& p, const std::string& alias) {
  if (p.Config.BgmOn) SendMedia(p, "play " + alias + " from 0");
}

void StopSound(Program& p, const std::string& alias) { SendMedia(p, "stop " + alias + " notify"); }

void CloseSound(Program& p, const std::string& alias) { SendMedia(p, "close " + alias); }

void CloseAllSounds(Program& p) {
  for (const char* alias :
       {"SFX_Jump", "SFX_Enemy", "SFX_Clear", "SFX_GameOver", "BGM_Game", "SFX_Select",
        "SFX_Accept", "SFX_SystemMenuSelect", "SFX_SystemMenuAccept"}) {
    CloseSound(p, alias);
  }
}

void PlayMenuSound(Program& p, const std::string& alias) {
  if (p.Shell.GameLoaded == 1) {
    PlaySound(p, alias);
  } else if (alias == "SFX_Accept") {
    PlaySound(p, "SFX_SystemMenuAccept");
  } else if (alias == "SFX_Select") {
    PlaySound(p, "SFX_SystemMenuSelect");
  }
}

}  // namespace hop
