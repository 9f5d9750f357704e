#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "core/clip_text.h"
#include "core/escape_text.h"
#include "core/whole_number.h"
#include "platform/instance.h"
#include "platform/pictures.h"
#include "platform/sdl/comfort_keys.h"
#include "platform/sdl/file_dialog.h"
#include "platform/sdl/frame_stats.h"
#include "platform/sdl/key_display.h"
#include "platform/sdl/sdl_platform_impl.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_scale.h"
#include "platform/system.h"

namespace hop {

namespace {

constexpr int ScreenSize = 224;
constexpr int LargestScale = 16;

// The whole factor HOPSCAPE_SCALE names, or 0.
int ScaleFromEnvironment() {
  const char* env = std::getenv("HOPSCAPE_SCALE");
  return env ? static_cast<int>(ParseWholeNumber(env, 1, LargestScale).value_or(0)) : 0;
}

// The window's pixels per window unit (see window_scale.h).
PixelDensity MeasuredDensity(SDL_Window* window, SDL_Renderer* renderer) {
  int units = 0, pixels = 0, h = 0;
  if (!window || !renderer) return {};
  SDL_GetWindowSize(window, &units, &h);
  if (SDL_GetRendererOutputSize(renderer, &pixels, &h) != 0) return {};
  return DensityOf(units, pixels);
}

// The largest whole factor whose window fits the display's usable area.
int LargestFittingScale(SDL_Window* window, PixelDensity d) {
  int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 &&
      SDL_GetDisplayBounds(display, &bounds) != 0) {
    return LargestScale;
  }
  return FittingScale(std::min(bounds.w, bounds.h), ScreenSize, d, LargestScale);
}

// HOPSCAPE_SCALE if it names a usable whole factor, else the largest factor
// whose window fits in about two thirds of the display.
int ChooseScale(PixelDensity d) {
  if (int k = ScaleFromEnvironment()) return k;
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0) {
    return 2;
  }
  return FittingScale(std::min(bounds.w, bounds.h) * 2 / 3, ScreenSize, d, LargestScale);
}

}  // namespace

