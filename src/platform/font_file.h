// Where the program's face is: found through fontconfig on Linux, shipped
// beside the program on Windows and in the page's data in the browser.
#pragma once

#include <string>

namespace hop {

// The path of a font file that covers Japanese, or empty.
std::string FindJapaneseFont();

}  // namespace hop
