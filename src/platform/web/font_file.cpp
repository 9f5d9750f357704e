#include "platform/text.h"

namespace hop {

// The page ships the desktop's face at a fixed place in its file system.
std::string FindJapaneseFont() { return "/hopscape/fonts/VL-PGothic-Regular.ttf"; }

}  // namespace hop