SdlVideo::SdlVideo() {
  // A close box press is a request the program may refuse, not the end.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // Gamepads are a comfort: without them the program runs on.
  Pads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlVideo::~SdlVideo() {
  if (Pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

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
  pacing_.Start();
  if (const char* s = std::getenv("HOPSCAPE_FRAME_STATS"); s && *s) statsTarget_ = s;

  scale_ = ChooseScale({});
  window_ = SDL_CreateWindow("Hopscape", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             ScreenSize * scale_, ScreenSize * scale_, SDL_WINDOW_HIDDEN);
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
  // Under wine Direct3D is translated into OpenGL, which took most of a
  // core in play and tripled the start-up (bench/wine_renderers.sh); SDL's
  // software renderer draws the small picture for a tenth of that.
  // SDL_RENDER_DRIVER, when set, still wins.
  if (RunningUnderWine()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // No vsync: the frame loop paces itself on the clock.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0) rendererName_ = info.name;
  SDL_RenderSetLogicalSize(renderer_, ScreenSize, ScreenSize);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  // Where SDL's window units are not pixels, the window was sized by a
  // guess: the scale is chosen again, and the window sized, in pixels.
  if (PixelDensity d = MeasuredDensity(window_, renderer_); d != PixelDensity{}) {
    scale_ = ChooseScale(d);
    int size = UnitsHolding(ScreenSize * scale_, d);
    SDL_SetWindowSize(window_, size, size);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  // Keys are polled, never typed: no input method window.
  SDL_StopTextInput();
  return true;
}

SdlPlatform::~SdlPlatform() {
  ReportFrameStats();
  CloseWindow();
  // The channel goes before the lock: a copy that takes the lock next opens its own.
  handoff_.reset();
  ReleaseLockFile(lockFd_, lockPath_);
}

void SdlPlatform::ReportFrameStats() {
  if (statsTarget_.empty()) return;
  std::string line = FormatFrameStats(SummariseFramePeriods(periodsMs_)) +
                     "\nfirst_frame_unix_us=" + std::to_string(firstFrameUnixUs_) +
                     "\nrenderer=" + rendererName_;
  if (statsTarget_ == "1") {
    std::cerr << line << '\n';
    return;
  }
  std::ofstream out(statsTarget_, std::ios::trunc);
  out << line << '\n';
  if (!out)
    std::cerr << "hopscape: cannot write the frame statistics to " << PrintableText(statsTarget_)
              << '\n';
}

bool SdlPlatform::ClaimSingleInstance(const std::string& lockPath) {
  bool another = false;
  lockFd_ = ClaimLockFile(lockPath, another);
  lockPath_ = lockPath;
  if (lockFd_ >= 0) {
    handoff_ = std::make_unique<HandoffListener>(lockPath);
    // Said once; the copy plays on, and a second copy says it too.
    if (!handoff_->Problem().empty()) {
      std::cerr << "hopscape: games cannot be handed over to this copy: "
                << PrintableText(handoff_->Problem()) << '\n';
    }
  }
  return !another;
}

uint64_t SdlPlatform::TimeOfDaySeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                               std::chrono::microseconds(1));
}

void SdlPlatform::Idle(uint32_t ms) {
  if (ms == 0) return;
  // Aim at the moment the clock reaches its current reading plus ms; the
  // music wanted next is loaded while waiting for it.
  std::optional<uint64_t> deadline = pacing_.DeadlineAfter(ms);
  if (!deadline) return;
  media_.LoadSpares();
  pacing_.WaitUntil(*deadline);
}

WindowComforts SdlPlatform::Comforts() {
  WindowComforts c;
  c.Scale = scale_;
  c.Fullscreen = fullscreen_;
  c.PadKeys = pads_.PadKeys();
  c.ShowKeys = showKeys_;
  return c;
}

void SdlPlatform::SetComforts(const WindowComforts& c) {
  pads_.SetPadKeys(c.PadKeys);
  showKeys_ = c.ShowKeys;
  // Before the window is first shown HOPSCAPE_SCALE wins over a remembered scale.
  if (c.Scale > 0 && !(!shown_ && ScaleFromEnvironment() != 0)) SetScale(c.Scale);
  if (c.Fullscreen != fullscreen_) SetFullscreen(c.Fullscreen);
}

void SdlPlatform::SetScale(int scale) {
  if (!window_) return;
  PixelDensity d = MeasuredDensity(window_, renderer_);
  scale = std::clamp(scale, 1, LargestFittingScale(window_, d));
  if (scale == scale_) return;
  scale_ = scale;
  if (fullscreen_) return;  // taken up when the window comes back
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  int size = UnitsHolding(ScreenSize * scale, d);
  SDL_SetWindowSize(window_, size, size);
  // Grown or shrunk about its centre.
  SDL_SetWindowPosition(window_, std::max(0, x + (w - size) / 2), std::max(0, y + (h - size) / 2));
}

void SdlPlatform::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // The desktop's own mode: no mode change, the picture scaled whole on black.
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    fullscreen_ = true;
    lastPointerMove_ = Ticks();
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    fullscreen_ = false;
    int size = UnitsHolding(ScreenSize * scale_, MeasuredDensity(window_, renderer_));
    SDL_SetWindowSize(window_, size, size);
    if (windowed_.w > 0) {
      SDL_SetWindowPosition(window_, windowed_.x + (windowed_.w - size) / 2,
                            windowed_.y + (windowed_.h - size) / 2);
    }
    if (!pointerShown_) {
      SDL_ShowCursor(SDL_ENABLE);
      pointerShown_ = true;
    }
  }
}

void SdlPlatform::UpdateCaptionAndPointer() {
  if (!window_) return;
  uint64_t now = Ticks();
  if (noticeUntil_ != 0 && now >= noticeUntil_) {
    noticeUntil_ = 0;
    SDL_SetWindowTitle(window_, caption_.c_str());
  }
  if (fullscreen_ && pointerShown_ && now - lastPointerMove_ >= 2000) {
    SDL_ShowCursor(SDL_DISABLE);
    pointerShown_ = false;
  }
}

void SdlPlatform::ShowNotice(const std::string& utf8) {
  if (!window_) return;
  SDL_SetWindowTitle(window_, CaptionText(utf8).c_str());
  noticeUntil_ = std::max<uint64_t>(Ticks() + 2000, 1);
}

bool SdlPlatform::SaveScreenshot(const Surface& screen, const std::string& title,
                                 MessageText& error) {
  const std::string pictures = PicturesFolder();
  if (pictures.empty()) {
    error = Say("there is no pictures folder");
    return false;
  }
  return SaveScreenshotIn(pictures + "/Hopscape", title, screen, error);
}

