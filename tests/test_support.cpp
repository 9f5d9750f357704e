#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pictures.h"

namespace hop::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("hopscape-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

HeadlessFixture::HeadlessFixture() {
  std::filesystem::path system = std::filesystem::path(HOPSCAPE_BINARY_DIR) / "system";
  std::filesystem::create_directories(Dir.Path() / "system");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(system, ec)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), Dir.Path() / "system" / entry.path().filename(), ec);
    }
  }
  P = std::make_unique<Program>(Sys);
  P->Shell.ProgramDir = Dir.Str();
}

std::string SourcePath(const std::string& relative) {
  return std::string(HOPSCAPE_SOURCE_DIR) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

::testing::AssertionResult MatchesReference(const Surface& s, const std::string& name) {
  std::string path = SourcePath("tests/reference/" + name);
  const char* update = std::getenv("HOPSCAPE_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!SavePng(path, s)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  Surface ref;
  std::string error;
  if (!LoadPictureFile(path, ref, error)) {
    return ::testing::AssertionFailure() << "cannot read " << path << ": " << error;
  }
  if (ref.W != s.W || ref.H != s.H) {
    return ::testing::AssertionFailure() << name << ": size " << s.W << "x" << s.H
                                         << " differs from the reference " << ref.W << "x" << ref.H;
  }
  int differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < s.H; ++y) {
    for (int x = 0; x < s.W; ++x) {
      if (s.At(x, y) != ref.At(x, y)) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  std::string actual = (std::filesystem::temp_directory_path() /
                        (std::filesystem::path(name).stem().string() + ".actual.png"))
                           .string();
  SavePng(actual, s);
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ, first at (" << firstX << ", " << firstY
         << "); actual frame in " << actual;
}

}  // namespace hop::test
