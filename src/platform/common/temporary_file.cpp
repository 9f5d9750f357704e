/*
 * Builds names of the form path.RANDOM.tmp from a random device and offers each to `create`,
 * giving up with an empty name after 100 taken ones.
 */
#include "platform/common/temporary_file.h"

#include <random>

namespace hop {

std::string CreateTemporaryName(const std::string& path,
                                const std::function<bool(const std::string& name)>& create) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".";
    for (size_t i = 0; i < TemporaryRandomLength; ++i) {
      // sizeof counts the closing NUL, hence minus one: the choice falls among the 36 letters and
      // digits.
      name += Letters[random() % (sizeof Letters - 1)];
    }
    name += TemporarySuffix;
    if (create(name)) return name;
  }
  return {};
}

}  // namespace hop
