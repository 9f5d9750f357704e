/*
 * Sorts out the desktop program's arguments: which ones are options, and whether a lone path names
 * a replay run. DesktopOptionRules keeps one static table that both the --help text and
 * ParseDesktopOptions read. IsRunFileName checks a path's ending without regard to ASCII case.
 */
#include "replay/desktop_options.h"

#include <algorithm>

namespace hop {

const std::vector<OptionRule<DesktopCommand>>& DesktopOptionRules() {
  using C = DesktopCommand;
  using E = std::string;
  // Built on the first call; every caller reads the same entries.
  static const std::vector<OptionRule<DesktopCommand>> rules = {
      {{"--record", "FILE", "play, and record the run as a replay file"},
       [](C& c, const E& v, E&) { return c.RecordFile = v, true; }},
      {{"--replay", "FILE", "watch a replay file (Escape stops)"},
       [](C& c, const E& v, E&) { return c.ReplayFile = v, true; }},
      {{"--force", "", "after --replay: watch it even when its game file differs"},
       [](C& c, const E&, E&) {
         // Refused when no --replay value has been read yet, so --force must follow it.
         if (c.ReplayFile.empty()) return false;
         return c.Force = true, true;
       }},
  };
  return rules;
}

bool IsRunFileName(const std::string& path) {
  std::string lower = path;
  // ASCII only: a name's other letters never make the ending.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  auto ends = [&](const std::string& tail) {
    // The name must be strictly longer than the ending, so a name that is only ".replay" is no run
    // file, while "Run.REPLAY" becomes "run.replay" and matches.
    return lower.size() > tail.size() &&
           lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends(".replay") || ends(".hopscape-replay");
}

size_t ParseDesktopOptions(const std::vector<std::string>& args, DesktopCommand& c) {
  // The first argument that is not a whole option begins the command line.
  return ReadOptions(DesktopOptionRules(), args, c,
                     [](const std::string&, std::string&) { return false; })
      .Used;
}

}  // namespace hop