void SdlPlatform::ShowWindow() {
  if (!window_ || shown_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
  redrawNeeded_ = true;
}

void SdlPlatform::BringWindowForward() {
  if (!window_ || !shown_) return;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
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
  // A title of megabytes ends the program on X11 (an X error).
  caption_ = CaptionText(utf8);
  // A notice keeps the caption bar until its two seconds are over.
  if (window_ && noticeUntil_ == 0) SDL_SetWindowTitle(window_, caption_.c_str());
}

// What a playback said it holds, else the window's own keys and pad.
int SdlPlatform::HeldKeys() {
  uint8_t held = givenHeld_;
  if (!heldGiven_) {
    held = 0;
    for (size_t i = 0; i < gameKeys_.size(); ++i) {
      if (keys_.Held(gameKeys_[i])) held = static_cast<uint8_t>(held | (1u << i));
    }
  }
  heldGiven_ = false;
  return held;
}

void SdlPlatform::Present(const Surface& screen) {
  if (!statsTarget_.empty()) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (lastPresent_ != 0) {
      periodsMs_.push_back(static_cast<double>(now - lastPresent_) * 1000.0 /
                           static_cast<double>(pacing_.CounterHz()));
    }
    lastPresent_ = now;
  }
  if (!renderer_ || screen.W <= 0 || screen.H <= 0) return;
  int held = showKeys_ ? HeldKeys() : -1;
  if (beside_) {
    if (held != besideShown_) beside_(held);
    besideShown_ = held;
    held = -1;
  }
  if (!redrawNeeded_ && textureW_ == screen.W && textureH_ == screen.H && held == shownHeld_ &&
      screen.Px == shownPx_) {
    return;
  }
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
  if (held >= 0) DrawHeldKeys(renderer_, static_cast<uint8_t>(held));
  SDL_RenderPresent(renderer_);
  shownHeld_ = held;
  shownPx_ = screen.Px;
  redrawNeeded_ = false;
  if (!statsTarget_.empty() && shown_ && firstFrameUnixUs_ == 0) {
    firstFrameUnixUs_ = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  }
}

void SdlPlatform::MessageBox(MessageIcon icon, const std::string& shownTitle,
                             const std::string& shownText) {
  // A line wider than the screen makes the box fail to show.
  const std::string title = MessageBoxText(shownTitle), text = MessageBoxText(shownText);
  Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // Without an owner window SDL first tries its zenity box, which draws
  // Japanese through fontconfig; its own X11 box (core X fonts, which often
  // lack Japanese) is the fallback. Either way the call waits for OK.
  if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) != 0) {
    std::cerr << PrintableLines(title) << ": " << PrintableLines(text) << '\n';
  }
}

std::string SdlPlatform::AskOpenFile(const std::string& title, const std::string& filterName,
                                     const std::string& pattern, const std::string& initialDir,
                                     const std::string& unavailableText) {
  bool unavailable = false;
  std::string path = RunFileDialog(title, filterName, pattern, initialDir, unavailable);
  if (unavailable) {
    MessageBox(MessageIcon::Warning, "Hopscape", unavailableText);
    return {};
  }
  return path;
}

std::string SdlPlatform::AskSaveFile(const std::string& title, const std::string& filterName,
                                     const std::string& pattern, const std::string& initialDir,
                                     const std::string& suggestedName,
                                     const std::string& unavailableText) {
  bool unavailable = false;
  std::string path =
      RunSaveDialog(title, filterName, pattern, initialDir, suggestedName, unavailable);
  if (unavailable) {
    MessageBox(MessageIcon::Warning, "Hopscape", unavailableText);
    return {};
  }
  return path;
}

bool SdlPlatform::Media(const MediaRequest& request, ChannelMode& mode) {
  return media_.Run(request, mode);
}

PictureLoad SdlPlatform::LoadPicture(const std::string& path, Surface& out, std::string& error) {
  return ReadPictureFile(path, out, error);
}

void SdlPlatform::DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                           const std::string& utf8) {
  text_.Draw(target, x, y, pixelSize, colour, utf8);
}

std::unique_ptr<Platform> MakeSdlPlatform(std::string& error) {
  auto platform = std::make_unique<SdlPlatform>();
  if (!platform->Open(error)) return nullptr;
  return platform;
}

std::unique_ptr<Platform> MakeSdlPlatform(std::string& error, std::unique_ptr<MidiOutput> midi,
                                          HeldKeysBeside beside) {
  auto platform = std::make_unique<SdlPlatform>();
  if (!platform->Open(error)) return nullptr;
  platform->SetMidiOutput(std::move(midi));
  platform->ShowHeldKeysBeside(std::move(beside));
  return platform;
}

}  // namespace hop
