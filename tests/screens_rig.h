// A program on the headless backend set up for the menu and round-end
// screens: started as Main starts it, then given a constructed game (tile
// sheet, level, skin pieces) so the screens can run without the loader.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program.h"
#include "play/save_file.h"
#include "services/draw.h"
#include "services/key_gate.h"
#include "shell/main_loop.h"
#include "test_support.h"
#include "text_map.h"

namespace hop::test {

// Paints a w x h block of the sheet: a fill, a one-pixel frame and a label.
inline void PaintPanel(Platform& sys, Surface& sheet, int x, int y, int w, int h, Colour fill,
                       Colour frame, Colour ink, const std::string& label) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      bool edge = xx == x || yy == y || xx == x + w - 1 || yy == y + h - 1;
      sheet.At(xx, yy) = edge ? frame : fill;
    }
  }
  if (!label.empty()) sys.DrawText(sheet, x + 6, y + 2, 15, ink, label);
}

// A sprite cell: black image and white mask around a filled ellipse-like body.
inline void PaintSprite(Surface& sheet, int cell, Colour body, Colour eye, int squash) {
  const int x0 = cell * 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int dx = x - 16, dy = (y - 16 - squash / 2) * (32 + squash) / 32;
      bool in = dx * dx + dy * dy * (16 + squash) / 16 <= 13 * 13;
      bool eyeDot = in && (x == 11 || x == 20) && y >= 12 + squash && y <= 14 + squash;
      sheet.At(x0 + x, y) = in ? (eyeDot ? eye : body) : 0;
      sheet.At(x0 + x, 32 + y) = in ? 0 : Rgb(255, 255, 255);
    }
  }
}

// A tile sheet with every part a game may use: sprite cells 0..10 with masks,
// the tiles 11..14, the two menu pictures at y 64, and skin pieces at x 480.
inline Surface MakeSheet(Platform& sys) {
  Surface s;
  s.Resize(704, 288, Rgb(0, 0, 0));
  for (int c = 0; c <= 6; ++c) PaintSprite(s, c, Rgb(60, 170, 80), Rgb(255, 255, 255), 0);
  PaintSprite(s, 6, Rgb(150, 150, 150), Rgb(20, 20, 20), 0);
  PaintSprite(s, 7, Rgb(170, 70, 190), Rgb(255, 255, 0), 0);
  PaintSprite(s, 8, Rgb(230, 130, 40), Rgb(0, 0, 0), 0);
  PaintSprite(s, 9, Rgb(230, 130, 40), Rgb(0, 0, 0), 0);
  PaintSprite(s, 10, Rgb(230, 130, 40), Rgb(0, 0, 0), 8);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      s.At(352 + x, y) = ((x / 8 + y / 8) % 2) ? Rgb(150, 200, 235) : Rgb(140, 190, 230);
      s.At(384 + x, y) = (x % 16 == 0 || y % 16 == 0) ? Rgb(90, 50, 20) : Rgb(160, 100, 50);
      s.At(416 + x, y) =
          (y > 31 - 2 * std::abs(x % 16 - 8) - 12) ? Rgb(200, 30, 30) : Rgb(140, 190, 230);
      s.At(448 + x, y) = (x > 6 && x < 26) ? Rgb(250, 210, 40) : Rgb(140, 190, 230);
    }
  }
  // Menu pictures: a sunset for the title, a night sky for the options.
  for (int y = 0; y < 224; ++y) {
    for (int x = 0; x < 224; ++x) {
      s.At(x, 64 + y) = Rgb(250 - y / 2, 150 - y / 3, 60 + y / 3);
      s.At(224 + x, 64 + y) =
          ((x * 7 + y * 13) % 97 == 0) ? Rgb(255, 255, 220) : Rgb(20, 30, 60 + y / 4);
    }
  }
  sys.DrawText(s, 30, 64 + 30, 32, Rgb(255, 255, 240), "MEADOW RUN");
  sys.DrawText(s, 250, 64 + 30, 32, Rgb(200, 220, 255), "SETTINGS");
  // Skin pieces, each 100 x 20, in two columns from x 480; the two menu
  // blocks of 100 x 100 and 100 x 60 below them.
  const Colour plain = Rgb(245, 240, 220), lit = Rgb(255, 200, 80), dim = Rgb(170, 170, 170);
  const Colour frame = Rgb(60, 40, 20), ink = Rgb(40, 30, 20);
  auto piece = [&](int i, Colour fill, const std::string& label) {
    PaintPanel(sys, s, 480 + ((i - 2) % 2) * 112, ((i - 2) / 2) * 22, 100, 20, fill, frame, ink,
               label);
  };
  piece(2, lit, "> Start");
  piece(3, dim, "Load");
  piece(4, dim, "> Load");
  piece(5, lit, "> Load");
  piece(6, lit, "> Open");
  piece(7, lit, "> Option");
  piece(8, lit, "> Exit");
  piece(10, plain, "Sound  OFF");
  piece(11, lit, "> Sound OFF");
  piece(12, lit, "> Sound ON");
  piece(13, plain, "Music  OFF");
  piece(14, lit, "> Music OFF");
  piece(15, lit, "> Music ON");
  piece(16, lit, "> OK");
  PaintPanel(sys, s, 480, 180, 100, 100, plain, frame, ink, "");
  const char* rows[] = {"Start", "Load", "Open", "Option", "Exit"};
  for (int r = 0; r < 5; ++r) sys.DrawText(s, 486, 182 + 20 * r, 15, ink, rows[r]);
  PaintPanel(sys, s, 592, 180, 100, 60, plain, frame, ink, "");
  const char* options[] = {"Sound  ON", "Music  ON", "OK"};
  for (int r = 0; r < 3; ++r) sys.DrawText(s, 598, 182 + 20 * r, 15, ink, options[r]);
  return s;
}

