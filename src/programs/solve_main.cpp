// hopscape-solve: searches a game's level for a clear and writes its replay.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/whole_number.h"
#include "platform/instance.h"
#include "services/replay_file.h"
#include "solve/solver.h"

namespace {

int Usage(const std::string& why) {
  std::cerr << "hopscape-solve: " << why << "\n"
            << "usage: hopscape-solve [--report] [--out FILE] [--seed N] [--budget SECONDS]"
               " [--max-states N] GAME.agm\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hop::SolveOptions o;
  o.ProgramDir = hop::ProgramFolder();
  std::string outFile;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--report") {
      o.Report = true;
    } else if (a == "--out") {
      const std::string* v = value();
      if (!v) return Usage("--out needs a file");
      outFile = *v;
    } else if (a == "--seed" || a == "--budget" || a == "--max-states") {
      const std::string* v = value();
      std::optional<int64_t> n = v ? hop::ParseWholeNumber(*v) : std::nullopt;
      if (!n) return Usage(a + " needs a whole number");
      if (a == "--seed") o.Seed = static_cast<uint64_t>(*n);
      if (a == "--budget") o.BudgetSeconds = static_cast<double>(*n);
      if (a == "--max-states") o.MaxStates = *n;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else if (o.GamePath.empty()) {
      o.GamePath = a;
    } else {
      return Usage("one game at a time");
    }
  }
  if (o.GamePath.empty()) return Usage("no game named");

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
