// Game files come from a Japanese authoring tool: most are Shift_JIS (code
// page 932), some UTF-8. Every text is kept as UTF-8 inside the program.
#pragma once

#include <string>

namespace hop {

// The file's bytes as UTF-8 text: UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark is dropped), otherwise decoded from code page 932. Bytes
// that code page 932 cannot decode become U+FFFD.
std::string DecodeGameText(const std::string& bytes);

}  // namespace hop
