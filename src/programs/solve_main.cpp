// hopscape-solve: searches a game's level for a clear and writes its replay;
// several games, or folders of them, at once.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/whole_number.h"
#include "platform/instance.h"
#include "solve/command.h"

namespace {

int Usage(const std::string& why) {
  std::cerr << "hopscape-solve: " << why << "\n"
            << "usage: hopscape-solve [--report] [--json] [--out FILE] [--map FILE.png] [--seed N]"
               " [--budget SECONDS] [--max-states N] GAME.agm|FOLDER...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hop::SolveCommand command;
  hop::SolveOptions& o = command.Base;
  o.ProgramDir = hop::ProgramFolder();
  std::string& outFile = command.Out;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--report") {
      o.Report = true;
    } else if (a == "--json") {
      command.Json = true;
    } else if (a == "--out") {
      const std::string* v = value();
      if (!v) return Usage("--out needs a file");
      outFile = *v;
    } else if (a == "--map") {
      const std::string* v = value();
      if (!v) return Usage("--map needs a file");
      command.Map = *v;
    } else if (a == "--seed" || a == "--budget" || a == "--max-states") {
      const std::string* v = value();
      std::optional<int64_t> n = v ? hop::ParseWholeNumber(*v) : std::nullopt;
      if (!n) return Usage(a + " needs a whole number");
      if (a == "--seed") o.Seed = static_cast<uint64_t>(*n);
      if (a == "--budget") o.BudgetSeconds = static_cast<double>(*n);
      if (a == "--max-states") o.MaxStates = *n;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else {
      command.Paths.push_back(a);
    }
  }
  if (command.Paths.empty()) return Usage("no game named");
  return hop::RunSolveCommand(command);
}
