#include "sim/sim.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>

#include "core/escape_text.h"
#include "core/limits.h"
#include "core/paths.h"
#include "game/game_file.h"
#include "game/loader.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures.h"
#include "replay/best_run.h"
#include "replay/ghost.h"
#include "replay/play_run.h"
#include "replay/round_keeper.h"
#include "replay/sheltered_play.h"
#include "replay/viewer_controls.h"
#include "services/layout.h"
#include "services/replay_file.h"
#include "services/script.h"
#include "services/state_fields.h"
#include "shell/comfort.h"
#include "shell/main_loop.h"
#include "shell/program_setup.h"

namespace hop {

namespace {

// The runner's own watch over a run: the script's keys, the trace, the
// screenshots asked for and the result.
class SimObserver : public FrameObserver {
 public:
  // `lastPass`: the run's last pass (its digest is kept), or -1; `speed`:
  // the game speed to set before pass 1, or 0.
  SimObserver(const SimOptions& o, HeadlessPlatform& platform,
              const std::vector<ScriptEvent>& events, SimResult* result, int64_t lastPass,
              int speed)
      : options_(o),
        platform_(platform),
        events_(events),
        order_(events.size()),
        result_(result),
        lastPass_(lastPass),
        speed_(speed) {
    // The script's events in pass order (file order within a pass), so that
    // a pass costs its own events, not the whole script's.
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return events[a].Pass < events[b].Pass; });
    if (!o.TraceFile.empty()) trace_.open(PathOf(o.TraceFile), std::ios::binary | std::ios::trunc);
  }

  // What could not be written (the trace, a screenshot); empty when all was.
  std::string WriteError() {
    if (!options_.TraceFile.empty() && writeError_.empty()) {
      trace_.close();
      if (!trace_) writeError_ = "cannot write the trace " + options_.TraceFile;
    }
    return writeError_;
  }

  void BeforePass(Program& p, int64_t pass) override {
    if (pass == 1 && speed_ > 0) {
      UseGameSpeed(p, speed_);
      // A speed of this run only: the comfort file keeps the player's own.
      p.Comfort.Saved.SpeedPercent = speed_;
    }
    platform_.SetPass(pass);
    std::vector<ScriptEvent> now;
    for (; next_ < order_.size() && events_[order_[next_]].Pass <= pass; ++next_) {
      if (events_[order_[next_]].Pass == pass) now.push_back(events_[order_[next_]]);
    }
    if (!now.empty()) ApplyScript(now, pass, platform_);
    frameSeen_ = p.Shell.FrameCount;
  }

  bool StopRequested() override {
    return options_.Interrupt && options_.Interrupt->load(std::memory_order_relaxed);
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
    if (options_.AfterEachPass) options_.AfterEachPass(p, pass);
    if (result_) {
      result_->Mode = static_cast<int>(p.Shell.Mode);
      result_->Passes = pass;
      if (pass % ReplayCheckPeriod == 0 || pass == lastPass_) {
        result_->Digests.emplace_back(pass, StateDigest(p, frameSeen_));
      }
    }
  }

