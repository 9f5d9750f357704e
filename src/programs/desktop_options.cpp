/*
 * Builds the desktop program's option table once and hands it both to the --help text and to the
 * parser, which returns how many leading arguments the options used.
 */
#include "programs/desktop_options.h"

namespace hop {

const std::vector<OptionRule<DesktopCommand>>& DesktopOptionRules() {
  using C = DesktopCommand;
  using E = std::string;
  static const std::vector<OptionRule<DesktopCommand>> rules = {
      {{"--record", "FILE", "play, and record the run as a replay file"},
       [](C& c, const E& v, E&) { return c.RecordFile = v, true; }},
      {{"--replay", "FILE", "watch a replay file (Escape stops)"},
       [](C& c, const E& v, E&) { return c.ReplayFile = v, true; }},
      {{"--force", "", "after --replay: watch it even when its game file differs"},
       [](C& c, const E&, E&) {
         // --force is refused until a --replay value has been stored, so its place among the
         // arguments matters.
         if (c.ReplayFile.empty()) return false;
         return c.Force = true, true;
       }},
  };
  return rules;
}

size_t ParseDesktopOptions(const std::vector<std::string>& args, DesktopCommand& c) {
  // The first argument that is not a whole option begins the command line.
  return ReadOptions(DesktopOptionRules(), args, c,
                     [](const std::string&, std::string&) { return false; })
      .Used;
}

}  // namespace hop
