#include "replay/play_run.h"

#include <utility>

#include "replay/record.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/program_setup.h"

namespace hop {

PlayRun::PlayRun(PlayRunSetup setup) : setup_(std::move(setup)) {
  if (setup_.Texts) {
    texts_ = *setup_.Texts;
  } else {
    std::vector<std::string> catalogues = setup_.Catalogues;
    if (catalogues.empty()) catalogues = {LocaleFolder(setup_.ProgramDir, setup_.Places)};
    texts_ = LanguageTexts(MachineLanguage(), catalogues);
  }
}

RunVerdict PlayRun::Conclude(RunVerdict verdict, MessageText detail) {
  verdict_ = verdict;
  detail_ = std::move(detail);
  return verdict;
}

bool PlayRun::Open(const std::string& file) {
  file_ = file;
  open_ = false;
  std::string error;
  if (!ReadReplayFile(file, replay_, error)) {
    Conclude(RunVerdict::Unplayable, Value(error));
  } else if (replay_.DigestVersion != StateDigestVersion) {
    Conclude(RunVerdict::OtherVersion,
             Say("{0}: made by another version of Hopscape (its digests are of version {1}; "
                 "this version checks version {2})",
                 {Value(file), Value(replay_.DigestVersion), Value(StateDigestVersion)}));
  } else if (!setup_.Force && !GameMatches(replay_, error)) {
    Conclude(RunVerdict::OtherGame, Value(error));
  } else if (!folder_.Prepare(PlaybackSources(setup_.ProgramDir, setup_.Places), replay_, error)) {
    Conclude(RunVerdict::Unplayable, Value(error));
  } else {
    open_ = true;
  }
  return open_;
}

RunVerdict PlayRun::Play(Platform& platform, FrameObserver* watcher) {
  if (!open_) return verdict_;
  ReplayViewer viewer(platform, replay_, setup_.SpeedPercent, watcher, setup_.Controls);
  {
    Program program(viewer);
    ProgramSetup place;  // the playback folder, portable, keeping nothing
    place.ProgramDir = folder_.Path();
    place.Texts = &texts_;
    SetUpProgram(program, place);
    RunOptions options;
    options.CommandLine = replay_.GamePath;
    // A viewer that seeks plays more passes than the run has; it ends the
    // run itself.
    options.MaxPasses = setup_.Controls.On() ? -1 : replay_.End;
    options.SeedGiven = true;
    options.Seed = replay_.Seed;
    options.Observer = &viewer;
    Main(program, options);
  }
  passes_ = viewer.Pass();
  const ReplayChecker& checker = viewer.Checker();
  if (!viewer.RoundError().empty()) {
    return Conclude(RunVerdict::Unplayable, Value(file_ + ": " + viewer.RoundError()));
  }
  if (checker.Diverged()) {
    return Conclude(RunVerdict::Diverged, Value(file_ + ": " + checker.Divergence()));
  }
  if (viewer.StoppedByViewer()) return Conclude(RunVerdict::Stopped, Value(""));
  if (checker.ChecksPassed() < static_cast<int>(replay_.Checks.size())) {
    return Conclude(RunVerdict::Unfinished,
                    Value(file_ + ": the run ended before the replay's last check"));
  }
  return Conclude(RunVerdict::InSync, Value(""));
}

std::string PlayRun::ShownDetail() const {
  return Render(detail_, [this](const std::string& text) {
    auto it = texts_.find(text);
    return it == texts_.end() ? text : it->second;
  });
}

}  // namespace hop
