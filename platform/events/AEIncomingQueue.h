// The socket transport's queue of incoming events, for the transport's own
// files. Not part of the public interface.
#pragma once

#include <string>

#include "platform/events/AppleEvents.h"

// Queues an event that no sender waits for (its reply is a null
// descriptor) and announces it; takes the descriptor over (*event becomes
// null). Sets the transport so that AEProcessAppleEvent can take it.
void AEQueueIncomingEventForLaunch(AppleEvent* event);

// Writes a line where the transport's messages go (AESetTransportLogSink).
void AETransportLog(const std::string& line);
