/*
 * Builds and tests the index header in its big-endian byte form, so that the same bytes can go to
 * disk as they stand.
 */
#include "snapshot/KwIndexHeader.h"

#include <cstring>

void KwIndexHeader::Clear() { std::memset(fBytes, 0, sizeof fBytes); }

void KwIndexHeader::MakeFresh(OSType fileType, UInt32 now) {
  // Starting from zeros leaves both slots' sectors and the last snapshot date at 0 until they are
  // set.
  Clear();
  Put(kSignatureOffset, kSignature);
  Put(kVersionOffset, kVersion);
  Put(kFileTypeOffset, fileType);
  Put(kHeaderDateOffset, now);
  Put(kFlagWord1Offset, 1);
  Put(kEnabledOffset, 1);
  Put(kFlagWord3Offset, 1);
  // With slot 4 current, the first toggle leads to slot 3.
  Put(kCurrentSlotOffset, kSecondSlot);
  Put(kSwitchDateOffset, now);
}

void KwIndexHeader::SetSlotLocation(UInt32 slot, UInt32 volumeSector, UInt32 deviceSector) {
  const bool first = slot == kFirstSlot;
  Put(first ? kSlot3VolumeSectorOffset : kSlot4VolumeSectorOffset, volumeSector);
  Put(first ? kSlot3DeviceSectorOffset : kSlot4DeviceSectorOffset, deviceSector);
}

bool KwIndexHeader::IsAcceptableToReader() const {
  auto oneOrTwo = [](UInt32 v) { return v == 1 || v == 2; };
  const UInt32 slot = GetCurrentSlot();
  return IsKnownSnapshotSignature(GetSignature()) && IsKnownSnapshotVersion(GetVersion()) &&
         GetFileType() == kFileType && oneOrTwo(GetFlagWord1()) && oneOrTwo(GetEnabled()) &&
         (slot == kFirstSlot || slot == kSecondSlot);
}
