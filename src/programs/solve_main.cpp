// hopscape-solve: searches a game's level for a clear and writes its replay;
// several games, or folders of them, at once.
#include <iostream>
#include <string>
#include <vector>

#include "core/escape_text.h"
#include "platform/console.h"
#include "platform/instance.h"
#include "platform/stop_signal.h"
#include "solve/command.h"
#include "solve/solve_options.h"

namespace {

const char* const UsageLines =
    "Usage: hopscape-solve [OPTION]... GAME.agm|FOLDER...\n"
    "       hopscape-solve --watch [--map FILE.png] [OPTION]... GAME.agm\n"
    "       hopscape-solve --help | --version\n";

int Usage(const std::string& why) {
  std::cerr << "hopscape-solve: " << hop::PrintableText(why) << '\n' << UsageLines;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const hop::ConsoleText console;
  const std::vector<std::string> args = hop::ProgramArguments(argc, argv);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "hopscape-solve " << HOPSCAPE_VERSION << '\n';
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << hop::HelpText(UsageLines,
                               "Searches a game's round for input that clears it, and can write "
                               "it as a replay; with several games or folders, solves each.\n",
                               hop::TextsOf(hop::SolveOptionRules()));
    return 0;
  }
  hop::SolveCommand command;
  command.Base.ProgramDir = hop::ProgramFolder();
  std::string error;
  if (!hop::ParseSolveArgs(args, command, error)) return Usage(error);
  // Before any thread starts: a signal then stops the searches, and the
  // temporary folders go with the solve that made them.
  hop::StopSignals signals;
  command.Base.Interrupt = &signals.Flag();
  const int status = hop::RunSolveCommand(command);
  if (signals.Signal() != 0) {
    std::cerr << "hopscape-solve: interrupted\n";
    return 128 + signals.Signal();
  }
  return status;
}
