// The runner's options: one table, read by the parser and printed by --help.
#include <algorithm>

#include "core/whole_number.h"
#include "sim/sim.h"

namespace hop {

namespace {

// Reads `value` through ParseWholeNumber with `min` as its lower bound. On failure it writes
// "<name> needs a whole number" to `error` and returns false, leaving `out` untouched, so the
// option's default survives a bad value.
bool Number(const std::string& value, const char* name, int64_t min, int64_t& out,
            std::string& error) {
  std::optional<int64_t> n = ParseWholeNumber(value, min);
  if (!n) return error = std::string(name) + " needs a whole number", false;
  out = *n;
  return true;
}

}  // namespace

const std::vector<OptionRule<SimOptions>>& SimOptionRules() {
  using S = SimOptions;
  using E = std::string;
  // Built once, on the first call, then shared: ParseSimArgs matches arguments against it and
  // --help prints the same entries, so a new option is added here only. Each entry pairs a name,
  // an argument label and a help line with a setter that returns false and fills its error for a
  // value it rejects. The setters of the entries with an empty label ignore the value passed.
  static const std::vector<OptionRule<SimOptions>> rules = {
      {{"--program-dir", "DIR", "the folder that stands for the program's folder (portable)"},
       [](S& o, const E& v, E&) {
         o.ProgramDir = v;
         // Marks the folder as given, so callers can tell --program-dir apart from the default
         // that ParseSimArgs puts in ProgramDir before reading.
         o.ProgramDirGiven = true;
         return true;
       }},
      {{"--command-line", "STRING", "the command line, as one string"},
       [](S& o, const E& v, E&) { return o.CommandLine = v, true; }},
      {{"--seed", "N", "seed of the random generator (default 1)"},
       [](S& o, const E& v, E& error) {
         int64_t n = 0;
         // The lower bound 0 keeps the value non-negative, so the cast keeps it unchanged, but
         // seeds above the largest int64_t cannot be given.
         if (!Number(v, "--seed", 0, n, error)) return false;
         o.Seed = static_cast<uint64_t>(n);
         return true;
       }},
      {{"--frames", "N", "run at most N passes, then stop without the shutdown"},
       [](S& o, const E& v, E& error) { return Number(v, "--frames", 0, o.Frames, error); }},
      {{"--input", "FILE", "key script, one event per line"},
       [](S& o, const E& v, E&) { return o.InputFile = v, true; }},
      {{"--dialog", "ANSWER",
        "answer to the open-file or save dialog: a path or cancel (repeatable)"},
       [](S& o, const E& v, E&) { return o.DialogAnswers.push_back(v), true; }},
      {{"--trace", "FILE", "one JSON object per pass"},
       [](S& o, const E& v, E&) { return o.TraceFile = v, true; }},
      {{"--screenshot", "PASS=FILE.png", "the frame shown at the end of a pass (repeatable)"},
       [](S& o, const E& v, E& error) {
         // Splits at the first '=', so "12=a=b.png" gives pass 12 and the file "a=b.png". A
         // missing '=', a pass that does not read as a whole number from 1 up, or an empty file
         // name all give the same error. Repeating the option for one pass adds files to that
         // pass's list.
         const size_t eq = v.find('=');
         std::optional<int64_t> n =
             eq == std::string::npos ? std::nullopt : ParseWholeNumber(v.substr(0, eq), 1);
         if (!n || eq + 1 == v.size()) return error = "--screenshot needs PASS=FILE.png", false;
         o.Screenshots[*n].push_back(v.substr(eq + 1));
         return true;
       }},
      {{"--media-log", "FILE", "every media command sent"},
       [](S& o, const E& v, E&) { return o.MediaLogFile = v, true; }},
      {{"--messages", "FILE", "every message box"},
       [](S& o, const E& v, E&) { return o.MessagesFile = v, true; }},
      {{"--notices", "FILE", "every notice shown in place of the caption"},
       [](S& o, const E& v, E&) { return o.NoticesFile = v, true; }},
      {{"--replay", "FILE", "play a replay file, comparing its checks"},
       [](S& o, const E& v, E&) { return o.ReplayFile = v, true; }},
      {{"--viewer", "FILE", "with --replay: pause, step, change speed and seek as FILE says"},
       [](S& o, const E& v, E&) { return o.ViewerFile = v, true; }},
      {{"--named-files", "GAME.agm", "print the files the game names, one a line, and stop"},
       [](S& o, const E& v, E&) { return o.NamedFilesOf = v, true; }},
      {{"--game-facts", "GAME.agm",
        "print the game's title, description and named files as JSON, and stop"},
       [](S& o, const E& v, E&) { return o.FactsOf = v, true; }},
      {{"--library", "", "keep the library, records and best runs in the portable layout too"},
       [](S& o, const E&, E&) { return o.KeepLibrary = true, true; }},
      {{"--ghost", "", "race the best run: a round started from a menu shows its ghost"},
       [](S& o, const E&, E&) { return o.Ghost = true, true; }},
      {{"--force", "", "play a replay even when its game file differs"},
       [](S& o, const E&, E&) { return o.Force = true, true; }},
      {{"--speed", "PERCENT", "game speed: 100, 90, 75 or 50 (default: a replay's own, else 100)"},
       [](S& o, const E& v, E& error) {
         // Two checks: the text must read as a whole number with the bounds 1 and 100, and the
         // number must also be found in GameSpeeds, so a value outside GameSpeeds is rejected
         // however it reads. The error text names the speeds itself and has to be kept in step
         // with GameSpeeds by hand.
         std::optional<int64_t> n = ParseWholeNumber(v, 1, 100);
         if (!n || std::find(GameSpeeds.begin(), GameSpeeds.end(), *n) == GameSpeeds.end()) {
           return error = "--speed needs 100, 90, 75 or 50", false;
         }
         o.SpeedPercent = static_cast<int>(*n);
         return true;
       }},
      {{"--pictures", "DIR", "where F12 in the key script saves screenshots (default .)"},
       [](S& o, const E& v, E&) { return o.PicturesDir = v, true; }},
  };
  return rules;
}

bool ParseSimArgs(const std::vector<std::string>& args, const std::string& defaultProgramDir,
                  SimOptions& o, std::string& error) {
  // Set before reading, so a --program-dir in `args` overwrites it; without one, ProgramDir is
  // this default and ProgramDirGiven stays false.
  o.ProgramDir = defaultProgramDir;
  const OptionsRead read =
      ReadOptions(SimOptionRules(), args, o, [](const std::string& a, std::string& why) {
        return why = "unknown argument '" + a + "'", false;
      });
  // `error` is written only on failure; on success it keeps whatever the caller had in it.
  if (!read.Whole) error = read.Error;
  return read.Whole;
}

}  // namespace hop
