// The settings screen's words in both languages, over the dimmed frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "screens_rig.h"
#include "shell/settings_screen.h"

namespace hop::test {
namespace {

// The screen reads the user's language from LANGUAGE; the old value comes
// back when the scope ends, so other tests see the ctest environment.
class LanguageVariable {
 public:
  explicit LanguageVariable(const std::string& language) {
    if (const char* v = std::getenv("LANGUAGE")) old_ = v;
    setenv("LANGUAGE", language.c_str(), 1);
  }
  ~LanguageVariable() {
    if (old_) {
      setenv("LANGUAGE", old_->c_str(), 1);
    } else {
      unsetenv("LANGUAGE");
    }
  }
  LanguageVariable(const LanguageVariable&) = delete;
  LanguageVariable& operator=(const LanguageVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

// Between them the states show every word: the heading, each row's label,
// both fullscreen values and the three hints.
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
  };
  for (const std::string language : {"ja", "en"}) {
    LanguageVariable chosen(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(language + " " + c.Name);
      ScreenRig r;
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
