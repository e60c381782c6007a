// The socket transport's link to the event queue, kept apart because the
// queue's header brings in the Carbon event constants. Not part of the
// public interface.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct EventRecord;

// Posts a high-level event (what 23) for the incoming event numbered `number`.
void AEPostIncomingEvent(UInt32 eventClass, UInt32 eventID, UInt64 number);
// The number of the incoming event a record stands for; false when the
// record is not one of those posted above.
bool AEIncomingEventNumber(const EventRecord& record, UInt64* number);
