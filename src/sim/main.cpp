// hopscape-sim: the program on the headless backend.
#include <iostream>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "sim/sim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  hop::SimOptions options;
  std::string error;
  if (!hop::ParseSimArgs(args, hop::ProgramFolder(), options, error)) {
    std::cerr << "hopscape-sim: " << error << '\n';
    return 2;
  }
  hop::SimResult result;
  int status = hop::RunSim(options, error, &result);
  if (status != 0) std::cerr << "hopscape-sim: " << error << '\n';
  if (status == 0 && !options.ReplayFile.empty()) {
    std::cout << "replay in sync: " << result.Passes << " passes\n";
  }
  return status;
}
