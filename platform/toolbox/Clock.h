// Time: the 60 Hz tick count and the date in seconds since 1904-01-01
// (local time, as the toolbox counts it).
//
// Both clocks can be driven by tests: once driven, TickCount only moves when
// a test advances it (or when Delay waits), and GetDateTime answers the set
// date plus the driven ticks / 60.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

UInt32 TickCount();
void Delay(unsigned long numTicks, unsigned long* finalTicks);
void GetDateTime(unsigned long* secs);
UInt32 CurrentDateTime1904();  // GetDateTime as a 32-bit value

// Seconds between 1904-01-01 and 1970-01-01.
constexpr UInt32 kMacEpochOffset = 2082844800u;
// Conversions between Unix time (UTC) and the 1904 local-time count.
UInt32 UnixToMacLocalTime(SInt64 unixSeconds);
SInt64 MacLocalTimeToUnix(UInt32 macSeconds);
// Offset of local time from UTC in seconds at a Unix time.
long LocalTimeOffset(SInt64 unixSeconds);
// A 1904 count of local time as the same count of UTC, by the local time
// zone's offset at that moment. paramErr without a place for the answer.
OSStatus ConvertLocalTimeToUTC(UInt32 localSeconds, UInt32* utcSeconds);

// Test control.
void DriveClock(bool driven);
bool IsClockDriven();
void AdvanceTicks(UInt32 ticks);
void SetDrivenTicks(UInt32 ticks);  // the driven date keeps its place
void SetDrivenDateTime(UInt32 macSeconds);  // the date at the current driven tick
