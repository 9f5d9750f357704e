#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace hop {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("write " + path);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void EnsureFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::create_directory(folder, ec);
  if (ec) throw std::system_error(ec, "create folder " + folder);
  if (!std::filesystem::is_directory(folder, ec)) {
    throw std::system_error(std::make_error_code(std::errc::not_a_directory), folder);
  }
}

void MakePrivateFolders(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
  if (!parent.empty() && parent != std::filesystem::path(folder)) {
    MakePrivateFolders(parent.string());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    ThrowErrno("create folder " + folder);
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    throw std::system_error(std::make_error_code(std::errc::not_a_directory), folder);
  }
}

std::string MakeTempFolder(const std::string& prefix) {
  std::error_code ec;
  const std::string pattern =
      (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  // One fixed temporary name per file: a crash leaves at most one stray
  // temporary behind, which the next write reuses.
  const std::string temp = path + ".tmp";
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0) ThrowErrno("open " + temp);
    try {
      WriteAll(fd.Get(), bytes, temp);
      if (::fsync(fd.Get()) != 0) ThrowErrno("fsync " + temp);
      if (::close(fd.Release()) != 0) ThrowErrno("close " + temp);
    } catch (...) {
      ::unlink(temp.c_str());
      throw;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    ThrowErrno("rename " + temp);
  }
  // Make the rename itself durable. Some file systems refuse to sync a
  // folder; the new contents are in place either way.
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace hop
