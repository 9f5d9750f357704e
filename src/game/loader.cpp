#include "game/loader.h"

namespace hop {

// Placeholder: games cannot be loaded yet.
void LoadGame(Program&, const std::string&) {}
std::string AskGameFile(Program&) { return {}; }

}  // namespace hop
