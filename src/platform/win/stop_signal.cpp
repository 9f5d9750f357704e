// The console's Ctrl+C, Ctrl+Break and its closing (or the session's end)
// turned into the flag. The system calls the handler on a thread of its own;
// for a closing console it ends the process when the handler returns, so
// the handler waits there until the program has ended its way (and removed
// its temporary folders), within the few seconds the system allows.
#include "platform/stop_signal.h"

#include <windows.h>

#include <chrono>
#include <csignal>

namespace hop {

namespace {

// The console calls a plain function: the one StopSignals of the process
// is where it finds the flag.
std::atomic<StopSignals*>& Current() {
  static std::atomic<StopSignals*> current{nullptr};
  return current;
}

// What the system gives a handler for a closing console, less a margin.
constexpr auto kCloseWait = std::chrono::milliseconds(4500);

}  // namespace

// Reached through the friend below: sets the flag as the POSIX watcher does.
struct StopSignalsAccess {
  static BOOL WINAPI Handle(DWORD event) {
    StopSignals* s = Current().load();
    if (!s) return FALSE;
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (s->flag_ && !closing) ::ExitProcess(128 + SIGINT);  // asked twice: no more waiting
    s->signal_ = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
    s->flag_ = true;
    if (closing) {
      const auto until = std::chrono::steady_clock::now() + kCloseWait;
      while (!s->done_ && std::chrono::steady_clock::now() < until) ::Sleep(20);
    }
    return TRUE;
  }
};

StopSignals::StopSignals() {
  Current().store(this);
  ::SetConsoleCtrlHandler(&StopSignalsAccess::Handle, TRUE);
}

StopSignals::~StopSignals() {
  done_ = true;
  ::SetConsoleCtrlHandler(&StopSignalsAccess::Handle, FALSE);
  Current().store(nullptr);
}

}  // namespace hop
