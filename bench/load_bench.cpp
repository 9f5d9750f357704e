// Loading the largest map a game file may hold (1023 columns by 1024 rows;
// targets: under 200 ms a load, under 64 MB peak for the whole process), and
// refusing a picture too large to load and inputs past their bounds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/limits.h"
#include "core/program.h"
#include "game/game_file.h"
#include "game/loader.h"
#include "game/text_encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures.h"
#include "services/replay_file.h"

namespace {

namespace fs = std::filesystem;

// The game folder, written once: a map of blocks, decor and open space with
// the enemy starts at their limits.
std::string WriteBigGame() {
  fs::path dir = fs::temp_directory_path() / ("hopscape-load-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "art");
  fs::copy_file(fs::path(HOPSCAPE_SOURCE_DIR) / "tests/fixtures/games/art/sheet.png",
                dir / "art" / "sheet.png", fs::copy_options::overwrite_existing);
  const int cols = 1023, rows = 1024;
  std::ofstream out(dir / "big.agm", std::ios::binary);
  out << "\"Big\",\"\",\"art\\sheet.png\"\r\n4000,6," << rows << "," << cols
      << "\r\n\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\",\"bgm.mid\"\r\n";
  std::string line;
  for (int r = 0; r < rows; ++r) {
    line.clear();
    for (int c = 0; c < cols; ++c) {
      int code = (r % 7 == 6) ? 2 : ((r * 31 + c * 17) % 23 == 0 ? 10 + (c % 12) : 0);
      if (r == 3 && c == 3) code = 1;
      if (r == 5 && c < 50) code = 4;
      if (r == 10 && c < 100) code = 5;
      line += static_cast<char>('0' + code / 10);
      line += static_cast<char>('0' + code % 10);
    }
    out << line << "\r\n";
  }
  return (dir / "big.agm").string();
}

void BM_LoadLargestMap(benchmark::State& state) {
  const std::string path = WriteBigGame();
  hop::HeadlessPlatform sys;
  hop::Program p(sys);
  for (auto _ : state) {
    hop::LoadGame(p, path);
    benchmark::DoNotOptimize(p.Gfx.Level->SheetCells.data());
  }
  if (!sys.Messages.empty()) state.SkipWithError(sys.Messages[0].Text.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::error_code ec;
  fs::remove_all(fs::path(path).parent_path(), ec);
}
BENCHMARK(BM_LoadLargestMap)->Unit(benchmark::kMillisecond)->Iterations(5);

// Refusing a tile sheet whose header claims 30000 x 30000 pixels: read from
// the header alone. Target: under 10 ms, nothing of the picture's size
// allocated (peak_MB stays that of a small process when run alone).
void BM_RefuseHugePicture(benchmark::State& state) {
  fs::path file =
      fs::temp_directory_path() / ("hopscape-huge-" + std::to_string(::getpid()) + ".png");
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x75\x30", 24)
        << std::string("\x08\x02\0\0\0\0\0\0\0", 9);
  }
  hop::Surface out;
  std::string error;
  for (auto _ : state) {
    if (hop::ReadPictureFile(file.string(), out, error) != hop::PictureLoad::TooLarge) {
      state.SkipWithError("the picture was not refused");
      break;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  fs::remove(file);
}
BENCHMARK(BM_RefuseHugePicture)->Unit(benchmark::kMicrosecond);

// Refusing what passes a bound, one input a run: a game of 20 KB of empty
// lines (its header claims 20 million cells), a replay naming /dev/zero as
// its game, a FIFO with no writer, a sparse comfort.ini of 1 GB. Target: each
// at once (well under a millisecond but the 20 KB read), nothing of the
// claimed size allocated (peak_MB that of a small process when run alone).
void BM_RefuseHugeInputs(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("hopscape-refuse-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string lines = (dir / "lines.agm").string(), replay = (dir / "zero.replay").string();
  const std::string fifo = (dir / "fifo").string(), comfort = (dir / "comfort.ini").string();
  {
    std::ofstream out(lines, std::ios::binary);
    out << "\"Lines\",\"\",\"sheet.png\"\n2000,6,20000,1023\n\"\",\"\",\"\",\"\",\"\"\n"
        << std::string(20000, '\n');
    std::ofstream(replay) << "hopscape-replay 1\ngame /dev/zero\ngame-sha256 none\nseed 1\n"
                             "settings none\n";
    std::ofstream(comfort).close();
    fs::resize_file(comfort, uintmax_t{1} << 30);
  }
  ::mkfifo(fifo.c_str(), 0600);
  const int which = static_cast<int>(state.range(0));
  std::string bytes, error;
  for (auto _ : state) {
    bool refused = false;
    switch (which) {
      case 0:
        try {
          hop::ReadGameFile(
              hop::DecodeGameText(
                  hop::ReadFileUpTo(lines, hop::MaxGameFileBytes, bytes) ? bytes : std::string()),
              "lines.agm");
        } catch (const hop::LoadError&) {
          refused = true;
        }
        break;
      case 1: {
        hop::ReplayData r;
        refused = hop::ReadReplayFile(replay, r, error) && !hop::GameMatches(r, error);
        break;
      }
      case 2:
        refused =
            hop::ReadFileBounded(fifo, hop::MaxSettingsFileBytes, bytes) == hop::FileRead::NotAFile;
        break;
      default:
        refused = hop::ReadFileBounded(comfort, hop::MaxComfortFileBytes, bytes) ==
                  hop::FileRead::TooLarge;
        break;
    }
    if (!refused) {
      state.SkipWithError("not refused");
      break;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetLabel(which == 0   ? "20 KB of empty lines"
                 : which == 1 ? "a replay naming /dev/zero"
                 : which == 2 ? "a FIFO"
                              : "a 1 GB comfort.ini");
  fs::remove_all(dir);
}
BENCHMARK(BM_RefuseHugeInputs)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
