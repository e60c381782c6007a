/*
 * Ties a queued high-level event to a 64-bit event number: posting attaches a typed body holding
 * the number, and reading looks for that body on a record.
 */
#include "platform/events/AEHighLevelPost.h"

#include <memory>

#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"

namespace {

// What a queued event's high-level event record carries beside it.
class IncomingBody : public HighLevelEventBody {
 public:
  explicit IncomingBody(UInt64 n) : number(n) {}
  const UInt64 number;
};

}  // namespace

void AEPostIncomingEvent(UInt32 eventClass, UInt32 eventID, UInt64 number) {
  PostHighLevelEvent(eventClass, eventID, std::make_shared<IncomingBody>(number));
}

bool AEIncomingEventNumber(const EventRecord& record, UInt64* number) {
  auto body = std::dynamic_pointer_cast<IncomingBody>(GetHighLevelEventBody(record));
  // No body, or one of another type, gives a null cast; *number is then untouched.
  if (!body) return false;
  *number = body->number;
  return true;
}
