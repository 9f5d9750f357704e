#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdlib>

#include "core/clip_text.h"
#include "platform/media.h"
#include "platform/relay.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/synthetic_events.h"
#include "platform/text.h"
#include "platform/web/web_media.h"

// The page's side of the backend (web/player/page.js). A browser cannot block,
// so the dialogs and the frame wait hand control back to the page until it
// answers; the build unwinds and rewinds the program's stack for this.
// clang-format off
EM_ASYNC_JS(void, hop_page_message, (int warning, const char* title, const char* text), {
  await Module.hopscapePage.message(warning !== 0, UTF8ToString(title), UTF8ToString(text));
});
EM_ASYNC_JS(char*, hop_page_open_file, (const char* title, const char* filter), {
  const path = await Module.hopscapePage.openFile(UTF8ToString(title), UTF8ToString(filter));
  return allocateUTF8(path);
});
EM_JS(void, hop_page_presented, (double pass, const void* pixels, int w, int h), {
  Module.hopscapePage.presented(pass, HEAPU8.subarray(pixels, pixels + w * h * 4), w, h);
});
EM_JS(void, hop_page_ended, (), {
  Module.hopscapePage.ended();
});
EM_JS(void, hop_page_notice, (const char* text), {
  Module.hopscapePage.notice(UTF8ToString(text));
});
EM_JS(int, hop_page_active, (), {
  return Module.hopscapePage.active() ? 1 : 0;
});
EM_JS(void, hop_page_media, (double pass, const char* command), {
  if (Module.hopscapePage.media) Module.hopscapePage.media(pass, UTF8ToString(command));
});
// The whole font, written at `path` by the page once it has it (fetched when
// first asked for, unless the page has fetched it meanwhile). 0 when it
// cannot be had.
EM_ASYNC_JS(int, hop_page_whole_font, (const char* path), {
  if (!Module.hopscapeFont) return 0;
  return (await Module.hopscapeFont.whole(UTF8ToString(path))) ? 1 : 0;
});
// The bound keys, in order jump, spare, left, right, down, up, pause, save,
// kept by the page for its touch controls (hopscape_game_key).
EM_JS(void, hop_page_game_keys, (const int16_t* keys), {
  Module.hopscapeGameKeys = Array.from(HEAP16.subarray(keys >> 1, (keys >> 1) + 8));
});
EM_JS(int, hop_page_bound_key, (int n), {
  const keys = Module.hopscapeGameKeys;
  return keys && n >= 0 && n < keys.length ? keys[n] : -1;
});
// The page keeps the system folder in the browser's storage: whether some
// write is not stored yet, and a wait until it is.
EM_JS(int, hop_page_unkept, (), {
  return Module.hopscapePage.unkept() ? 1 : 0;
});
EM_ASYNC_JS(void, hop_page_keep, (), {
  await Module.hopscapePage.keep();
});
// Another tab took the game: this one holds still.
EM_JS(int, hop_page_standing_still, (), {
  return Module.hopscapePage.standingStill() ? 1 : 0;
});
EM_JS(void, hop_page_screens, (int settings, int library), {
  Module.hopscapePage.screens(settings !== 0, library !== 0);
});
// The input display and a watched run's place, shown beside the picture.
EM_JS(void, hop_page_keys_held, (int held), {
  if (Module.hopscapePage.keysHeld) Module.hopscapePage.keysHeld(held);
});
EM_JS(void, hop_page_viewer, (int on, double pass, double total, int paused, const char* line), {
  if (Module.hopscapePage.viewer) Module.hopscapePage.viewer(on !== 0, pass, total, paused !== 0, UTF8ToString(line));
});
// clang-format on

// Test hook: a key as if typed on the keyboard, by SDL key name ("Space",
// "Down"). Returns 0 for an unknown name or a full event queue.
extern "C" EMSCRIPTEN_KEEPALIVE int hopscape_test_key(const char* name, int down) {
  int scancode = hop::ScancodeNamed(name);
  return scancode != 0 && hop::PushSyntheticKey(scancode, down != 0) ? 1 : 0;
}

// The page's touch controls: game key `n` (0 jump, 1 spare, 2 left, 3 right,
// 4 down, 5 up, 6 pause, 7 save) goes down or up as the key bound to it
// would on the keyboard. Returns 0 when no key is bound or the queue is full.
extern "C" EMSCRIPTEN_KEEPALIVE int hopscape_game_key(int n, int down) {
  int vk = hop_page_bound_key(n);
  if (vk < 0) return 0;
  for (int scancode = 1; scancode < 512; ++scancode) {
    if (hop::VirtualKeyOfScancode(scancode) == vk)
      return hop::PushSyntheticKey(scancode, down != 0) ? 1 : 0;
  }
  return 0;
}

