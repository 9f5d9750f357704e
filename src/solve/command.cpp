/*
 * Runs the solver over the games a command names and reports each outcome as text or JSON, with an
 * exit status. RunSolveCommand chooses between watching, one game (SolveOneGame) and many
 * (RunMany). RunMany turns every path into Job entries through AddGames and GamesUnder, lets two
 * worker threads claim them by a shared atomic index, and prints them on the calling thread in
 * their listed order. SolveJob is where each game is solved and its replay written; a failed write
 * raises that job's status, and statuses combine through WorseStatus, so the worst outcome of a
 * batch decides the exit status.
 */
#include "solve/command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/escape_text.h"
#include "core/paths.h"
#include "core/seconds.h"
#include "platform/files.h"
#include "solve/json_report.h"
#include "solve/resolve_on_change.h"

namespace hop {

namespace fs = std::filesystem;

namespace {

// One game of a run: where it came from, where its files go, what it gave.
struct Job {
  std::string Game;
  std::string Name;  // the game's path under the folder named, for its files
  // Output files asked for. SolveJob empties each one that was not written, so the reports show
  // null or nothing for it.
  std::string Replay, Map;
  SolveResult Result;
  // The exit status from ExitStatusOf, raised to 2 by a failed write.
  int Status = 0;
  std::string WriteError;
};

// Short verdicts for the text reports. Any outcome other than the first three, LoadFailed
// included, reads "unreadable".
const char* VerdictText(SolveOutcome o) {
  switch (o) {
    case SolveOutcome::Cleared:
      return "clear";
    case SolveOutcome::Impossible:
      return "no clear";
    case SolveOutcome::BudgetSpent:
      return "out of budget";
    default:
      return "unreadable";
  }
}

// Solves one job with the command's shared options, filling in this game's path, map file and
// `cancel`. JSON output turns on measuring, so that SolveJson can report the reach figures.
void SolveJob(const SolveCommand& c, Job& job, const std::atomic<bool>* cancel = nullptr) {
  SolveOptions o = c.Base;
  o.Cancel = cancel;
  o.GamePath = job.Game;
  o.MapFile = job.Map;
  if (c.Json) o.Measure = true;
  // Checked before any work, so games reached after an interrupt are not searched: they are marked
  // stopped with status 3 and name no files.
  if (o.Interrupt && o.Interrupt->load()) {
    // Asked to end: the games not begun are not begun.
    job.Result.Outcome = SolveOutcome::BudgetSpent;
    job.Result.Limit = SearchLimit::Stopped;
    job.Result.Message = "interrupted";
    job.Status = 3;
    job.Map.clear();
    job.Replay.clear();
    return;
  }
  // The folders named for several games' files are made as they are needed.
  std::error_code ec;
  // Only jobs that have a Name, which AddGames gives them, get their parent folder made: for
  // example, out/w1 for out/w1/a.hopscape-replay. Errors go to `ec` and are not reported here, so
  // a folder that cannot be made shows up later as a failed write.
  auto makeFolder = [&](const std::string& file) {
    if (!job.Name.empty()) fs::create_directories(fs::path(PathOf(file)).parent_path(), ec);
  };
  if (!job.Map.empty()) makeFolder(job.Map);
  job.Result = Solve(o);
  job.Status = ExitStatusOf(job.Result.Outcome);
  // A cancelled search writes no replay and keeps its file names; SolveOneGame returns 3 for it
  // without printing.
  if (cancel && cancel->load()) return;
  // A map asked for and drawn but not written is a failure of its own.
  if (!job.Map.empty() && !job.Result.MapWritten && !job.Result.MapNote.empty()) {
    job.WriteError = job.Result.MapNote;
    job.Status = 2;
  }
  // From here on, Map is non-empty only when the map was written, and the reports rely on that.
  if (!job.Result.MapWritten) job.Map.clear();
  if (job.Result.Outcome == SolveOutcome::Cleared && !job.Replay.empty()) {
    makeFolder(job.Replay);
    try {
      // Written only for a clear. A throw is appended to any map error, for example "<map note>;
      // cannot write out/a.hopscape-replay: <reason>", and sets status 2.
      ReplaceFileAtomically(job.Replay, ReplayText(job.Result.Replay));
    } catch (const std::exception& e) {
      job.WriteError = (job.WriteError.empty() ? "" : job.WriteError + "; ") + "cannot write " +
                       job.Replay + ": " + e.what();
      job.Status = 2;
      job.Replay.clear();
    }
  } else {
    job.Replay.clear();
  }
}

// A measured time as the reports have always shown it. Every report goes
// through std::cout, which the console layer makes readable on any console.
std::string OneDecimal(double seconds) {
  // Rounds to one decimal: for example, 2.36 gives "2.4".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// The report of one game alone, as the solver has always printed it.
void PrintOne(const Job& job, const SolveOptions& options) {
  // Only SolveOneGame calls this, and never for LoadFailed, so the default branch below covers a
  // spent budget.
  const SolveResult& r = job.Result;
  std::cout << "states explored: " << r.StatesExplored << " in " << OneDecimal(r.Seconds) << " s\n";
  std::cout << "reachable space explored: " << r.CellsVisited << " of " << r.CellsReachable
            << " open cells\n";
  switch (r.Outcome) {
    case SolveOutcome::Cleared:
      std::cout << "clear found: " << r.Frames << " frames (" << PassesAsSeconds(r.Frames)
                << " s), time left at the goal " << r.TimeLeftAtGoal << " of " << r.TimeLimit
                << '\n';
      break;
    case SolveOutcome::Impossible:
      std::cout << "no clear: "
                << (r.Message.empty() ? "every reachable state explored" : PrintableText(r.Message))
                << '\n';
      break;
    default:
      std::cout << "no answer: the search budget was spent\n";
      // The limit line appears only when a specific limit stopped the search.
      if (r.Limit != SearchLimit::None) std::cout << "limit met: " << LimitText(r, options) << '\n';
      if (!r.Message.empty()) std::cout << PrintableText(r.Message) << '\n';
      break;
  }
  // Findings and the map note follow whatever the verdict.
  for (const std::string& line : r.Findings) std::cout << PrintableText(line) << '\n';
  if (!r.MapNote.empty()) std::cout << PrintableText(r.MapNote) << '\n';
  std::cout.flush();
}

// One game of several, on one line.
void PrintLine(const Job& job, const SolveOptions& options) {
  const SolveResult& r = job.Result;
  // Builds, for example, "w1/a.agm: clear in 480 frames, 12 of 60 left (9120 states, 2.4 s)". An
  // unreadable game shows its message instead of the counts.
  std::string line = job.Game + ": " + VerdictText(r.Outcome);
  if (r.Outcome == SolveOutcome::Cleared) {
    line += " in " + std::to_string(r.Frames) + " frames, " + std::to_string(r.TimeLeftAtGoal) +
            " of " + std::to_string(r.TimeLimit) + " left";
  }
  if (r.Outcome == SolveOutcome::LoadFailed) {
    line += ": " + r.Message;
  } else {
    line += " (" + std::to_string(r.StatesExplored) + " states, " + OneDecimal(r.Seconds) + " s)";
  }
  if (r.Outcome == SolveOutcome::BudgetSpent && r.Limit != SearchLimit::None) {
    line += "; limit met: " + LimitText(r, options);
  }
  if (!job.WriteError.empty()) line += "; " + job.WriteError;
  // The whole line goes through PrintableText, and std::endl flushes it, so each game appears as
  // soon as it is printed.
  std::cout << PrintableText(line) << std::endl;
}

void PrintTable(const std::vector<Job>& jobs, int status) {
  std::vector<std::string> names;
  // Starts at 4, the width of the "game" header, and widens to the longest printable name.
  size_t width = 4;
  for (const Job& job : jobs) {
    names.push_back(PrintableText(job.Game));
    width = std::max(width, names.back().size());
  }
  const int w = static_cast<int>(width);
  // Columns: the names left, the verdict left, the numbers right.
  auto row = [w](const std::string& game, const std::string& verdict, const std::string& frames,
                 const std::string& left, const std::string& states, const std::string& seconds) {
    // std::left and std::right stay set, but setw holds for the next field only, so each field
    // gets its own setw. A value longer than its width pushes the later columns right.
    std::cout << std::left << std::setw(w) << game << "  " << std::setw(13) << verdict << "  "
              << std::right << std::setw(7) << frames << "  " << std::setw(9) << left << "  "
              << std::setw(10) << states << "  " << std::setw(7) << seconds << '\n';
  };
  std::cout << '\n';
  row("game", "verdict", "frames", "time left", "states", "seconds");
  int counts[4] = {0, 0, 0, 0};  // clear, no clear, out of budget, unreadable
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const SolveResult& r = job.Result;
    const bool cleared = r.Outcome == SolveOutcome::Cleared;
    const std::string frames = cleared ? std::to_string(r.Frames) : "-";
    const std::string left = cleared ? std::to_string(r.TimeLeftAtGoal) : "-";
    row(names[i], VerdictText(r.Outcome), frames, left, std::to_string(r.StatesExplored),
        OneDecimal(r.Seconds));
    // Tallied by the outcome's numeric value, so the four counts follow SolveOutcome's order, as
    // the comment on counts lists it.
    counts[static_cast<int>(r.Outcome)]++;
  }
  std::cout << jobs.size() << " games: " << counts[0] << " clear, " << counts[1] << " no clear, "
            << counts[2] << " out of budget, " << counts[3] << " unreadable; exit status " << status
            << std::endl;
}

std::string SummaryJson(const std::vector<Job>& jobs, int status) {
  // The same tally as PrintTable, given as one JSON object after the per-game lines.
  int counts[4] = {0, 0, 0, 0};
  for (const Job& job : jobs) counts[static_cast<int>(job.Result.Outcome)]++;
  return "{\"summary\":{\"games\":" + std::to_string(jobs.size()) +
         ",\"clear\":" + std::to_string(counts[0]) + ",\"no-clear\":" + std::to_string(counts[1]) +
         ",\"budget-spent\":" + std::to_string(counts[2]) +
         ",\"unreadable\":" + std::to_string(counts[3]) +
         ",\"exit_status\":" + std::to_string(status) + "}}";
}

// Games named `from` (a folder or a file) and their names under it.
void AddGames(const std::string& from, const SolveCommand& c, std::vector<Job>& jobs) {
  std::vector<std::string> games;
  std::string error;
  // A path that cannot be read becomes one LoadFailed job with status 2, so it is listed and
  // counted like a game.
  if (!GamesUnder(from, games, error)) {
    Job job;
    job.Game = from;
    job.Result.Outcome = SolveOutcome::LoadFailed;
    job.Result.Message = error;
    job.Status = 2;
    jobs.push_back(std::move(job));
    return;
  }
  std::error_code ec;
  const bool folder = fs::is_directory(PathOf(from), ec);
  // A folder with no games is also a failure. A file named directly is taken whatever its
  // extension.
  if (folder && games.empty()) {
    Job job;
    job.Game = from;
    job.Result.Outcome = SolveOutcome::LoadFailed;
    job.Result.Message = "no *.agm game under it";
    job.Status = 2;
    jobs.push_back(std::move(job));
    return;
  }
  for (const std::string& game : games) {
    Job job;
    job.Game = game;
    // Names mirror the folder: from "levels", the game "levels/w1/a.agm" gets "w1/a", so its
    // replay goes to <Out>/w1/a.hopscape-replay and its map to <Map>/w1/a.png. A file named
    // directly keeps only its stem.
    fs::path name = folder ? fs::path(PathOf(game)).lexically_relative(PathOf(from))
                           : fs::path(PathOf(game)).filename();
    name.replace_extension();
    job.Name = name.generic_string();
    if (!c.Out.empty()) job.Replay = c.Out + "/" + job.Name + ".hopscape-replay";
    if (!c.Map.empty()) job.Map = c.Map + "/" + job.Name + ".png";
    jobs.push_back(std::move(job));
  }
}

int RunMany(const SolveCommand& c) {
  std::vector<Job> jobs;
  for (const std::string& path : c.Paths) AddGames(path, c, jobs);
  // Per job: 0 waits to be solved, 1 failed to load (only AddGames presets status 2), and 2 is
  // finished and ready to print.
  std::vector<uint8_t> done(jobs.size(), 0);
  for (size_t i = 0; i < jobs.size(); ++i) done[i] = jobs[i].Status == 2;  // named nothing
  std::mutex m;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  // Two workers: the machines the games are checked on have two cores.
  auto work = [&] {
    // Each increment of `next` hands out a distinct index, so exactly one worker takes each job.
    // Jobs that failed to load are only marked done.
    for (size_t i; (i = next++) < jobs.size();) {
      if (!done[i]) SolveJob(c, jobs[i]);
      std::lock_guard<std::mutex> lock(m);
      // Set under the same lock the printing loop waits with, so no wake-up is lost between its
      // check and its wait.
      done[i] = 2;
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // At most two, and none when the list is empty.
  for (size_t w = 0; w < std::min<size_t>(2, jobs.size()); ++w) workers.emplace_back(work);
  int status = 0;
  // Printed in the games' order as each is done.
  for (size_t i = 0; i < jobs.size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(m);
      // Waits for job i even when later jobs have already finished, so the output follows the
      // listed order.
      finished.wait(lock, [&] { return done[i] == 2; });
    }
    const Job& job = jobs[i];
    status = WorseStatus(status, job.Status);
    if (c.Json) {
      std::cout << SolveJson(job.Game, job.Result, job.Status, job.Replay, job.Map) << '\n';
    } else {
      PrintLine(job, c.Base);
    }
    std::cout.flush();
  }
  // Joined only after every job has been printed, and before the summary.
  for (std::thread& t : workers) t.join();
  if (c.Json) {
    std::cout << SummaryJson(jobs, status) << std::endl;
  } else {
    PrintTable(jobs, status);
  }
  return status;
}

}  // namespace

// LoadFailed and any other outcome give 2.
int ExitStatusOf(SolveOutcome outcome) {
  switch (outcome) {
    case SolveOutcome::Cleared:
      return 0;
    case SolveOutcome::Impossible:
      return 1;
    case SolveOutcome::BudgetSpent:
      return 3;
    default:
      return 2;
  }
}

int WorseStatus(int a, int b) {
  // Ranks 2 highest, then 3, 1 and 0; any other status ranks with 0. For example, WorseStatus(3,
  // 1) is 3 and WorseStatus(1, 2) is 2. On a tie, `a` is kept.
  auto rank = [](int s) { return s == 2 ? 3 : s == 3 ? 2 : s == 1 ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

bool GamesUnder(const std::string& path, std::vector<std::string>& games, std::string& error) {
  std::error_code ec;
  const fs::path root(PathOf(path));
  // An existing path that is not a folder is passed through unchanged, whatever its extension.
  if (!fs::is_directory(root, ec)) {
    if (!fs::exists(root, ec)) {
      error = "no such game or folder";
      return false;
    }
    games.push_back(path);
    return true;
  }
  std::vector<std::string> found;
  // The walk stops at the first error, including one from is_regular_file. Any error fails the
  // whole call, and what was found so far is dropped.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".agm") {
      found.push_back(it->path().generic_string());
    }
  }
  if (ec) {
    error = "cannot read the folder: " + ec.message();
    return false;
  }
  // Sorted, so games run and print in the same order however the folder lists them. The results
  // are appended to `games` without clearing it.
  std::sort(found.begin(), found.end());
  games.insert(games.end(), found.begin(), found.end());
  return true;
}

int RunSolveCommand(const SolveCommand& c) {
  std::error_code ec;
  if (c.Watch) return WatchGame(c, WatchTiming{}, nullptr);
  // A single path that is a folder still goes through RunMany, so its games get output files of
  // their own and the summary table.
  if (c.Paths.size() != 1 || fs::is_directory(PathOf(c.Paths[0]), ec)) return RunMany(c);
  return SolveOneGame(c);
}

int SolveOneGame(const SolveCommand& c, const std::atomic<bool>* cancel) {
  Job job;
  job.Game = c.Paths[0];
  // Out and Map serve as the file names themselves. Name stays empty, so no folders are made for
  // them.
  job.Replay = c.Out;
  job.Map = c.Map;
  SolveJob(c, job, cancel);
  // A cancelled search prints nothing and gives 3.
  if (cancel && cancel->load()) return 3;
  const SolveResult& r = job.Result;
  if (r.Outcome == SolveOutcome::LoadFailed) {
    std::cerr << "hopscape-solve: " << PrintableText(job.Game + ": " + r.Message) << '\n';
  }
  if (!job.WriteError.empty()) {
    std::cerr << "hopscape-solve: " << PrintableText(job.WriteError) << '\n';
  }
  // JSON is printed even for an unreadable game. The text report is left out then, because stderr
  // already has the message.
  if (c.Json) {
    std::cout << SolveJson(job.Game, r, job.Status, job.Replay, job.Map) << std::endl;
  } else if (r.Outcome != SolveOutcome::LoadFailed) {
    PrintOne(job, c.Base);
  }
  return job.Status;
}

}  // namespace hop
