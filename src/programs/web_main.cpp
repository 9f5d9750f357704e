// hopscape in a web page: the page passes the game to open, then
// optionally a seed for the random generator (so a test can play the same
// round as the headless runner).
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "core/program.h"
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
  hop::RunOptions options;
  if (argc > 1) options.CommandLine = argv[1];
  if (argc > 2) {
    std::string_view text = argv[2];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.Seed);
    options.SeedGiven = ec == std::errc() && end == text.data() + text.size();
  }
  hop::Main(program, options);
  return 0;
}
