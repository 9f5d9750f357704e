// The hand-over channel on Linux: a Unix stream socket beside the lock file,
// open to its owner only (mode 0600, and every peer's user checked). Each
// connection carries one message and ends; the listener reads what has
// arrived and never waits.
#include "platform/handoff.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "core/fnv.h"
#include "core/hex.h"
#include "platform/system.h"

namespace hop {

namespace {

using Clock = std::chrono::steady_clock;

// A client that has not sent its whole message by then is dropped, so a
// stuck one holds nothing for long.
constexpr auto PendingLimit = std::chrono::seconds(2);
constexpr size_t MostPending = 8;
constexpr int MostAcceptsAtOnce = 16;

// The longest socket path, its closing NUL left out.
constexpr size_t SocketPathRoom = sizeof(sockaddr_un{}.sun_path) - 1;

std::string SocketBeside(const std::string& lockPath) {
  const std::string lock = ".lock";
  if (lockPath.ends_with(lock)) return lockPath.substr(0, lockPath.size() - lock.size()) + ".sock";
  return lockPath + ".sock";
}

std::string FallbackFolder() { return "/tmp/hopscape-" + std::to_string(::geteuid()); }

bool InFallbackFolder(const std::string& address) {
  return address.starts_with(FallbackFolder() + "/");
}

// A real folder of this user's that no one else may enter: /tmp is shared,
// and a folder someone else made there must not be used.
bool PrivateFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool SocketAddress(const std::string& path, sockaddr_un& out) {
  if (path.empty() || path.size() > SocketPathRoom) return false;
  out = sockaddr_un{};
  out.sun_family = AF_UNIX;
  std::memcpy(out.sun_path, path.data(), path.size());
  return true;
}

// The process at the other end runs as this user (as it was when it connected
// or listened).
bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
         cred.uid == ::geteuid();
}

}  // namespace

std::string HandoffAddress(const std::string& lockPath) {
  std::string beside = SocketBeside(lockPath);
  if (beside.size() <= SocketPathRoom) return beside;
  const std::string name = HexOfNumber(Fnv1a64(beside), 16);
  // The user's own runtime folder, as the base-directory rules give it,
  // before anything in the shared /tmp.
  const std::string runtime = EnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/') {
    std::string inRuntime = runtime + "/hopscape-" + name + ".sock";
    if (inRuntime.size() <= SocketPathRoom && PrivateFolder(runtime)) return inRuntime;
  }
  return FallbackFolder() + "/" + name + ".sock";
}

std::string HandoffProblem(const std::string& lockPath) {
  const std::string address = HandoffAddress(lockPath);
  if (!InFallbackFolder(address) || PrivateFolder(FallbackFolder())) return {};
  return FallbackFolder();
}

struct HandoffListener::Channel {
  struct Client {
    int Fd;
    std::string Bytes;
    Clock::time_point Since;
  };
  int Fd = -1;
  std::string Path;
  std::string Problem;
  std::vector<Client> Clients;

  ~Channel() {
    for (const Client& c : Clients) ::close(c.Fd);
    if (Fd >= 0) {
      ::close(Fd);
      ::unlink(Path.c_str());
    }
  }
};

HandoffListener::HandoffListener(const std::string& lockPath)
    : channel_(std::make_unique<Channel>()) {
  const std::string path = HandoffAddress(lockPath);
  sockaddr_un address;
  if (!SocketAddress(path, address)) return;
  if (InFallbackFolder(path)) {
    ::mkdir(FallbackFolder().c_str(), 0700);
    if (!PrivateFolder(FallbackFolder())) {
      channel_->Problem =
          "the folder " + FallbackFolder() + " is not this user's own (a folder of mode 0700)";
      return;
    }
  }
  // The lock is ours: a socket found here is one a copy that ended left behind.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return;
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  // Connecting needs write permission on the socket: the owner's alone.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, static_cast<int>(MostPending)) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return;
  }
  channel_->Fd = fd;
  channel_->Path = path;
}

HandoffListener::~HandoffListener() = default;

bool HandoffListener::Listening() const { return channel_->Fd >= 0; }

const std::string& HandoffListener::Problem() const { return channel_->Problem; }

std::vector<std::string> HandoffListener::Take() {
  std::vector<std::string> paths;
  Channel& ch = *channel_;
  if (ch.Fd < 0) return paths;
  const Clock::time_point now = Clock::now();
  for (int i = 0; i < MostAcceptsAtOnce; ++i) {
    const int fd = ::accept4(ch.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (ch.Clients.size() >= MostPending || !PeerIsUs(fd)) {
      ::close(fd);
      continue;
    }
    ch.Clients.push_back({fd, {}, now});
  }
  for (size_t i = 0; i < ch.Clients.size();) {
    Channel::Client& c = ch.Clients[i];
    bool finished = false;
    char buffer[1024];
    for (;;) {
      const ssize_t n = ::recv(c.Fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.Bytes.append(buffer, static_cast<size_t>(n));
        finished = c.Bytes.size() > HandoffMessageLimit;  // too long: dropped unread
        if (finished) break;
        continue;
      }
      if (n == 0) {  // the client's end of the message
        if (std::string path = HandoffPathOf(c.Bytes); !path.empty()) paths.push_back(path);
        finished = true;
        break;
      }
      if (errno == EINTR) continue;
      finished = (errno != EAGAIN && errno != EWOULDBLOCK) || now - c.Since > PendingLimit;
      break;
    }
    if (finished) {
      ::close(c.Fd);
      ch.Clients.erase(ch.Clients.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return paths;
}

bool HandOver(const std::string& lockPath, const std::string& path) {
  if (HandoffPathOf(path).empty()) return false;
  const std::string socketPath = HandoffAddress(lockPath);
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) return false;
  if (InFallbackFolder(socketPath) && !PrivateFolder(FallbackFolder())) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A running copy that takes no connections holds this one up two seconds at most.
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              PeerIsUs(fd);
  for (size_t at = 0; sent && at < path.size();) {
    const ssize_t n = ::send(fd, path.data() + at, path.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    sent = n > 0;
    if (sent) at += static_cast<size_t>(n);
  }
  // Closing the sending side ends the message.
  sent = sent && ::shutdown(fd, SHUT_WR) == 0;
  ::close(fd);
  return sent;
}

}  // namespace hop
