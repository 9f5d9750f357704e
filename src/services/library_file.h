// The library file: every game the player has loaded, with its records, as
// versioned text. A file this program cannot read whole (a newer version, or
// a broken one) is refused as a whole, so that nothing is written over it.
#pragma once

#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

inline constexpr int LibraryVersion = 1;
inline constexpr const char* LibraryHeader = "hopscape-library";

enum class LibraryRead { Read, Newer, Broken };

// The file's text for `games`, in their order.
std::string LibraryText(const std::vector<LibraryEntry>& games);
// The games of a library text; on Newer or Broken, `games` is left empty and
// `why` says what was wrong.
LibraryRead ReadLibraryText(const std::string& text, std::vector<LibraryEntry>& games,
                            std::string& why);

}  // namespace hop
