// The headless backend: no window, no devices. A virtual clock, keys and
// focus from a script, recorded message boxes and media commands. It
// succeeds wherever the desktop backend succeeds, so tests take the paths
// that players take.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/clip_text.h"
#include "core/script_event.h"
#include "core/virtual_keys.h"
#include "platform/headless/headless_media.h"
#include "platform/pictures.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace hop {

struct LoggedMedia {
  int64_t Pass;
  std::string Command;
};

struct LoggedMessage {
  int64_t Pass;
  MessageIcon Icon;
  std::string Title;
  std::string Text;
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;

  // --- Script control --------------------------------------------------------
  void SetPass(int64_t pass) { pass_ = pass; }
  int64_t Pass() const { return pass_; }
  void PressKey(int vk);    // goes down and stays down
  void ReleaseKey(int vk);  // goes up
  void TapKey(int vk);      // pressed and released between two queries
  void SetFocus(bool active) { active_ = active; }
  void RequestClose() { closeRequests_++; }
  void QueueDialogAnswer(const std::string& answer) { dialogAnswers_.push_back(answer); }
  void SetClock(uint32_t ms) { now_ = ms; }
  void AdvanceClock(uint32_t ms) { now_ += ms; }
  // Whether another copy is taken to be running (default: use the lock file).
  void SetSingleInstanceLock(bool useLock) { useLock_ = useLock; }
  // Where screenshots taken with F12 go.
  void SetPicturesFolder(const std::string& folder) { picturesFolder_ = folder; }
  // A file dropped on the window, or a game handed over by another copy.
  void DropFile(const std::string& path) { requests_.DroppedFiles.push_back(path); }

  // --- What was asked --------------------------------------------------------
  std::vector<LoggedMedia> MediaLog;
  std::vector<LoggedMessage> Messages;
  std::vector<std::string> DialogRequests;  // initial folders the dialog was opened with
  std::vector<std::string> DialogTexts;     // its title and filter name, as "title<TAB>filter"
  std::vector<std::string> SaveNames;       // the names the save dialog offered
  std::string Caption;
  bool WindowShown = false;
  bool WindowClosed = false;
  int64_t Presents = 0;
  std::vector<std::string> Notices;
  std::vector<int64_t> NoticePasses;  // the pass of each notice, in step with Notices
  int LastKeysHeld = -1;              // the keys a playback last said it holds; -1: none said

  // --- Platform --------------------------------------------------------------
  bool ClaimSingleInstance(const std::string& lockPath) override;
  uint64_t TimeOfDaySeed() override { return 1; }
  uint32_t Ticks() override { return now_; }
  void Idle(uint32_t ms) override { now_ += ms == 0 ? 1 : ms; }
  int PumpEvents() override;
  void ShowWindow() override { WindowShown = true; }
  void CloseWindow() override { WindowClosed = true; }
  // Clipped as the window clips them.
  void SetCaption(const std::string& utf8) override { Caption = CaptionText(utf8); }
  void Present(const Surface&) override { Presents++; }
  bool IsActiveWindow() override { return active_; }
  bool QueryKey(int vk) override;
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override;
  // Answered from the same queue as the open-file dialog.
  std::string AskSaveFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName,
                          const std::string& unavailableText) override;
  bool Media(const MediaRequest& request, ChannelMode& mode) override;
  PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) override;
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override;
  void SetGameKeys(const std::array<int16_t, 8>& keys) override { gameKeys_ = keys; }
  ComfortRequests TakeComfortRequests() override;
  WindowComforts Comforts() override { return comforts_; }
  void SetComforts(const WindowComforts& choices) override;
  bool SaveScreenshot(const Surface& screen, const std::string& title, MessageText& error) override;
  bool SavePicture(const std::string& path, const Surface& s) override { return SavePng(path, s); }
  void ShowKeysHeld(uint8_t held) override { LastKeysHeld = held; }
  void ShowNotice(const std::string& utf8) override {
    Notices.push_back(CaptionText(utf8));
    NoticePasses.push_back(pass_);
  }

 private:
  // F1 and F12 are the window's, unless the game binds them.
  bool TakenAsComfort(int code);

  int64_t pass_ = 0;
  uint32_t now_ = 0;
  bool active_ = true;
  bool useLock_ = true;
  int lockFd_ = -1;
  std::string lockPath_;  // removed when the lock is given back
  int closeRequests_ = 0;
  std::array<bool, 256> down_{};
  std::array<bool, 256> latched_{};
  std::deque<std::string> dialogAnswers_;
  std::array<int16_t, 8> gameKeys_ = DefaultGameKeys;
  ComfortRequests requests_;
  WindowComforts comforts_;
  std::string picturesFolder_ = ".";
  HeadlessMedia media_;
  TextRenderer text_;
};

// Applies the events of `pass` to the headless platform.
void ApplyScript(const std::vector<ScriptEvent>& events, int64_t pass, HeadlessPlatform& platform);

}  // namespace hop
