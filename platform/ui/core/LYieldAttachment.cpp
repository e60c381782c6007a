#include "platform/ui/core/LYieldAttachment.h"

#include <algorithm>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"

namespace {
std::vector<LYieldAttachment*> gInstalled;
UInt32 gSleepTime = 6;
}  // namespace

LYieldAttachment::LYieldAttachment(SInt32 quantum) : fQuantum(quantum) { gInstalled.push_back(this); }

LYieldAttachment::~LYieldAttachment() {
  gInstalled.erase(std::remove(gInstalled.begin(), gInstalled.end(), this), gInstalled.end());
}

bool LYieldAttachment::ShouldYield() { return true; }

void LYieldAttachment::Execute() {
  if (fQuantum < 0) {
    if (ShouldYield()) LThread::Yield();
    return;
  }
  UInt32 deadline = TickCount() + UInt32(fQuantum);
  do {
    // Stop when nobody else is ready: a driven clock would never pass the
    // deadline, a real one would spin.
    if (!ShouldYield() || !LThread::Yield()) break;
  } while (SInt32(TickCount() - deadline) < 0);
}

void RunYieldAttachments() {
  // An attachment may go away while the threads run: walk a copy and skip
  // the ones gone.
  std::vector<LYieldAttachment*> pass = gInstalled;
  for (LYieldAttachment* a : pass) {
    if (std::find(gInstalled.begin(), gInstalled.end(), a) != gInstalled.end()) a->Execute();
  }
}

UInt32 GetApplicationSleepTime() { return gSleepTime; }
void SetApplicationSleepTime(UInt32 ticks) { gSleepTime = ticks; }
