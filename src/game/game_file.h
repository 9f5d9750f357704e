// The game file reader: header, map and the optional extended section, read
// from decoded (UTF-8) text. Nothing here touches the program state; the
// loader checks the rest and switches over only when everything is read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "core/program.h"
#include "game/load_place.h"

namespace hop {

// Failure numbers shown in the loader's message, in the catalogue of the
// authoring tool's runtime so that authors recognise them.
namespace LoadErrorNo {
constexpr int InvalidArgument = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int OutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int InputPastEnd = 62;
constexpr int FileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPicture = 481;
}  // namespace LoadErrorNo

// A load that cannot go on: its number and a description saying what is
// wrong and where.
class LoadError : public std::runtime_error {
 public:
  LoadError(int number, MessageText description)
      : std::runtime_error(Render(description)),
        number_(number),
        description_(std::move(description)) {}
  int Number() const { return number_; }
  // Where in the game the description points.
  LoadPlace Place() const { return PlaceOf(description_); }
  // "number ： description", the layout of the loader's message, with each
  // part of the description passed through `translate`.
  std::string Message(const std::function<std::string(const std::string&)>& translate) const;

 private:
  int number_;
  MessageText description_;
};

// The short name of a failure number ("Overflow", "Input past end of file").
std::string LoadErrorName(int number);
// A load failure whose description is "<name>: <detail>".
LoadError LoadFailure(int number, MessageText detail);
// The same at a line of a file: "<name>: <file>, line <n>: <detail>".
LoadError LoadFailureAt(int number, const std::string& file, int line, MessageText detail);

// Everything a game file gives, as read.
struct GameFile {
  std::string GameTitle, GameNote, TileSheetFile;
  int16_t TimeLimit = 0;
  int16_t WalkAnimPeriod = 0;
  int32_t RowCount = 0;
  int16_t ColCount = 0;
  int ColCountLine = 0;  // line of the column count, for messages
  std::string JumpSoundFile, EnemySoundFile, ClearSoundFile, GameOverSoundFile, BgmFile;
  std::vector<int16_t> Map;  // row-major, RowCount x ColCount
  int FirstMapLine = 0;      // line of map row 0
  bool ExtendedGame = false;
  int16_t CustomLook = 0;
  int16_t MenuStyle = 0;
  std::array<Colour, 7> Palette = DefaultPalette;
  int16_t MaxRunSpeed = 4, MaxFallSpeed = 10, JumpSpeed = 15, BounceSpeed = 10;
  std::string SelectSoundFile, AcceptSoundFile;
  bool SkinRead = false;
  std::array<SkinPiece, 17> SkinPieces{};
};

// Reads a game file's text. `fileName` names the file in messages. Throws
// LoadError when the file breaks the layout.
GameFile ReadGameFile(const std::string& text, const std::string& fileName);

// Every field of `f` as one JSON object, named as in GameFile; the map as
// an array of rows, the palette as [red, green, blue] triples, the skin
// pieces as [SrcX, SrcY, DstX, DstY, Width, Height]. Texts are UTF-8.
std::string GameFileJson(const GameFile& f);

// The files a game names beside it (tile sheet, sounds, music), each once,
// in the order read, "\" turned to "/". Empty names are left out.
std::vector<std::string> NamedFiles(const GameFile& f);

// The tile code of one map cell given its two characters (0 for a character
// missing because the row is too short).
int16_t TileCodeOfPair(char32_t first, char32_t second);

}  // namespace hop
