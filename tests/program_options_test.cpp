// Every option a program's parser takes is in the program's --help and its
// man page, and neither lists an option the parser does not take.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/command_options.h"
#include "programs/desktop_options.h"
#include "sim/sim.h"
#include "solve/solve_options.h"
#include "test_support.h"

namespace hop::test {
namespace {

using Names = std::set<std::string>;

// The names of the options a parser loops over, and the answers every
// program gives alone.
Names Accepted(const std::vector<OptionText>& table) {
  Names names;
  for (const OptionText& o : table) names.insert(std::string(o.Name));
  for (const OptionText& o : AnswerOptions()) names.insert(std::string(o.Name));
  return names;
}

// The options --help lists: the first word of each line below "Options:".
Names HelpOptions(const std::string& help) {
  Names names;
  std::istringstream in(help);
  std::string line;
  bool listing = false;
  while (std::getline(in, line)) {
    if (line == "Options:") {
      listing = true;
    } else if (listing && line.rfind("  --", 0) == 0) {
      names.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// The options a man page's OPTIONS section lists: the first word of each
// item (the line after ".TP"), with roff's "\-" read as "-".
Names ManOptions(const std::string& page) {
  Names names;
  std::istringstream in(page);
  std::string line;
  bool options = false, item = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      options = line == ".SH OPTIONS";
    } else if (options && line == ".TP") {
      item = true;
      continue;
    } else if (options && item) {
      std::istringstream words(line);
      std::string macro, name;
      words >> macro >> name;
      std::string plain;
      for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '-') continue;
        plain += name[i];
      }
      if (plain.rfind("--", 0) == 0) names.insert(plain);
    }
    item = false;
  }
  return names;
}

std::string Output(const std::string& program, const std::string& args, const TempDir& dir) {
  const std::string out = dir.Str() + "/out.txt";
  const std::string cmd = "'" + program + "' " + args + " >'" + out + "' 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  return ReadFile(out);
}

TEST(ProgramOptions, HelpAndManPageListWhatTheParserTakes) {
  struct Case {
    const char* program;
    std::vector<OptionText> table;
  };
  const std::vector<Case> cases = {
      {"hopscape", TextsOf(DesktopOptionRules())},
      {"hopscape-sim", TextsOf(SimOptionRules())},
      {"hopscape-solve", TextsOf(SolveOptionRules())},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const Names accepted = Accepted(c.table);
    EXPECT_EQ(ManOptions(ReadFile(SourcePath(std::string("man/") + c.program + ".6"))), accepted);
    // A build without the desktop program has only its man page to check.
    if (std::string(c.program) == "hopscape" && !HOPSCAPE_DESKTOP_BUILT) continue;
    const std::string program = std::string(HOPSCAPE_BINARY_DIR) + "/" + c.program;
    const std::string help = Output(program, "--help", dir);
    EXPECT_EQ(help.rfind(std::string("Usage: ") + c.program + " ", 0), 0u) << help;
    EXPECT_EQ(HelpOptions(help), accepted) << help;
    EXPECT_EQ(Output(program, "--version", dir),
              std::string(c.program) + " " + HOPSCAPE_VERSION + "\n");
  }
}

// The readers above find what they are meant to, so that an empty list on
// both sides cannot pass for agreement.
TEST(ProgramOptions, ReadersFindTheListedOptions) {
  EXPECT_EQ(HelpOptions("Usage: x --no\n\nOptions:\n  --a N  help --no\n  --b-c  more\n"),
            (Names{"--a", "--b-c"}));
  EXPECT_EQ(ManOptions(".SH SYNOPSIS\n.TP\n.B \\-\\-no\n.SH OPTIONS\nText \\-\\-no\n.TP\n"
                       ".BI \\-\\-a \" N\"\nhelp \\-\\-no\n.TP\n.B \\-\\-b\\-c\n.SH SEE ALSO\n"),
            (Names{"--a", "--b-c"}));
}

// The three programs read their arguments through one loop, each its own
// way: the desktop's options end at the first word of the command line, the
// playtester's games stand among its options, the runner takes nothing else.
TEST(ProgramOptions, TheOneLoopReadsEachProgramsArgumentsItsWay) {
  using Args = std::vector<std::string>;
  struct DesktopCase {
    Args Given;
    size_t Used;
    std::string Replay;
    bool Force;
  };
  const std::vector<DesktopCase> desktop = {
      {{}, 0, "", false},
      {{"game.agm", "--replay", "r"}, 0, "", false},
      {{"--replay", "r", "--force", "game.agm"}, 3, "r", true},
      {{"--force", "--replay", "r"}, 0, "", false},   // --force before --replay is the command line
      {{"--record", "a", "--replay"}, 2, "", false},  // an option without its value
      {{"--replay", "r", "-x"}, 2, "r", false},
  };
  for (const DesktopCase& c : desktop) {
    SCOPED_TRACE(::testing::PrintToString(c.Given));
    DesktopCommand command;
    EXPECT_EQ(ParseDesktopOptions(c.Given, command), c.Used);
    EXPECT_EQ(command.ReplayFile, c.Replay);
    EXPECT_EQ(command.Force, c.Force);
  }
  // A run opened by itself, as a double-click hands it over, is told by its name.
  const std::vector<std::pair<std::string, bool>> runNames = {
      {"best 75.82s.replay", true}, {"C:\\runs\\A.REPLAY", true}, {"x.hopscape-replay", true},
      {"game.agm", false},          {".replay", false},           {"replay", false},
      {"run.replay.agm", false},
  };
  for (const auto& [name, isRun] : runNames) EXPECT_EQ(IsRunFileName(name), isRun) << name;

  struct ErrorCase {
    Args Given;
    std::string Error;  // empty when taken
  };
  const std::vector<ErrorCase> solve = {
      {{"a.agm", "--json", "games", "--seed", "3"}, ""},
      {{"--json"}, "no game named"},
      {{"a.agm", "--out"}, "--out needs a value"},
      {{"--bogus", "a.agm"}, "unknown option '--bogus'"},
      {{"a.agm", "--seed", "x"}, "--seed needs a whole number"},
  };
  for (const ErrorCase& c : solve) {
    SCOPED_TRACE(::testing::PrintToString(c.Given));
    SolveCommand command;
    std::string error;
    EXPECT_EQ(ParseSolveArgs(c.Given, command, error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
    if (c.Error.empty()) {
      EXPECT_EQ(command.Paths, (Args{"a.agm", "games"}));
      EXPECT_TRUE(command.Json);
      EXPECT_EQ(command.Base.Seed, 3u);
    }
  }

  const std::vector<ErrorCase> sim = {
      {{"--seed", "4", "--library"}, ""},
      {{"game.agm"}, "unknown argument 'game.agm'"},
      {{"--trace"}, "--trace needs a value"},
  };
  for (const ErrorCase& c : sim) {
    SCOPED_TRACE(::testing::PrintToString(c.Given));
    SimOptions options;
    std::string error;
    EXPECT_EQ(ParseSimArgs(c.Given, "/prog", options, error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
  }
}

}  // namespace
}  // namespace hop::test
