// Frame steps of the menu screens and the round end.
#pragma once

#include "core/program.h"

namespace hop {

void TitleStep(Program& p);
void OptionsStep(Program& p);
void PauseStep(Program& p);
void EndStep(Program& p);

}  // namespace hop
