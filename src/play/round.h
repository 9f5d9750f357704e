// Round set-up: a new round, or one resumed from the save file.
#pragma once

#include "core/program.h"

namespace hop {

bool StartRound(Program& p, bool resume);

}  // namespace hop
