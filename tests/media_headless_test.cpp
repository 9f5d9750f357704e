// Playback on the virtual clock: "status ... mode" follows the file's real
// length, pause keeps the position, "from 0" restarts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless_media.h"
#include "test_support.h"

namespace hop {
namespace {

// Every test shares one HeadlessMedia and passes the virtual clock, in milliseconds, with each
// command, so all timings below are exact numbers rather than waits.
class HeadlessTiming : public ::testing::Test {
 protected:
  bool Send(const std::string& cmd, uint32_t now) {
    std::string ignored;
    return test::SendText(media_, cmd, ignored, now);
  }
  // Yields "(failed)" when the status command is refused, as for a closed alias, so refusals
  // compare as plain strings.
  std::string Status(const std::string& alias, uint32_t now) {
    std::string reply;
    if (!test::SendText(media_, "status " + alias + " mode", reply, now)) return "(failed)";
    return reply;
  }
  // Opens at time 0 and fails the test if refused; the alias must be free, since opening an alias
  // that is already open is refused.
  void OpenSample(const std::string& file, const std::string& alias) {
    ASSERT_TRUE(
        Send("open \"" + test::SourcePath("games/sample/" + file) + "\" alias " + alias, 0));
  }
  HeadlessMedia media_;
};

// The channel ends exactly Length ms after its start: for clear.wav, 599 still reads playing and
// 600 reads stopped. For jump.wav the last probe, 0xFFFFFF00 + 180 + 100000, wraps in 32-bit
// arithmetic to 99924, a number smaller than the start.
TEST_F(HeadlessTiming, StopsExactlyAtTheFileLength) {
  struct Case {
    const char* File;
    uint32_t Length;
    uint32_t Start;
  } cases[] = {
      {"bgm.mid", 26667, 1000},
      {"clear.wav", 600, 0},
      {"jump.wav", 180, 0xFFFFFF00u},  // the 32-bit clock wraps round while it plays
  };
  for (const Case& c : cases) {
    HeadlessMedia fresh;
    // A fresh object for each case, so the alias SFX_T is free again for OpenSample.
    media_ = fresh;
    OpenSample(c.File, "SFX_T");
    EXPECT_EQ(Status("SFX_T", c.Start), "stopped") << c.File;  // opened, never played
    ASSERT_TRUE(Send("play SFX_T from 0", c.Start));
    EXPECT_EQ(Status("SFX_T", c.Start), "playing") << c.File;
    EXPECT_EQ(Status("SFX_T", c.Start + c.Length - 1), "playing") << c.File;
    EXPECT_EQ(Status("SFX_T", c.Start + c.Length), "stopped") << c.File;
    EXPECT_EQ(Status("SFX_T", c.Start + c.Length + 100000), "stopped") << c.File;
  }
}

// bgm.mid lasts 26667 ms. Paused at 10000, it resumes at 60000 with 16667 ms left, and so it stops
// at 76667.
TEST_F(HeadlessTiming, PauseKeepsThePositionAndResumeGoesOn) {
  OpenSample("bgm.mid", "BGM_Game");
  ASSERT_TRUE(Send("play BGM_Game from 0", 0));
  ASSERT_TRUE(Send("pause BGM_Game notify", 10000));
  EXPECT_EQ(Status("BGM_Game", 10000), "paused");
  EXPECT_EQ(Status("BGM_Game", 60000), "paused");  // longer than the song: still paused
  EXPECT_EQ(media_.Channels().PositionMs("BGM_Game", 60000), 10000u);
  ASSERT_TRUE(Send("play BGM_Game notify", 60000));
  EXPECT_EQ(Status("BGM_Game", 60000), "playing");
  EXPECT_EQ(Status("BGM_Game", 60000 + 16667 - 1), "playing");
  EXPECT_EQ(Status("BGM_Game", 60000 + 16667), "stopped");
  // Resuming a song that played to its end plays nothing; "from 0" does.
  ASSERT_TRUE(Send("play BGM_Game notify", 80000));
  // The resume at 80000 is accepted, but the channel stays at its end.
  EXPECT_EQ(Status("BGM_Game", 80000), "stopped");
  ASSERT_TRUE(Send("play BGM_Game from 0", 80000));
  // Restarted at 80000, it plays the full 26667 ms again: it reads playing at 106666 and stopped
  // at 106667.
  EXPECT_EQ(Status("BGM_Game", 80000 + 26666), "playing");
  EXPECT_EQ(Status("BGM_Game", 80000 + 26667), "stopped");
}

// over.wav lasts 800 ms. A restart at 500 ends at 1300. A restart from pause ends at 3000 + 800,
// not 100 ms earlier. A stop at 4300 keeps 300 ms played, so the resume at 5000 ends at 5500. A
// resume at 6100 of a playing channel leaves its end at 6800.
TEST_F(HeadlessTiming, FromZeroRestartsAndStopHolds) {
  OpenSample("over.wav", "SFX_GameOver");
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 0));
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 500));  // restart while playing
  EXPECT_EQ(Status("SFX_GameOver", 1299), "playing");
  EXPECT_EQ(Status("SFX_GameOver", 1300), "stopped");
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 2000));
  ASSERT_TRUE(Send("pause SFX_GameOver notify", 2100));
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 3000));  // restart while paused
  EXPECT_EQ(Status("SFX_GameOver", 3799), "playing");
  EXPECT_EQ(Status("SFX_GameOver", 3800), "stopped");
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 4000));
  ASSERT_TRUE(Send("stop SFX_GameOver notify", 4300));
  EXPECT_EQ(Status("SFX_GameOver", 4300), "stopped");
  ASSERT_TRUE(Send("pause SFX_GameOver notify", 4400));  // nothing to pause
  EXPECT_EQ(Status("SFX_GameOver", 4400), "stopped");
  ASSERT_TRUE(Send("play SFX_GameOver notify", 5000));  // goes on from the stop
  EXPECT_EQ(Status("SFX_GameOver", 5499), "playing");
  EXPECT_EQ(Status("SFX_GameOver", 5500), "stopped");
  ASSERT_TRUE(Send("play SFX_GameOver from 0", 6000));
  ASSERT_TRUE(Send("play SFX_GameOver notify", 6100));  // already playing: left alone
  EXPECT_EQ(Status("SFX_GameOver", 6799), "playing");
  EXPECT_EQ(Status("SFX_GameOver", 6800), "stopped");
}

// After close the alias is unknown, so status, close and play are all refused. Reopening the name
// with jump.wav gives that file's 180 ms, which ends at 380.
TEST_F(HeadlessTiming, CloseEndsTheChannelAndFreesTheAlias) {
  OpenSample("bgm.mid", "BGM_Game");
  ASSERT_TRUE(Send("play BGM_Game from 0", 0));
  ASSERT_TRUE(Send("close BGM_Game", 100));
  EXPECT_EQ(Status("BGM_Game", 100), "(failed)");
  EXPECT_FALSE(Send("close BGM_Game", 100));
  EXPECT_FALSE(Send("play BGM_Game from 0", 100));
  OpenSample("jump.wav", "BGM_Game");  // the name is free again, for another file
  EXPECT_EQ(Status("BGM_Game", 200), "stopped");
  ASSERT_TRUE(Send("play BGM_Game from 0", 200));
  EXPECT_EQ(Status("BGM_Game", 380), "stopped");
}

}  // namespace
}  // namespace hop
