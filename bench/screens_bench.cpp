// Cost of one frame step of each menu screen and of the round end, on the
// headless backend. A frame has 25 ms; each step should stay far below it.
#include <benchmark/benchmark.h>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "services/draw.h"

namespace hop {
namespace {

// A program with the defaults of start-up and a small constructed game.
struct BenchProgram {
  HeadlessPlatform Sys;
  Program P{Sys};

  explicit BenchProgram(GameMode mode, int16_t style) {
    P.Shell.FrameCount = 100;
    P.Shell.GameLoaded = 1;
    P.Game.GameTitle = "Bench Game";
    P.Game.MenuStyle = style;
    P.KeyGate.fill(10);
    InitBackdropStrip(P.Gfx);
    P.Gfx.TileSheet.Edit().Resize(480, 288, Rgb(90, 120, 200));
    P.Gfx.FillColour = P.Gfx.Palette[CursorColour];
    for (auto& piece : P.Game.SkinPieces) piece = {0, 64, 0, 0, 100, 20};
    P.Game.SkinPieces[0] = {0, 64, 0, 0, 224, 224};
    LevelView& l = P.Gfx.Level.Edit();
    l.Cols = 20;
    l.Rows = 12;
    l.SheetCells.assign(static_cast<size_t>(l.Cols * l.Rows), 11);
    P.Hero.PlayerX = 200;
    P.Hero.PlayerY = 160;
    P.Shell.Mode = mode;
  }
};

void RunSteps(benchmark::State& state, GameMode mode, int16_t style, void (*step)(Program&)) {
  BenchProgram b(mode, style);
  const Player startHero = b.P.Hero;
  for (auto _ : state) {
    step(b.P);
    b.P.Shell.FrameCount++;
    // Stay on the screen: the others' steps would run otherwise, and the
    // round end starts over after its time-out, with the player back in
    // place as a new round would put him (else his fall goes on from one
    // sequence to the next until his height overflows).
    if (b.P.Shell.Mode != mode &&
        (b.P.Shell.Mode == GameMode::Title || b.P.Shell.Mode == GameMode::Playing)) {
      b.P.Shell.Mode = mode;
      b.P.Hero = startHero;
    }
    b.Sys.MediaLog.clear();
  }
}

void BM_TitleStepText(benchmark::State& s) { RunSteps(s, GameMode::Title, 0, TitleStep); }
void BM_TitleStepPicture(benchmark::State& s) { RunSteps(s, GameMode::Title, 1, TitleStep); }
void BM_TitleStepSkin(benchmark::State& s) { RunSteps(s, GameMode::Title, 2, TitleStep); }
void BM_OptionsStepText(benchmark::State& s) { RunSteps(s, GameMode::Options, 0, OptionsStep); }
void BM_OptionsStepSkin(benchmark::State& s) { RunSteps(s, GameMode::Options, 2, OptionsStep); }
void BM_PauseStep(benchmark::State& s) { RunSteps(s, GameMode::Paused, 0, PauseStep); }
// The whole sequence, entry to time-out, over and over: every phase is timed.
void BM_EndStep(benchmark::State& s) { RunSteps(s, GameMode::TimeUpTriggered, 0, EndStep); }

BENCHMARK(BM_TitleStepText);
BENCHMARK(BM_TitleStepPicture);
BENCHMARK(BM_TitleStepSkin);
BENCHMARK(BM_OptionsStepText);
BENCHMARK(BM_OptionsStepSkin);
BENCHMARK(BM_PauseStep);
BENCHMARK(BM_EndStep);

}  // namespace
}  // namespace hop
