// hopscape-solve: searches a game's level for a clear and writes its replay.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "services/replay_file.h"
#include "solve/solve_options.h"
#include "solve/solver.h"

namespace {

const char* const UsageLines =
    "Usage: hopscape-solve [OPTION]... GAME.agm\n"
    "       hopscape-solve --help | --version\n";

int Usage(const std::string& why) {
  std::cerr << "hopscape-solve: " << why << '\n' << UsageLines;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = hop::ProgramArguments(argc, argv);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "hopscape-solve " << HOPSCAPE_VERSION << '\n';
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << hop::HelpText(UsageLines,
                               "Searches a game's round for input that clears it, and can write "
                               "it as a replay.\n",
                               hop::TextsOf(hop::SolveOptionRules()));
    return 0;
  }
  hop::SolveCommand command;
  command.Options.ProgramDir = hop::ProgramFolder();
  std::string error;
  if (!hop::ParseSolveArgs(args, command, error)) return Usage(error);
  const hop::SolveOptions& o = command.Options;
  const std::string& outFile = command.OutFile;

  hop::SolveResult r = hop::Solve(o);
  if (r.Outcome == hop::SolveOutcome::LoadFailed) {
    std::cerr << "hopscape-solve: " << o.GamePath << ": " << r.Message << '\n';
    return 2;
  }
  std::printf("states explored: %lld in %.1f s\n", static_cast<long long>(r.StatesExplored),
              r.Seconds);
  std::printf("reachable space explored: %d of %d open cells\n", r.CellsVisited, r.CellsReachable);
  switch (r.Outcome) {
    case hop::SolveOutcome::Cleared:
      std::printf("clear found: %lld frames, time left at the goal %d of %d\n",
                  static_cast<long long>(r.Frames), r.TimeLeftAtGoal, r.TimeLimit);
      break;
    case hop::SolveOutcome::Impossible:
      std::printf("no clear: every reachable state explored\n");
      break;
    default:
      std::printf("no answer: the search budget was spent\n");
      if (!r.Message.empty()) std::printf("%s\n", r.Message.c_str());
      break;
  }
  for (const std::string& line : r.Findings) std::printf("%s\n", line.c_str());
  if (r.Outcome == hop::SolveOutcome::Cleared && !outFile.empty()) {
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << hop::ReplayText(r.Replay);
    if (!out) {
      std::cerr << "hopscape-solve: cannot write " << outFile << '\n';
      return 2;
    }
  }
  switch (r.Outcome) {
    case hop::SolveOutcome::Cleared:
      return 0;
    case hop::SolveOutcome::Impossible:
      return 1;
    default:
      return 3;
  }
}
