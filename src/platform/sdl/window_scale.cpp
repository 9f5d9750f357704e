/*
 * Converts between window units and renderer pixels using a measured density, to choose and size
 * whole picture scales.
 */
#include "platform/sdl/window_scale.h"

#include <algorithm>
#include <cstdint>

namespace hop {

PixelDensity DensityOf(int units, int pixels) {
  if (units <= 0 || pixels <= 0) return {};
  return {units, pixels};
}

int FittingScale(int areaUnits, int side, PixelDensity d, int largest) {
  int64_t pixels = int64_t{std::max(areaUnits, 0)} * d.Pixels / d.Units;
  return static_cast<int>(std::clamp<int64_t>(pixels / side, 1, largest));
}

int UnitsHolding(int pixels, PixelDensity d) {
  // Rounds up: 641 pixels at 4 units per 5 pixels needs 513 units.
  return static_cast<int>((int64_t{pixels} * d.Units + d.Pixels - 1) / d.Pixels);
}

}  // namespace hop