 private:
  const SimOptions& options_;
  HeadlessPlatform& platform_;
  const std::vector<ScriptEvent>& events_;
  std::vector<size_t> order_;
  size_t next_ = 0;
  SimResult* result_;
  int64_t lastPass_;
  int speed_;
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

// Writes the media log, the messages and the notices asked for; what could
// not be written (the last of them), else `writeError` as it was.
std::string WriteLogs(const SimOptions& o, const HeadlessPlatform& platform,
                      std::string writeError) {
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
  return writeError;
}

int PrintNamedFiles(const std::string& game, std::string& error) {
  try {
    for (const std::string& name : GameNamedFiles(GameFilePath(game)))
      std::cout << PrintableText(name) << '\n';
  } catch (const LoadError& e) {
    error = e.what();
    return 2;
  }
  return 0;
}

// The fields as the loader reads them, before it checks their values: for
// tools (the studio's tests) that must read game files as the program does.
int PrintFields(const std::string& game, std::string& error) {
  try {
    const GameFile f = GameFileAt(GameFilePath(game));
    // The reading, and the files it names as a load finds them (what a
    // publish copies), in the same object.
    std::string json = GameFileJson(f);
    json.pop_back();
    json += ",\"NamedFiles\":[";
    const std::vector<std::string> named = NamedFiles(f);
    for (size_t i = 0; i < named.size(); ++i) {
      if (i > 0) json += ',';
      AppendJsonString(json, named[i]);
    }
    std::cout << json << "]}\n";
  } catch (const LoadError& e) {
    error = e.what();
    return 2;
  }
  return 0;
}

// The input script, read and parsed; false with `error` when it cannot be.
bool ReadInput(const SimOptions& o, std::vector<ScriptEvent>& events, std::string& error) {
  if (o.InputFile.empty()) return true;
  std::string text;
  uint64_t size = 0;
  const FileRead read = ReadFileBounded(o.InputFile, MaxScriptFileBytes, text, &size);
  if (read != FileRead::Read) {
    error =
        "the input script " + o.InputFile + " " + FileReadProblem(read, size, MaxScriptFileBytes);
    return false;
  }
  if (!ParseScript(text, events, error)) {
    error = o.InputFile + ": " + error;
    return false;
  }
  return true;
}

// Every file asked for is written, or the run is not begun.
bool TraceWritable(const SimOptions& o, std::string& error) {
  if (o.TraceFile.empty()) return true;
  std::ofstream probe(PathOf(o.TraceFile), std::ios::binary | std::ios::app);
  if (!probe) error = "cannot write the trace " + o.TraceFile;
  return static_cast<bool>(probe);
}

// The catalogues of the program folder's language, then the runner's own.
std::vector<std::string> Catalogues(const SimOptions& o) {
  return LocaleFolders(o.ProgramDir, o.Places, o.OwnDir, o.OwnPlaces);
}

// --replay: the run played as the window plays it, on the headless backend.
int PlayReplay(const SimOptions& o, std::string& error, SimResult* result) {
  if (!o.InputFile.empty() || !o.CommandLine.empty() || !o.DialogAnswers.empty()) {
    error = "--replay brings its own game and input";
    return 2;
  }
  PlayRunSetup setup;
  setup.ProgramDir = o.ProgramDir;
  setup.Places = o.Places;
  setup.Catalogues = Catalogues(o);
  setup.Force = o.Force;
  setup.SpeedPercent = o.SpeedPercent;
  setup.Controls.Interrupt = o.Interrupt;
  if (!o.ViewerFile.empty()) {
    std::string text;
    uint64_t size = 0;
    const FileRead read = ReadFileBounded(o.ViewerFile, MaxScriptFileBytes, text, &size);
    if (read != FileRead::Read) {
      error = o.ViewerFile + " " + FileReadProblem(read, size, MaxScriptFileBytes);
      return 2;
    }
    if (!ParseViewerScript(text, setup.Controls.Script, error)) {
      error = o.ViewerFile + ": " + error;
      return 2;
    }
  }
  PlayRun run(setup);
  if (!run.Open(o.ReplayFile)) {
    error = run.Detail();
    if (run.Verdict() == RunVerdict::OtherGame) error += " (--force plays it all the same)";
    return 2;
  }
  if (!TraceWritable(o, error)) return 2;
  HeadlessPlatform platform;
  // F12 of the player's own never reaches a playback; should one, it stays in its folder.
  platform.SetPicturesFolder(run.Folder() + "/pictures");
  RunVerdict verdict;
  std::string writeError;
  {
    SimObserver observer(o, platform, {}, result, run.Replay().End, 0);
    verdict = run.Play(platform, &observer);
    writeError = observer.WriteError();
  }
  writeError = WriteLogs(o, platform, writeError);
  if (!writeError.empty()) return error = writeError, 2;
  switch (verdict) {
    case RunVerdict::InSync:
      return 0;
    case RunVerdict::Diverged:
    case RunVerdict::Unfinished:
      return error = run.Detail(), 3;
    case RunVerdict::Stopped:
      return error = o.ReplayFile + ": the run was stopped before its end", 3;
    default:
      return error = run.Detail(), 2;
  }
}

// A run from program start, driven by the input script.
int RunScript(const SimOptions& o, std::string& error, SimResult* result) {
  std::vector<ScriptEvent> events;
  if (!ReadInput(o, events, error) || !TraceWritable(o, error)) return 2;
  HeadlessPlatform platform;
  for (const std::string& answer : o.DialogAnswers) platform.QueueDialogAnswer(answer);
  platform.SetPicturesFolder(o.PicturesDir);
  std::string writeError;
  {
    SimObserver observer(o, platform, events, result, o.Frames, o.SpeedPercent);
    // As the window keeps them.
    const bool keep = o.Places.Installed || o.KeepLibrary;
    // --ghost races the best run: drawn on the presented picture only.
    GhostLayer ghost(platform, true, &observer);
    Platform& beneath = o.Ghost ? static_cast<Platform&>(ghost) : platform;
    FrameObserver* after = o.Ghost ? static_cast<FrameObserver*>(&ghost) : &observer;
    RoundKeeper keeper(beneath, o.BestRuns ? o.BestRuns : BestRunWriter(WriteBestRun), after);
    Program p(keep ? static_cast<Platform&>(keeper) : beneath);
    ProgramSetup setup;
    setup.ProgramDir = o.ProgramDir;
    setup.Places = o.Places;
    setup.Catalogues = Catalogues(o);
    setup.KeepLibrary = keep;
    // The library screen's "watch" plays a best run over the runner's own keys.
    setup.CanWatch = true;
    // Its save dialog is answered by --dialog.
    setup.CanExport = true;
    SetUpProgram(p, setup);
    RunOptions run;
    run.CommandLine = o.CommandLine;
    run.MaxPasses = o.Frames;
    run.SeedGiven = true;
    run.Seed = o.Seed;
    WatchingObserver watching(platform, keep ? static_cast<FrameObserver*>(&keeper) : after);
    watching.Interrupt = o.Interrupt;
    run.Observer = &watching;
    Main(p, run);
    writeError = observer.WriteError();
  }
  writeError = WriteLogs(o, platform, writeError);
  if (!writeError.empty()) return error = writeError, 2;
  return 0;
}

}  // namespace

int RunSim(const SimOptions& o, std::string& error, SimResult* result) {
  if (!o.NamedFilesOf.empty()) return PrintNamedFiles(o.NamedFilesOf, error);
  if (!o.FieldsOf.empty()) return PrintFields(o.FieldsOf, error);
  std::error_code ec;
  // A program folder that is not there is a mistake, not one to make.
  if (o.ProgramDirGiven && !std::filesystem::is_directory(PathOf(o.ProgramDir), ec)) {
    error = "--program-dir " + o.ProgramDir + ": no such folder";
    return 2;
  }
  if (!o.ReplayFile.empty()) return PlayReplay(o, error, result);
  return RunScript(o, error, result);
}

}  // namespace hop
