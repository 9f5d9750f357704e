#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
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

int ClaimLockFile(const std::string& lockPath, bool& anotherCopy) {
  anotherCopy = false;
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    anotherCopy = (errno == EWOULDBLOCK);
    ::close(fd);
    return -1;
  }
  return fd;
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
