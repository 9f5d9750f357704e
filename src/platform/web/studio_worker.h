// The studio module's word to the page's worker (web/studio-worker.js).
#pragma once

namespace hop {

// How far a search has got: the states it has seen and the seconds it took.
void TellStudioWorkerProgress(double states, double seconds);

}  // namespace hop
