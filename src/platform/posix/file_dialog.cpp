/*
 * Runs an outside file-choosing program (zenity, or kdialog when zenity cannot be started) as a
 * child process with its standard output piped back, and takes the chosen path from that output.
 * RunProgram tells a choice, a cancel and a program that never started apart. The open and save
 * functions try each program in turn and set `unavailable` only when neither starts.
 */
#include "platform/sdl/file_dialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// The current environment, handed to the child by posix_spawnp.
extern char** environ;

namespace hop {

namespace {

// Only NotStarted moves on to the next program; Cancelled ends the dialog with an empty result.
enum class DialogRun { Chosen, Cancelled, NotStarted };

// Starts the dialog program directly (no shell, so no text of ours is ever
// parsed as a command) and reads the chosen path from its output.
DialogRun RunProgram(const std::vector<std::string>& args, std::string& chosen) {
  int out[2];
  if (::pipe(out) != 0) return DialogRun::NotStarted;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its output into the pipe, and both original ends are closed in the child so
  // that only its standard output holds the write end.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end is already closed here; otherwise the read loop below would never see
  // end of file.
  if (rc != 0) {
    ::close(out[0]);
    return DialogRun::NotStarted;
  }
  std::string text;
  char buf[1024];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  // Waits for the child even when a signal interrupts the wait, so no zombie stays behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 127: the program could not be run after all.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return DialogRun::NotStarted;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Trailing newlines were stripped first, so the output "/home/u/a.gif\n" yields "/home/u/a.gif";
  // a non-zero exit (the user cancelled) or empty output counts as a cancel.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return DialogRun::Cancelled;
  chosen = text;
  return DialogRun::Chosen;
}

}  // namespace

std::string RunFileDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          bool& unavailable) {
  unavailable = false;
  // A trailing slash makes the folder itself the starting point, so "/home/u" becomes "/home/u/".
  std::string folder =
      initialDir.empty() || initialDir.back() == '/' ? initialDir : initialDir + "/";
  std::string chosen;
  DialogRun run =
      RunProgram({"zenity", "--file-selection", "--title=" + title,
                  "--file-filter=" + filterName + " | " + pattern, "--filename=" + folder},
                 chosen);
  if (run == DialogRun::NotStarted) {
    // kdialog needs a starting folder, so an empty one becomes ".".
    run = RunProgram({"kdialog", "--title", title, "--getopenfilename",
                      folder.empty() ? std::string(".") : folder, pattern + "|" + filterName},
                     chosen);
  }
  if (run == DialogRun::NotStarted) {
    unavailable = true;
    return {};
  }
  return run == DialogRun::Chosen ? chosen : std::string();
}

std::string RunSaveDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName, bool& unavailable) {
  unavailable = false;
  const std::string folder =
      initialDir.empty() || initialDir.back() == '/' ? initialDir : initialDir + "/";
  // The folder joined with the suggested name: "/home/u/" and "run.rec" give "/home/u/run.rec".
  const std::string offered = folder + suggestedName;
  std::string chosen;
  DialogRun run =
      RunProgram({"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=" + title,
                  "--file-filter=" + filterName + " | " + pattern, "--filename=" + offered},
                 chosen);
  if (run == DialogRun::NotStarted) {
    run = RunProgram(
        {"kdialog", "--title", title, "--getsavefilename", offered, pattern + "|" + filterName},
        chosen);
  }
  if (run == DialogRun::NotStarted) {
    unavailable = true;
    return {};
  }
  return run == DialogRun::Chosen ? chosen : std::string();
}

}  // namespace hop