inline SkinPiece PieceAt(int i, int dstY) {
  return SkinPiece{static_cast<int16_t>(480 + ((i - 2) % 2) * 112),
                   static_cast<int16_t>(((i - 2) / 2) * 22),
                   62,
                   static_cast<int16_t>(dstY),
                   100,
                   20};
}

// Skin pieces over the sheet above: 0 the title picture as background, 1 and
// 9 the menu blocks, the rest one row each.
inline std::array<SkinPiece, 17> MakeSkin() {
  std::array<SkinPiece, 17> k{};
  k[0] = {0, 64, 0, 0, 224, 224};
  k[1] = {480, 180, 62, 110, 100, 100};
  k[2] = PieceAt(2, 110);
  k[3] = PieceAt(3, 130);
  k[4] = PieceAt(4, 130);
  k[5] = PieceAt(5, 130);
  k[6] = PieceAt(6, 150);
  k[7] = PieceAt(7, 170);
  k[8] = PieceAt(8, 190);
  k[9] = {592, 180, 62, 150, 100, 60};
  k[10] = PieceAt(10, 150);
  k[11] = PieceAt(11, 150);
  k[12] = PieceAt(12, 150);
  k[13] = PieceAt(13, 170);
  k[14] = PieceAt(14, 170);
  k[15] = PieceAt(15, 170);
  k[16] = PieceAt(16, 190);
  return k;
}

// The backdrop pixel the menus show at (x, y) in the current frame.
inline Colour BackdropPixel(const Program& p, int x, int y, int verticalSign) {
  const int s = p.Shell.FrameCount % 32;
  auto wrap = [](int v) { return ((v % 32) + 32) % 32; };
  return p.Gfx.BackdropStrip->At(p.Shell.GameLoaded * 32 + wrap(x - s), wrap(y - verticalSign * s));
}

struct ScreenRig {
  HeadlessFixture F;
  Program& p;
  HeadlessPlatform& sys;

  ScreenRig() : p(*F.P), sys(F.Sys) {
    RunOptions o;
    o.SeedGiven = true;
    o.Seed = 7;
    StartUp(p, o);
    p.Shell.FrameCount = 100;  // as after a start-up load: no start-up gate effects
  }

  // One pass of the frame loop, as Main runs it.
  void Frame() {
    sys.SetPass(p.Shell.FrameCount);
    p.Shell.FrameStart = sys.Ticks();
    RunFrameStep(p);
    p.Shell.FrameCount++;
    PaceFrame(p);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A key tapped between two frames, then one frame.
  void Tap(int vk) {
    sys.TapKey(vk);
    Frame();
  }

  // A loaded game as the loader leaves it, in the given menu look.
  void SetUpGame(int16_t style, const std::string& title = "Meadow Run") {
    p.Shell.GameLoaded = 1;
    p.Game.GameTitle = title;
    p.Game.MenuStyle = style;
    p.Game.TimeLimit = 100;
    p.Game.WalkAnimPeriod = 6;
    p.Game.MaxRunSpeed = 4;
    p.Game.MaxFallSpeed = 10;
    p.Game.JumpSpeed = 15;
    p.Game.BounceSpeed = 10;
    p.Gfx.TileSheet = MakeSheet(sys);
    p.Game.SkinPieces = MakeSkin();
    InitBackdropStrip(p.Gfx);  // the built-in tile at x 0
    BlockCopy(p.Gfx.BackdropStrip.Edit(), 32, 0, 32, 32, p.Gfx.TileSheet, 352, 0);
    // A 12 x 12 level: a block frame, a deep floor, a hazard and a goal.
    PlaceTextMap(p, {
                        "############",
                        "#..........#",
                        "#..........#",
                        "#..........#",
                        "#...##.....#",
                        "#..........#",
                        "#......H.G.#",
                        "############",
                        "############",
                        "############",
                        "############",
                        "############",
                    });
    p.Hero.PlayerX = 160;
    p.Hero.PlayerY = 192;
    p.Hero.PlayerFrame = 3;
    p.Hero.TimeLeft = 87;
    p.Foes.BouncerLast = 0;
    p.Foes.BouncerAlive[0] = 1;
    p.Foes.BouncerX[0] = 224;
    p.Foes.BouncerY[0] = 96;
    p.Foes.WalkerLast = 1;
    p.Foes.WalkerState[0] = 1;
    p.Foes.WalkerDir[0] = 1;
    p.Foes.WalkerX[0] = 256;
    p.Foes.WalkerY[0] = 192;
    p.Foes.WalkerState[1] = 2;
    p.Foes.WalkerX[1] = 96;
    p.Foes.WalkerY[1] = 192;
  }

  // Makes the loaded game's save file exist, as far as SaveExists can tell.
  bool MakeSaveFile() {
    std::string path = SaveFilePath(p);
    if (path.empty()) path = p.Shell.ProgramDir + "/system/" + p.Game.GameTitle + ".sav";
    WriteFile(path, "saved");
    return SaveExists(p);
  }

  size_t MediaMark() const { return sys.MediaLog.size(); }
  std::vector<std::string> MediaSince(size_t mark) const { return test::MediaSince(sys, mark); }
};

}  // namespace hop::test
