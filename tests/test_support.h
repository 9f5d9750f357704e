// Shared fixtures: a program on the headless backend in a fresh program folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"

namespace hop::test {

// A temporary folder removed when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A program on the headless backend whose program folder is a fresh temporary
// folder with the built-in system files copied in.
struct HeadlessFixture {
  HeadlessFixture();
  TempDir Dir;
  HeadlessPlatform Sys;
  std::unique_ptr<Program> P;
};

std::string SourcePath(const std::string& relative);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The lines of a text (a trace, a log), without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Compares a surface with a committed reference PNG under tests/reference/.
// With HOPSCAPE_UPDATE_REFERENCES=1 in the environment the reference is
// written instead (then look at it before committing).
::testing::AssertionResult MatchesReference(const Surface& s, const std::string& name);

}  // namespace hop::test
