#include "foundation/ZYieldAttachment.h"

#include "platform/events/Events.h"

namespace {
ZYieldAttachment* gInstance = nullptr;  // lives as long as the process
}

ZYieldAttachment* ZYieldAttachment::Get() {
  if (gInstance == nullptr) gInstance = new ZYieldAttachment;
  return gInstance;
}

ZYieldAttachment* ZYieldAttachment::Existing() { return gInstance; }

bool ZYieldAttachment::ShouldYield() {
  EventRecord event;
  return !EventAvail(everyEvent, &event);
}
