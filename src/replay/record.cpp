#include "replay/record.h"

#include "core/limits.h"
#include "core/paths.h"
#include "platform/files.h"
#include "services/script.h"

namespace hop {

ComfortRequests WithoutSettingsOrDrops(ComfortRequests r) {
  r.SettingsScreen = false;
  r.LibraryScreen = false;
  if (!r.DroppedFiles.empty()) r.DropsRefused = true;
  r.DroppedFiles.clear();
  return r;
}

ComfortRequests ReplayRecorder::TakeComfortRequests() {
  return WithoutSettingsOrDrops(Inner().TakeComfortRequests());
}

ReplayRecorder::ReplayRecorder(Platform& inner, const std::string& file)
    : PlatformRelay(inner), file_(file) {}

bool ReplayRecorder::Begin(const std::string& gamePath, const std::string& settingsFile,
                           uint64_t seed, std::string& error) {
  ReplayData header;
  header.GamePath = gamePath;
  header.GameSha256 = "none";
  if (!gamePath.empty()) {
    std::string why;
    // A game that cannot be read is recorded as such; the loader reports it.
    if (!FileSha256(gamePath, header.GameSha256, why)) header.GameSha256 = "unreadable";
  }
  header.Seed = seed;
  std::string text;
  if (ReadFileUpTo(settingsFile, MaxSettingsFileBytes, text)) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The record is one line of the replay. The reader takes a line end
    // inside it as a field separator, as it does a comma, so that is what
    // it becomes.
    std::string record;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      record += text[i] == '\r' || text[i] == '\n' ? ',' : text[i];
    }
    header.HasSettings = true;
    header.SettingsRecord = record;
  }
  out_.open(PathOf(file_), std::ios::binary | std::ios::trunc);
  if (!out_) return error = "cannot write " + file_, false;
  out_ << ReplayHeader(header);
  out_.flush();
  return static_cast<bool>(out_) || (error = "cannot write " + file_, false);
}

bool ReplayRecorder::Finish(std::string& error) {
  if (lastPass_ > 0 && lastPass_ % ReplayCheckPeriod != 0) {
    out_ << "check " << lastPass_ << ' ' << lastDigest_ << '\n';
  }
  out_ << "end " << lastPass_ << '\n';
  out_.close();
  if (!out_) return error = "cannot write " + file_, false;
  return true;
}

void ReplayRecorder::Event(const std::string& what) { out_ << pass_ << ' ' << what << '\n'; }

void ReplayRecorder::BeforePass(Program& p, int64_t pass) {
  pass_ = pass;
  firstPump_ = true;
  frameSeen_ = p.Shell.FrameCount;
}

void ReplayRecorder::AfterPass(Program& p, int64_t pass) {
  lastPass_ = pass;
  lastDigest_ = StateDigest(p, frameSeen_);
  if (pass % ReplayCheckPeriod == 0) {
    out_ << "check " << pass << ' ' << lastDigest_ << '\n';
    out_.flush();  // a crash keeps what came before
  }
}

int ReplayRecorder::PumpEvents() {
  heldCloses_ += Inner().PumpEvents();
  if (!firstPump_) return 0;
  firstPump_ = false;
  int closes = heldCloses_;
  heldCloses_ = 0;
  for (int i = 0; i < closes; ++i) Event("close");
  return closes;
}

bool ReplayRecorder::IsActiveWindow() {
  bool active = Inner().IsActiveWindow();
  if (active != active_) {
    Event(active ? "focus on" : "focus off");
    active_ = active;
  }
  return active;
}

bool ReplayRecorder::QueryKey(int vk) {
  bool pressed = Inner().QueryKey(vk);
  if (vk < 0 || vk > 255) return pressed;
  const size_t k = static_cast<size_t>(vk);
  const bool modelled = down_[k] || latched_[k];
  if (pressed && !modelled) {
    Event("down " + ScriptKeyName(vk));
    down_[k] = latched_[k] = true;
  } else if (!pressed && modelled) {
    // latched_ is only ever set by a down written in this query's pass and
    // taken by its first query, so the key is down in the model here.
    Event("up " + ScriptKeyName(vk));
    down_[k] = false;
  }
  latched_[k] = false;
  return pressed;
}

std::string ReplayRecorder::AskOpenFile(const std::string& title, const std::string& filterName,
                                        const std::string& pattern, const std::string& initialDir,
                                        const std::string& unavailableText) {
  std::string answer = Inner().AskOpenFile(title, filterName, pattern, initialDir, unavailableText);
  out_ << ReplayValueLine("dialog", answer.empty() ? "cancel" : answer);
  return answer;
}

}  // namespace hop
