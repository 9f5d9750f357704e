#include "shell/settings.h"

namespace hop {

// Placeholder: the settings file is not read or written yet.
std::string SettingsPath(const Program& p) { return p.Shell.ProgramDir + "/system/config.dat"; }
bool ReadSettings(Program&) { return false; }
void WriteSettings(Program&) {}

}  // namespace hop
