// The settings screen on F1: bound keys, gamepad buttons, game speed, window scale and
// fullscreen, drawn over the dimmed, frozen frame.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

void OpenSettingsScreen(Program& p);
// Gives the game back its frame; keys pressed on the screen read released.
void CloseSettingsScreen(Program& p);
// One pass of the open screen. `padButton`: a gamepad button pressed since
// the previous pass, or -1.
void SettingsScreenStep(Program& p, int padButton);

// A key code's name as the screen shows it.
std::string KeyName(int vk);

}  // namespace hop
