// The window's size for a whole picture scale when SDL's window units are
// not pixels (Windows' display scaling in points, high-density screens).
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sdl/window_scale.h"

namespace hop {
namespace {

constexpr int Side = 224;

struct Display {
  const char* Name;
  PixelDensity Density;
};

// Windows' display scales (pixels across 100 units), and a 2x screen.
constexpr Display Displays[] = {
    {"100%", {1, 1}}, {"125%", {100, 125}}, {"150%", {100, 150}}, {"175%", {100, 175}},
    {"200%", {1, 2}}, {"225%", {100, 225}}, {"350%", {100, 350}}, {"odd", {358, 447}},
};

// Windows turns a window's units into pixels rounding to the nearest pixel,
// others rounding down: either way the pixels hold the whole picture.
TEST(WindowScale, TheWindowHoldsTheWholePictureAtEveryDisplayScale) {
  for (const Display& display : Displays) {
    PixelDensity d = display.Density;
    for (int scale = 1; scale <= 16; ++scale) {
      int wanted = Side * scale;
      int units = UnitsHolding(wanted, d);
      int64_t exact100 = int64_t{units} * d.Pixels * 100 / d.Units;  // pixels, in hundredths
      int roundedDown = static_cast<int>(exact100 / 100);
      EXPECT_GE(roundedDown, wanted) << display.Name << " x" << scale;
      // Not a unit more than needed: the border around the picture stays
      // under one unit's pixels.
      EXPECT_LT(int64_t{units - 1} * d.Pixels, int64_t{wanted} * d.Units)
          << display.Name << " x" << scale;
      // The picture's scale in those pixels is the one asked for.
      EXPECT_EQ(roundedDown / Side, scale) << display.Name << " x" << scale;
    }
  }
}

TEST(WindowScale, PixelUnitsLeaveSizesAsTheyAre) {
  for (int pixels : {1, 224, 448, 3584}) EXPECT_EQ(UnitsHolding(pixels, {}), pixels);
  // One to one however it was measured.
  EXPECT_EQ(UnitsHolding(672, DensityOf(448, 448)), 672);
}

TEST(WindowScale, TheFittingScaleCountsTheDisplaysPixels) {
  struct Case {
    int AreaUnits;
    PixelDensity Density;
    int Largest;
    int Scale;
  };
  const Case cases[] = {
      {1040, {1, 1}, 16, 4},     // 1080-line display less the task bar, in pixels
      {1040, {1, 1}, 3, 3},      // never above the largest
      {832, {100, 125}, 16, 4},  // the same display at 125 %, in points: 1040 pixels
      {693, {100, 150}, 16, 4},  // at 150 %: 1039 pixels
      {447, {1, 1}, 16, 1},      // a pixel short of twice the picture
      {448, {1, 1}, 16, 2},
      {100, {1, 1}, 16, 1},  // too small for the picture: still a window
      {0, {1, 1}, 16, 1},
      {-5, {1, 1}, 16, 1},
      {2'000'000'000, {1, 2}, 16, 16},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.AreaUnits, Side, c.Density, c.Largest), c.Scale)
        << c.AreaUnits << " units at " << c.Density.Pixels << "/" << c.Density.Units;
  }
}

TEST(WindowScale, UnusableReadingsCountAsPixels) {
  EXPECT_EQ(DensityOf(0, 448), PixelDensity{});
  EXPECT_EQ(DensityOf(448, 0), PixelDensity{});
  EXPECT_EQ(DensityOf(-1, -1), PixelDensity{});
  EXPECT_EQ(DensityOf(358, 448), (PixelDensity{358, 448}));
}

}  // namespace
}  // namespace hop
