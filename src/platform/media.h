// Sound requests as the program makes them, and the answer to a status query.
// Each request has one command-string form; the headless backend logs that
// form and the text parser reads it back where text arrives from outside.
#pragma once

#include <string>
#include <utility>

namespace hop {

// The nine sounds the program opens, in the order a load closes them.
enum class SoundName {
  Jump,
  Enemy,
  Clear,
  GameOver,
  Music,
  Select,
  Accept,
  SystemMenuSelect,
  SystemMenuAccept,
};

inline constexpr SoundName kAllSounds[] = {
    SoundName::Jump,
    SoundName::Enemy,
    SoundName::Clear,
    SoundName::GameOver,
    SoundName::Music,
    SoundName::Select,
    SoundName::Accept,
    SoundName::SystemMenuSelect,
    SoundName::SystemMenuAccept,
};

// The alias a sound is opened under.
constexpr const char* AliasOf(SoundName name) {
  switch (name) {
    case SoundName::Jump:
      return "SFX_Jump";
    case SoundName::Enemy:
      return "SFX_Enemy";
    case SoundName::Clear:
      return "SFX_Clear";
    case SoundName::GameOver:
      return "SFX_GameOver";
    case SoundName::Music:
      return "BGM_Game";
    case SoundName::Select:
      return "SFX_Select";
    case SoundName::Accept:
      return "SFX_Accept";
    case SoundName::SystemMenuSelect:
      return "SFX_SystemMenuSelect";
    case SoundName::SystemMenuAccept:
      return "SFX_SystemMenuAccept";
  }
  return "";
}

enum class MediaVerb {
  Open,    // open "FILE" alias NAME
  Play,    // play NAME from 0
  Resume,  // play NAME notify
  Pause,   // pause NAME notify
  Stop,    // stop NAME notify
  Close,   // close NAME
  Status,  // status NAME mode
};

// The backends keep channels by alias, so a request names its alias; the
// program builds every request from a SoundName.
struct MediaRequest {
  MediaVerb Verb = MediaVerb::Status;
  std::string Alias;
  std::string File;  // Open only
};

inline MediaRequest SoundRequest(MediaVerb verb, SoundName name, std::string file = {}) {
  return {verb, AliasOf(name), std::move(file)};
}

// The answer to a status query.
enum class ChannelMode { Stopped, Playing, Paused };

// The command string of a request: "play BGM_Game from 0" and so on.
std::string FormatMediaRequest(const MediaRequest& request);
// The word a status reply gives for a mode.
const char* ModeReply(ChannelMode mode);

}  // namespace hop
