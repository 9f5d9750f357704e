// The media command strings the program sends, parsed into one request.
// The grammar is exactly the program's own forms and nothing else, so a
// file name cannot smuggle in a second command or an option.
#pragma once

#include <string>

namespace hop {

enum class MediaVerb {
  Open,    // open "FILE" alias NAME
  Play,    // play NAME from 0
  Resume,  // play NAME notify
  Pause,   // pause NAME notify
  Stop,    // stop NAME notify
  Close,   // close NAME
  Status,  // status NAME mode
};

struct MediaRequest {
  MediaVerb Verb = MediaVerb::Status;
  std::string Alias;
  std::string File;  // Open only
};

// False for anything that is not one of the forms above: unknown verbs,
// missing or extra words, doubled spaces, an alias of other than letters,
// digits and '_', a file name that is empty, holds a double quote or a
// control character.
bool ParseMediaCommand(const std::string& text, MediaRequest& out);

}  // namespace hop
