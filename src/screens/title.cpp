#include "screens/screens.h"

namespace hop {

// Placeholder: this screen draws nothing yet.
void TitleStep(Program&) {}

}  // namespace hop
