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

#include "core/limits.h"

namespace hop {

// The path a message carries: the whole message, when it is valid UTF-8 of
// 1 to HandoffMessageLimit bytes, holds no NUL and no line break, and is an
// absolute path naming a file (no trailing separator). Else empty: the
// message is ignored.
std::string HandoffPathOf(std::string_view message);

// Where the channel of a lock file is: on Linux the socket beside the lock,
// or, when that path is too long for a socket, one named by its hash in the
// user's runtime folder ($XDG_RUNTIME_DIR, when it is the user's own), else
// in a private folder of the user's under /tmp; on Windows the pipe's name.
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
  // Why it could not be opened when that is worth saying (its folder is
  // another user's); empty otherwise.
  const std::string& Problem() const;
  // The paths handed over since the previous call, in their order.
  std::vector<std::string> Take();

  struct Channel;

 private:
  std::unique_ptr<Channel> channel_;
};

// Sends `path` to the copy listening beside `lockPath`. False when the path
// is not one a listener takes, or no copy of this user listens there.
bool HandOver(const std::string& lockPath, const std::string& path);

// The channel's folder when it is not the user's own, so that no game can be
// handed over beside `lockPath` (another user made it first); empty when
// nothing stands in the way.
std::string HandoffProblem(const std::string& lockPath);

}  // namespace hop
