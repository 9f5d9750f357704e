// The settings file: two sound switches, eight key bindings, a default game.
#pragma once

#include <cstddef>
#include <string>

#include "core/limits.h"
#include "core/program.h"

namespace hop {

std::string SettingsPath(const Program& p);
// A file larger than MaxSettingsFileBytes is not read, as if it could not
// be opened.
// Fills p.Config from the file; false when the file could not be opened.
bool ReadSettings(Program& p);
// Reads a record's text into `c`: the fields present replace their settings,
// the others are left as they were.
void ReadSettingsRecord(const std::string& text, Settings& c);
// Writes p.Config; failures are silent.
void WriteSettings(Program& p);
// The file's one record for these settings, line end included.
std::string SettingsRecord(const Settings& c);

}  // namespace hop