// A game opened from the page (its files chooser, a drop) comes to the
// program as a file dropped on its window: on the title it opens, during a
// round it waits for the title menu. Returns 0 when the queue is full.
extern "C" EMSCRIPTEN_KEEPALIVE int hopscape_drop_file(const char* path) {
  return hop::PushSyntheticDrop(path) ? 1 : 0;
}

namespace hop {

namespace {

constexpr uint32_t StandStillPollMs = 250;

class WebPlatform : public PlatformRelay {
 public:
  explicit WebPlatform(std::unique_ptr<Platform> desktop) : PlatformRelay(std::move(desktop)) {}

  // Every page is a copy of its own: there is no other process to meet.
  bool ClaimSingleInstance(const std::string&) override { return true; }
  // The browser's timers are coarse but never early; polling the clock for
  // the last stretch, as the desktop does, would only hold up the page.
  // A tab that handed the game to another holds still here for good.
  void Idle(uint32_t ms) override {
    if (ms > 0) emscripten_sleep(ms);
    while (hop_page_standing_still() != 0) emscripten_sleep(StandStillPollMs);
  }
  // What the pass wrote (a save, a setting) is in the browser's storage
  // before its picture shows: a tab closed at once keeps it.
  void Present(const Surface& screen) override {
    if (hop_page_unkept() != 0) hop_page_keep();
    PlatformRelay::Present(screen);
    ++presents_;
    hop_page_presented(static_cast<double>(presents_), screen.Px.data(), screen.W, screen.H);
  }
  int PumpEvents() override {
    pumped_ = true;
    return PlatformRelay::PumpEvents();
  }
  // Each request goes to the page's media log as the headless runner keeps
  // its own: by pass, 0 before the first.
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    int64_t pass = presents_ + (pumped_ ? 1 : 0);
    hop_page_media(static_cast<double>(pass), FormatMediaRequest(request).c_str());
    return PlatformRelay::Media(request, mode);
  }
  void ShowViewer(const ViewerShown& shown) override {
    hop_page_viewer(shown.On ? 1 : 0, static_cast<double>(shown.Pass),
                    static_cast<double>(shown.Total), shown.Paused ? 1 : 0, shown.Line.c_str());
  }
  void SetGameKeys(const std::array<int16_t, 8>& keys) override {
    hop_page_game_keys(keys.data());
    PlatformRelay::SetGameKeys(keys);
  }
  // The window closes only as the program ends ("Exit"): the page says so.
  void CloseWindow() override {
    PlatformRelay::CloseWindow();
    hop_page_ended();
  }
  // A notice takes the window's caption on the desktop; a tab's title is
  // easily missed, so the page shows it too.
  void ShowNotice(const std::string& utf8) override {
    PlatformRelay::ShowNotice(utf8);
    hop_page_notice(CaptionText(utf8).c_str());
  }
  // Texts are drawn from the font the page's data holds, cut to what the
  // page draws first. A text with a character it lacks waits, mid-frame,
  // for the whole font: the cut keeps each glyph's outline and hinting, so
  // either draws the same pixels, and no frame shows a missing glyph.
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override {
    if (!wholeFont_ && !text_.Covers(utf8)) {
      wholeFont_ = true;  // asked for once: without a network it stays the cut one
      if (hop_page_whole_font(WholeFontFile)) text_.UseFontFile(WholeFontFile);
    }
    text_.Draw(target, x, y, pixelSize, colour, utf8);
  }
  // The canvas takes no focus of its own: the page is the window.
  bool IsActiveWindow() override { return hop_page_active() != 0; }
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override {
    hop_page_message(icon == MessageIcon::Warning ? 1 : 0, MessageBoxText(title).c_str(),
                     MessageBoxText(text).c_str());
  }
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string&, const std::string&, const std::string&) override {
    char* chosen = hop_page_open_file(title.c_str(), filterName.c_str());
    std::string path = chosen ? chosen : "";
    std::free(chosen);
    return path;
  }
  // A page has no pictures folder to save into.
  bool SaveScreenshot(const Surface& screen, const std::string& title,
                      MessageText& error) override {
    return Platform::SaveScreenshot(screen, title, error);
  }

 private:
  static constexpr const char* WholeFontFile = "/hopscape/fonts/VL-PGothic-Regular.ttf";
  TextRenderer text_;
  bool wholeFont_ = false;  // the whole font was asked for
  int64_t presents_ = 0;    // one per pass: the test hook's pass count
  bool pumped_ = false;     // the first pass has begun
};

}  // namespace

void TellPageScreens(bool settings, bool library) {
  hop_page_screens(settings ? 1 : 0, library ? 1 : 0);
}

std::unique_ptr<Platform> MakeWebPlatform(std::string& error) {
  std::unique_ptr<Platform> desktop =
      MakeSdlPlatform(error, MakePageMidi(), [](int held) { hop_page_keys_held(held); });
  if (!desktop) return nullptr;
  return std::make_unique<WebPlatform>(std::move(desktop));
}

}  // namespace hop
