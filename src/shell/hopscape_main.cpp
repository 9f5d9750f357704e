// hopscape: the desktop program.
#include <iostream>
#include <string>

#include "core/program.h"
#include "platform/instance.h"
#include "platform/sdl/sdl_platform.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/main_loop.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "hopscape " << HOPSCAPE_VERSION << '\n';
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << "Usage: hopscape [GAME.agm | /develop]\n"
                 "       hopscape --help | --version\n"
                 "Plays a Hopscape game; without a game, the title menu offers \"Open\".\n";
    return 0;
  }
  // The command line is read as one string, as a player's shell passed it.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  std::string error;
  std::unique_ptr<hop::Platform> platform = hop::MakeSdlPlatform(error);
  if (!platform) {
    std::cerr << "hopscape: " << error << '\n';
    return 1;
  }
  hop::Program program(*platform);
  program.Shell.ProgramDir = hop::ProgramFolder();
  program.Shell.Places = hop::ChooseFolders(hop::MachineLayoutInputs(program.Shell.ProgramDir));
  hop::UseLanguage(program, hop::MachineLanguage(), hop::LocaleFolder(program));
  hop::RunOptions options;
  options.CommandLine = commandLine;
  hop::Main(program, options);
  return 0;
}
