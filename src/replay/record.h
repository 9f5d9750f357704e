// Recording and watching replays in a running program. Both stand between
// the program and its real platform: the recorder writes down what the game
// saw of the keys, the focus, close requests and the file dialog; the
// playback answers those from the replay and passes everything else
// (window, pictures, sound, clock) through.
#pragma once

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "replay/replay.h"
#include "shell/main_loop.h"

namespace hop {

// Forwards every call to another platform; the two below override a few.
class PlatformRelay : public Platform {
 public:
  explicit PlatformRelay(Platform& inner) : inner_(inner) {}
  bool ClaimSingleInstance(const std::string& programDir) override {
    return inner_.ClaimSingleInstance(programDir);
  }
  uint64_t TimeOfDaySeed() override { return inner_.TimeOfDaySeed(); }
  uint32_t Ticks() override { return inner_.Ticks(); }
  void Idle(uint32_t ms) override { inner_.Idle(ms); }
  int PumpEvents() override { return inner_.PumpEvents(); }
  void ShowWindow() override { inner_.ShowWindow(); }
  void CloseWindow() override { inner_.CloseWindow(); }
  void SetCaption(const std::string& utf8) override { inner_.SetCaption(utf8); }
  void Present(const Surface& screen) override { inner_.Present(screen); }
  bool IsActiveWindow() override { return inner_.IsActiveWindow(); }
  bool QueryKey(int vk) override { return inner_.QueryKey(vk); }
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override {
    inner_.MessageBox(icon, title, text);
  }
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override {
    return inner_.AskOpenFile(title, filterName, pattern, initialDir, unavailableText);
  }
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    return inner_.Media(request, mode);
  }
  PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) override {
    return inner_.LoadPicture(path, out, error);
  }
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override {
    inner_.DrawText(target, x, y, pixelSize, colour, utf8);
  }
  // The window's comforts (scale, fullscreen, screenshots, pad) work while
  // recording or watching, as they do in play. The settings screen and
  // dropped games do not: a replay holds neither, so either would put the
  // run out of step with its file.
  void SetGameKeys(const std::array<int16_t, 8>& keys) override { inner_.SetGameKeys(keys); }
  ComfortRequests TakeComfortRequests() override {
    ComfortRequests r = inner_.TakeComfortRequests();
    r.SettingsScreen = false;
    r.DroppedFiles.clear();
    return r;
  }
  ComfortChoices Comforts() override { return inner_.Comforts(); }
  void SetComforts(const ComfortChoices& choices) override { inner_.SetComforts(choices); }
  bool SaveScreenshot(const Surface& screen, const std::string& title,
                      std::string& error) override {
    return inner_.SaveScreenshot(screen, title, error);
  }
  void ShowNotice(const std::string& utf8) override { inner_.ShowNotice(utf8); }

 protected:
  Platform& inner_;
};

// Records a run. Key events are written for the pass in which the game asks
// for the key and gets an answer the runner's keys would not give, so a
// playback answers every query as the real keyboard did. Close requests
// that arrive while a frame is paced are held to the start of the next
// pass, where the runner delivers its own.
class ReplayRecorder : public PlatformRelay, public FrameObserver {
 public:
  ReplayRecorder(Platform& inner, const std::string& file);
  // Writes the header; false with `error` when the file cannot be written.
  // `programDir` is where the settings file is read from.
  bool Begin(const std::string& gamePath, const std::string& programDir, uint64_t seed,
             std::string& error);
  // The last check and the end line, after the run.
  void Finish();

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;

  int PumpEvents() override;
  bool IsActiveWindow() override;
  bool QueryKey(int vk) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;

 private:
  void Event(const std::string& what);

  std::string file_;
  std::ofstream out_;
  int64_t pass_ = 0;
  bool firstPump_ = false;
  int heldCloses_ = 0;
  int32_t frameSeen_ = 0;
  int64_t lastPass_ = 0;
  std::string lastDigest_;
  // What the runner's keys would answer: down, and pressed since the last query.
  std::array<bool, 256> down_{}, latched_{};
  bool active_ = true;
};

// Plays a replay in a running program at normal speed. The real keyboard
// is ignored but for Escape, which stops; closing the window stops too.
class ReplayViewer : public PlatformRelay, public FrameObserver {
 public:
  ReplayViewer(Platform& inner, const ReplayData& replay);

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;
  bool StopRequested() override;

  int PumpEvents() override;
  bool IsActiveWindow() override { return keys_.IsActiveWindow(); }
  bool QueryKey(int vk) override { return keys_.QueryKey(vk); }
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;

  bool StoppedByViewer() const { return stopped_; }
  const ReplayChecker& Checker() const { return checker_; }

 private:
  const ReplayData& replay_;
  HeadlessPlatform keys_;  // the runner's own keys, fed the replay's events
  ReplayChecker checker_;
  size_t dialogs_ = 0;
  int64_t pass_ = 0;
  int32_t frameSeen_ = 0;
  bool stopped_ = false;
};

}  // namespace hop
