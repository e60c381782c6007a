#include "platform/toolbox/Clock.h"

#include <time.h>
#include <unistd.h>

namespace {
bool gDriven = false;
UInt32 gDrivenTicks = 0;
UInt32 gDrivenDateBase = 0;    // date at gDateBaseTicks
UInt32 gDateBaseTicks = 0;

UInt32 RealTicks() {
  static timespec start = [] {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
  }();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  SInt64 ns = SInt64(now.tv_sec - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec);
  return UInt32(ns * 60 / 1000000000);
}
}  // namespace

UInt32 TickCount() { return gDriven ? gDrivenTicks : RealTicks(); }

void Delay(unsigned long numTicks, unsigned long* finalTicks) {
  if (gDriven) {
    gDrivenTicks += UInt32(numTicks);
  } else if (numTicks > 0) {
    UInt32 until = RealTicks() + UInt32(numTicks);
    while (SInt32(until - RealTicks()) > 0) usleep(1000000 / 120);
  }
  if (finalTicks) *finalTicks = TickCount();
}

long LocalTimeOffset(SInt64 unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tmv;
  if (localtime_r(&t, &tmv) == nullptr) return 0;
  return tmv.tm_gmtoff;
}

UInt32 UnixToMacLocalTime(SInt64 unixSeconds) {
  return UInt32(unixSeconds + LocalTimeOffset(unixSeconds) + SInt64(kMacEpochOffset));
}

SInt64 MacLocalTimeToUnix(UInt32 macSeconds) {
  SInt64 local = SInt64(macSeconds) - SInt64(kMacEpochOffset);
  // The offset at the local reading is close enough to find the UTC instant.
  return local - LocalTimeOffset(local);
}

OSStatus ConvertLocalTimeToUTC(UInt32 localSeconds, UInt32* utcSeconds) {
  if (utcSeconds == nullptr) return paramErr;
  *utcSeconds = UInt32(MacLocalTimeToUnix(localSeconds) + SInt64(kMacEpochOffset));
  return noErr;
}

UInt32 CurrentDateTime1904() {
  if (gDriven) return gDrivenDateBase + (gDrivenTicks - gDateBaseTicks) / 60;
  return UnixToMacLocalTime(SInt64(time(nullptr)));
}

void GetDateTime(unsigned long* secs) {
  if (secs) *secs = CurrentDateTime1904();
}

void DriveClock(bool driven) {
  if (driven && !gDriven) {
    gDrivenTicks = RealTicks();
    gDateBaseTicks = gDrivenTicks;
    gDrivenDateBase = UnixToMacLocalTime(SInt64(time(nullptr)));
  }
  gDriven = driven;
}
bool IsClockDriven() { return gDriven; }
void AdvanceTicks(UInt32 ticks) { gDrivenTicks += ticks; }
void SetDrivenTicks(UInt32 ticks) {
  // The date goes on from where it stands: a new tick count is no jump in
  // time (a count set below the date's base once read 2.27 years ahead).
  const UInt32 elapsed = gDrivenTicks - gDateBaseTicks;
  gDrivenDateBase += elapsed / 60;
  gDateBaseTicks = ticks - elapsed % 60;
  gDrivenTicks = ticks;
}
void SetDrivenDateTime(UInt32 macSeconds) {
  gDrivenDateBase = macSeconds;
  gDateBaseTicks = gDrivenTicks;
}
