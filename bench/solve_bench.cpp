// The solver on the sample game: states explored a second (target: 200 000
// or more on one core) and the time to find a clear and confirm its replay.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "solve/solver.h"

namespace hop {
namespace {

namespace fs = std::filesystem;

// A program folder with the built-in menu sounds and no settings.
struct SolveFolder {
  fs::path Dir = fs::temp_directory_path() / ("hopscape-solve-bench-" + std::to_string(::getpid()));
  SolveFolder() {
    fs::create_directories(Dir / "system");
    for (const char* f : {"select.wav", "ok.wav"}) {
      fs::copy_file(fs::path(HOPSCAPE_SOURCE_DIR) / "assets/system" / f, Dir / "system" / f,
                    fs::copy_options::overwrite_existing);
    }
  }
  ~SolveFolder() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

SolveOptions SampleOptions(const SolveFolder& folder) {
  SolveOptions o;
  o.GamePath = std::string(HOPSCAPE_SOURCE_DIR) + "/games/sample/sample.agm";
  o.ProgramDir = folder.Dir.string();
  return o;
}

// The search alone, from the round's start to the first clear.
void BM_SolverStatesPerSecond(benchmark::State& state) {
  SolveFolder folder;
  SolveOptions o = SampleOptions(folder);
  SearchStart start = StartSearch(o, folder.Dir.string());
  if (!start.Search) {
    state.SkipWithError(start.Error.c_str());
    return;
  }
  int64_t states = 0, perSearch = 0;
  for (auto _ : state) {
    SearchRun run = RunSearch(*start.Search, 60, 4000000, false);
    if (!run.Found) state.SkipWithError("no clear found");
    states += run.States;
    perSearch = run.States;
  }
  state.counters["states_per_s"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
  // The same every search: a change here is a change of what is searched.
  state.counters["states"] = static_cast<double>(perSearch);
}
// Measured in processor time: one core's rate, whatever else the machine runs.
BENCHMARK(BM_SolverStatesPerSecond)->Unit(benchmark::kMillisecond);

// What hopscape-solve does: start, search, and confirm the replay twice in the runner.
void BM_SolveSampleGame(benchmark::State& state) {
  SolveFolder folder;
  SolveOptions o = SampleOptions(folder);
  for (auto _ : state) {
    SolveResult r = Solve(o);
    if (r.Outcome != SolveOutcome::Cleared) state.SkipWithError("no clear found");
  }
}
BENCHMARK(BM_SolveSampleGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hop
