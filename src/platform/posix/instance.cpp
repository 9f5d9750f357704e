#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace hop {

int ClaimProgramLock(const std::string& programDir, bool& anotherCopy) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(programDir) / "system";
  std::filesystem::create_directories(dir, ec);
  return ClaimLockFile((dir / ".hopscape.lock").string(), anotherCopy);
}

namespace {

// How often a claim may find its file removed under it before it keeps the
// lock it took all the same (a file system whose inode numbers do not hold
// still would otherwise never let it go).
constexpr int LockAttempts = 100;

// Whether the path still names the file open on `fd`.
bool NamesFile(const std::string& path, int fd) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

int ClaimLockFile(const std::string& lockPath, bool& anotherCopy) {
  anotherCopy = false;
  bool remade = false;
  for (int attempt = 1;; ++attempt) {
    // The owner's alone: another user who could open the file could hold a
    // lock on it and keep every copy out.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    const bool open = ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0;
    if (open) ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      // A file others could open (left by an older copy) may be held by
      // anyone: it is made anew, once.
      if (held && open && !remade) {
        remade = true;
        ::unlink(lockPath.c_str());
        continue;
      }
      anotherCopy = held;
      return -1;
    }
    // The copy that held it may have removed the file between our open and
    // our lock; a lock on that file keeps out no copy that opens the path
    // now.
    if (NamesFile(lockPath, fd) || attempt == LockAttempts) return fd;
    ::close(fd);
  }
}

void ReleaseLockFile(int fd, const std::string& lockPath) {
  if (fd < 0) return;
  // Removed while still locked: a copy that opened this file meanwhile
  // finds it gone once it gets the lock, and tries again.
  if (NamesFile(lockPath, fd)) ::unlink(lockPath.c_str());
  ::close(fd);
}

}  // namespace hop

namespace hop {

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}

std::string ProgramCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace hop
