#include "platform/font_file.h"

namespace hop {

// The page's data holds the desktop's face cut to the characters it draws
// first; the whole face comes when a text needs more (web_platform.cpp).
std::string FindJapaneseFont() { return "/hopscape/fonts/VL-PGothic-first.ttf"; }

}  // namespace hop
