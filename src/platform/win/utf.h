// Text crosses the Windows API as UTF-16; inside the program it is UTF-8.
#pragma once

#include <string>

namespace hop {

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);

}  // namespace hop
