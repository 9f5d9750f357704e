// hopscape-sim: the program on the headless backend.
#include <iostream>
#include <string>
#include <vector>

#include "core/escape_text.h"
#include "platform/console.h"
#include "platform/instance.h"
#include "platform/stop_signal.h"
#include "services/layout.h"
#include "sim/sim.h"

int main(int argc, char** argv) {
  const hop::ConsoleText console;
  std::vector<std::string> args = hop::ProgramArguments(argc, argv);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "hopscape-sim " << HOPSCAPE_VERSION << '\n';
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << hop::HelpText(
        "Usage: hopscape-sim [OPTION]...\n"
        "       hopscape-sim --help | --version\n",
        "Runs Hopscape without a window or sound device on a virtual clock.\n",
        hop::TextsOf(hop::SimOptionRules()));
    return 0;
  }
  hop::SimOptions options;
  std::string error;
  if (!hop::ParseSimArgs(args, hop::ProgramFolder(), options, error)) {
    std::cerr << "hopscape-sim: " << hop::PrintableText(error) << '\n';
    return 2;
  }
  // The runner's own copy, whose layout serves when no program folder is
  // given and whose catalogues serve one given without them.
  options.OwnDir = hop::ProgramFolder();
  options.OwnPlaces = hop::ChooseFolders(hop::MachineLayoutInputs(options.OwnDir));
  if (!options.ProgramDirGiven) options.Places = options.OwnPlaces;
  // A signal ends the run by its own way: its playback folder is removed.
  hop::StopSignals signals;
  options.Interrupt = &signals.Flag();
  hop::SimResult result;
  int status = hop::RunSim(options, error, &result);
  if (signals.Signal() != 0) {
    std::cerr << "hopscape-sim: interrupted\n";
    return 128 + signals.Signal();
  }
  if (status != 0) std::cerr << "hopscape-sim: " << hop::PrintableText(error) << '\n';
  if (status == 0 && !options.ReplayFile.empty()) {
    std::cout << "replay in sync: " << result.Passes << " passes\n";
  }
  return status;
}
