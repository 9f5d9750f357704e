// SHA-256 of a file's bytes, as lowercase hex. The desktop programs use
// nettle (as the replay files do); the browser build has no nettle, so it
// uses the small portable digest below, which the tests hold to nettle's.
#pragma once

#include <string>

namespace hop {

std::string Sha256Hex(const std::string& bytes);
// The same digest computed without any library.
std::string PortableSha256Hex(const std::string& bytes);

}  // namespace hop
