/*
 * Keeps Apple events whose replies must wait, suspending them now and completing them later under
 * a key. Deferring stores copies of the event and reply records in one shared list and suspends
 * the event; idle calls reset the sender's timer while it waits. Resuming removes matching
 * entries, fills in their replies and hands them back. The list exists only while something is
 * deferred, so the functions check it for null.
 */
#include "foundation/ui/DeferredAppleEvents.h"

#include "foundation/ZGenericArray.h"
#include "platform/toolbox/Clock.h"

namespace {

// Null while nothing is suspended.
ZGenericArray<DelayRec>* gDeferred = nullptr;

void DestroyIfEmpty() {
  if (gDeferred != nullptr && gDeferred->GetCount() == 0) {
    delete gDeferred;
    gDeferred = nullptr;
  }
}

// Events are matched by their data handle, so different AppleEvent records naming the same data
// count as one event.
SInt32 FindEvent(const AppleEvent* event) {
  if (gDeferred == nullptr) return -1;
  for (UInt32 i = 0; i < gDeferred->GetCount(); ++i)
    if (gDeferred->ItemPtr(i)->event.dataHandle == event->dataHandle) return SInt32(i);
  return -1;
}

}  // namespace

OSErr DeferAppleEvent(const AppleEvent* event, const AppleEvent* reply, UInt32 key, bool noTimer) {
  if (event == nullptr || reply == nullptr) return paramErr;
  if (reply->descriptorType == typeNull) return noErr;  // the sender expects no reply
  SInt32 existing = FindEvent(event);
  if (existing >= 0) {
    DelayRec* rec = gDeferred->ItemPtr(UInt32(existing));
    // Deferring the same event again neither suspends it twice nor adds an entry. It can supply a
    // key where there was none, but an existing key stays.
    if (rec->key == 0 && key != 0) rec->key = key;
    return noErr;
  }
  if (gDeferred == nullptr) {
    OSErr err = ZGenericArray<DelayRec>::Create(1, 0, &gDeferred);
    if (err != noErr) return err;
  }
  DelayRec rec{*event, *reply, key, 0, 0};
  if (!noTimer) {
    SInt32 timeout = 0;
    // If the attribute cannot be read, the interval stays 0 and idling skips the entry. Otherwise
    // half the time-out is used, so 600 gives 300, unless that is below the minimum.
    if (AEGetAttributePtr(event, keyTimeoutAttr, typeSInt32, nullptr, &timeout, 4, nullptr) == noErr) {
      SInt32 half = timeout >> 1;  // arithmetic: negative time-outs stay negative
      rec.resetInterval = half < SInt32(kMinimumDeferredResetInterval) ? kMinimumDeferredResetInterval
                                                                        : UInt32(half);
    }
  }
  OSErr err = gDeferred->Append(&rec);
  if (err != noErr) {
    DestroyIfEmpty();
    return err;
  }
  err = AESuspendTheCurrentEvent(event);
  if (err != noErr) {
    // An event that could not be suspended is never kept.
    SInt32 at = FindEvent(event);
    if (at >= 0) gDeferred->RemoveAt(UInt32(at));
    DestroyIfEmpty();
  }
  return err;
}

OSErr IdleDeferredAppleEvents() {
  if (gDeferred == nullptr) return noErr;
  const UInt32 now = TickCount();
  for (UInt32 i = 0; i < gDeferred->GetCount(); ++i) {
    DelayRec* rec = gDeferred->ItemPtr(i);
    // The sum is formed in 64 bits so that it cannot wrap. With a last reset at 1000 and an
    // interval of 300, nothing happens before tick 1300.
    if (rec->resetInterval == 0 || UInt64(now) < UInt64(rec->lastReset) + rec->resetInterval) continue;
    // Recorded before the call, so an entry whose reset fails also waits a full interval before
    // the next try.
    rec->lastReset = now;
    OSErr err = AEResetTimer(&rec->reply);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr ResumeDeferredAppleEvents(UInt32 key, OSErr resultCode, DeferredReplyFiller filler, void* fillerData) {
  if (gDeferred == nullptr) return noErr;
  OSErr result = noErr;
  UInt32 i = 0;
  // The list is looked up afresh on each pass because the filler may call back into these
  // functions, and a nested resume can delete it.
  while (gDeferred != nullptr && i < gDeferred->GetCount()) {
    DelayRec rec = *gDeferred->ItemPtr(i);
    if (key != kAllDeferredAppleEvents && rec.key != key) {
      ++i;
      continue;
    }
    // The entry leaves the list before the filler runs, which is why rec is a copy. Later entries
    // move down, so i stays put.
    gDeferred->RemoveAt(i);
    SInt32 errorNumber = resultCode;
    if (filler != nullptr) {
      OSErr filled = filler(&rec.reply, fillerData);
      // A failure passed in by the caller takes precedence in the reply. With noErr passed in, a
      // filler returning paramErr puts paramErr there.
      if (resultCode == noErr) errorNumber = filled;
      if (result == noErr) result = filled;
    }
    SInt16 errn = SInt16(errorNumber);  // 'errn' is a 16-bit 'shor'
    OSErr err = AEPutParamPtr(&rec.reply, keyErrorNumber, typeSInt16, &errn, 2);
    if (result == noErr) result = err;
    // The kAENoDispatch flag completes the event without calling its handler again. Errors do not
    // end the loop: the remaining entries are still resumed, and the first error is returned.
    err = AEResumeTheCurrentEvent(&rec.event, &rec.reply, kAENoDispatch, nullptr);
    if (result == noErr) result = err;
  }
  DestroyIfEmpty();
  return result;
}

UInt32 CountDeferredAppleEvents() { return gDeferred == nullptr ? 0 : gDeferred->GetCount(); }
