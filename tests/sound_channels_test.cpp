// The sound operations: the exact strings they send, the two switches that
// gate them, and what the media layer makes of them on the headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/sound.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(SoundChannels, OperationsSendExactlyTheirStrings) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* Name;
    bool SoundOn, BgmOn;
    int16_t GameLoaded;
    std::function<void(Program&)> Call;
    Strings Sent;
  } cases[] = {
      {"open quotes the file",
       true,
       true,
       0,
       [](Program& p) { OpenSound(p, "/g/a b/jump.wav", SoundName::Jump); },
       {"open \"/g/a b/jump.wav\" alias SFX_Jump"}},
      {"effect",
       true,
       true,
       1,
       [](Program& p) { PlaySound(p, SoundName::Jump); },
       {"play SFX_Jump from 0"}},
      {"effect, sound off", false, true, 1, [](Program& p) { PlaySound(p, SoundName::Jump); }, {}},
      {"music", true, true, 1, [](Program& p) { PlayMusic(p); }, {"play BGM_Game from 0"}},
      {"music ignores the sound switch",
       false,
       true,
       1,
       [](Program& p) { PlayMusic(p); },
       {"play BGM_Game from 0"}},
      {"music, bgm off", true, false, 1, [](Program& p) { PlayMusic(p); }, {}},
      {"stop whatever the switches",
       false,
       false,
       1,
       [](Program& p) { StopSound(p, SoundName::Music); },
       {"stop BGM_Game notify"}},
      {"close",
       false,
       false,
       1,
       [](Program& p) { CloseSound(p, SoundName::Clear); },
       {"close SFX_Clear"}},
      {"close all, in order",
       true,
       true,
       1,
       [](Program& p) { CloseAllSounds(p); },
       {"close SFX_Jump", "close SFX_Enemy", "close SFX_Clear", "close SFX_GameOver",
        "close BGM_Game", "close SFX_Select", "close SFX_Accept", "close SFX_SystemMenuSelect",
        "close SFX_SystemMenuAccept"}},
      {"menu select, game loaded",
       true,
       true,
       1,
       [](Program& p) { PlayMenuSound(p, SoundName::Select); },
       {"play SFX_Select from 0"}},
      {"menu accept, game loaded",
       true,
       true,
       1,
       [](Program& p) { PlayMenuSound(p, SoundName::Accept); },
       {"play SFX_Accept from 0"}},
      {"menu select, built-in",
       true,
       true,
       0,
       [](Program& p) { PlayMenuSound(p, SoundName::Select); },
       {"play SFX_SystemMenuSelect from 0"}},
      {"menu accept, built-in",
       true,
       true,
       0,
       [](Program& p) { PlayMenuSound(p, SoundName::Accept); },
       {"play SFX_SystemMenuAccept from 0"}},
      {"menu, other alias before a game",
       true,
       true,
       0,
       [](Program& p) { PlayMenuSound(p, SoundName::Jump); },
       {}},
      {"menu, sound off",
       false,
       true,
       0,
       [](Program& p) { PlayMenuSound(p, SoundName::Accept); },
       {}},
      {"menu, sound off, game loaded",
       false,
       true,
       1,
       [](Program& p) { PlayMenuSound(p, SoundName::Select); },
       {}},
  };
  for (const Case& c : cases) {
    HeadlessFixture f;
    f.P->Config.SoundOn = c.SoundOn;
    f.P->Config.BgmOn = c.BgmOn;
    f.P->Shell.GameLoaded = c.GameLoaded;
    c.Call(*f.P);
    EXPECT_EQ(MediaSince(f.Sys), c.Sent) << c.Name;
  }
}

// Through start-up: the built-in sounds really open and play before any
// game, the status reply follows them, and a failed query leaves an empty
// reply (which the music keep-alive does not take for "stopped").
TEST(SoundChannels, BuiltInMenuSoundsPlayBeforeAnyGame) {
  HeadlessFixture f;
  Program& p = *f.P;
  RunOptions run;
  run.MaxPasses = 0;
  Main(p, run);
  ASSERT_EQ(f.Sys.MediaLog.size(), 2u);

  PlayMenuSound(p, SoundName::Select);
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuSelect), "playing");
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuAccept), "stopped");
  f.Sys.AdvanceClock(60);  // select.wav lasts 60 ms
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuSelect), "stopped");

  PlayMenuSound(p, SoundName::Accept);
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuAccept), "playing");

  EXPECT_EQ(StatusReply(p, SoundName::Music), "");  // never opened

  CloseAllSounds(p);
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuAccept), "");
}

// The keep-alive as the play step runs it, frame by frame on the virtual
// clock: the music is found stopped, and restarted, in the first frame at
// or after its end.
TEST(SoundChannels, KeepAliveRestartsTheMusicInTheFrameAfterItEnds) {
  HeadlessFixture f;
  Program& p = *f.P;
  OpenSound(p, SourcePath("games/sample/bgm.mid"), SoundName::Music);
  PlayMusic(p);
  std::vector<int> restarts;
  for (int frame = 1; frame <= 2200; ++frame) {
    f.Sys.AdvanceClock(25);
    if (SoundStatus(p, SoundName::Music) == ChannelMode::Stopped) {
      SendMedia(p, SoundRequest(MediaVerb::Play, SoundName::Music));
      restarts.push_back(frame);
    }
  }
  // 26667 ms of music: over at 26667, seen by the frame at 26675 ms (frame
  // 1067), and again 1067 frames after that restart.
  EXPECT_EQ(restarts, (std::vector<int>{1067, 2134}));
}

}  // namespace
}  // namespace hop::test
