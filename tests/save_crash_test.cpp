// A save interrupted at any moment must leave a file that still loads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "play/save_file.h"
#include "save_support.h"

namespace hop::test {
namespace {

using SaveCrashTest = SaveGameFixture;

TEST_F(SaveCrashTest, KillingTheProgramWhileItSavesNeverLeavesABrokenFile) {
  // Positions alternate between record lengths, so a torn write would show.
  p.Game.MapLastRow = 40;
  // 41 rows of 8 cells match MapLastRow 40, since rows run from 0 to 40.
  p.Game.Map.Edit().assign(41 * 8, 0);
  // Every third cell gets i % 90, so rows differ and each save samples a row with its own codes.
  for (size_t i = 0; i < p.Game.Map->size(); i += 3)
    p.Game.Map.Edit()[i] = static_cast<int16_t>(i % 90);
  // A good file exists before the first kill, so each check finds a file even when the child dies
  // before its first write ends.
  WriteSaveFile(p);
  ASSERT_TRUE(ReadAndCheckSaveFile(p));

  // Delays run from 200 to 3199 µs: round 1 waits 200 + 397 = 597, round 10 waits 200 + 3970 %
  // 3000 = 1170, which spreads the kills across the write.
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int16_t i = 0;; i = static_cast<int16_t>((i + 1) % 1000)) {
        p.Hero.PlayerX = static_cast<int16_t>(96 + i);
        // For i = 0 the position is (96, 96), for i = 1 it is (97, 9001), so successive saves
        // alternate between small and four-digit values.
        p.Hero.PlayerY = static_cast<int16_t>(i % 2 == 0 ? 96 : 9000 + i);
        try {
          // A thrown save exits with status 3 instead of looping on, and the WIFSIGNALED assertion
          // below then reports it.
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

// scripts/kill-test.sh runs this with HOPSCAPE_KILL_ROUNDS: that many kills at
// random moments, counting the files that would not load.
TEST_F(SaveCrashTest, AtScaleKillsAtRandomMoments) {
  const char* rounds = std::getenv("HOPSCAPE_KILL_ROUNDS");
  if (!rounds) GTEST_SKIP() << "set HOPSCAPE_KILL_ROUNDS (scripts/kill-test.sh)";
  // atoi gives 0 for text that is not a number, so the loop then runs no rounds.
  const int n = std::atoi(rounds);
  p.Game.MapLastRow = 40;
  p.Game.Map.Edit().assign(41 * 8, 0);
  WriteSaveFile(p);
  // Seeding from random_device makes the kill moments differ on each run.
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> moment(0, 20000);  // microseconds after the start
  int unloadable = 0, tooEarly = 0;
  for (int round = 0; round < n; ++round) {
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
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Failures are counted rather than asserted, so one run reports totals over all n rounds.
    if (!WIFSIGNALED(status)) ++tooEarly;
    if (!ReadAndCheckSaveFile(p)) ++unloadable;
  }
  std::printf("kills=%d unloadable=%d children_that_stopped_by_themselves=%d\n", n, unloadable,
              tooEarly);
  EXPECT_EQ(unloadable, 0);
  EXPECT_EQ(tooEarly, 0);
}

}  // namespace
}  // namespace hop::test
