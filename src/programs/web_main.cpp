// hopscape in a web page: the page passes the game to open, then
// optionally a seed for the random generator (so a test can play the same
// round as the headless runner).
#include <iostream>
#include <optional>
#include <string>

#include "core/program.h"
#include "core/whole_number.h"
#include "platform/web/web_platform.h"
#include "shell/main_loop.h"

int main(int argc, char** argv) {
  std::string error;
  std::unique_ptr<hop::Platform> platform = hop::MakeWebPlatform(error);
  if (!platform) {
    std::cerr << "hopscape: " << error << '\n';
    return 1;
  }
  hop::Program program(*platform);
  program.Shell.ProgramDir = hop::WebProgramDir;
  // In the system folder, which the page keeps in the browser's storage.
  program.Library.Kept = true;
  hop::RunOptions options;
  if (argc > 1) options.CommandLine = argv[1];
  if (argc > 2) {
    std::optional<int64_t> seed = hop::ParseWholeNumber(argv[2]);
    options.SeedGiven = seed.has_value();
    options.Seed = static_cast<uint64_t>(seed.value_or(1));
  }
  hop::Main(program, options);
  return 0;
}
