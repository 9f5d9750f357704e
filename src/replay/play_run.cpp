/*
 * Opens and plays a recorded run. Open reads the replay and checks, in order, the digest version,
 * the game (unless Force) and the playback folder, recording any failure through Conclude so that
 * Verdict and Detail explain it. Play runs only an opened run: a program set up in the playback
 * folder, seeded from the replay, plays through a ReplayViewer over the caller's platform.
 * Afterwards the viewer's and checker's results become a single verdict.
 */
#include "replay/play_run.h"

#include <utility>

#include "core/limits.h"
#include "platform/files.h"
#include "replay/viewer.h"
#include "services/layout.h"
#include "services/library_file.h"
#include "services/messages.h"
#include "shell/library.h"
#include "shell/program_setup.h"

namespace hop {

PlayRun::PlayRun(PlayRunSetup setup) : setup_(std::move(setup)) {
  // Given texts are copied; otherwise the machine language's catalogue is read from Catalogues, or
  // from the player's locale folder when that list is empty.
  if (setup_.Texts) {
    texts_ = *setup_.Texts;
  } else {
    std::vector<std::string> catalogues = setup_.Catalogues;
    if (catalogues.empty()) catalogues = {LocaleFolder(setup_.ProgramDir, setup_.Places)};
    texts_ = LanguageTexts(MachineLanguage(), catalogues);
  }
}

// Stores the verdict and its detail, so a false Open or a finished Play can be explained later.
RunVerdict PlayRun::Conclude(RunVerdict verdict, MessageText detail) {
  verdict_ = verdict;
  detail_ = std::move(detail);
  return verdict;
}

namespace {

// The last part of a path written on either system.
std::string FileNameOf(const std::string& path) {
  // Either separator counts; a path with none is its own name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool PlayRun::FindMovedGame() {
  // A run recorded without a game path has no name to look for.
  if (replay_.GamePath.empty()) return false;
  std::vector<std::string> places;
  // Beside the run: a run handed over with its game, under the game's name.
  const size_t slash = file_.find_last_of("/\\");
  // Keeps the trailing separator; a run file with no folder part gives the bare game name.
  const std::string runFolder = slash == std::string::npos ? "" : file_.substr(0, slash + 1);
  places.push_back(runFolder + FileNameOf(replay_.GamePath));
  std::string text, why;
  std::vector<LibraryEntry> games;
  const std::string library =
      LibraryFolder(setup_.ProgramDir, setup_.Places) + "/" + LibraryFileName;
  // Only when LookInLibrary is set; a library that cannot be read adds no candidates, leaving the
  // place beside the run.
  if (setup_.LookInLibrary && ReadFileUpTo(library, MaxLibraryFileBytes, text) &&
      ReadLibraryText(text, games, why) == LibraryRead::Read) {
    for (const LibraryEntry& e : games)
      if (e.Sha256 == replay_.GameSha256) places.push_back(e.Path);
  }
  // Beside the run first, then the library's games in their order; the first match wins.
  for (const std::string& place : places) {
    // Tried on a copy, so replay_ keeps its recorded path when no place matches.
    ReplayData moved = replay_;
    moved.GamePath = place;
    // Only the very bytes recorded: the digest is checked again here.
    if (GameMatches(moved, why)) {
      replay_.GamePath = place;
      return true;
    }
  }
  return false;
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
  } else if (!setup_.Force && !GameMatches(replay_, error) && !FindMovedGame()) {
    Conclude(RunVerdict::OtherGame, Value(error));
  } else if (!folder_.Prepare(PlaybackSources(setup_.ProgramDir, setup_.Places), replay_, error)) {
    Conclude(RunVerdict::Unplayable, Value(error));
  } else {
    // open_ is true only when every check above passed.
    open_ = true;
  }
  return open_;
}

RunVerdict PlayRun::Play(Platform& platform, FrameObserver* watcher) {
  // An unopened run gives back the verdict Open concluded.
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
    // The recorded seed, so the program's random choices follow the recorded round.
    options.SeedGiven = true;
    options.Seed = replay_.Seed;
    options.Observer = &viewer;
    Main(program, options);
  }
  passes_ = viewer.Pass();
  played_ = viewer.PassesPlayed();
  kept_ = viewer.Kept().Figures();
  const ReplayChecker& checker = viewer.Checker();
  // Checked in this order: a round error, then a divergence, then a stop, then missing checks. A
  // run stopped after diverging is Diverged, and one stopped before its last check is Stopped, not
  // Unfinished.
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
  // A text missing from the catalogue is shown as it is, in English.
  return Render(detail_, [this](const std::string& text) {
    auto it = texts_.find(text);
    return it == texts_.end() ? text : it->second;
  });
}

}  // namespace hop
