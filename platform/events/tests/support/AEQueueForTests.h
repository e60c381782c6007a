// The event queue's calls the Apple-event tests use, apart from the queue's
// header (its Carbon event constants clash with the Apple Event Manager's).
#pragma once

// Hands every queued high-level event to AEProcessAppleEvent until the
// queue and the loop are idle.
void ProcessQueuedHighLevelEvents();
// An empty queue and a loop without sources.
void ResetQueueAndLoop();
