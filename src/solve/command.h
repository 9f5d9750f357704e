// hopscape-solve's work once its command line is read: one game, or every
// game under folders, printed as text or JSON.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "solve/solver.h"

namespace hop {

struct SolveCommand {
  SolveOptions Base;               // the budget and seed, the same for every game
  std::vector<std::string> Paths;  // games and folders
  std::string Out;                 // the replay; with folders, a folder of replays
  std::string Map;                 // the map picture; with folders, a folder of maps
  bool Json = false;
  bool Watch = false;  // solve again each time the game or a file it names changes
};

// The exit status of one game: 0 cleared, 1 no clear, 3 budget spent, 2 unreadable.
int ExitStatusOf(SolveOutcome outcome);
// The worse of two exit statuses: 2, then 3, then 1, then 0.
int WorseStatus(int a, int b);

// Every *.agm under `path` (itself when a file), sorted. False with `error`
// when `path` does not exist.
bool GamesUnder(const std::string& path, std::vector<std::string>& games, std::string& error);

// Runs the command; returns the exit status.
int RunSolveCommand(const SolveCommand& command);

// Solves the one game the command names and prints its report; returns its
// exit status. A search that `cancel` stops prints nothing and gives 3.
int SolveOneGame(const SolveCommand& command, const std::atomic<bool>* cancel = nullptr);

}  // namespace hop
