#include "platform/digest.h"

namespace hop {

// The page has no nettle; the portable digest gives the same bytes.
std::string Sha256Hex(const std::string& bytes) { return PortableSha256Hex(bytes); }

}  // namespace hop
