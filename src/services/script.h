// The text of input scripts: one event per line, applied before the pass
// it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/script_event.h"

namespace hop {

// Virtual-key code of a key name (SPACE, LEFT, A, 7, F1 ...) or number; -1 if unknown.
int KeyCodeOf(const std::string& name);
// The name a script gives a key code: one of the names above where it has
// one, else the number (two digits at least; one digit names that digit's key).
std::string ScriptKeyName(int vk);

// Parses a whole script. On a bad line returns false with `error` naming it.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace hop
