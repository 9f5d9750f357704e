// Game files come from a Japanese authoring tool: most are Shift_JIS (code
// page 932), some UTF-8. Every text is kept as UTF-8 inside the program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hop {

// Decodes the UTF-8 character at `i` and moves `i` past it; nothing (and `i`
// unmoved) for a malformed sequence: a stray or cut-short byte, an overlong
// form, a surrogate or a value past U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view s, size_t& i);

bool IsValidUtf8(std::string_view bytes);

// The file's bytes as UTF-8 text: UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark is dropped), otherwise decoded from code page 932. Bytes
// that code page 932 cannot decode become U+FFFD.
std::string DecodeGameText(const std::string& bytes);

}  // namespace hop
