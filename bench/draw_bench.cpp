// Composing one frame: the view copy, 150 sprites and ten outlined texts.
// Target: well under 1 % of the 25 ms frame (250 µs).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless/headless_platform.h"
#include "services/draw.h"

namespace hop {
namespace {

struct Scene {
  HeadlessPlatform Sys;
  Program P{Sys};

  Scene() {
    Graphics& g = P.Gfx;
    // The sheet is 105 cells of 32 pixels across; in rows 32 to 63 of its first 11 cells, pixels
    // past column 8 of each cell are set to 0 and the rest to white.
    g.TileSheet.Edit().Resize(32 * 105, 64 + 224, Rgb(90, 120, 60));
    for (int y = 32; y < 64; ++y)
      for (int x = 0; x < 32 * 11; ++x)
        g.TileSheet.Edit().At(x, y) = (x % 32 > 8) ? 0 : Rgb(255, 255, 255);
    LevelView& level = g.Level.Edit();
    level.Cols = 200;
    level.Rows = 40;
    // Cols and Rows are multiplied as size_t, giving 200 × 40 = 8000 cells.
    level.SheetCells.resize(static_cast<size_t>(level.Cols) * level.Rows);
    for (size_t i = 0; i < level.SheetCells.size(); ++i)
      level.SheetCells[i] = 11 + static_cast<int16_t>(i % 20);
    P.Hero.PlayerX = 3000;
    P.Hero.PlayerY = 600;
    Enemies& e = P.Foes;
    // The tables run from index 0 through these last indices: 50 bouncers and 100 walkers, the 150
    // sprites composed each frame.
    e.BouncerLast = 49;
    e.WalkerLast = 99;
    for (int i = 0; i < 50; ++i) {
      e.BouncerAlive[i] = 1;
      e.BouncerX[i] = static_cast<int16_t>(2900 + 4 * i);
      e.BouncerY[i] = static_cast<int16_t>(520 + 3 * i);
    }
    for (int i = 0; i < 100; ++i) {
      // Walker states alternate between 1 and 2.
      e.WalkerState[i] = 1 + i % 2;
      e.WalkerX[i] = static_cast<int16_t>(2900 + 2 * i);
      e.WalkerY[i] = static_cast<int16_t>(560 + i);
    }
  }
};

void BM_ComposeFrame(benchmark::State& state) {
  Scene s;
  const auto& pal = s.P.Gfx.Palette;
  // t counts down each iteration, so the time line's text and its string building change every
  // frame.
  int t = 4000;
  for (auto _ : state) {
    DrawViewport(s.P);
    DrawActors(s.P);
    for (int i = 0; i < 10; ++i) {
      // Sizes cycle through 14, 16 and 18; only the first line carries the time.
      DrawOutlinedText(s.P, 10 + i, 5 + 20 * i, 14 + (i % 3) * 2, pal[OutlineColour],
                       pal[TextColour], i == 0 ? "Time:" + std::to_string(t--) : "Return Main");
    }
    // Keeps the drawing into the screen buffer from being optimised away.
    benchmark::DoNotOptimize(s.P.Gfx.ScreenBuffer.Px.data());
  }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// Omits the texts, so subtracting this result from BM_ComposeFrame gives the texts' share.
void BM_ViewAndActors(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    DrawViewport(s.P);
    DrawActors(s.P);
    benchmark::DoNotOptimize(s.P.Gfx.ScreenBuffer.Px.data());
  }
}
BENCHMARK(BM_ViewAndActors)->Unit(benchmark::kMicrosecond);

void BM_OutlinedTimeLine(benchmark::State& state) {
  Scene s;
  const auto& pal = s.P.Gfx.Palette;
  int t = 4000;
  for (auto _ : state) {
    DrawOutlinedText(s.P, 60, 5, 16, pal[OutlineColour], pal[TextColour],
                     "Time:" + std::to_string(t--));
    benchmark::DoNotOptimize(s.P.Gfx.ScreenBuffer.Px.data());
  }
}
BENCHMARK(BM_OutlinedTimeLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hop
