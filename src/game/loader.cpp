#include "game/loader.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <new>

#include "core/limits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "game/game_file.h"
#include "game/text_encoding.h"
#include "platform/files.h"
#include "platform/system.h"
#include "services/draw.h"
#include "services/layout.h"
#include "services/messages.h"
#include "services/sound.h"

namespace hop {

namespace {

namespace fs = std::filesystem;

// Game files made on Windows name sub-folders with backslashes.
std::string WithSlashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

std::string CurrentFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : GenericTextOf(cwd);
}

// Rooted at "/", or on Windows at a drive ("C:/").
bool IsAbsolute(const std::string& path) { return path[0] == '/' || PathOf(path).is_absolute(); }

// A relative path means the file in the current folder, as a terminal user
// expects; the folder search below then finds the game's folder. Under
// Windows' rules "\" roots a path as "/" does.
std::string Absolute(const std::string& path, bool windowsRules) {
  if (path.empty() || IsAbsolute(path) || (windowsRules && path[0] == '\\')) return path;
  std::string cwd = CurrentFolder();
  if (cwd.empty()) return path;
  if (cwd.back() != '/') cwd += '/';
  return cwd + path;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole game file, read and closed at once.
std::string ReadGameBytes(const std::string& path) {
  std::error_code ec;
  fs::path folder = PathOf(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    throw LoadFailure(LoadErrorNo::PathNotFound,
                      Say("the folder {0} does not exist", {PathValue(TextOf(folder))}));
  }
  std::string bytes;
  uint64_t size = 0;
  switch (ReadFileBounded(path, MaxGameFileBytes, bytes, &size)) {
    case FileRead::Read:
      return bytes;
    case FileRead::Missing:
      throw LoadFailure(LoadErrorNo::FileNotFound,
                        Say("the game file {0} does not exist", {PathValue(path)}));
    case FileRead::NotAFile:
      throw LoadFailure(LoadErrorNo::FileAccess, Say("{0} is not a game file", {PathValue(path)}));
    case FileRead::TooLarge:
      throw LoadFailure(LoadErrorNo::OutOfMemory,
                        Say("the game file {0} is {1} bytes; a game file may have at most {2} MiB",
                            {PathValue(path), Value(static_cast<long long>(size)),
                             Value(static_cast<long long>(MaxGameFileBytes >> 20))}));
    case FileRead::Unreadable:
      break;
  }
  throw LoadFailure(LoadErrorNo::FileAccess,
                    Say("the game file {0} cannot be read", {PathValue(path)}));
}

// Everything a load produces, complete before any of the program's state
// changes, so that a failed load leaves the game loaded before whole.
struct NewGame {
  GameDef Def;
  LevelView View;
  Surface Sheet;
  std::array<Colour, 7> Palette = DefaultPalette;
  std::vector<EnemyHome> EnemyHomes;  // in the map's order
  int Bouncers = 0, Walkers = 0;
};

[[noreturn]] void FailAt(int number, const std::string& file, int line, MessageText detail) {
  throw LoadFailureAt(number, file, line, std::move(detail));
}

// Sheet cells of the level, start position and enemy homes, with the checks
// of the cells' positions.
void BuildLevel(NewGame& g, const GameFile& f, const std::string& file) {
  const int rows = f.RowCount;
  const int cols = f.ColCount;
  // The level canvas's outer width is 16-bit: more than 1023 columns overflow.
  int32_t outerW = cols * 32 + 4;
  if (outerW > 32767) {
    FailAt(LoadErrorNo::Overflow, file, f.ColCountLine,
           Say("the map has {0} columns; at most 1023 are possible", {Value(cols)}));
  }
  g.View.Cols = cols;
  g.View.Rows = rows;
  g.View.OuterW = outerW;
  long long outerH = static_cast<long long>(rows) * 32 + 4;
  if (outerH > std::numeric_limits<int32_t>::max()) {
    FailAt(LoadErrorNo::Overflow, file, f.FirstMapLine - 1,
           Say("the map has {0} rows, too many for the level", {Value(rows)}));
  }
  g.View.OuterH = static_cast<int32_t>(outerH);
  g.View.SheetCells.resize(f.Map.size());

  bool started = false;
  for (int r = 0; r < rows; ++r) {
    const size_t base = static_cast<size_t>(r) * static_cast<size_t>(cols);
    for (int c = 0; c < cols; ++c) {
      const int16_t code = f.Map[base + static_cast<size_t>(c)];
      g.View.SheetCells[base + static_cast<size_t>(c)] = SheetCellOf(code);
      if (code != PlayerStart && code != BouncerStart && code != WalkerStart) continue;
      const int line = f.FirstMapLine + r;
      const MessageText where = Say("map row {0}, column {1}", {Value(r), Value(c)});
      // Start positions are 16-bit pixel values.
      auto startY = [&](const char* what) {
        if (32LL * r > 32767) {
          FailAt(
              LoadErrorNo::Overflow, file, line,
              Say("{0} at {1} lies below row 1023, where start cells must be", {Say(what), where}));
        }
        return static_cast<int16_t>(32 * r);
      };
      if (code == PlayerStart) {
        g.Def.StartY = startY("the player's start");
        g.Def.StartX = static_cast<int16_t>(32 * c);
        started = true;
      } else if (code == BouncerStart) {
        if (++g.Bouncers > BouncerCapacity) {
          FailAt(LoadErrorNo::OutOfRange, file, line,
                 Say("more than 50 bouncer starts (code 04): the 51st is at {0}", {where}));
        }
        g.EnemyHomes.push_back({EnemyKind::Bouncer, 32 * c, startY("a bouncer start")});
      } else {
        // A walker's home is not a 16-bit value: one below row 1023 fails
        // only when a round places it.
        if (++g.Walkers > WalkerCapacity) {
          FailAt(LoadErrorNo::OutOfRange, file, line,
                 Say("more than 100 walker starts (code 05): the 101st is at {0}", {where}));
        }
        g.EnemyHomes.push_back({EnemyKind::Walker, 32 * c, 32 * r});
      }
    }
  }
  // A map without a start cell starts at the level's top-left corner rather
  // than at a position of some earlier game.
  if (!started) g.Def.StartX = g.Def.StartY = 0;
}

void LoadTileSheet(Platform& sys, NewGame& g, const std::string& file) {
  const std::string path = g.Def.GameDir + WithSlashes(g.Def.TileSheetFile);
  std::error_code ec;
  if (!fs::is_regular_file(PathOf(path), ec)) {
    throw LoadFailure(LoadErrorNo::FileNotFound,
                      Say("the tile sheet {0} (header item 3 of {1}) does not exist",
                          {PathValue(path), Value(file)}));
  }
  std::string error;
  PictureLoad loaded = sys.LoadPicture(path, g.Sheet, error);
  if (loaded == PictureLoad::TooLarge) {
    throw LoadFailure(LoadErrorNo::OutOfMemory,
                      Say("the tile sheet {0} (header item 3 of {1}) is {2} pixels; a picture may "
                          "have {3} pixels a side and {4} million in all",
                          {PathValue(path), Value(file), Value(error), Value(MaxPictureSide),
                           Value(MaxPicturePixels / 1'000'000)}));
  }
  if (loaded != PictureLoad::Loaded) {
    throw LoadFailure(LoadErrorNo::InvalidPicture,
                      Say("the tile sheet {0} (header item 3 of {1}) is not a picture ({2})",
                          {PathValue(path), Value(file), Value(error)}));
  }
}

// Reads and checks everything; touches nothing of the program but reads the
// values a load keeps from the game before.
NewGame PrepareGame(Program& p, const std::string& gamePath, const std::string& gameDir) {
  NewGame g;
  const std::string file = FileNameOf(gamePath);
  GameFile f = ReadGameFile(DecodeGameText(ReadGameBytes(gamePath)), file);

  GameDef& d = g.Def;
  d.GamePath = gamePath;
  d.GameDir = gameDir;
  d.GameTitle = f.GameTitle;
  d.GameNote = f.GameNote;
  d.TileSheetFile = f.TileSheetFile;
  d.TimeLimit = f.TimeLimit;
  d.WalkAnimPeriod = f.WalkAnimPeriod;  // below 1 is kept; the animation takes it as 1
  d.MapLastRow = f.RowCount - 1;
  d.MapLastCol = static_cast<int16_t>(f.ColCount - 1);
  d.JumpSoundFile = f.JumpSoundFile;
  d.EnemySoundFile = f.EnemySoundFile;
  d.ClearSoundFile = f.ClearSoundFile;
  d.GameOverSoundFile = f.GameOverSoundFile;
  d.BgmFile = f.BgmFile;
  d.ExtendedGame = f.ExtendedGame;
  // Kept from the game before when this file does not set them; nothing
  // reads them then.
  d.CustomLook = f.ExtendedGame ? f.CustomLook : p.Game.CustomLook;
  d.SkinPieces = f.SkinRead ? f.SkinPieces : p.Game.SkinPieces;
  d.MenuStyle = f.ExtendedGame ? f.MenuStyle : int16_t{0};
  // Without its own look (no extended section, or CustomLook other than 1)
  // a game takes the default palette, speeds and no menu sounds of its own,
  // so that it can be played.
  g.Palette = f.Palette;
  d.MaxRunSpeed = f.MaxRunSpeed;
  d.MaxFallSpeed = f.MaxFallSpeed;
  d.JumpSpeed = f.JumpSpeed;
  d.BounceSpeed = f.BounceSpeed;
  d.SelectSoundFile = f.SelectSoundFile;
  d.AcceptSoundFile = f.AcceptSoundFile;

  BuildLevel(g, f, file);
  d.Map = std::move(f.Map);
  LoadTileSheet(p.Sys, g, file);
  return g;
}

// Effect and menu sound names are relative to the game's folder, so that a
// game started from anywhere finds the sounds beside it.
std::string SoundPath(const std::string& gameDir, const std::string& name) {
  if (name.empty()) return name;
  std::string n = WithSlashes(name);
  return IsAbsolute(n) ? n : gameDir + n;
}

// The music plays only when its plain name is listed in the game's folder
// with exactly this letter case.
bool MusicListed(const std::string& gameDir, const std::string& name) {
  if (name.empty() || name.find_first_of("/\\*?") != std::string::npos) return false;
  std::error_code ec;
  for (fs::directory_iterator it(PathOf(gameDir), ec), end; !ec && it != end; it.increment(ec)) {
    if (TextOf(it->path().filename()) != name) continue;
    std::error_code typeEc;
    return it->is_regular_file(typeEc);
  }
  return false;
}

void SwitchOver(Program& p, NewGame&& g) {
  p.Game = std::move(g.Def);
  p.Gfx.Level = std::move(g.View);
  p.Gfx.TileSheet = std::move(g.Sheet);
  p.Gfx.Palette = g.Palette;
  p.Gfx.FillColour = p.Gfx.Palette[CursorColour];
  p.Foes.PlaceHomes(g.EnemyHomes);
}

void OpenGameSounds(Program& p) {
  const GameDef& d = p.Game;
  if (p.Shell.GameLoaded == 1) CloseAllSounds(p);
  OpenSound(p, SoundPath(d.GameDir, d.JumpSoundFile), SoundName::Jump);
  OpenSound(p, SoundPath(d.GameDir, d.EnemySoundFile), SoundName::Enemy);
  OpenSound(p, SoundPath(d.GameDir, d.ClearSoundFile), SoundName::Clear);
  OpenSound(p, SoundPath(d.GameDir, d.GameOverSoundFile), SoundName::GameOver);
  if (d.ExtendedGame) {
    OpenSound(p, SoundPath(d.GameDir, d.SelectSoundFile), SoundName::Select);
    OpenSound(p, SoundPath(d.GameDir, d.AcceptSoundFile), SoundName::Accept);
  }
  if (MusicListed(d.GameDir, d.BgmFile)) OpenSound(p, d.GameDir + d.BgmFile, SoundName::Music);
}

void CopyBackdropTile(Graphics& gfx) {
  if (gfx.BackdropStrip->W < 64 || gfx.BackdropStrip->H < 32) InitBackdropStrip(gfx);
  BlockCopy(gfx.BackdropStrip.Edit(), 32, 0, 32, 32, gfx.TileSheet, 11 * 32, 0);
}

}  // namespace

std::string GameFilePath(const std::string& path) {
  const bool windowsRules = SystemUsesWindowsRules();
  if (path.empty() || path[0] != '"') return Absolute(path, windowsRules);
  // The first and the last character go, even when the last is no quote.
  if (path.size() < 2) {
    throw LoadFailure(LoadErrorNo::InvalidArgument,
                      Say("the path {0} names no file", {PathValue(path)}));
  }
  return Absolute(path.substr(1, path.size() - 2), windowsRules);
}

namespace {

void Load(Program& p, const std::string& path) {
  std::string gamePath = path;
  if (gamePath.empty()) {
    gamePath = AskGameFile(p);
    if (gamePath.empty()) return;
  }
  // Every way in (command line, dialog, default game, a hand-over) comes through here.
  gamePath = GameFilePath(gamePath);
  std::optional<GamePathParts> parts = SplitGamePath(gamePath, SystemUsesWindowsRules());
  if (!parts) {
    throw LoadFailure(LoadErrorNo::InvalidArgument,
                      Say("the path \"{0}\" names no folder and file", {PathValue(gamePath)}));
  }

  NewGame g = PrepareGame(p, parts->Path, parts->Folder);
  SwitchOver(p, std::move(g));
  OpenGameSounds(p);
  p.Sys.SetCaption(p.Game.GameTitle);
  CopyBackdropTile(p.Gfx);
  p.Shell.MenuCursor = 0;
  p.Shell.GameLoaded = 1;
}

}  // namespace

std::optional<LoadReport> TryLoadGame(Program& p, const std::string& path) {
  auto translate = [&p](const std::string& text) { return Translate(p, text); };
  auto report = [&](const LoadError& e) {
    return LoadReport{e.Number(), e.Message(translate), e.Place()};
  };
  try {
    Load(p, path);
    return std::nullopt;
  } catch (const LoadError& e) {
    return report(e);
  } catch (const Overflow& e) {
    return report(LoadFailure(LoadErrorNo::Overflow, e.Text()));
  } catch (const std::bad_alloc&) {
    return report(LoadFailure(LoadErrorNo::OutOfMemory, Say("the game is too large")));
  } catch (const std::exception& e) {
    // The system's own words: they come in no other language.
    return report(LoadFailure(LoadErrorNo::FileAccess, Value(e.what())));
  }
}

void LoadGame(Program& p, const std::string& path) {
  if (std::optional<LoadReport> failed = TryLoadGame(p, path)) {
    p.Sys.MessageBox(MessageIcon::Warning, Translate(p, "エラー"), failed->Text);
  }
}

std::optional<GamePathParts> SplitGamePath(std::string path, bool windowsRules) {
  if (windowsRules) path = WithSlashes(std::move(path));
  // The last separator, the final character never counting.
  size_t slash = std::string::npos;
  if (path.size() >= 2) slash = path.find_last_of('/', path.size() - 2);
  if (slash == std::string::npos) return std::nullopt;
  std::string folder = path.substr(0, slash + 1);
  return GamePathParts{std::move(path), std::move(folder)};
}

void PlaceLevel(Program& p, std::vector<int16_t> map, int cols) {
  GameFile f;
  f.ColCount = static_cast<int16_t>(cols);
  f.RowCount = static_cast<int32_t>(map.size() / static_cast<size_t>(cols));
  f.Map = std::move(map);
  NewGame g;
  BuildLevel(g, f, "the map");
  GameDef& d = p.Game;
  d.MapLastRow = f.RowCount - 1;
  d.MapLastCol = static_cast<int16_t>(f.ColCount - 1);
  d.StartX = g.Def.StartX;
  d.StartY = g.Def.StartY;
  d.Map = std::move(f.Map);
  p.Gfx.Level = std::move(g.View);
  p.Foes.PlaceHomes(g.EnemyHomes);
}

int16_t SheetCellOf(int16_t code) {
  switch (code) {
    case Empty:
    case PlayerStart:
    case BouncerStart:
    case WalkerStart:
      return 11;
    case Block:
      return 12;
    case Hazard:
      return 13;
    case Goal:
      return 14;
    default:
      return static_cast<int16_t>(code + 5);  // decor; map codes have two characters
  }
}

GameFile GameFileAt(const std::string& path) {
  return ReadGameFile(DecodeGameText(ReadGameBytes(path)), FileNameOf(path));
}

std::vector<std::string> GameNamedFiles(const std::string& path) {
  return NamedFiles(GameFileAt(path));
}

std::string AskGameFile(Program& p) {
  return p.Sys.AskOpenFile(
      Translate(p, "ゲームを開く"), Translate(p, "Hopscapeゲーム(*.agm)"), "*.agm", DialogFolder(p),
      Translate(p,
                "ファイルを選ぶダイアログを開けません（zenity も kdialog も見つかりません）。\n"
                "ゲームはコマンドラインでも指定できます: hopscape path/to/game.agm"));
}

}  // namespace hop
