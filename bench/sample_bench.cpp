// The sample game: loading it, and the headless runner playing it with every
// frame drawn. Target for the runner: 4000 frames a second or more (a hundred
// times real time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "services/script.h"
#include "shell/main_loop.h"

namespace hop {
namespace {

namespace fs = std::filesystem;

std::string SampleGame() { return std::string(HOPSCAPE_SOURCE_DIR) + "/games/sample/sample.agm"; }

// A program folder with the built-in menu sounds and no settings, so a
// settings file left in the build folder cannot change the run.
struct ProgramFolder {
  fs::path Dir =
      fs::temp_directory_path() / ("hopscape-sample-bench-" + std::to_string(::getpid()));
  ProgramFolder() {
    fs::create_directories(Dir / "system");
    for (const char* f : {"select.wav", "ok.wav"}) {
      fs::copy_file(fs::path(HOPSCAPE_SOURCE_DIR) / "assets/system" / f, Dir / "system" / f,
                    fs::copy_options::overwrite_existing);
    }
  }
  ~ProgramFolder() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

void BM_LoadSampleGame(benchmark::State& state) {
  HeadlessPlatform sys;
  Program p(sys);
  const std::string path = SampleGame();
  for (auto _ : state) {
    LoadGame(p, path);
    benchmark::DoNotOptimize(p.Gfx.TileSheet->Px.data());
    sys.MediaLog.clear();
  }
  if (!sys.Messages.empty()) state.SkipWithError(sys.Messages[0].Text.c_str());
}
BENCHMARK(BM_LoadSampleGame)->Unit(benchmark::kMillisecond);

// A player who holds RIGHT and jumps every 40 frames, holding the jump key
// for 12: the level scrolls over most of its length until an enemy ends the
// round, and the jumps start the next round from the title. The run mixes
// play, round ends and the title as a session does.
std::string PlayerScript(int passes) {
  std::string s = "1 down RIGHT\n";
  for (int pass = 10; pass <= passes; pass += 40) {
    s += std::to_string(pass) + " down SPACE\n" + std::to_string(pass + 12) + " up SPACE\n";
  }
  return s;
}

class ScriptDriver : public FrameObserver {
 public:
  ScriptDriver(HeadlessPlatform& sys, const std::vector<ScriptEvent>& events)
      : sys_(sys), events_(events) {}
  void BeforePass(Program&, int64_t pass) override {
    sys_.SetPass(pass);
    ApplyScript(events_, pass, sys_);
  }
  void AfterPass(Program& p, int64_t) override { playing += p.Shell.Mode == GameMode::Playing; }
  int64_t playing = 0;

 private:
  HeadlessPlatform& sys_;
  const std::vector<ScriptEvent>& events_;
};

void BM_RunnerSampleGame(benchmark::State& state) {
  const int passes = static_cast<int>(state.range(0));
  std::vector<ScriptEvent> events;
  std::string error;
  if (!ParseScript(PlayerScript(passes), events, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ProgramFolder folder;
  int64_t playing = 0;
  for (auto _ : state) {
    HeadlessPlatform sys;
    Program p(sys);
    p.Shell.ProgramDir = folder.Dir.string();
    ScriptDriver driver(sys, events);
    RunOptions run;
    run.CommandLine = SampleGame();
    run.MaxPasses = passes;
    run.SeedGiven = true;
    run.Seed = 1;
    run.Observer = &driver;
    Main(p, run);
    playing = driver.playing;
    benchmark::DoNotOptimize(p.Gfx.ScreenBuffer.Px.data());
  }
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(passes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["playing_share"] = static_cast<double>(playing) / passes;
}
BENCHMARK(BM_RunnerSampleGame)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hop
