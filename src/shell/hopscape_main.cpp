// hopscape: the desktop program.
#include <iostream>
#include <string>

#include "core/program.h"
#include "platform/instance.h"
#include "platform/sdl/sdl_platform.h"
#include "shell/main_loop.h"

int main(int argc, char** argv) {
  // The command line is read as one string, as a player's shell passed it.
  std::string commandLine = hop::ProgramCommandLine(argc, argv);
  std::string error;
  std::unique_ptr<hop::Platform> platform = hop::MakeSdlPlatform(error);
  if (!platform) {
    std::cerr << "hopscape: " << error << '\n';
    return 1;
  }
  hop::Program program(*platform);
  program.Shell.ProgramDir = hop::ProgramFolder();
  hop::RunOptions options;
  options.CommandLine = commandLine;
  hop::Main(program, options);
  return 0;
}
