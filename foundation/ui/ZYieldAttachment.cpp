#include "foundation/ui/ZYieldAttachment.h"

#include "platform/events/Events.h"
#include "platform/ui/core/LApplication.h"

namespace {
// Until the application that owns it deletes it; one made with no
// application to take it lives as long as the process.
ZYieldAttachment* gInstance = nullptr;
}  // namespace

ZYieldAttachment::~ZYieldAttachment() {
  if (gInstance == this) gInstance = nullptr;
}

ZYieldAttachment* ZYieldAttachment::Get() {
  if (gInstance == nullptr) gInstance = new ZYieldAttachment;
  if (gInstance->GetOwnerHost() == nullptr) {
    if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(gInstance);
  }
  return gInstance;
}

ZYieldAttachment* ZYieldAttachment::Existing() { return gInstance; }

bool ZYieldAttachment::ShouldYield(const EventRecord& event) {
  if (event.what != nullEvent) return false;
  EventRecord pending;
  return !EventAvail(everyEvent, &pending);
}
