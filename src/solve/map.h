// The solver's map: the whole level as drawn, with the route found and the
// level's facts over it and a legend below, as one picture.
#pragma once

#include <string>

#include "core/limits.h"
#include "core/program.h"
#include "solve/solver.h"

namespace hop {

// The colours of the map, for its legend and its tests.
namespace map_colour {
constexpr Colour Route = Rgb(30, 60, 230);
constexpr Colour Jump = Rgb(0, 190, 60);
constexpr Colour Stomp = Rgb(255, 90, 0);
constexpr Colour Start = Rgb(0, 230, 0);
constexpr Colour Goal = Rgb(255, 210, 0);
constexpr Colour NeverReached = Rgb(200, 0, 200);   // the player cannot go there
constexpr Colour NotReachedYet = Rgb(255, 140, 0);  // not within the budget
constexpr Colour WalkerTrack = Rgb(255, 40, 40);
constexpr Colour BouncerTrack = Rgb(40, 160, 255);
constexpr Colour LoneEnemy = Rgb(255, 255, 0);
constexpr Colour Legend = Rgb(24, 24, 32);
constexpr Colour LegendText = Rgb(255, 255, 255);
}  // namespace map_colour

// The map's scale: each level pixel is drawn 1/Divisor its size.
struct MapSize {
  int Divisor = 1;
  int W = 0, H = 0;  // the whole picture, legend included
  int LevelW = 0, LevelH = 0;
};
// The largest whole fraction of the level whose picture fits a picture's
// limits and `maxPixels`; Divisor 0 when not even the legend does.
MapSize MapSizeFor(int cols, int rows, int64_t maxPixels = MaxPicturePixels);

// What drawing and writing the map takes a pixel: the picture, its copy
// for the encoder, and the encoded file at worst.
constexpr size_t MapBytesPerPixel = 4 + 3 + 3;

// Draws the map of `level` (the loaded program: its tile sheet and level
// view) with what `result` found, within `maxBytes`, and writes it as a
// PNG. `note` says the size and scale, or why it was not written; `bytes`
// gets what the drawing took.
bool DrawSolveMap(const Program& level, const SolveResult& result, const std::string& file,
                  size_t maxBytes, std::string& note, size_t& bytes);

}  // namespace hop
