/*
 * Keeps one process-wide step pointer, null until installed, and tests it on each wait.
 */
#include "wipe/engine/WipeWait.h"

#include "platform/toolbox/Clock.h"

namespace {

void (*gEventStep)() = nullptr;

}  // namespace

void SetWipeEventStep(void (*step)()) { gEventStep = step; }

void WipeWaitCallback() {
  if (gEventStep) gEventStep();
  Delay(1, nullptr);
}
