// Recording replays in a running program. The recorder stands between the
// program and its real platform and writes down what the game saw of the
// keys, the focus, close requests and the file dialog; the viewer
// (replay/viewer.h) answers those from the replay.
//
// The window's comforts (scale, fullscreen, screenshots, pad) work while
// recording or watching, as they do in play. The settings screen and dropped
// or handed-over games do not: a replay holds neither, so either would put
// the run out of step with its file.
#pragma once

#include <array>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/relay.h"
#include "services/replay_file.h"
#include "shell/main_loop.h"

namespace hop {

// The window's requests less what a replay cannot hold. A replay holds one
// game: another dropped on the window or handed over by another copy is
// turned away, and the shell says so.
ComfortRequests WithoutSettingsOrDrops(ComfortRequests r);

// Records a run. Key events are written for the pass in which the game asks
// for the key and gets an answer the runner's keys would not give, so a
// playback answers every query as the real keyboard did. Close requests
// that arrive while a frame is paced are held to the start of the next
// pass, where the runner delivers its own.
class ReplayRecorder : public PlatformRelay, public FrameObserver {
 public:
  ReplayRecorder(Platform& inner, const std::string& file);
  // Writes the header with the settings record read from `settingsFile`
  // (where the running layout keeps it); false with `error` when the file
  // cannot be written.
  bool Begin(const std::string& gamePath, const std::string& settingsFile, uint64_t seed,
             std::string& error);
  // The last check and the end line, after the run; false with `error`
  // when the file could not be written whole.
  bool Finish(std::string& error);

  void BeforePass(Program& p, int64_t pass) override;
  void AfterPass(Program& p, int64_t pass) override;

  int PumpEvents() override;
  bool IsActiveWindow() override;
  bool QueryKey(int vk) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;
  ComfortRequests TakeComfortRequests() override;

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

}  // namespace hop
