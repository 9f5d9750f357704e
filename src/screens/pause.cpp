#include "screens/screens.h"

namespace hop {

// Placeholder: this screen draws nothing yet.
void PauseStep(Program&) {}

}  // namespace hop
