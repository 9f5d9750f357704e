// The signals are blocked in every thread and taken by one that waits for
// them: nothing runs inside a signal handler.
#include "platform/stop_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

namespace hop {

namespace {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this, set] {
    while (!done_) {
      const timespec wait{0, 100'000'000};
      const int s = sigtimedwait(&set, nullptr, &wait);
      if (s <= 0) continue;
      if (flag_) ::_exit(128 + s);  // asked twice: no more waiting
      signal_ = s;
      flag_ = true;
    }
  });
}

StopSignals::~StopSignals() {
  done_ = true;
  if (watcher_.joinable()) watcher_.join();
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace hop
