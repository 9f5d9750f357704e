#include "sim/sim.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/limits.h"
#include "core/paths.h"
#include "game/game_file.h"
#include "game/loader.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures.h"
#include "replay/best_run.h"
#include "replay/playback_folder.h"
#include "replay/round_keeper.h"
#include "replay/round_start.h"
#include "replay/watch.h"
#include "services/layout.h"
#include "services/messages.h"
#include "services/replay_file.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "shell/comfort.h"
#include "shell/main_loop.h"

namespace hop {

namespace {

class SimObserver : public FrameObserver {
 public:
  SimObserver(const SimOptions& o, HeadlessPlatform& platform,
              const std::vector<ScriptEvent>& events, ReplayChecker* checker, SimResult* result,
              const ReplayData* round)
      : options_(o),
        platform_(platform),
        events_(events),
        checker_(checker),
        result_(result),
        round_(round) {
    if (!o.TraceFile.empty()) trace_.open(PathOf(o.TraceFile), std::ios::binary | std::ios::trunc);
  }

  // Why a replay's round could not start; empty when it did.
  const std::string& RoundError() const { return roundError_; }
  // What could not be written (the trace, a screenshot); empty when all was.
  std::string WriteError() {
    if (!options_.TraceFile.empty() && writeError_.empty()) {
      trace_.close();
      if (!trace_) writeError_ = "cannot write the trace " + options_.TraceFile;
    }
    return writeError_;
  }

  void BeforePass(Program& p, int64_t pass) override {
    if (pass == 1 && options_.SpeedPercent > 0) {
      UseGameSpeed(p, options_.SpeedPercent);
      // A speed of this run only: the comfort file keeps the player's own.
      p.Comfort.Saved.SpeedPercent = options_.SpeedPercent;
    }
    if (round_ && pass == 1) BeginReplayRound(p, *round_, roundError_);
    platform_.SetPass(pass);
    ApplyScript(events_, pass, platform_);
    frameSeen_ = p.Shell.FrameCount;
  }

  void AfterPass(Program& p, int64_t pass) override {
    if (trace_.is_open()) trace_ << TraceLine(p, pass, frameSeen_) << '\n';
    auto shots = options_.Screenshots.find(pass);
    if (shots != options_.Screenshots.end()) {
      for (const std::string& file : shots->second) {
        if (!SavePng(file, p.Gfx.ScreenBuffer) && writeError_.empty()) {
          writeError_ = "cannot write the screenshot " + file;
        }
      }
    }
    if (checker_) checker_->AfterPass(p, pass, frameSeen_);
    if (options_.AfterEachPass) options_.AfterEachPass(p, pass);
    if (result_) {
      result_->Mode = static_cast<int>(p.Shell.Mode);
      result_->Passes = pass;
      bool last = options_.Frames >= 0 && pass == options_.Frames;
      if (pass % ReplayCheckPeriod == 0 || last) {
        result_->Digests.emplace_back(pass, StateDigest(p, frameSeen_));
      }
    }
  }

  bool StopRequested() override {
    return !roundError_.empty() || (checker_ && checker_->Diverged());
  }

