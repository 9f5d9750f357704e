// A small level built in memory, a program on a recording headless backend,
// and frames driven the way the frame loop drives them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "play/round.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace hop::test {

// The headless backend, also keeping every text drawn and, when asked,
// answering status queries with a fixed reply.
class RecordingPlatform : public HeadlessPlatform {
 public:
  std::vector<std::string> Texts;  // every DrawText since the last ClearTexts
  bool FixedStatus = false;
  std::string StatusReply;

  void ClearTexts() { Texts.clear(); }
  bool Drew(const std::string& text) const {
    return std::find(Texts.begin(), Texts.end(), text) != Texts.end();
  }
  // Media commands sent since `from` (an index into MediaLog).
  std::vector<std::string> MediaSince(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < MediaLog.size(); ++i) out.push_back(MediaLog[i].Command);
    return out;
  }

  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override {
    Texts.push_back(utf8);
    HeadlessPlatform::DrawText(target, x, y, pixelSize, colour, utf8);
  }
  bool MediaCommand(const std::string& command, std::string& reply) override {
    bool ok = HeadlessPlatform::MediaCommand(command, reply);
    if (FixedStatus && command.rfind("status ", 0) == 0) {
      reply = StatusReply;
      return true;  // as if the music were open, whatever the backend holds
    }
    return ok;
  }
};

// Key codes of the default bindings.
constexpr int KJump = 32, KLeft = 37, KRight = 39, KPause = 81, KSave = 82;

// Map characters: '.' Empty, 'P' PlayerStart, '#' Block, 'H' Hazard,
// 'B' BouncerStart, 'W' WalkerStart, 'G' Goal, 'D' Decor (code 7).
inline int16_t CodeOf(char c) {
  switch (c) {
    case 'P':
      return PlayerStart;
    case '#':
      return Block;
    case 'H':
      return Hazard;
    case 'B':
      return BouncerStart;
    case 'W':
      return WalkerStart;
    case 'G':
      return Goal;
    case 'D':
      return 7;
    default:
      return Empty;
  }
}

struct PlayFixture {
  TempDir Dir;
  RecordingPlatform Sys;
  std::unique_ptr<Program> P;
  int64_t Frames = 0;  // frames run so far

  // Builds the level from map rows (all the same length) as the loader
  // leaves it: map, start cells, enemy homes, level view, a tile sheet whose
  // cells each have their own colour, the default speeds and palette.
  explicit PlayFixture(const std::vector<std::string>& rows, uint64_t seed = 7) {
    std::filesystem::create_directories(Dir.Path() / "system");
    P = std::make_unique<Program>(Sys);
    Program& p = *P;
    p.Shell.ProgramDir = Dir.Str();
    p.Shell.Random.Seed(seed);
    p.KeyGate.fill(10);
    p.Shell.FrameCount = 100;
    p.Shell.GameLoaded = 1;
    p.Shell.Mode = GameMode::Title;

    GameDef& g = p.Game;
    g.GameTitle = "PlayFixture";
    g.TimeLimit = 1000;
    g.WalkAnimPeriod = 6;
    g.MaxRunSpeed = 4;
    g.MaxFallSpeed = 10;
    g.JumpSpeed = 15;
    g.BounceSpeed = 10;
    g.MapLastRow = static_cast<int32_t>(rows.size()) - 1;
    g.MapLastCol = static_cast<int16_t>(rows.at(0).size() - 1);
    g.Map.clear();
    Enemies& e = p.Foes;
    e.BouncerAlive.fill(0);
    e.WalkerState.fill(0);
    e.BouncerLast = -1;
    e.WalkerLast = -1;
    LevelView& v = p.Gfx.LevelCanvas;
    v.Cols = g.Cols();
    v.Rows = g.Rows();
    v.SheetCells.clear();
    for (int r = 0; r < g.Rows(); ++r) {
      for (int c = 0; c < g.Cols(); ++c) {
        int16_t code = CodeOf(rows[static_cast<size_t>(r)].at(static_cast<size_t>(c)));
        g.Map.push_back(code);
        v.SheetCells.push_back(SheetCellOf(code));
        if (code == PlayerStart) {
          g.StartX = static_cast<int16_t>(32 * c);
          g.StartY = static_cast<int16_t>(32 * r);
        } else if (code == BouncerStart) {
          int i = ++e.BouncerLast;
          e.BouncerAlive[i] = 1;
          e.BouncerHomeX[i] = static_cast<int16_t>(32 * c);
          e.BouncerHomeY[i] = static_cast<int16_t>(32 * r);
        } else if (code == WalkerStart) {
          int i = ++e.WalkerLast;
          e.WalkerState[i] = 1;
          e.WalkerHomeX[i] = static_cast<float>(32 * c);
          e.WalkerHomeY[i] = static_cast<float>(32 * r);
        }
      }
    }
    v.OuterW = g.Cols() * 32 + 4;
    v.OuterH = g.Rows() * 32 + 4;
    Surface& sheet = p.Gfx.TileSheet;
    sheet.Resize(32 * 15, 64);
    for (int cell = 0; cell < 15; ++cell) {
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          sheet.At(32 * cell + x, y) = Rgb(10 + 15 * cell, 200 - 10 * cell, 40 + 7 * cell);
          sheet.At(32 * cell + x, 32 + y) = 0;  // opaque mask
        }
      }
    }
  }

  Program& Prog() { return *P; }
  Player& Hero() { return P->Hero; }
  Enemies& Foes() { return P->Foes; }

  // StartRound(false) as the menus call it, then Playing.
  void Start() {
    ASSERT_TRUE(StartRound(*P, false));
    P->Shell.Mode = GameMode::Playing;
  }

  // One pass of the frame loop's step: the guarded frame step, then the count.
  void Frame() {
    ++Frames;
    Sys.SetPass(Frames);
    Sys.ClearTexts();
    RunFrameStep(*P);
    P->Shell.FrameCount++;
  }
};

// A level 14 columns by 12 rows: floor at row 9 (the player stands at y 256,
// which is also the bottom margin), open above, player start at column 5.
inline std::vector<std::string> OpenFloor() {
  return {
      "..............", "..............", "..............", "..............",
      "..............", "..............", "..............", "..............",
      ".....P........", "##############", "..............", "..............",
  };
}

}  // namespace hop::test
