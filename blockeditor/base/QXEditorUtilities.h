// Small shared services of the block editor's windows: a throttled event
// step for long loops, string-list alerts, the partition of a mounted
// volume, and the Icon Services test.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZPartitionDriver;

// Alerts whose message is ^0.
constexpr SInt16 kQXStringListAlertID = 1000;
constexpr SInt16 kQXStringListAlertOtherID = 1001;

// One event step of the application when the shared deadline has passed
// (the first call always yields), then the deadline is now + ticks; true
// when it yielded.
Boolean YieldToEventsEvery(UInt32 ticks);
// Restarts the shared deadline (tests).
void ResetYieldDeadline();

// Item `index` of string list `listID` as the message of alert 1000 (with
// `useFirstAlert`) or 1001: kind 0 stop, 1 caution, 2 note, any other shows
// nothing (false). True when button 1 was hit.
Boolean ShowStringListAlert(SInt16 kind, SInt16 listID, SInt16 index, Boolean useFirstAlert);

// The partition object (retained for the caller) of the mounted HFS or
// HFS Plus volume; 0, or 1 when there is no such volume or it has none.
SInt16 GetPartitionOfMountedVolume(SInt16 vRefNum, ZPartitionDriver** partition);

// Gestalt 'icon' bit 4, asked once.
Boolean HasIconServices();
