// The save file: one saved position per game, with a tamper check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/limits.h"
#include "core/program.h"

namespace hop {

// The ten fields of a save record, in file order: the scrambled title, the
// player, the map size, and the check over them.
namespace save_field {
enum : size_t {
  Title,
  PlayerX,
  PlayerY,
  TimeLeft,
  Airborne,
  Facing,
  MapLastCol,
  MapLastRow,
  CheckRow,
  Check
};
}  // namespace save_field

// Every character code is lowered by this before it is stored. Changing it
// makes every existing save file fail its check.
constexpr int16_t ScrambleOffset = 7;

// Full path of the loaded game's save file, or empty when the title cannot be
// a plain file name.
std::string SaveFilePath(const Program& p);
bool SaveExists(Program& p);
// Writes the current position. Throws on failure, which cuts the frame step
// short. A title that cannot be a file name saves nothing, quietly: false.
bool WriteSaveFile(Program& p);
// A file larger than MaxSaveFileBytes (more than any record: its two texts
// have 16-bit lengths) is not read and fails the check.
// Reads the file into p.Save and runs the check; false on any failure.
bool ReadAndCheckSaveFile(Program& p);
// The same for a record already in memory: decodes `bytes` into p.Save and
// checks it against the loaded game; false on any failure.
bool CheckSaveBytes(Program& p, const std::string& bytes);
// Deletes the save file. Throws when the deletion fails.
void DeleteSaveFile(Program& p);
std::string ScrambleText(Program& p, const std::string& text);
// Draws the map row whose codes the check covers: 3 to MapLastRow - 1 on maps
// of five rows or more, the two ends half as often. Throws on 16-bit overflow.
int16_t SampleRow(Program& p);

// The record's bytes, and back. DecodeSaveRecord throws on a short or
// malformed record; bytes after the tenth value are ignored.
std::string EncodeSaveRecord(const SaveRecord& record);
SaveRecord DecodeSaveRecord(const std::string& bytes);

}  // namespace hop
