/*
 * Forwards a search's progress to the page's JavaScript.
 */
#include "platform/web/studio_worker.h"

#include <emscripten.h>

namespace {

// Nothing happens when the page has set no studioProgress handler.
EM_JS(void, studio_worker_progress, (double states, double seconds), {
  if (Module.studioProgress) Module.studioProgress(states, seconds);
});

}  // namespace

namespace hop {

void TellStudioWorkerProgress(double states, double seconds) {
  studio_worker_progress(states, seconds);
}

}  // namespace hop
