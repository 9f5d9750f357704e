#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/common/temporary_file.h"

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

namespace {

// A temporary beside `path` made new for one write: O_EXCL never opens a
// file or a link left in its place (a stray temporary of a crash, or a link
// a playback folder holds), and the random part keeps two writers apart.
int CreateTemporary(const std::string& path, std::string& temp) {
  int fd = -1;
  temp = CreateTemporaryName(path, [&fd](const std::string& name) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return true;
    if (errno != EEXIST) ThrowErrno("open " + name);
    return false;
  });
  if (fd < 0) {
    errno = EEXIST;  // every name tried was taken
    ThrowErrno("open " + path + ".tmp");
  }
  return fd;
}

// Temporaries of `path` that a killed writer left: the name this file's
// writes use, older than any write takes (one still being written by
// another process is left alone).
void RemoveStaleTemporaries(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".";
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + TemporaryRandomLength + TemporarySuffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(TemporarySuffix)) {
      continue;
    }
    std::error_code timeEc;
    const auto written = fs::last_write_time(it->path(), timeEc);
    if (!timeEc && now - written > std::chrono::minutes(1)) ::unlink(it->path().c_str());
  }
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  // Only a file is replaced: a rename would put a file in place of a
  // device (/dev/full), a FIFO or a folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "replace " + path + ": not a regular file");
  }
  std::string temp;
  {
    Fd fd(CreateTemporary(path, temp));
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
  RemoveStaleTemporaries(path);
}

FileRead ReadFileBounded(const std::string& path, uint64_t limit, std::string& bytes,
                         uint64_t* size) {
  // Opened without waiting: a FIFO with no writer would hold the open up
  // until one came. What it is, is asked of the open file.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return FileRead::Unreadable;
  if (!S_ISREG(st.st_mode)) return FileRead::NotAFile;
  const uint64_t measured = static_cast<uint64_t>(st.st_size);
  if (size) *size = measured;
  if (measured > limit) return FileRead::TooLarge;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return FileRead::Unreadable;
  }
  // Read to the end, but never past the limit: a file that grows, or one
  // that tells no size (as /proc's), stops there.
  std::string read;
  read.reserve(static_cast<size_t>(measured));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    read.append(chunk, static_cast<size_t>(n));
    if (read.size() > limit) {
      if (size) *size = read.size();
      return FileRead::TooLarge;
    }
  }
  bytes = std::move(read);
  return FileRead::Read;
}

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace hop
