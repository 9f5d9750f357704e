// The whole state of a running program, grouped by the subsystem that owns
// each record. Frame steps take a Program by reference; there are no globals,
// so tests create as many programs as they like.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/loaded.h"
#include "core/numbers.h"
#include "core/random.h"
#include "core/virtual_keys.h"
#include "platform/platform.h"
#include "platform/surface.h"

namespace hop {

// ---- Shell: start-up, frame loop and modes ----------------------------------

enum class GameMode : int16_t {
  Title = 1,
  Options = 2,
  Playing = 3,
  ClearTriggered = 4,
  TimeUpTriggered = 5,
  MissTriggered = 6,
  ClearShown = 7,
  TimeUpShown = 8,
  MissShown = 9,
  Paused = 10,
  Quitting = 11,
};

// Where the program's files live, chosen once at start-up (services/layout.h).
// Installed false: everything in the `system` folder beside the program, as
// ProgramDir says; the other fields are then unused.
struct Folders {
  bool Installed = false;
  std::string Data;    // read-only: the built-in menu sounds
  std::string Games;   // read-only: the sample games
  std::string Config;  // the settings file
  std::string Saves;   // the save files
  std::string Lock;    // the single-copy lock
};

// The length of a frame: the loop waits until this long after FrameStart.
constexpr uint32_t FrameMillis = 25;
// The game speeds offered, in percent of full speed: the frame period is
// FrameMillis divided by the speed, and nothing else changes.
constexpr std::array<int, 4> GameSpeeds = {100, 90, 75, 50};

struct ShellState {
  GameMode Mode = GameMode::Title;  // `GameMode`: any 16-bit value may be stored
  int32_t FrameCount = 0;
  uint32_t FrameStart = 0;
  uint32_t FrameWait = FrameMillis;  // this frame's wait; a step may ask for a longer one
  // What a slower game speed left of a millisecond (in hundredths of a
  // percent-millisecond), so that 25 ms / 90 % averages 27.78 ms exactly.
  uint32_t FrameWaitCarry = 0;
  int16_t MenuCursor = 0;
  int16_t GameLoaded = 0;
  std::string ProgramDir;    // the program's folder, no trailing separator
  Folders Places;            // where files are read and written (layout)
  bool WindowOpen = true;    // false once the close handler let the window close
  int32_t StepFailures = 0;  // frame steps cut short so far (for tests and replays)
  std::string LastStepFailure;
  Rng Random;
  // Rounds begun from a menu so far, and whether the last one was resumed
  // from a save: the library's records watch these.
  uint32_t RoundsBegun = 0;
  bool RoundResumed = false;
};

// ---- Settings file ----------------------------------------------------------

struct Settings {
  bool SoundOn = true;
  bool BgmOn = true;
  int16_t KeyJump = DefaultGameKeys[0];
  int16_t KeySpare = DefaultGameKeys[1];
  int16_t KeyLeft = DefaultGameKeys[2];
  int16_t KeyRight = DefaultGameKeys[3];
  int16_t KeyDown = DefaultGameKeys[4];
  int16_t KeyUp = DefaultGameKeys[5];
  int16_t KeyPause = DefaultGameKeys[6];
  int16_t KeySave = DefaultGameKeys[7];
  std::string DefaultGame;
};

// The eight bound keys, in the settings record's order (pointers into `c`).
template <class S>
auto BoundKeys(S& c) {
  return std::array{&c.KeyJump, &c.KeySpare, &c.KeyLeft,  &c.KeyRight,
                    &c.KeyDown, &c.KeyUp,    &c.KeyPause, &c.KeySave};
}

// ---- Game definition --------------------------------------------------------

enum TileCode : int16_t {
  Empty = 0,
  PlayerStart = 1,
  Block = 2,
  Hazard = 3,
  BouncerStart = 4,
  WalkerStart = 5,
  Goal = 6,
};

struct SkinPiece {
  int16_t SrcX = 0, SrcY = 0, DstX = 0, DstY = 0, Width = 0, Height = 0;
};

constexpr int BouncerCapacity = 50;
constexpr int WalkerCapacity = 100;

struct GameDef {
  std::string GamePath;
  std::string GameDir;  // ends with '/'
  std::string GameTitle;
  std::string GameNote;
  std::string TileSheetFile;
  int16_t TimeLimit = 0;
  int16_t WalkAnimPeriod = 0;
  int32_t MapLastRow = 0;  // read as a plain number; any map the loader takes fits 32 bits
  int16_t MapLastCol = 0;
  std::string JumpSoundFile, EnemySoundFile, ClearSoundFile, GameOverSoundFile, BgmFile;
  Loaded<std::vector<int16_t>> Map;  // row-major, (MapLastRow + 1) x (MapLastCol + 1)
  bool ExtendedGame = false;
  int16_t CustomLook = 0;
  int16_t MenuStyle = 0;
  int16_t MaxRunSpeed = 0, MaxFallSpeed = 0, JumpSpeed = 0, BounceSpeed = 0;
  std::string SelectSoundFile, AcceptSoundFile;
  std::array<SkinPiece, 17> SkinPieces{};
  int16_t StartX = 0, StartY = 0;

