// Drawing toolkit: every picture is composed off-screen in the screen buffer.
#pragma once

#include <string>

#include "core/program.h"

namespace hop {

enum class RasterOp { Copy, And, Invert };

// Block copy of w x h pixels from src (sx, sy) to dst (dx, dy) with a raster
// operation. Clipped against both surfaces; source pixels outside src read
// as black.
void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               RasterOp op = RasterOp::Copy);

// Pixel em height of a font size in points on a 96 dpi screen.
int PointsToPixels(int points);

Colour PaletteColour(const Program& p, PaletteRole role);

void DrawText(Program& p, int x, int y, int size, Colour colour, const std::string& text);
void DrawOutlinedText(Program& p, int x, int y, int size, Colour outlineColour, Colour textColour,
                      const std::string& text);
// Fills the box between two corners, both corners' rows and columns included.
void FillBox(Program& p, int x1, int y1, int x2, int y2, Colour colour);
void FillCircle(Program& p, int x, int y, int radius, Colour colour);
// The screen under a screen drawn over play: the frame it froze, at an
// eighth of its light.
void DimFrozenFrame(Program& p, const Surface& frozen);
void DrawViewport(Program& p);
void DrawSprite(Program& p, int x, int y, int imageX, int imageY, int maskX, int maskY);
void DrawActors(Program& p);
void DrawSkinPiece(Program& p, int n);

// The skin pieces by what they show: the title's at 1 to 8, the options
// screen's at 9 to 16.
namespace skin {
enum : int {
  Backdrop = 0,
  TitleAtRest = 1,
  TitleStart = 2,
  TitleNoSave = 3,
  TitleLoadNoSave = 4,
  TitleLoad = 5,
  TitleOpen = 6,
  TitleOption = 7,
  TitleExit = 8,
  OptionsAtRest = 9,
  SoundOff = 10,
  SoundOffChosen = 11,
  SoundOnChosen = 12,
  MusicOff = 13,
  MusicOffChosen = 14,
  MusicOnChosen = 15,
  OptionsOk = 16,
};
}  // namespace skin
Colour BlendColour(Colour target, Colour base, int step);

// The level view: the 224 x 224 pixels of the level whose top-left is
// (viewX, viewY), composed from the level's sheet cells. Black outside the level.
void ComposeLevelView(const LevelView& level, const Surface& sheet, Surface& dst, int viewX,
                      int viewY);

// The built-in 32 x 32 backdrop tile, drawn at x 0 of the backdrop strip.
void InitBackdropStrip(Graphics& g);

}  // namespace hop
