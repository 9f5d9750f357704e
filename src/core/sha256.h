// SHA-256 of bytes, as 64 lowercase hex digits: the key of a game in the
// library and in replay files. One portable implementation on every
// platform.
#pragma once

#include <string>
#include <string_view>

namespace hop {

std::string Sha256Hex(std::string_view bytes);

}  // namespace hop