  int Cols() const { return MapLastCol + 1; }
  int Rows() const { return MapLastRow + 1; }
  int16_t MapAt(int row, int col) const {
    const auto cols = static_cast<size_t>(Cols());
    return (*Map)[static_cast<size_t>(row) * cols + static_cast<size_t>(col)];
  }
};

// ---- Play: the player --------------------------------------------------------

struct Player {
  int16_t PlayerX = 0, PlayerY = 0;
  int16_t PlayerVX = 0, PlayerVY = 0;
  bool Airborne = false;
  bool Walking = false;
  uint8_t Facing = 0;  // 0 left, 3 right
  uint8_t Pose = 0;    // 0 standing, 2 in the air
  uint8_t PlayerFrame = 0;
  int16_t TimeLeft = 0;
  int32_t SaveNoticeUntil = 0;
};

// ---- Play: the enemies -------------------------------------------------------

enum class EnemyKind : uint8_t { Walker, Bouncer };

// One enemy: its kind and its entry in that kind's tables.
struct EnemyId {
  EnemyKind Kind = EnemyKind::Walker;
  int Index = 0;
};

// An enemy's start cell as the map places it, in pixels.
struct EnemyHome {
  EnemyKind Kind = EnemyKind::Walker;
  int32_t X = 0, Y = 0;
};

struct Enemies {
  int16_t BouncerLast = -1;
  std::array<int16_t, BouncerCapacity> BouncerAlive{}, BouncerX{}, BouncerY{}, BouncerHomeX{},
      BouncerHomeY{}, BouncerVX{}, BouncerVY{};
  int16_t WalkerLast = -1;
  std::array<int16_t, WalkerCapacity> WalkerState{}, WalkerX{}, WalkerY{};
  std::array<float, WalkerCapacity> WalkerHomeX{}, WalkerHomeY{}, WalkerSpeed{};
  std::array<uint8_t, WalkerCapacity> WalkerDir{};

  // Every enemy in one pass, walkers first and bouncers after: the order in
  // which a round resets, clears and draws them (the random numbers and the
  // pictures depend on it). A last index beyond its table fails (LastIndex).
  class List {
   public:
    class Iterator {
     public:
      Iterator(int n, int walkers) : n_(n), walkers_(walkers) {}
      EnemyId operator*() const {
        return n_ < walkers_ ? EnemyId{EnemyKind::Walker, n_}
                             : EnemyId{EnemyKind::Bouncer, n_ - walkers_};
      }
      Iterator& operator++() {
        ++n_;
        return *this;
      }
      bool operator==(const Iterator& other) const { return n_ == other.n_; }

     private:
      int n_, walkers_;
    };
    List(int walkers, int bouncers) : walkers_(walkers), bouncers_(bouncers) {}
    Iterator begin() const { return {0, walkers_}; }
    Iterator end() const { return {walkers_ + bouncers_, walkers_}; }

   private:
    int walkers_, bouncers_;
  };
  List All() const {
    return {std::max(0, LastIndex(WalkerLast, WalkerCapacity) + 1),
            std::max(0, LastIndex(BouncerLast, BouncerCapacity) + 1)};
  }

  int16_t X(EnemyId id) const { return Walker(id) ? WalkerX[At(id)] : BouncerX[At(id)]; }
  int16_t Y(EnemyId id) const { return Walker(id) ? WalkerY[At(id)] : BouncerY[At(id)]; }
  // Walking, or bouncing: neither stomped nor taken out.
  bool Active(EnemyId id) const {
    return (Walker(id) ? WalkerState[At(id)] : BouncerAlive[At(id)]) == 1;
  }
  // Out for the rest of the round.
  void TakeOut(EnemyId id) { (Walker(id) ? WalkerState[At(id)] : BouncerAlive[At(id)]) = 0; }

