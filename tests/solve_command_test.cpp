// hopscape-solve's command line: which numbers its options take.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace hop::test {
namespace {

// Runs the solver on a game that does not exist, so that a command line it
// takes ends at the load, before any search; returns what it wrote to stderr.
std::string SolverComplaint(const TempDir& dir, const std::vector<std::string>& args) {
  std::string cmd = std::string(HOPSCAPE_BINARY_DIR) + "/hopscape-solve";
  for (const std::string& a : args) cmd += " '" + a + "'";
  const std::string err = dir.Str() + "/stderr.txt";
  cmd += " '" + dir.Str() + "/nosuch.agm' >/dev/null 2>'" + err + "'";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << cmd;
  return ReadFile(err);
}

TEST(SolveCommand, NumbersAreDigitsOnly) {
  struct Case {
    std::vector<std::string> Args;
    bool Taken;
  };
  const std::vector<Case> cases = {
      {{"--seed", "12"}, true},
      {{"--seed", "0099", "--budget", "0", "--max-states", "9223372036854775807"}, true},
      {{"--seed", "-1"}, false},
      {{"--seed", "-0"}, false},
      {{"--seed", "+1"}, false},
      {{"--seed", " 1"}, false},
      {{"--budget", "1.5"}, false},
      {{"--budget", "60s"}, false},
      {{"--max-states", "9223372036854775808"}, false},
      {{"--max-states", ""}, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const std::string complaint = SolverComplaint(dir, c.Args);
    EXPECT_EQ(complaint.find("needs a whole number") == std::string::npos, c.Taken) << complaint;
    if (c.Taken) {
      EXPECT_NE(complaint.find("nosuch.agm"), std::string::npos) << complaint;
    }
  }
}

}  // namespace
}  // namespace hop::test
