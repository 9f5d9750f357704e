// On Windows Ctrl+C ends a console program by the system's own handler;
// nothing is turned into a flag.
#include "platform/stop_signal.h"

namespace hop {

StopSignals::StopSignals() {}

StopSignals::~StopSignals() {}

}  // namespace hop
