// The window's size for a whole picture scale. SDL sizes a window in its own
// units: pixels on Linux and on a DPI-aware Windows, but points where it
// scales windows for the display (SDL_WINDOWS_DPI_SCALING, other systems),
// while the picture is drawn in the renderer's pixels. Sizes are worked out
// in pixels, so that at 125 % or 150 % display scaling the picture stays a
// whole number of pixels per game pixel.
#pragma once

namespace hop {

// How many pixels the renderer draws across so many window units.
struct PixelDensity {
  int Units = 1;
  int Pixels = 1;
  bool operator==(const PixelDensity&) const = default;
};

// The density measured across a window `units` wide drawn `pixels` wide;
// one to one when either reading is unusable.
PixelDensity DensityOf(int units, int pixels);

// The largest whole scale, 1 to `largest`, whose picture (`side` pixels
// times the scale) fits in `areaUnits` window units.
int FittingScale(int areaUnits, int side, PixelDensity d, int largest);

// The fewest window units holding at least `pixels` pixels: rounding down
// would leave the renderer a pixel short and halve the picture's scale.
int UnitsHolding(int pixels, PixelDensity d);

}  // namespace hop
