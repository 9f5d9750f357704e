#include "test_support.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <unistd.h>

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

}  // namespace hop::test
