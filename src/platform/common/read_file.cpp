// Reading a whole file with a size limit: the same on every system.
#include <cstdint>
#include <fstream>

#include "core/paths.h"
#include "platform/files.h"

namespace hop {

bool ReadFileUpTo(const std::string& path, size_t limit, std::string& bytes) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  // No more than was measured, even if the file grows meanwhile.
  std::string read(static_cast<size_t>(size), '\0');
  in.read(read.data(), size);
  if (in.bad()) return false;
  read.resize(static_cast<size_t>(in.gcount()));
  bytes = std::move(read);
  return true;
}

}  // namespace hop
