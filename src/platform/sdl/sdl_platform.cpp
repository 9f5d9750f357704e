#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/instance.h"
#include "platform/pictures.h"
#include "platform/sdl/file_dialog.h"
#include "platform/sdl/frame_stats.h"
#include "platform/sdl/key_state.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/system_timer.h"
#include "platform/sdl/window_icon.h"
#include "platform/text.h"

namespace hop {

namespace {

constexpr int ScreenSize = 224;
constexpr int LargestScale = 16;

// The part of SDL this backend uses, started first and stopped last.
struct SdlVideo {
  bool Up = false;
  SdlVideo() {
    // A close box press is a request the program may refuse, not the end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
#ifdef _WIN32
    // MIDI through Windows' own synthesizer, the one the games were made
    // for; with TIMIDITY_CFG set, through Timidity and that configuration.
    if (!std::getenv("TIMIDITY_CFG")) SDL_SetHint("SDL_NATIVE_MUSIC", "1");
#endif
    Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  ~SdlVideo() {
    if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

// HOPSCAPE_SCALE if it names a usable whole factor, else the largest factor
// whose window fits in about two thirds of the display.
int ChooseScale() {
  if (const char* env = std::getenv("HOPSCAPE_SCALE")) {
    int k = 0;
    const char* end = env + std::char_traits<char>::length(env);
    auto [ptr, ec] = std::from_chars(env, end, k);
    if (ec == std::errc() && ptr == end && k >= 1 && k <= LargestScale) return k;
  }
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0) {
    return 2;
  }
  int room = std::min(bounds.w, bounds.h) * 2 / 3;
  return std::clamp(room / ScreenSize, 1, LargestScale);
}

class SdlPlatform : public Platform {
 public:
  SdlPlatform() = default;
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool Open(std::string& error);

  bool ClaimSingleInstance(const std::string& programDir) override;
  uint64_t TimeOfDaySeed() override;
  uint32_t Ticks() override;
  void Idle(uint32_t ms) override;
  int PumpEvents() override;
  void ShowWindow() override;
  void CloseWindow() override;
  void SetCaption(const std::string& utf8) override;
  void Present(const Surface& screen) override;
  bool IsActiveWindow() override { return active_; }
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir) override;
  bool Media(const MediaRequest& request, ChannelMode& mode) override;
  bool LoadPicture(const std::string& path, Surface& out, std::string& error) override;
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override;

 private:
  uint64_t CounterToMillis(uint64_t counter) const;
  void ReportFrameStats();

  SdlVideo video_;  // first member: stopped after everything below
  SdlMedia media_;
  TextRenderer text_;
  SystemTimer timer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0;
  int textureH_ = 0;
  bool shown_ = false;
  bool active_ = false;
  KeyState keys_;
  int lockFd_ = -1;
  // The millisecond clock counts from the backend's start on the
  // high-resolution counter, so the pacing wait can aim at its exact edges.
  uint64_t counterHz_ = 1;
  uint64_t counterOrigin_ = 0;
  // HOPSCAPE_FRAME_STATS: where to report the frame periods ("1": stderr).
  std::string statsTarget_;
  uint64_t lastPresent_ = 0;
  std::vector<double> periodsMs_;
};

bool SdlPlatform::Open(std::string& error) {
  if (!video_.Up) {
    error = std::string("no window system: ") + SDL_GetError();
    return false;
  }
  // With no display SDL may settle on a driver that shows nothing; only a
  // driver asked for by name (as the tests do) is taken as it is.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") &&
      !(asked && SDL_strcasecmp(asked, driver.c_str()) == 0)) {
    error = "no window system: no display to open the window on";
    return false;
  }
  counterHz_ = SDL_GetPerformanceFrequency();
  counterOrigin_ = SDL_GetPerformanceCounter();
  if (const char* s = std::getenv("HOPSCAPE_FRAME_STATS"); s && *s) statsTarget_ = s;

  int scale = ChooseScale();
  window_ = SDL_CreateWindow("Hopscape", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             ScreenSize * scale, ScreenSize * scale, SDL_WINDOW_HIDDEN);
  if (!window_) {
    error = std::string("cannot create the window: ") + SDL_GetError();
    return false;
  }
  std::vector<uint32_t> icon = DrawWindowIcon();
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), IconSize, IconSize, 32,
                                                          IconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }
  // No vsync: the frame loop paces itself on the clock.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, ScreenSize, ScreenSize);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  // Keys are polled, never typed: no input method window.
  SDL_StopTextInput();
  return true;
}

SdlPlatform::~SdlPlatform() {
  ReportFrameStats();
  CloseWindow();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void SdlPlatform::ReportFrameStats() {
  if (statsTarget_.empty()) return;
  std::string line = FormatFrameStats(SummariseFramePeriods(periodsMs_));
  if (statsTarget_ == "1") {
    std::cerr << line << '\n';
    return;
  }
  std::ofstream out(statsTarget_, std::ios::trunc);
  out << line << '\n';
  if (!out) std::cerr << "hopscape: cannot write the frame statistics to " << statsTarget_ << '\n';
}

bool SdlPlatform::ClaimSingleInstance(const std::string& programDir) {
  bool another = false;
  lockFd_ = ClaimProgramLock(programDir, another);
  return !another;
}

uint64_t SdlPlatform::TimeOfDaySeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                               std::chrono::microseconds(1));
}

