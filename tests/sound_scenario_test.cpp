// Sound through whole program paths on the headless backend: what a load
// asks of the media layer, and that every file it names really opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/loader.h"
#include "services/sound.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(SoundScenario, LoadsCloseTheNineAliasesAndOpenTheGamesInOrder) {
  HeadlessFixture f;
  Program& p = *f.P;
  RunOptions run;
  run.MaxPasses = 0;
  Main(p, run);
  std::string game = SourcePath("games/sample/sample.agm");
  std::string dir = SourcePath("games/sample/");
  std::vector<std::string> opens = {"open \"" + dir + "jump.wav\" alias SFX_Jump",
                                    "open \"" + dir + "stomp.wav\" alias SFX_Enemy",
                                    "open \"" + dir + "clear.wav\" alias SFX_Clear",
                                    "open \"" + dir + "over.wav\" alias SFX_GameOver",
                                    "open \"" + dir + "select.wav\" alias SFX_Select",
                                    "open \"" + dir + "accept.wav\" alias SFX_Accept",
                                    "open \"" + dir + "bgm.mid\" alias BGM_Game"};

  size_t before = f.Sys.MediaLog.size();
  LoadGame(p, game);
  ASSERT_EQ(p.Shell.GameLoaded, 1);
  EXPECT_EQ(MediaSince(f.Sys, before), opens);
  for (SoundName name : kAllSounds) {
    EXPECT_EQ(StatusReply(p, name), "stopped") << AliasOf(name) << " is not open";
  }

  // A second load: all nine closed first, then the same opens succeed again.
  before = f.Sys.MediaLog.size();
  LoadGame(p, game);
  std::vector<std::string> expected = {"close SFX_Jump",
                                       "close SFX_Enemy",
                                       "close SFX_Clear",
                                       "close SFX_GameOver",
                                       "close BGM_Game",
                                       "close SFX_Select",
                                       "close SFX_Accept",
                                       "close SFX_SystemMenuSelect",
                                       "close SFX_SystemMenuAccept"};
  expected.insert(expected.end(), opens.begin(), opens.end());
  EXPECT_EQ(MediaSince(f.Sys, before), expected);
  EXPECT_EQ(StatusReply(p, SoundName::Music), "stopped");
  // The built-in sounds are gone for the rest of the run.
  EXPECT_EQ(StatusReply(p, SoundName::SystemMenuSelect), "");
  PlayMenuSound(p, SoundName::Select);
  EXPECT_EQ(f.Sys.MediaLog.back().Command, "play SFX_Select from 0");
}

}  // namespace
}  // namespace hop::test
