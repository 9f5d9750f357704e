// The single-copy lock: one holder at a time, and no lock file left behind
// once the copy that held it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/instance.h"
#include "platform/sdl/sdl_platform.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramLock, OneHolderAndItsFileGoesWithIt) {
  TempDir dir;
  const std::string path = dir.Str() + "/hopscape.lock";
  bool another = true;
  const int held = ClaimLockFile(path, another);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(another);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(ClaimLockFile(path, another), -1);
  EXPECT_TRUE(another);
  ReleaseLockFile(held, path);
  EXPECT_FALSE(fs::exists(path));
  const int again = ClaimLockFile(path, another);
  EXPECT_GE(again, 0);
  EXPECT_FALSE(another);
  ReleaseLockFile(again, path);
  EXPECT_FALSE(fs::exists(path));
}

// Copies starting while others end: each claim either holds the lock alone
// or finds another copy holding it. A claim that locked the file of a copy
// that removed it meanwhile must let it go, or it and the next copy, which
// makes a new file, would both hold "the" lock.
// The lock file is the owner's alone: another user who could open it could
// hold a lock on it and keep every copy out.
TEST(ProgramLock, TheFileIsTheOwnersAloneAndOneLeftOpenToOthersIsMadeAnew) {
  TempDir dir;
  const std::string path = dir.Str() + "/hopscape.lock";
  bool another = true;
  int held = ClaimLockFile(path, another);
  ASSERT_GE(held, 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ReleaseLockFile(held, path);
  // Left by an older copy, open to all, and held by someone else.
  WriteFile(path, "");
  ::chmod(path.c_str(), 0644);
  const int stranger = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(stranger, 0);
  ASSERT_EQ(::flock(stranger, LOCK_SH | LOCK_NB), 0);
  held = ClaimLockFile(path, another);
  EXPECT_GE(held, 0) << "the stranger's lock kept the copy out";
  EXPECT_FALSE(another);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file the copy holds now keeps the next copy out as before.
  EXPECT_EQ(ClaimLockFile(path, another), -1);
  EXPECT_TRUE(another);
  ReleaseLockFile(held, path);
  ::close(stranger);
}

TEST(ProgramLock, ClaimersRacingNeverHoldItTogether) {
  TempDir dir;
  const std::string path = dir.Str() + "/hopscape.lock";
  std::atomic<int> holders{0}, together{0}, holds{0}, failures{0};
  auto copy = [&] {
    for (int i = 0; i < 10000; ++i) {
      bool another = false;
      const int fd = ClaimLockFile(path, another);
      if (fd < 0) {
        failures += another ? 0 : 1;
        continue;
      }
      if (holders.fetch_add(1) != 0) ++together;
      ++holds;
      std::this_thread::yield();
      holders.fetch_sub(1);
      ReleaseLockFile(fd, path);
    }
  };
  std::vector<std::thread> copies;
  for (int i = 0; i < 4; ++i) copies.emplace_back(copy);
  for (std::thread& t : copies) t.join();
  EXPECT_EQ(together.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(holds.load(), 0);
  EXPECT_FALSE(fs::exists(path));
}

// Each backend gives the lock back as it ends, removing the file; a copy
// that found the lock taken leaves the holder's file alone.
TEST(ProgramLock, BackendsRemoveTheFileTheyHeld) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    const char* backend;
    std::function<std::unique_ptr<Platform>()> make;
  };
  const std::vector<Case> cases = {
      {"headless", [] { return std::make_unique<HeadlessPlatform>(); }},
      {"sdl",
       [] {
         std::string error;
         std::unique_ptr<Platform> p = MakeSdlPlatform(error);
         EXPECT_NE(p, nullptr) << error;
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backend);
    TempDir dir;
    const std::string path = dir.Str() + "/hopscape.lock";
    std::unique_ptr<Platform> holder = c.make();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->ClaimSingleInstance(path));
    {
      HeadlessPlatform second;
      EXPECT_FALSE(second.ClaimSingleInstance(path));
    }
    EXPECT_TRUE(fs::exists(path));
    holder.reset();
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(ProgramLock, RunnerLeavesNoLockFileBehind) {
  TempDir dir;
  const std::string cmd = std::string(HOPSCAPE_BINARY_DIR) + "/hopscape-sim --program-dir '" +
                          dir.Str() + "' --frames 3 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_TRUE(fs::is_directory(dir.Path() / "system"));
  EXPECT_FALSE(fs::exists(dir.Path() / "system" / ".hopscape.lock"));
}

}  // namespace
}  // namespace hop::test
