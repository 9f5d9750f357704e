// The library: every game loaded, remembered in a file in the user's data
// folder with its title picture and records. It watches the program from
// outside the frame step (a loaded game, a round begun, a round's end) and
// never changes how a game plays.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

inline constexpr const char* LibraryFileName = "library.txt";
// The thumbnails are the title picture scaled down by this factor.
inline constexpr int ThumbnailScale = 7;

std::string LibraryPath(const Program& p);
// Where a game's thumbnail is kept: named after its digest, so that nothing
// from the game file makes up the name.
std::string ThumbnailPath(const Program& p, const std::string& sha256);

// Loads a game's thumbnail when the file is one: a PNG whose header gives a
// size within MaxThumbnailSide, decoded whole. False for anything else,
// which is never decoded.
bool LoadThumbnail(Program& p, const std::string& path, Surface& out);

// The title picture scaled down: each pixel the mean of a square of
// ThumbnailScale x ThumbnailScale.
Surface ThumbnailOf(const Surface& screen);

// Once a pass, after the frame step (`stepRan` false while a screen held the
// game still): reads the file the first time, remembers a newly loaded game,
// takes its thumbnail, counts rounds begun and ended, and writes the file
// when anything changed.
void LibraryPass(Program& p, bool stepRan);

// The clear that beat the record (Library.BestRunDue) becomes the record's
// best, and the file is written: called once its best run is in place, so
// that the record never claims a run the library does not hold.
void KeepBestRecord(Program& p);

// Forgets game `index` (its thumbnail stays for another game of the same
// bytes) and writes the file.
void ForgetGame(Program& p, size_t index);

// Whether a round played now counts as assisted (played below full speed).
bool RoundAssisted(const Program& p);

}  // namespace hop
