// Input scripts of the headless runner: one event per line, applied before
// the pass they name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace hop {

struct ScriptEvent {
  enum class Kind { Down, Up, Tap, FocusOff, FocusOn, Close };
  int64_t Pass = 0;
  Kind What = Kind::Down;
  std::vector<int> Keys;
};

// Virtual-key code of a key name (SPACE, LEFT, A, 7, F1 ...) or number; -1 if unknown.
int KeyCodeOf(const std::string& name);
// The name a script gives a key code: one of the names above where it has
// one, else the number (two digits at least; one digit names that digit's key).
std::string ScriptKeyName(int vk);

// Parses a whole script. On a bad line returns false with `error` naming it.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

// Applies the events of `pass` to the headless platform.
void ApplyScript(const std::vector<ScriptEvent>& events, int64_t pass, HeadlessPlatform& platform);

}  // namespace hop