 private:
  const SimOptions& options_;
  HeadlessPlatform& platform_;
  const std::vector<ScriptEvent>& events_;
  ReplayChecker* checker_;
  SimResult* result_;
  const ReplayData* round_;  // a version-2 replay, which starts at its round
  std::string roundError_;
  std::string writeError_;
  std::ofstream trace_;
  int32_t frameSeen_ = 0;
};

const char* IconName(MessageIcon icon) {
  return icon == MessageIcon::Information ? "information" : "warning";
}

// Writes a log file whole; false when it could not be written.
bool WriteLog(const std::string& path, const std::function<void(std::ostream&)>& lines) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  lines(out);
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int RunSim(const SimOptions& options, std::string& error, SimResult* result) {
  SimOptions o = options;
  if (!o.NamedFilesOf.empty()) {
    try {
      for (const std::string& name : GameNamedFiles(GameFilePath(o.NamedFilesOf))) {
        std::cout << name << '\n';
      }
    } catch (const LoadError& e) {
      error = e.what();
      return 2;
    }
    return 0;
  }
  std::error_code ec;
  // A program folder that is not there is a mistake, not one to make.
  if (o.ProgramDirGiven && !std::filesystem::is_directory(PathOf(o.ProgramDir), ec)) {
    error = "--program-dir " + o.ProgramDir + ": no such folder";
    return 2;
  }
  std::vector<ScriptEvent> events;
  ReplayData replay;
  ReplayFolder folder;
  if (!o.ReplayFile.empty()) {
    if (!o.InputFile.empty() || !o.CommandLine.empty()) {
      error = "--replay brings its own game and input";
      return 2;
    }
    if (!ReadReplayFile(o.ReplayFile, replay, error)) return 2;
    if (!o.Force && !GameMatches(replay, error)) {
      error += " (--force plays it all the same)";
      return 2;
    }
    if (!folder.Prepare(PlaybackSources(o.ProgramDir, o.Places), replay, error)) return 2;
    o.ProgramDir = folder.Path();
    // F12 in a stranger's replay must not write into the player's folders.
    o.PicturesDir = folder.Path() + "/pictures";
    o.Places = Folders{};  // the replay's own folder, portable
    o.CommandLine = replay.GamePath;
    o.Seed = replay.Seed;
    o.Frames = replay.End;
    if (o.SpeedPercent == 0) o.SpeedPercent = replay.SpeedPercent;
    o.DialogAnswers.insert(o.DialogAnswers.end(), replay.DialogAnswers.begin(),
                           replay.DialogAnswers.end());
    events = replay.Events;
  }
  ReplayChecker checker(replay);
  if (!o.InputFile.empty()) {
    std::string text;
    uint64_t size = 0;
    const FileRead read = ReadFileBounded(o.InputFile, MaxScriptFileBytes, text, &size);
    if (read != FileRead::Read) {
      error =
          "the input script " + o.InputFile + " " + FileReadProblem(read, size, MaxScriptFileBytes);
      return 2;
    }
    if (!ParseScript(text, events, error)) {
      error = o.InputFile + ": " + error;
      return 2;
    }
  }
  // Every file asked for is written, or the run is not begun.
  if (!o.TraceFile.empty()) {
    std::ofstream probe(PathOf(o.TraceFile), std::ios::binary | std::ios::app);
    if (!probe) {
      error = "cannot write the trace " + o.TraceFile;
      return 2;
    }
  }
  HeadlessPlatform platform;
  std::string roundError, writeError;
  for (const std::string& answer : o.DialogAnswers) platform.QueueDialogAnswer(answer);
  platform.SetPicturesFolder(o.PicturesDir);
  {
    const bool v2 = !o.ReplayFile.empty() && replay.Version == 2;
    SimObserver observer(o, platform, events, o.ReplayFile.empty() ? nullptr : &checker, result,
                         v2 ? &replay : nullptr);
    // As the window keeps them; a replay's playback keeps none.
    const bool keep = o.ReplayFile.empty() && (o.Places.Installed || o.KeepLibrary);
    RoundKeeper keeper(platform, o.BestRuns ? o.BestRuns : BestRunWriter(WriteBestRun), &observer);
    Program p(keep ? static_cast<Platform&>(keeper) : platform);
    p.Shell.ProgramDir = o.ProgramDir;
    p.Shell.Places = o.Places;
    p.Library.Kept = keep;
    UseLanguage(p, MachineLanguage(), LocaleFolders(o.ProgramDir, o.Places, o.OwnDir, o.OwnPlaces));
    RunOptions run;
    run.CommandLine = o.CommandLine;
    run.MaxPasses = o.Frames;
    run.SeedGiven = true;
    run.Seed = o.Seed;
    // The library screen's "watch" plays a best run over the runner's own keys.
    WatchingObserver watching(platform, keep ? static_cast<FrameObserver*>(&keeper) : &observer);
    p.Library.CanWatch = true;
    run.Observer = &watching;
    Main(p, run);
    roundError = observer.RoundError();
    writeError = observer.WriteError();
  }
  if (!o.MediaLogFile.empty() && !WriteLog(o.MediaLogFile, [&](std::ostream& out) {
        for (const LoggedMedia& m : platform.MediaLog) out << m.Pass << '\t' << m.Command << '\n';
      })) {
    writeError = "cannot write the media log " + o.MediaLogFile;
  }
  if (!o.MessagesFile.empty() && !WriteLog(o.MessagesFile, [&](std::ostream& out) {
        for (const LoggedMessage& m : platform.Messages) {
          out << m.Pass << '\t' << IconName(m.Icon) << '\t' << m.Title << '\t' << m.Text << '\n';
        }
      })) {
    writeError = "cannot write the messages " + o.MessagesFile;
  }
  if (!o.NoticesFile.empty() && !WriteLog(o.NoticesFile, [&](std::ostream& out) {
        for (size_t i = 0; i < platform.Notices.size(); ++i) {
          out << platform.NoticePasses[i] << '\t' << platform.Notices[i] << '\n';
        }
      })) {
    writeError = "cannot write the notices " + o.NoticesFile;
  }
  if (!writeError.empty()) {
    error = writeError;
    return 2;
  }
  if (!o.ReplayFile.empty()) {
    if (!roundError.empty()) {
      error = o.ReplayFile + ": " + roundError;
      return 2;
    }
    if (checker.Diverged()) {
      error = o.ReplayFile + ": " + checker.Divergence();
      return 3;
    }
    if (checker.ChecksPassed() < static_cast<int>(replay.Checks.size())) {
      error = o.ReplayFile + ": the run ended before the replay's last check";
      return 3;
    }
  }
  return 0;
}

}  // namespace hop
