#include "screens/screens.h"

namespace hop {

// Placeholder: this screen draws nothing yet.
void EndStep(Program&) {}

}  // namespace hop
