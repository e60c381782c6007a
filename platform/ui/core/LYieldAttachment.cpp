#include "platform/ui/core/LYieldAttachment.h"

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"

namespace {
UInt32 gSleepTime = 6;
}  // namespace

LYieldAttachment::LYieldAttachment(SInt32 quantum) : LAttachment(msg_Event, true), fQuantum(quantum) {}

bool LYieldAttachment::ShouldYield(const EventRecord&) { return true; }

void LYieldAttachment::ExecuteSelf(MessageT, void* ioParam) {
  const EventRecord none{};
  const EventRecord& event = ioParam ? *static_cast<const EventRecord*>(ioParam) : none;
  StDeletionWatch watch(this);
  if (fQuantum < 0) {
    if (ShouldYield(event)) LThread::Yield();
    return;
  }
  UInt32 deadline = TickCount() + UInt32(fQuantum);
  do {
    // Stop when nobody else is ready: a driven clock would never pass the
    // deadline, a real one would spin. A thread may delete this attachment.
    if (!ShouldYield(event) || !LThread::Yield() || watch.Gone()) break;
  } while (SInt32(TickCount() - deadline) < 0);
}

void LYieldAttachment::RunOn(LAttachable* host, const EventRecord& event) {
  if (!host) return;
  StDeletionWatch hostWatch(host);
  // The threads may add or remove attachments: walk a copy and run only
  // the ones still attached.
  const std::vector<LAttachment*> pass = host->GetAttachments();
  for (LAttachment* a : pass) {
    if (hostWatch.Gone()) return;
    auto* y = dynamic_cast<LYieldAttachment*>(a);
    if (!y || !host->HasAttachment(y)) continue;
    EventRecord copy = event;
    y->Execute(msg_Event, &copy);
  }
}

UInt32 GetApplicationSleepTime() { return gSleepTime; }
void SetApplicationSleepTime(UInt32 ticks) { gSleepTime = ticks; }
