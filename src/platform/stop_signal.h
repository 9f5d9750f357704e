// The signals that ask a process to end (Ctrl+C, a closed terminal, kill;
// on Windows Ctrl+C, Ctrl+Break and a closed console) turned into a flag the program looks at, so
// that it ends by its own way and removes the temporary files it made. A second signal ends the
// process at once.
#pragma once

#include <atomic>
#include <thread>

namespace hop {

class StopSignals {
 public:
  // From now on, for this thread and the threads it starts afterwards.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& Flag() const { return flag_; }
  // The signal that came; 0 for none.
  int Signal() const { return signal_; }

 private:
  friend struct StopSignalsAccess;  // the Windows console's handler
  std::atomic<bool> flag_{false};
  std::atomic<int> signal_{0};
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace hop
