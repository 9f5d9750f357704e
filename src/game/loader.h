// Game loader: turns a game file into the loaded game and its level view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "game/game_file.h"
#include "game/load_place.h"

namespace hop {

// Loads a game; an empty path asks the user. Reports its own failures.
void LoadGame(Program& p, const std::string& path);

// A failed load as its message box says it, and where in the game it points.
struct LoadReport {
  int Number = 0;
  std::string Text;  // the message box's text: "number ： description"
  LoadPlace Place;
};
// LoadGame without the message box: the failure it would show, if any.
std::optional<LoadReport> TryLoadGame(Program& p, const std::string& path);
// The file a non-empty path names as LoadGame opens it: quotes around it
// taken off, a relative path taken from the current folder. Throws LoadError
// for a lone quote.
std::string GameFilePath(const std::string& path);

// A game's full path and its folder (up to and with the last separator; the
// path's final character never counts as one). Under Windows' rules "\"
// separates as "/" does (Explorer, the dialog and config.dat write it), and
// both parts come back with "/" throughout; elsewhere "\" is a character of
// a name. Nothing when the path names no folder and file.
struct GamePathParts {
  std::string Path;
  std::string Folder;
};
std::optional<GamePathParts> SplitGamePath(std::string path, bool windowsRules);

// The game file at `path` as the loader reads it, before the checks of its
// values. Throws LoadError as a load would for a missing or broken file.
GameFile GameFileAt(const std::string& path);

// The files the game file at `path` names beside it (NamedFiles). Throws
// LoadError as a load would for a missing or broken game file.
std::vector<std::string> GameNamedFiles(const std::string& path);

// The open-file dialog: the chosen path, or empty.
std::string AskGameFile(Program& p);

// Places a map of tile codes (row-major, `cols` to a row) as a load does:
// the map and its size, the level view, the start cell and the enemy homes.
// Throws LoadError where a load of the map would fail. For tests and
// benchmarks that build their levels without a game file.
void PlaceLevel(Program& p, std::vector<int16_t> map, int cols);

// The tile-sheet cell a map cell of this tile code is drawn with.
int16_t SheetCellOf(int16_t code);

}  // namespace hop
