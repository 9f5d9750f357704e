// The settings screen's words in both languages, over the dimmed frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens_rig.h"
#include "services/messages.h"
#include "shell/settings_screen.h"

namespace hop::test {
namespace {

// Between them the states show every word: the heading, each row's label,
// both fullscreen values, a slower game speed and the three hints.
TEST(ScreensSettings, EveryWordInBothLanguages) {
  struct Case {
    const char* Name;
    std::vector<int> Keys;  // each tapped on the open screen, then a pass without it
  };
  const std::vector<Case> cases = {
      {"open", {}},
      // Fullscreen (the last row, above the first) switched on, then the
      // first row waits for a key.
      {"waiting_key", {vk::Up, vk::Enter, vk::Down, vk::Enter}},
      // The first pad row waits for a button.
      {"waiting_pad",
       {vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Enter}},
      // The speed row (above the window's two), one slower than full speed.
      {"speed", {vk::Up, vk::Up, vk::Up, vk::Right}},
  };
  for (const std::string language : {"ja", "en"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(language + " " + c.Name);
      ScreenRig r;
      UseLanguage(r.p, language, std::string(HOPSCAPE_BINARY_DIR) + "/locale");
      // A frame of its own rather than the title's, which shows the version.
      Surface& frame = r.p.Gfx.ScreenBuffer;
      for (int y = 0; y < frame.H; ++y) {
        for (int x = 0; x < frame.W; ++x) frame.At(x, y) = Rgb(x, y, (x + y) / 2);
      }
      OpenSettingsScreen(r.p);
      for (int key : c.Keys) {
        r.sys.TapKey(key);
        SettingsScreenStep(r.p, -1);
        SettingsScreenStep(r.p, -1);  // the key seen up again: the next tap is a new press
      }
      EXPECT_TRUE(MatchesReference(r.p.Gfx.ScreenBuffer,
                                   "screens/settings_" + language + "_" + c.Name + ".png"));
    }
  }
}

}  // namespace
}  // namespace hop::test
