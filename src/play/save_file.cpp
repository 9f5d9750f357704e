#include "play/save_file.h"

namespace hop {

// Placeholder: no save files yet.
std::string SaveFilePath(const Program&) { return {}; }
bool SaveExists(Program&) { return false; }
void WriteSaveFile(Program&) {}
bool ReadAndCheckSaveFile(Program&) { return false; }
void DeleteSaveFile(Program&) {}
std::string ScrambleText(Program&, const std::string& text) { return text; }

}  // namespace hop
