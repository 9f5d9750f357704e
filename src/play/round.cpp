#include "play/round.h"

namespace hop {

// Placeholder: rounds cannot start yet.
bool StartRound(Program&, bool) { return false; }

}  // namespace hop
