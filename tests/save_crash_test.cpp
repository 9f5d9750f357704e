// A save interrupted at any moment must leave a file that still loads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "play/save_file.h"
#include "save_support.h"

namespace hop::test {
namespace {

using SaveCrashTest = SaveGameFixture;

TEST_F(SaveCrashTest, KillingTheProgramWhileItSavesNeverLeavesABrokenFile) {
  // Positions alternate between record lengths, so a torn write would show.
  p.Game.MapLastRow = 40;
  p.Game.Map.assign(41 * 8, 0);
  for (size_t i = 0; i < p.Game.Map.size(); i += 3) p.Game.Map[i] = static_cast<int16_t>(i % 90);
  WriteSaveFile(p);
  ASSERT_TRUE(ReadAndCheckSaveFile(p));

  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int16_t i = 0;; i = static_cast<int16_t>((i + 1) % 1000)) {
        p.Hero.PlayerX = static_cast<int16_t>(96 + i);
        p.Hero.PlayerY = static_cast<int16_t>(i % 2 == 0 ? 96 : 9000 + i);
        try {
          WriteSaveFile(p);
        } catch (...) {
          ::_exit(3);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(200 + (round * 397) % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
    ASSERT_TRUE(ReadAndCheckSaveFile(p));
  }
  EXPECT_TRUE(F.Sys.Messages.empty());
}

}  // namespace
}  // namespace hop::test
