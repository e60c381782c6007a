/*
 * Splits a restore into a checking phase and a writing phase, told apart only by whether fStore is
 * null. Write and Record build fPlanned in the first; BeginWriting sorts and merges it and
 * installs the store; Allows then searches it for each later write. Forbidden ranges are looked at
 * only in the first phase, so they must be added before the writes they should stop.
 */
#include "recovery/engine/JMRepairTarget.h"

#include <algorithm>

#include "recovery/engine/JMRepair.h"

JMRepairTarget::JMRepairTarget(UInt64 allowedStart, UInt64 allowedEnd)
    : fAllowedStart(allowedStart), fAllowedEnd(allowedEnd), fStore(nullptr), fShift(0) {
  fWritable = true;
}

JMRepairTarget::~JMRepairTarget() {
  if (fStore) fStore->Release();
}

void JMRepairTarget::BeginWriting(ZIO* store, UInt64 shift) {
  MergePlanned();
  // Retaining first keeps the store alive when it is the one already held.
  if (store) store->Retain();
  if (fStore) fStore->Release();
  fStore = store;
  fShift = shift;
}

OSErr JMRepairTarget::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr JMRepairTarget::SetPosition(UInt64 position) {
  fPosition = position;
  return noErr;
}

OSErr JMRepairTarget::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  // Reading works only once a store is set, and a position below the shift would wrap in the
  // subtraction.
  if (fStore == nullptr || fPosition < fShift) return paramErr;
  UInt32 got = 0;
  OSErr err = fStore->ReadAt(buffer, fPosition - fShift, count, &got);
  fPosition += got;
  Report(outCount, got);
  return err;
}

bool JMRepairTarget::Allows(UInt64 position, UInt64 length) const {
  if (length == 0) return true;
  // fPlanned is merged: a write is allowed when one range holds all of it.
  auto it = std::upper_bound(fPlanned.begin(), fPlanned.end(), position,
                             [](UInt64 p, const IORange& r) { return p < r.start; });
  if (it == fPlanned.begin()) return false;
  --it;
  return position >= it->start && position - it->start <= it->length && length <= it->length - (position - it->start);
}

OSErr JMRepairTarget::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  const UInt64 position = fPosition;
  if (count == 0) return noErr;
  // Comparing with the space left cannot wrap: with an end of 2000 and a position of 1900, a count
  // of 100 passes and 101 is refused.
  if (position < fAllowedStart || position > fAllowedEnd || count > fAllowedEnd - position)
    return JMRepair::kRefusedErr;
  if (fStore == nullptr) {
    for (const IORange& f : fForbidden)
      if (position < f.start + f.length && f.start < position + count) return JMRepair::kRefusedErr;
    Record(position, count);
    fPosition += count;
    Report(outCount, count);
    return noErr;
  }
  if (!Allows(position, count) || position < fShift) return JMRepair::kRefusedErr;
  UInt32 done = 0;
  OSErr err = fStore->WriteAt(buffer, position - fShift, count, &done);
  // A short write without an error must not pass as success.
  if (err == noErr && done != count) err = ioErr;
  fPosition += done;
  Report(outCount, done);
  return err;
}

OSErr JMRepairTarget::Flush() { return fStore ? fStore->Flush() : OSErr(noErr); }

void JMRepairTarget::Record(UInt64 position, UInt64 length) {
  if (!fPlanned.empty()) {
    IORange& last = fPlanned.back();
    if (last.start + last.length == position) {
      last.length += length;
      return;
    }
  }
  fPlanned.push_back(IORange{position, length});
}

// Touching ranges merge too, so one write across two recorded neighbours still fits a single
// range: 0+10, 10+5 and 12+10 become 0+22.
void JMRepairTarget::MergePlanned() {
  std::sort(fPlanned.begin(), fPlanned.end(), [](const IORange& a, const IORange& b) { return a.start < b.start; });
  std::vector<IORange> merged;
  for (const IORange& r : fPlanned) {
    if (!merged.empty() && merged.back().start + merged.back().length >= r.start) {
      const UInt64 end = std::max(merged.back().start + merged.back().length, r.start + r.length);
      merged.back().length = end - merged.back().start;
    } else {
      merged.push_back(r);
    }
  }
  fPlanned.swap(merged);
}
