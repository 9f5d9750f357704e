/*
 * Builds the playtester's option table once and parses a command line against it. Each rule's
 * action writes its value into a SolveCommand, or sets the error and returns false. ParseSolveArgs
 * hands the table to ReadOptions with a callback that takes every word that is not an option as a
 * game path, and then requires at least one path.
 */
#include "solve/solve_options.h"

#include <optional>

#include "core/whole_number.h"

namespace hop {

namespace {

// Names the option in the error when the text is not a whole number. The empty optional it returns
// is what each numeric rule returns false on.
std::optional<int64_t> Number(const std::string& value, const char* name, std::string& error) {
  std::optional<int64_t> n = ParseWholeNumber(value);
  if (!n) error = std::string(name) + " needs a whole number";
  return n;
}

}  // namespace

const std::vector<OptionRule<SolveCommand>>& SolveOptionRules() {
  using C = SolveCommand;
  using E = std::string;
  // Built on the first call, then the same vector is returned on every later call, so the parser
  // and --help read one table.
  static const std::vector<OptionRule<SolveCommand>> rules = {
      {{"--report", "", "search on for the fastest clear and report on the level"},
       [](C& c, const E&, E&) { return c.Base.Report = true, true; }},
      {{"--json", "", "print the report as JSON: one object a game, then a summary"},
       [](C& c, const E&, E&) { return c.Json = true, true; }},
      {{"--out", "FILE", "write the clear found as a replay file (with folders: a folder)"},
       [](C& c, const E& v, E&) { return c.Out = v, true; }},
      {{"--map", "FILE.png",
        "draw the level with the route and the findings (with folders: a folder)"},
       [](C& c, const E& v, E&) { return c.Map = v, true; }},
      {{"--watch", "",
        "solve again, redraw the map and print the verdict whenever the game or a file it "
        "names changes (one game; until interrupted)"},
       [](C& c, const E&, E&) { return c.Watch = true, true; }},
      {{"--seed", "N", "seed of the random generator (default 1)"},
       [](C& c, const E& v, E& error) {
         std::optional<int64_t> n = Number(v, "--seed", error);
         if (n) c.Base.Seed = static_cast<uint64_t>(*n);
         return n.has_value();
       }},
      {{"--budget", "SECONDS", "give up the search after this long (default 60)"},
       [](C& c, const E& v, E& error) {
         std::optional<int64_t> n = Number(v, "--budget", error);
         if (n) c.Base.BudgetSeconds = static_cast<double>(*n);
         return n.has_value();
       }},
      {{"--max-states", "N", "give up the search after this many states (default: no limit)"},
       [](C& c, const E& v, E& error) {
         std::optional<int64_t> n = Number(v, "--max-states", error);
         if (n) c.Base.MaxStates = *n;
         return n.has_value();
       }},
      {{"--max-memory", "MB",
        "give up when the level and the searches would take more (default 1024)"},
       [](C& c, const E& v, E& error) {
         std::optional<int64_t> n = Number(v, "--max-memory", error);
         // A value outside 1 to 2^40 megabytes is refused before anything is stored, so
         // MaxMemoryMB keeps its old value. For example, "0" fails with this range message rather
         // than the whole-number one.
         if (n && (*n < 1 || *n > (int64_t{1} << 40))) {
           error = "--max-memory needs a whole number of megabytes from 1";
           return false;
         }
         if (n) c.Base.MaxMemoryMB = *n;
         return n.has_value();
       }},
  };
  return rules;
}

bool ParseSolveArgs(const std::vector<std::string>& args, SolveCommand& c, std::string& error) {
  // Games and folders stand among the options.
  const OptionsRead read =
      ReadOptions(SolveOptionRules(), args, c, [&c](const std::string& a, std::string& why) {
        // Any word starting with '-' reaches here only when no rule matched it, and a lone "-" is
        // refused too. An empty word is kept as a path.
        if (!a.empty() && a[0] == '-') return why = "unknown option '" + a + "'", false;
        c.Paths.push_back(a);
        return true;
      });
  if (!read.Whole) return error = read.Error, false;
  // Paths is appended to, not cleared, so this checks what the command holds after reading.
  if (c.Paths.empty()) return error = "no game named", false;
  return true;
}

}  // namespace hop
