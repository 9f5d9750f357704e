// hopscape-sim: the program on the headless backend.
#include <iostream>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "sim/sim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = hop::ProgramArguments(argc, argv);
  hop::SimOptions options;
  std::string error;
  // Bad arguments end the run with status 2 before anything runs; otherwise the exit code is
  // RunSim's status, and its error is printed whenever that status is not 0.
  if (!hop::ParseSimArgs(args, hop::ProgramFolder(), options, error)) {
    std::cerr << "hopscape-sim: " << error << '\n';
    return 2;
  }
  int status = hop::RunSim(options, error);
  if (status != 0) std::cerr << "hopscape-sim: " << error << '\n';
  return status;
}
