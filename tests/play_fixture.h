// A small level built in memory, a program on a recording headless backend,
// and frames driven the way the frame loop drives them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "play/round.h"
#include "shell/main_loop.h"
#include "test_support.h"
#include "text_map.h"

namespace hop::test {

// The headless backend, also keeping every text drawn and, when asked,
// answering status queries with a fixed answer (nothing: the query fails).
class RecordingPlatform : public HeadlessPlatform {
 public:
  std::vector<std::string> Texts;  // every DrawText since the last ClearTexts
  bool FixedStatus = false;
  std::optional<ChannelMode> StatusAnswer;

  void ClearTexts() { Texts.clear(); }
  bool Drew(const std::string& text) const {
    return std::find(Texts.begin(), Texts.end(), text) != Texts.end();
  }
  // Media commands sent since `from` (an index into MediaLog).
  std::vector<std::string> MediaSince(size_t from) const { return test::MediaSince(*this, from); }

  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override {
    Texts.push_back(utf8);
    HeadlessPlatform::DrawText(target, x, y, pixelSize, colour, utf8);
  }
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    bool ok = HeadlessPlatform::Media(request, mode);
    if (FixedStatus && request.Verb == MediaVerb::Status) {
      if (StatusAnswer) mode = *StatusAnswer;
      return StatusAnswer.has_value();  // whatever the backend holds
    }
    return ok;
  }
};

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
    PlaceTextMap(p, rows);
    Surface& sheet = p.Gfx.TileSheet.Edit();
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
