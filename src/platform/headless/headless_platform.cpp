/*
 * Stands in for the desktop backend with no window or devices. ApplyScript feeds scripted keys,
 * focus, closes and handoffs each pass; the engine's calls are answered from queued dialog answers
 * and a virtual clock, and recorded in public logs. Keys live in two 256-entry tables: one for
 * keys held, one latching each press until the next query.
 */
#include "platform/headless/headless_platform.h"

#include "core/virtual_keys.h"
#include "platform/common/media_command.h"
#include "platform/instance.h"
#include "platform/pictures.h"

namespace hop {

HeadlessPlatform::HeadlessPlatform() = default;

HeadlessPlatform::~HeadlessPlatform() { ReleaseLockFile(lockFd_, lockPath_); }

// When F12 is not among the eight game keys, PressKey(F12) only sets Screenshot; when it is bound,
// it reaches the key tables like any other key.
bool HeadlessPlatform::TakenAsComfort(int code) {
  constexpr int F2 = vk::F1 + 1, F12 = vk::F1 + 11;
  if (code != vk::F1 && code != F2 && code != F12) return false;
  for (int16_t bound : gameKeys_) {
    if (bound == code) return false;
  }
  (code == vk::F1 ? requests_.SettingsScreen
   : code == F2   ? requests_.LibraryScreen
                  : requests_.Screenshot) = true;
  return true;
}

ComfortRequests HeadlessPlatform::TakeComfortRequests() {
  // A move alone can leave requests_ in an unspecified state, so it is reset to empty for the next
  // batch.
  ComfortRequests r = std::move(requests_);
  requests_ = ComfortRequests{};
  return r;
}

void HeadlessPlatform::SetComforts(const WindowComforts& choices) {
  comforts_ = choices;
  if (comforts_.Scale < 1) comforts_.Scale = 1;
}

bool HeadlessPlatform::SaveScreenshot(const Surface& screen, const std::string& title,
                                      MessageText& error) {
  return SaveScreenshotIn(picturesFolder_, title, screen, error);
}

void HeadlessPlatform::PressKey(int vk) {
  // Codes outside 0..255 are dropped because the tables hold 256 entries; a key taken as a comfort
  // is consumed here.
  if (vk < 0 || vk > 255 || TakenAsComfort(vk)) return;
  down_[vk] = true;
  // The latch keeps a press visible to the next QueryKey even when ReleaseKey comes first.
  latched_[vk] = true;
}

void HeadlessPlatform::ReleaseKey(int vk) {
  if (vk < 0 || vk > 255) return;
  down_[vk] = false;
}

void HeadlessPlatform::TapKey(int vk) {
  if (vk < 0 || vk > 255 || TakenAsComfort(vk)) return;
  latched_[vk] = true;
}

bool HeadlessPlatform::QueryKey(int vk) {
  if (vk < 0 || vk > 255) return false;
  // Reading clears the latch: after TapKey(k), QueryKey(k) is true once, then false, while a key
  // still in down_ stays true.
  bool result = down_[vk] || latched_[vk];
  latched_[vk] = false;
  return result;
}

bool HeadlessPlatform::ClaimSingleInstance(const std::string& lockPath) {
  // With the lock turned off, every copy counts as the only one.
  if (!useLock_) return true;
  bool another = false;
  lockFd_ = ClaimLockFile(lockPath, another);
  // Kept so the destructor can hand this lock back through ReleaseLockFile.
  lockPath_ = lockPath;
  return !another;
}

int HeadlessPlatform::PumpEvents() {
  // Each RequestClose since the previous pump is reported once.
  int n = closeRequests_;
  closeRequests_ = 0;
  return n;
}

void HeadlessPlatform::MessageBox(MessageIcon icon, const std::string& title,
                                  const std::string& text) {
  Messages.push_back({pass_, icon, MessageBoxText(title), MessageBoxText(text)});
}

std::string HeadlessPlatform::AskOpenFile(const std::string& title, const std::string& filterName,
                                          const std::string&, const std::string& initialDir,
                                          const std::string&) {
  DialogRequests.push_back(initialDir);
  DialogTexts.push_back(title + "\t" + filterName);
  // An empty queue answers as a cancelled dialog does; "cancel" cancels one dialog while leaving
  // the later answers queued.
  if (dialogAnswers_.empty()) return {};
  std::string answer = dialogAnswers_.front();
  dialogAnswers_.pop_front();
  return answer == "cancel" ? std::string() : answer;
}

std::string HeadlessPlatform::AskSaveFile(const std::string& title, const std::string& filterName,
                                          const std::string& pattern, const std::string& initialDir,
                                          const std::string& suggestedName,
                                          const std::string& unavailableText) {
  SaveNames.push_back(suggestedName);
  return AskOpenFile(title, filterName, pattern, initialDir, unavailableText);
}

bool HeadlessPlatform::Media(const MediaRequest& request, ChannelMode& mode) {
  // Logged before it runs, so failed requests also appear in MediaLog, tagged with the script
  // pass.
  MediaLog.push_back({pass_, FormatMediaRequest(request)});
  return media_.Run(request, mode, now_);
}

PictureLoad HeadlessPlatform::LoadPicture(const std::string& path, Surface& out,
                                          std::string& error) {
  return ReadPictureFile(path, out, error);
}

void HeadlessPlatform::DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                                const std::string& utf8) {
  text_.Draw(target, x, y, pixelSize, colour, utf8);
}

void ApplyScript(const std::vector<ScriptEvent>& events, int64_t pass, HeadlessPlatform& platform) {
  for (const ScriptEvent& ev : events) {
    // Only this pass's events apply, in list order: a Down and then an Up of one key in the same
    // pass leave it latched but not held.
    if (ev.Pass != pass) continue;
    switch (ev.What) {
      case ScriptEvent::Kind::Down:
        for (int k : ev.Keys) platform.PressKey(k);
        break;
      case ScriptEvent::Kind::Up:
        for (int k : ev.Keys) platform.ReleaseKey(k);
        break;
      case ScriptEvent::Kind::Tap:
        for (int k : ev.Keys) platform.TapKey(k);
        break;
      case ScriptEvent::Kind::FocusOff:
        platform.SetFocus(false);
        break;
      case ScriptEvent::Kind::FocusOn:
        platform.SetFocus(true);
        break;
      case ScriptEvent::Kind::Close:
        platform.RequestClose();
        break;
      case ScriptEvent::Kind::Handoff:
        // As the desktop backend reports a game another copy handed over.
        platform.DropFile(ev.Path);
        break;
    }
  }
}

}  // namespace hop
