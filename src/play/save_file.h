// The save file: one saved position per game, with a tamper check.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

// Full path of the loaded game's save file, or empty when the title cannot be
// a plain file name.
std::string SaveFilePath(const Program& p);
bool SaveExists(Program& p);
// Writes the current position. Throws on failure, which cuts the frame step short.
void WriteSaveFile(Program& p);
// Reads the file into p.Save and runs the check; false on any failure.
bool ReadAndCheckSaveFile(Program& p);
// Deletes the save file. Throws when the deletion fails.
void DeleteSaveFile(Program& p);
std::string ScrambleText(Program& p, const std::string& text);

}  // namespace hop
