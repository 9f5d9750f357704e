#include "screens/screens.h"

namespace hop {

// Placeholder: this screen draws nothing yet.
void OptionsStep(Program&) {}

}  // namespace hop
