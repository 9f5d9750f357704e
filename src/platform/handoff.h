// Handing a game over to the running copy. One copy runs at a time; a copy
// started while another holds the single-copy lock sends the game it was
// started with to that copy and ends. The channel sits beside the lock (a
// socket on Linux, a named pipe on Windows), is open to this user alone and
// carries one message: one absolute UTF-8 path.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hop {

// The longest message taken, in bytes.
constexpr size_t HandoffMessageLimit = 4096;

// The path a message carries: the whole message, when it is valid UTF-8 of
// 1 to HandoffMessageLimit bytes, holds no NUL and no line break, and is an
// absolute path naming a file (no trailing separator). Else empty: the
// message is ignored.
std::string HandoffPathOf(std::string_view message);

// Where the channel of a lock file is: on Linux the socket beside the lock,
// or, when that path is too long for a socket, one named by its hash in a
// private folder of the user's under /tmp; on Windows the pipe's name.
std::string HandoffAddress(const std::string& lockPath);

// The running copy's end, opened once the lock is held and closed before it
// is given back. It never waits: Take collects what has fully arrived.
class HandoffListener {
 public:
  explicit HandoffListener(const std::string& lockPath);
  ~HandoffListener();
  HandoffListener(const HandoffListener&) = delete;
  HandoffListener& operator=(const HandoffListener&) = delete;

  // False when the channel could not be opened; such a listener takes nothing.
  bool Listening() const;
  // The paths handed over since the previous call, in their order.
  std::vector<std::string> Take();

  struct Channel;

 private:
  std::unique_ptr<Channel> channel_;
};

// Sends `path` to the copy listening beside `lockPath`. False when the path
// is not one a listener takes, or no copy of this user listens there.
bool HandOver(const std::string& lockPath, const std::string& path);

}  // namespace hop
