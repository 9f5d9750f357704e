// The media command strings, read back into one request. The grammar is
// exactly the program's own forms and nothing else, so a file name cannot
// smuggle in a second command or an option.
#pragma once

#include <string>

#include "platform/media.h"

namespace hop {

// False for anything that is not one of the forms FormatMediaRequest
// writes: unknown verbs, missing or extra words, doubled spaces, an alias of
// other than letters, digits and '_', a file name that is empty, holds a
// double quote or a control character.
bool ParseMediaCommand(const std::string& text, MediaRequest& out);

}  // namespace hop
