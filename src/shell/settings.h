// The settings file: two sound switches, eight key bindings, a default game.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

std::string SettingsPath(const Program& p);
// Fills p.Config from the file; false when the file could not be opened.
bool ReadSettings(Program& p);
// Writes p.Config; failures are silent.
void WriteSettings(Program& p);
// The file's one record for these settings, line end included.
std::string SettingsRecord(const Settings& c);

}  // namespace hop
