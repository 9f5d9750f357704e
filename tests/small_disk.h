// A full disk for a test: a small tmpfs mounted over a folder, its files
// copied in, in a mount namespace of the calling process's own (call it in
// a child process: nothing outside it sees the mount).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace hop::test {

namespace small_disk_detail {

inline bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// A namespace of our own: as root, mounts only; else as root of a user
// namespace, when the system allows that.
inline bool OwnMountNamespace() {
  if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace small_disk_detail

// Mounts a tmpfs of `bytes` over `folder` with the folder's files in it.
// False where this system lets no test mount one.
inline bool MountSmallDisk(const std::string& folder, size_t bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path keep = fs::path(folder).parent_path() / ".small-disk-keep";
  fs::remove_all(keep, ec);
  fs::copy(folder, keep, fs::copy_options::recursive, ec);
  if (ec || !small_disk_detail::OwnMountNamespace()) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  fs::copy(keep, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  fs::remove_all(keep, ec);
  return !ec;
}

// Fills the disk of `folder` but for about `leave` bytes.
inline void FillDisk(const std::string& folder, size_t leave = 0) {
  const std::string filler = folder + "/.filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  static const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  ::close(fd);
  if (leave > 0) {
    const auto size = std::filesystem::file_size(filler);
    std::error_code ignored;  // a disk that stays full only makes the test stricter
    std::filesystem::resize_file(filler, size > leave ? size - leave : 0, ignored);
  }
}

inline void EmptyDisk(const std::string& folder) { ::unlink((folder + "/.filler").c_str()); }

}  // namespace hop::test