uint64_t SdlPlatform::CounterToMillis(uint64_t counter) const {
  uint64_t d = counter - counterOrigin_;
  return d / counterHz_ * 1000 + d % counterHz_ * 1000 / counterHz_;
}

uint32_t SdlPlatform::Ticks() {
  return static_cast<uint32_t>(CounterToMillis(SDL_GetPerformanceCounter()));
}

void SdlPlatform::Idle(uint32_t ms) {
  if (ms == 0) return;
  // Aim at the moment the clock reaches its current reading plus ms. Sleep
  // through most of it (a sleep can overrun by a fraction of a millisecond
  // or more on a busy machine), then poll the counter for the last stretch.
  uint64_t now = SDL_GetPerformanceCounter();
  uint64_t edgeMs = CounterToMillis(now) + ms;
  uint64_t deadline =
      counterOrigin_ + edgeMs / 1000 * counterHz_ + (edgeMs % 1000 * counterHz_ + 999) / 1000;
  if (deadline <= now) return;
  media_.LoadSpares();
  now = SDL_GetPerformanceCounter();
  if (deadline <= now) return;
  uint64_t leftUs = (deadline - now) * 1000000 / counterHz_;
  if (leftUs > 2000) timer_.Sleep(static_cast<uint32_t>(leftUs - 2000));
  while (SDL_GetPerformanceCounter() < deadline) {
  }
}

int SdlPlatform::PumpEvents() {
  int closeRequests = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closeRequests++;
        break;
      case SDL_WINDOWEVENT:
        // The program has one window; message boxes are not SDL windows.
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closeRequests++;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            active_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            active_ = false;
            keys_.ReleaseAll();
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        keys_.Press(e.key.keysym.scancode);
        break;
      case SDL_KEYUP:
        keys_.Release(e.key.keysym.scancode);
        break;
      default:
        break;
    }
  }
  return closeRequests;
}

void SdlPlatform::ShowWindow() {
  if (!window_ || shown_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
}

void SdlPlatform::CloseWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  shown_ = false;
  active_ = false;
  keys_.ReleaseAll();
}

void SdlPlatform::SetCaption(const std::string& utf8) {
  if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlPlatform::Present(const Surface& screen) {
  if (!statsTarget_.empty()) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (lastPresent_ != 0) {
      periodsMs_.push_back(static_cast<double>(now - lastPresent_) * 1000.0 /
                           static_cast<double>(counterHz_));
    }
    lastPresent_ = now;
  }
  if (!renderer_ || screen.W <= 0 || screen.H <= 0) return;
  if (!texture_ || textureW_ != screen.W || textureH_ != screen.H) {
    if (texture_) SDL_DestroyTexture(texture_);
    // XBGR8888 keeps red in the low byte, as the program's colour values do.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING,
                                 screen.W, screen.H);
    if (!texture_) return;
    textureW_ = screen.W;
    textureH_ = screen.H;
  }
  SDL_UpdateTexture(texture_, nullptr, screen.Px.data(), screen.W * 4);
  SDL_RenderClear(renderer_);
  SDL_Rect src{0, 0, std::min(screen.W, ScreenSize), std::min(screen.H, ScreenSize)};
  SDL_RenderCopy(renderer_, texture_, &src, &src);
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::MessageBox(MessageIcon icon, const std::string& title, const std::string& text) {
  Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // Without an owner window SDL first tries its zenity box, which draws
  // Japanese through fontconfig; its own X11 box (core X fonts, which often
  // lack Japanese) is the fallback. Either way the call waits for OK.
  if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) != 0) {
    std::cerr << title << ": " << text << '\n';
  }
}

std::string SdlPlatform::AskOpenFile(const std::string& title, const std::string& filterName,
                                     const std::string& pattern, const std::string& initialDir) {
  std::string failure;
  std::string path = RunFileDialog(title, filterName, pattern, initialDir, failure);
  if (!failure.empty()) {
    MessageBox(MessageIcon::Warning, "Hopscape", failure);
    return {};
  }
  return path;
}

bool SdlPlatform::Media(const MediaRequest& request, ChannelMode& mode) {
  return media_.Run(request, mode);
}

bool SdlPlatform::LoadPicture(const std::string& path, Surface& out, std::string& error) {
  return LoadPictureFile(path, out, error);
}

void SdlPlatform::DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                           const std::string& utf8) {
  text_.Draw(target, x, y, pixelSize, colour, utf8);
}

}  // namespace

std::unique_ptr<Platform> MakeSdlPlatform(std::string& error) {
  auto platform = std::make_unique<SdlPlatform>();
  if (!platform->Open(error)) return nullptr;
  return platform;
}

}  // namespace hop