  // The homes of a newly placed level, in the map's order. Positions and
  // speeds stay as they are: a round's start sets them.
  void PlaceHomes(const std::vector<EnemyHome>& homes) {
    BouncerLast = WalkerLast = -1;
    BouncerAlive.fill(0);
    BouncerHomeX.fill(0);
    BouncerHomeY.fill(0);
    WalkerState.fill(0);
    WalkerHomeX.fill(0.0f);
    WalkerHomeY.fill(0.0f);
    for (const EnemyHome& h : homes) {
      if (h.Kind == EnemyKind::Bouncer) {
        const size_t i = static_cast<size_t>(++BouncerLast);
        BouncerAlive.at(i) = 1;
        BouncerHomeX[i] = static_cast<int16_t>(h.X);
        BouncerHomeY[i] = static_cast<int16_t>(h.Y);
      } else {
        const size_t i = static_cast<size_t>(++WalkerLast);
        WalkerState.at(i) = 1;
        WalkerHomeX[i] = static_cast<float>(h.X);
        WalkerHomeY[i] = static_cast<float>(h.Y);
      }
    }
  }

 private:
  static bool Walker(EnemyId id) { return id.Kind == EnemyKind::Walker; }
  static size_t At(EnemyId id) { return static_cast<size_t>(id.Index); }
};

// ---- Play: the save record ---------------------------------------------------

// Tags of the save file's values.
enum class SaveTag : uint16_t {
  Int16 = 2,
  Int32 = 3,
  Single = 4,
  Double = 5,
  String = 8,
  Boolean = 11,
  Byte = 17,
};

struct TaggedValue {
  SaveTag Tag = SaveTag::Int16;
  double Number = 0;  // every numeric tag, exactly (a double holds all of them)
  std::string Text;   // tag String, as stored bytes
};

struct SaveRecord {
  std::array<TaggedValue, 10> Fields{};
};

// ---- Screens: the round end --------------------------------------------------

struct RoundEnd {
  int32_t EndFrame = 0;
  int16_t CurtainOffset = 0;
  int16_t FadeStep = 0;
};

// ---- Presentation: surfaces and palette --------------------------------------

enum PaletteRole : int {
  PanelColour = 0,
  OutlineColour = 1,
  TextColour = 2,
  DisabledColour = 3,
  OnColour = 4,
  OffColour = 5,
  CursorColour = 6,
};

constexpr std::array<Colour, 7> DefaultPalette = {
    Rgb(255, 255, 255), Rgb(0, 0, 0),   Rgb(255, 255, 255), Rgb(128, 128, 128),
    Rgb(255, 0, 0),     Rgb(0, 0, 255), Rgb(100, 100, 100),
};

// The level as drawn once per load: the sheet cell of every map cell. The
// view is composed from these and the tile sheet, so a frame costs the same
// whatever the map's size, without a canvas of the whole level in memory.
struct LevelView {
  int Cols = 0;
  int Rows = 0;
  std::vector<int16_t> SheetCells;  // row-major; the cell each map cell was drawn with
  int32_t OuterW = 0;               // outer size of the level: map pixels + 4
  int32_t OuterH = 0;
};

constexpr int ScreenSize = 224;

// What a game loads is read, never changed, by its passes: copies of the
// state share it (Loaded), and own only the screen and what they change.
struct Graphics {
  Surface ScreenBuffer;           // the 224 x 224 frame shown in the window
  Loaded<LevelView> Level;        // the loaded map as drawn from the tile sheet
  Loaded<Surface> TileSheet;      // the game's tile sheet: colour cells over their masks
  Loaded<Surface> BackdropStrip;  // menu backdrop tiles: built-in at x 0, the game's at x 32
  std::array<Colour, 7> Palette = DefaultPalette;
  Colour FillColour = 0;  // of the screen buffer, used inside FillCircle
};

// ---- Presentation: key gate ---------------------------------------------------

constexpr int KeyGateSize = 257;

// ---- Overlay screens: F1, F2 and any later one -------------------------------

// What every comfort screen over the frozen game keeps: whether it is shown,
// its cursor, the keys seen down (to read presses as edges) and the frame and
// fill colour the game left, given back when it closes (shell/overlay_screen.h).
struct OverlayScreen {
  bool Open = false;
  int Row = 0;
  std::array<bool, 256> WasDown{};
  Surface FrozenFrame;
  Colour FrozenFill = 0;
};

// ---- Comforts: the player's choices around the game ---------------------------

// What the player chose around the game, kept in the comfort file; none of
// it changes how a game plays. The shell holds the one copy; the window gets
// and reports back only its own part.
struct ComfortChoices {
  WindowComforts Window;
  // The game speed in percent of full speed (one of GameSpeeds): the frame
  // period is stretched, nothing else changes.
  int SpeedPercent = 100;
  // The best run's player as a see-through figure in a round, on the
  // window's picture only.
  bool Ghost = false;
  bool operator==(const ComfortChoices&) const = default;
};

struct ComfortState {
  ComfortChoices Choices;  // the player's, as this pass applies them
  ComfortChoices Saved;    // as last written to the comfort file
  // A game dropped, handed over or chosen on the library screen where none
  // can open (in a round, on a comfort screen): it opens when the title menu
  // is next shown. Empty when none waits; a later one replaces it.
  std::string WaitingGame;
};

// The settings screen on F1.
struct SettingsScreenState {
  OverlayScreen Screen;
  bool Waiting = false;  // for the new key or button of the cursor's row
};

// ---- Library: the games played, their records ----------------------------------

struct GameRecords {
  int64_t Started = 0;  // rounds begun afresh
  int64_t Resumed = 0;  // rounds resumed from a save
  int64_t Clears = 0;
  int64_t Misses = 0;
  int64_t TimeOvers = 0;
  int32_t BestTimeLeft = -1;  // the most time left at a clear; -1: no clear yet
  bool BestAssisted = false;  // the best clear was played below full speed
  bool operator==(const GameRecords&) const = default;
};

struct LibraryEntry {
  std::string Path;  // absolute
  std::string Title;
  std::string Sha256;      // of the file when last loaded
  int64_t LastPlayed = 0;  // seconds since 1970-01-01 UTC
  GameRecords Records;
  bool operator==(const LibraryEntry&) const = default;
};

struct LibraryState {
  bool Kept = false;     // this run keeps the library (the window; the runner when asked)
  bool Read = false;     // the library file has been read (or found missing)
  bool Refused = false;  // it could not be read: nothing is written over it this run
  std::vector<LibraryEntry> Games;  // most recently played first
  std::string Current;              // the loaded game's path, as remembered
  bool ThumbnailDue = false;        // its title picture is still to be kept
  uint32_t RoundsSeen = 0;          // ShellState::RoundsBegun as last seen
  GameMode LastMode = GameMode::Title;
  // This pass's clear beat the record: its round is a best run. The
  // record's best becomes Due* only once the run is written, so that the
  // record and the best run kept never disagree.
  bool BestRunDue = false;
  int32_t DueTimeLeft = -1;
  bool DueAssisted = false;
};

// The library screen on F2.
struct LibraryScreenState {
  OverlayScreen Screen;
  std::vector<bool> Missing;        // per game: its file is gone
  std::vector<Surface> Thumbnails;  // per game, as read when the screen opened
  // A best run the screen asked to watch: the program plays it after the
  // pass and clears this; empty when none is asked for.
  std::string WatchRequest;
};

// What the program running the state can do beyond the frame steps, set
// once at start-up; the library screen offers only what it can.
struct Capabilities {
  bool WatchRuns = false;   // it plays a run the library screen asks for (the window, the runner)
  bool ExportRuns = false;  // it has a save-file dialog (the window, the runner)
};

// ---- The program ----------------------------------------------------------------

// Everything a frame step reads and writes but the machine: plain records,
// so a whole state copies with one assignment (the playtester and the
// viewer do); what the game loaded is shared by the copies, not copied.
struct ProgramState {
  ProgramState() { Gfx.ScreenBuffer.Resize(ScreenSize, ScreenSize); }

  ShellState Shell;
  Settings Config;
  GameDef Game;
  Player Hero;
  Enemies Foes;
  SaveRecord Save;
  RoundEnd End;
  Graphics Gfx;
  std::array<int32_t, KeyGateSize> KeyGate{};
  ComfortState Comfort;
  SettingsScreenState SettingsView;
  LibraryState Library;
  LibraryScreenState LibraryView;
  Capabilities Can;
  // The user's language for message boxes and dialog titles: the program's
  // own (Japanese) texts mapped to their translations. Empty: Japanese.
  Loaded<std::unordered_map<std::string, std::string>> Translations;
};

// A comfort screen holds the game still.
inline bool AnyOverlayOpen(const ProgramState& s) {
  return s.SettingsView.Screen.Open || s.LibraryView.Screen.Open;
}

// The state and the machine it runs on.
struct Program : ProgramState {
  explicit Program(Platform& platform) : Sys(platform) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform& Sys;
};

}  // namespace hop
