#include "solve/resolve_on_change.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "core/escape_text.h"
#include "core/paths.h"
#include "game/loader.h"

namespace hop {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A file as seen from outside: there or not, its size and its time.
struct Look {
  bool There = false;
  uintmax_t Size = 0;
  fs::file_time_type::rep Time = 0;
  bool operator==(const Look&) const = default;
};

std::vector<Look> LookAt(const std::vector<std::string>& files) {
  std::vector<Look> looks;
  for (const std::string& file : files) {
    std::error_code ec;
    Look look;
    const fs::path path = PathOf(file);
    if (fs::is_regular_file(path, ec)) {
      look.There = true;
      look.Size = fs::file_size(path, ec);
      look.Time = fs::last_write_time(path, ec).time_since_epoch().count();
    }
    looks.push_back(look);
  }
  return looks;
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool Interrupted(const SolveCommand& c) {
  return c.Base.Interrupt && c.Base.Interrupt->load(std::memory_order_relaxed);
}

// Waits until the files have held still for the settling time: an editor
// may write a file in parts, or several files one after another. Ends
// early when the program is interrupted.
std::vector<Look> Settled(const SolveCommand& c, const std::vector<std::string>& files,
                          const WatchTiming& timing, std::vector<Look> now) {
  auto since = Clock::now();
  while (!Interrupted(c)) {
    Pause(timing.StepSeconds);
    std::vector<Look> next = LookAt(files);
    if (next != now) {
      now = std::move(next);
      since = Clock::now();
    } else if (std::chrono::duration<double>(Clock::now() - since).count() >=
               timing.SettleSeconds) {
      return now;
    }
  }
  return now;
}

fs::path Resolved(const std::string& file) {
  std::error_code ec;
  return fs::absolute(PathOf(file), ec).lexically_normal();
}

// Solves once on a thread of its own while the files are watched: a change
// stops the search, which would answer for a game that is no more. True
// when the search ran to its answer (`status`).
bool SolveWhileWatching(const SolveCommand& c, const std::vector<std::string>& files,
                        const std::vector<Look>& seen, const WatchTiming& timing, int& status) {
  std::atomic<bool> cancel{false};
  std::mutex m;
  std::condition_variable finished;
  bool done = false;
  std::thread solver([&] {
    const int s = SolveOneGame(c, &cancel);
    std::lock_guard<std::mutex> lock(m);
    status = s;
    done = true;
    finished.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
      const auto wait = std::chrono::duration<double>(timing.PollSeconds);
      if (finished.wait_for(lock, wait, [&] { return done; })) break;
      if (LookAt(files) != seen) cancel = true;
    }
  }
  solver.join();
  return !cancel;
}

}  // namespace

std::string WatchMapFor(const std::string& game) {
  std::string base = game;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".agm") == 0)
    base.resize(base.size() - 4);
  return base + ".map.png";
}

std::vector<std::string> WatchedFiles(const std::string& game) {
  std::vector<std::string> files{game};
  std::vector<std::string> names;
  try {
    names = GameNamedFiles(game);
  } catch (const std::exception&) {
    return files;  // unreadable: the game alone, until it reads again
  }
  const fs::path folder = PathOf(game).parent_path();
  for (const std::string& name : names) {
    const fs::path path = PathOf(name);
    files.push_back(TextOf(path.is_absolute() ? path : folder / path));
  }
  return files;
}

int WatchGame(const SolveCommand& command, const WatchTiming& timing,
              const std::function<bool(int status)>& goOn) {
  std::error_code ec;
  if (command.Paths.size() != 1 || !fs::is_regular_file(PathOf(command.Paths[0]), ec)) {
    std::cerr << "hopscape-solve: --watch needs one game file\n";
    return 2;
  }
  SolveCommand c = command;
  const std::string game = c.Paths[0];
  const std::string shown = PrintableText(game);
  if (c.Map.empty()) c.Map = WatchMapFor(game);
  std::vector<std::string> files = WatchedFiles(game);
  // The map is written again and again: never over the game or its files.
  for (const std::string& file : files) {
    if (Resolved(file) == Resolved(c.Map)) {
      std::cerr << "hopscape-solve: the map " << PrintableText(c.Map) << " would overwrite "
                << PrintableText(file) << '\n';
      return 2;
    }
  }
  std::vector<Look> seen = LookAt(files);
  int status = 2;
  // A signal ends the watch, whatever it is doing: the search it stops
  // ends the watch too, not only that search.
  for (;;) {
    if (!SolveWhileWatching(c, files, seen, timing, status)) {
      std::cout << shown << " changed during the search: solving it again" << std::endl;
    } else {
      std::cout.flush();
      if (Interrupted(c) || (goOn && !goOn(status))) return status;
      std::cout << "watching " << shown << " and the files it names (Ctrl+C stops)" << std::endl;
      std::cout.flush();
      for (std::vector<Look> now = seen; now == seen && !Interrupted(c); now = LookAt(files)) {
        Pause(timing.PollSeconds);
      }
      if (Interrupted(c)) return status;
      std::cout << shown << " changed: solving it again" << std::endl;
    }
    std::cout.flush();
    Settled(c, files, timing, LookAt(files));
    if (Interrupted(c)) return status;
    files = WatchedFiles(game);  // the game may name other files now
    seen = LookAt(files);
  }
}

}  // namespace hop
