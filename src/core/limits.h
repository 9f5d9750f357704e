// Every bound on what the programs read, keep and show, in one place, each
// with the reason for its number. Games, replays, titles and the files
// beside them come from strangers: nothing they hold may make the programs
// take unbounded memory or time, and what is refused is refused at once,
// before anything of its size is made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hop {

// ---- The level ------------------------------------------------------------------

// Cells (rows x columns) of a level. The player's place and every start
// cell are 16-bit pixel values, so no row below 1023 is ever entered or
// seen; 4 Mi cells holds a full-width level (1023 columns) of 4100 rows,
// four times what a player can reach. The loaded game keeps 4 bytes a cell
// (the map and the cells it is drawn with): 16 MiB at most, and a load
// stays under 256 MB with the game file's text and the game loaded before.
constexpr int64_t MaxLevelCells = int64_t{4} << 20;

// ---- Files read: each whole, regular files only ------------------------------------

// A game file: the largest level is about 8.4 MB of digits; the rest is
// room for long rows and notes. Read and decoded, it stays under 256 MB.
constexpr uint64_t MaxGameFileBytes = uint64_t{64} << 20;
// The settings file (config.dat) holds one record of eleven fields.
constexpr uint64_t MaxSettingsFileBytes = uint64_t{1} << 20;
// comfort.ini holds a few short "key=value" lines.
constexpr uint64_t MaxComfortFileBytes = uint64_t{64} << 10;
// A save file holds ten fields, two of them strings of a title and a row.
constexpr uint64_t MaxSaveFileBytes = uint64_t{1} << 20;
// The library file: MaxLibraryGames blocks of bounded fields (below).
constexpr uint64_t MaxLibraryFileBytes = uint64_t{16} << 20;
// A replay file: a day of play (the pass limit) with a key event every
// second and its check lines takes under 8 MB. Parsed, the largest file
// takes under MaxReplayParsedBytes beside its text: each input line is
// kept as written and as its event, about 40 times its bytes for the
// shortest lines.
constexpr uint64_t MaxReplayFileBytes = uint64_t{16} << 20;
constexpr uint64_t MaxReplayParsedBytes = uint64_t{320} << 20;
// An input script of the runner, read as a replay's input is.
constexpr uint64_t MaxScriptFileBytes = MaxReplayFileBytes;
// A compiled message catalogue: a few hundred short messages.
constexpr uint64_t MaxCatalogueBytes = uint64_t{4} << 20;
// A sound file, and a sound effect's decoded samples (about six minutes of
// CD audio), counted from the file's bytes before anything is decoded: a
// FLAC file of 34 KB can hold 680 MB of samples.
constexpr uint64_t MaxSoundFileBytes = uint64_t{64} << 20;
// A MIDI file's length is read without keeping its events: the tracks'
// tempo changes are merged by tick as they are read, with a cursor and one
// waiting change a track (at most 65535, the header's count). Beside the
// file's bytes the reader takes under this however many events the file
// holds (a map of every change took 10 bytes a file byte).
constexpr uint64_t MaxMidiLengthReadBytes = uint64_t{8} << 20;
// A picture file: a tile sheet at the picture limits below, compressed.
constexpr uint64_t MaxPictureFileBytes = uint64_t{64} << 20;

// ---- Pictures -------------------------------------------------------------------------

// Pictures beyond these sizes are refused from their headers: the decoders
// allocate the whole picture at once (256 MB at the pixel limit), and some
// overflow on larger ones. A load holds the decoder's picture (1 to 4 bytes
// a pixel) and the program's copy (4 bytes a pixel) at once, no third copy:
// at the pixel limit a load peaks at 517 MB for a 32-bit picture, 455 MB for
// a 24-bit one and 330 MB for a paletted one (hopscape-sim loading a
// 16000 x 4000 PNG tile sheet, whole process).
constexpr int64_t MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = 64'000'000;
// A JPEG's scans, counted in its bytes before it is decoded. Each scan is a
// pass of the decoder over the whole picture, and a scan can be 11 bytes:
// a file of a few hundred kilobytes made tens of seconds of work. Encoders
// write one scan, or about ten for a progressive picture (libjpeg's script);
// the most any real script uses is a few dozen. The work also grows with
// the picture: at most 64 passes over the largest one.
constexpr int64_t MaxJpegScans = 1000;
constexpr int64_t MaxJpegScanPixels = 64 * MaxPicturePixels;
// A library thumbnail is the title picture scaled down by 7 (32 x 32); a
// file that says it is larger is not one and is never decoded.
constexpr int64_t MaxThumbnailSide = 64;
constexpr uint64_t MaxThumbnailFileBytes = uint64_t{64} << 10;

// ---- The library ------------------------------------------------------------------------

// A game's path as stored: the longest path Linux opens (PATH_MAX). A game
// whose path is longer is not remembered.
constexpr size_t MaxLibraryPathBytes = 4096;
// A game's title as stored, clipped: more than a row of the screen shows.
constexpr size_t MaxLibraryTitleBytes = 1024;
// Games remembered; the least recently played beyond them are forgotten.
// With every field at its longest (escaped, twice its bytes) the file stays
// under MaxLibraryFileBytes.
constexpr size_t MaxLibraryGames = 1000;
static_assert(MaxLibraryGames * (2 * (MaxLibraryPathBytes + MaxLibraryTitleBytes) + 512) <
              MaxLibraryFileBytes);

// ---- Text shown by the window system ----------------------------------------------------

// The window caption (a game's title, a notice): window systems refuse or
// die on titles of megabytes, and no caption bar shows more.
constexpr size_t MaxCaptionChars = 200;
// A message box: each line, and the lines. Message boxes are sized to
// their text without wrapping; a line wider than the screen (a path of
// 4096 bytes, a value quoted from a game) fails to show.
constexpr size_t MaxMessageLineChars = 240;
constexpr size_t MaxMessageLines = 40;

// ---- The hand-over channel -------------------------------------------------------------

// The longest message taken, in bytes: an absolute path of PATH_MAX.
constexpr size_t HandoffMessageLimit = 4096;

}  // namespace hop
