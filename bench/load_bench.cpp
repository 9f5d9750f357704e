// Loading the largest map a game file may hold (1023 columns by 1024 rows;
// targets: under 200 ms a load, under 64 MB peak for the whole process), and
// refusing a picture too large to load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures.h"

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
    benchmark::DoNotOptimize(p.Gfx.Level.SheetCells.data());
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

}  // namespace
