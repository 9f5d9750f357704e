// hopscape: the desktop program.
#include <iostream>
#include <optional>
#include <string>

#include "core/escape_text.h"
#include "core/program.h"
#include "platform/console.h"
#include "platform/handoff.h"
#include "platform/instance.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signal.h"
#include "programs/desktop_options.h"
#include "replay/best_run.h"
#include "replay/ghost.h"
#include "replay/play_run.h"
#include "replay/record.h"
#include "replay/round_keeper.h"
#include "replay/sheltered_play.h"
#include "replay/viewer_controls.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/comfort.h"
#include "shell/main_loop.h"
#include "shell/program_setup.h"
#include "shell/settings.h"

namespace {

// Plays a replay file in the window: 0 in sync (or stopped by the viewer),
// 2 when it cannot be played, 3 when the run left the recorded one.
// `opened`: the file was opened from a file manager, with no console to
// read, so what went wrong is shown in a message box too. `interrupt`: set
// when the process is asked to end, which stops the run.
int WatchReplay(hop::Platform& platform, const std::string& file, bool force, bool opened,
                const std::atomic<bool>* interrupt) {
  const hop::ProgramSetup home = hop::MachineSetup(hop::ProgramFolder());
  hop::PlayRunSetup setup;
  setup.ProgramDir = home.ProgramDir;
  setup.Places = home.Places;
  setup.Force = force;
  // A run handed over as a file may have come without its game's path.
  setup.LookInLibrary = true;
  setup.Controls.Keys = true;
  setup.Controls.Caption = &platform;
  setup.Controls.Interrupt = interrupt;
  hop::PlayRun run(setup);
  // The window as the player keeps it (its scale, Show keys), which the
  // run's own program, set up in a folder of its own, does not change.
  platform.SetComforts(hop::PlayerComforts(home.ProgramDir, home.Places).Window);
  if (run.Open(file)) hop::PlaySheltered(run, platform);
  const bool fine =
      run.Verdict() == hop::RunVerdict::InSync || run.Verdict() == hop::RunVerdict::Stopped;
  if (opened && !fine)
    platform.MessageBox(hop::MessageIcon::Warning, "Hopscape", run.ShownDetail());
  switch (run.Verdict()) {
    case hop::RunVerdict::InSync:
    case hop::RunVerdict::Stopped:
      std::cout << (run.Verdict() == hop::RunVerdict::Stopped ? "replay stopped" : "replay in sync")
                << '\n';
      return 0;
    case hop::RunVerdict::Diverged:
    case hop::RunVerdict::Unfinished:
      std::cerr << "hopscape: " << hop::PrintableText(run.ShownDetail()) << '\n';
      return 3;
    case hop::RunVerdict::OtherGame:
      std::cerr << "hopscape: " << hop::PrintableText(run.ShownDetail())
                << " (--force plays it all the same)\n";
      return 2;
    default:
      std::cerr << "hopscape: " << hop::PrintableText(run.ShownDetail()) << '\n';
      return 2;
  }
}

int Record(hop::Platform& platform, const std::string& file, const std::string& commandLine) {
  hop::ReplayRecorder recorder(platform, file);
  // A clear that beats the record is kept as a best run here too, so that
  // the library's record of it has its run.
  hop::RoundKeeper keeper(recorder, hop::WriteBestRun, &recorder);
  hop::Program program(keeper);
  hop::ProgramSetup setup = hop::MachineSetup(hop::ProgramFolder());
  setup.KeepLibrary = true;
  hop::SetUpProgram(program, setup);
  hop::RunOptions options;
  options.CommandLine = commandLine;
  options.SeedGiven = true;
  options.Seed = platform.TimeOfDaySeed();
  options.Observer = &keeper;
  std::string error;
  if (!recorder.Begin(commandLine, hop::SettingsPath(program), options.Seed, error)) {
    std::cerr << "hopscape: " << hop::PrintableText(error) << '\n';
    return 1;
  }
  hop::Main(program, options);
  if (!recorder.Finish(error)) {
    std::cerr << "hopscape: " << hop::PrintableText(error) << '\n';
    return 1;
  }
  return 0;
}

// Plays in the window: the program a player starts.
int Play(hop::Platform& platform, const std::string& commandLine) {
  // Every round's input is kept, so that a clear which beats the record is
  // kept as a best run.
  // With the ghost on (F1), a round races the best run, drawn on the
  // window's picture only.
  hop::GhostLayer ghost(platform);
  hop::RoundKeeper keeper(ghost, hop::WriteBestRun, &ghost);
  hop::Program program(keeper);
  hop::ProgramSetup setup = hop::MachineSetup(hop::ProgramFolder());
  setup.KeepLibrary = true;
  // The library screen's "watch" plays a best run in the window, over the
  // platform itself: the keeper records nothing of it.
  setup.CanWatch = true;
  // "Export run" writes it where the player chooses (the save dialog).
  setup.CanExport = true;
  hop::SetUpProgram(program, setup);
  hop::RunOptions options;
  options.CommandLine = commandLine;
  hop::WatchingObserver watching(platform, &keeper);
  watching.Report = [](hop::RunVerdict verdict, const std::string&, const std::string& detail) {
    if (verdict != hop::RunVerdict::InSync && verdict != hop::RunVerdict::Stopped) {
      std::cerr << "hopscape: " << hop::PrintableText(detail) << '\n';
    }
  };
  options.Observer = &watching;
  if (hop::Main(program, options) != hop::RunEnd::AnotherCopyRunning) return 0;
  // One copy runs at a time: the running one opens this one's game.
  const std::string game = hop::HandedOverGame(commandLine);
  if (game.empty() || hop::HandOver(hop::LockFile(program), game)) return 0;
  // Not dropped in silence: the player sees why the game did not open.
  const std::string folder = hop::HandoffProblem(hop::LockFile(program));
  std::string text =
      hop::Translate(program, "Hopscape はもう動いていますが、ゲームを渡せませんでした:") + "\n" +
      game;
  if (!folder.empty()) {
    text +=
        "\n" + hop::Translate(program, "ほかのユーザーが作ったフォルダがあります:") + " " + folder;
  }
  std::cerr << "hopscape: " << hop::PrintableLines(text) << '\n';
  platform.MessageBox(hop::MessageIcon::Warning, hop::Translate(program, "エラー"), text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A windowed program on Windows: what it prints goes to the console it was
  // started from, if any.
  const hop::ConsoleText console(true);
  const std::vector<std::string> args = hop::ProgramArguments(argc, argv);
  if (args.size() == 1 && args[0] == "--version") {
    hop::ShowProgramText("Hopscape", std::string("hopscape ") + HOPSCAPE_VERSION + "\n");
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    hop::ShowProgramText(
        "Hopscape",
        hop::HelpText(
            "Usage: hopscape [--record FILE | --replay FILE [--force]] [GAME.agm | /develop]\n"
            "       hopscape RUN.replay\n"
            "       hopscape --help | --version\n",
            "Plays a Hopscape game; without a game, the title menu offers \"Open\".\n",
            hop::TextsOf(hop::DesktopOptionRules())) +
            "\n" + hop::ViewerKeysHelp());
    return 0;
  }
  // The replay options come first; the rest is read as one string, the
  // command line as a player's shell passed it.
  hop::DesktopCommand command;
  const size_t taken = hop::ParseDesktopOptions(args, command);
  // Without replay options, the line exactly as the shell passed it.
  std::string commandLine;
  if (taken == 0) {
    commandLine = hop::ProgramCommandLine(argc, argv);
  } else {
    for (size_t i = taken; i < args.size(); ++i) {
      if (i > taken) commandLine += ' ';
      commandLine += args[i];
    }
  }
  const std::string& recordFile = command.RecordFile;
  const std::string& replayFile = command.ReplayFile;
  if (!recordFile.empty() && !replayFile.empty()) {
    std::cerr << "hopscape: --record and --replay cannot be used together\n";
    return 2;
  }
  // A run opened by itself (a double-click on it) is watched as --replay is.
  const std::string watched = !replayFile.empty() ? replayFile
                              : taken == 0 && args.size() == 1 && hop::IsRunFileName(args[0])
                                  ? args[0]
                                  : std::string();
  // A playback ends on the first Ctrl+C, SIGTERM or SIGHUP by its own way,
  // which removes its playback folder. Taken before the window's threads
  // start, so that no thread of theirs receives the signal instead.
  std::optional<hop::StopSignals> signals;
  if (!watched.empty()) signals.emplace();
  std::string error;
  std::unique_ptr<hop::Platform> platform = hop::MakeSdlPlatform(error);
  if (!platform) {
    std::cerr << "hopscape: " << hop::PrintableText(error) << '\n';
    return 1;
  }
  if (!watched.empty()) {
    const int status =
        WatchReplay(*platform, watched, command.Force, replayFile.empty(), &signals->Flag());
    platform.reset();
    if (signals->Signal() != 0) {
      std::cerr << "hopscape: interrupted\n";
      return 128 + signals->Signal();
    }
    return status;
  }
  if (!recordFile.empty()) return Record(*platform, recordFile, commandLine);
  return Play(*platform, commandLine);
}
