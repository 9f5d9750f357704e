// The states a viewer keeps over the longest run a replay may hold
// (4 000 000 passes, more than a day) and over a game with the largest tile
// sheet: they must stay within their bound (64 MiB), and the period they end
// with is the most a seek back steps through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "replay/kept_states.h"
#include "services/replay_file.h"

namespace hop {
namespace {

void BM_KeptStatesLongestRun(benchmark::State& state) {
  HeadlessPlatform sys;
  Program p(sys);
  p.Shell.ProgramDir = HOPSCAPE_BINARY_DIR;
  LoadGame(p, std::string(HOPSCAPE_SOURCE_DIR) + "/games/sample/sample.agm");
  // A picture of its own in every copy, as a real run's would be.
  for (size_t i = 0; i < p.Gfx.ScreenBuffer.Px.size(); ++i) {
    p.Gfx.ScreenBuffer.Px[i] = static_cast<Colour>(i * 2654435761u);
  }
  const std::vector<ScriptEvent> events;
  const RunKeys keys(events);
  size_t bytes = 0, count = 0;
  int64_t period = 0;
  for (auto _ : state) {
    KeptStates kept;
    for (int64_t pass = 0; pass <= MaxReplayPass; ++pass) {
      if (kept.Due(pass)) kept.Keep(pass, p, keys, "");
    }
    if (kept.Bytes() > kept.Bound()) state.SkipWithError("the kept states passed their bound");
    bytes = kept.Bytes();
    count = kept.Count();
    period = kept.Period();
  }
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["copies"] = static_cast<double>(count);
  state.counters["period"] = static_cast<double>(period);
  state.counters["copy_KiB"] = static_cast<double>(bytes) / static_cast<double>(count) / 1024;
}
BENCHMARK(BM_KeptStatesLongestRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// The largest tile sheet a game may have (16384 x 3906, 256 MB decoded)
// over a run of 400 000 passes: the copies share it, so they keep their
// regular period for as long as with the sample's sheet, and keeping one
// costs its own 200 KiB, not the sheet's 256 MB.
void BM_KeptStatesLargestSheet(benchmark::State& state) {
  HeadlessPlatform sys;
  Program p(sys);
  p.Shell.ProgramDir = HOPSCAPE_BINARY_DIR;
  LoadGame(p, std::string(HOPSCAPE_SOURCE_DIR) + "/games/sample/sample.agm");
  p.Gfx.TileSheet.Edit().Resize(16384, 3906, Rgb(90, 120, 200));
  for (size_t i = 0; i < p.Gfx.ScreenBuffer.Px.size(); ++i) {
    p.Gfx.ScreenBuffer.Px[i] = static_cast<Colour>(i * 2654435761u);
  }
  const std::vector<ScriptEvent> events;
  const RunKeys keys(events);
  constexpr int64_t Passes = 400'000;
  KeptFigures figures;
  for (auto _ : state) {
    KeptStates kept;
    for (int64_t pass = 0; pass <= Passes; ++pass) {
      if (kept.Due(pass)) kept.Keep(pass, p, keys, "");
    }
    if (kept.Bytes() > kept.Bound()) state.SkipWithError("the kept states passed their bound");
    figures = kept.Figures();
  }
  state.counters["MiB"] = static_cast<double>(figures.Bytes) / (1 << 20);
  state.counters["copies"] = static_cast<double>(figures.Count);
  state.counters["period"] = static_cast<double>(figures.Period);
}
BENCHMARK(BM_KeptStatesLargestSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace hop
