/*
 * Works on the header's raw bytes where a plain field access is not enough: the saved-entry
 * bitmap, the state a new save resets and the extent table.
 */
#include "snapshot/KwVolumeHeader.h"

#include <algorithm>
#include <cstring>

void KwVolumeHeader::Clear() { std::memset(fBytes, 0, sizeof fBytes); }

bool KwVolumeHeader::IsEntrySaved(UInt32 entry) const {
  if (entry >= kMarkableEntries) return false;
  // Entry 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
  return (fBytes[kSavedEntriesOffset + entry / 8] & (0x80 >> (entry % 8))) != 0;
}

void KwVolumeHeader::MarkEntrySaved(UInt32 entry) {
  if (entry >= kMarkableEntries) return;
  fBytes[kSavedEntriesOffset + entry / 8] |= UInt8(0x80 >> (entry % 8));
}

void KwVolumeHeader::ClearSaveState() {
  // Clears bytes 52 to 251 and stops before the extent count at 252, so the file's own extents
  // survive.
  std::memset(fBytes + kSaveStateStart, 0, kSaveStateEnd - kSaveStateStart);
}

bool KwVolumeHeader::GetExtents(std::vector<KwExtent>* extents) const {
  extents->clear();
  UInt32 count, first, limit;
  if (GetVersion() >= kVersion) {
    count = Get(kExtentCountOffset);
    first = kExtentsOffset;
    limit = kMaxExtents;
  } else {
    count = GetBE16(fBytes + kOldExtentCountOffset);
    first = kOldExtentsOffset;
    limit = kMaxOldExtents;
  }
  // The count comes from the file and must be checked before it drives the loop: 96 entries from
  // 256 end exactly at byte 1024.
  if (count > limit) return false;
  extents->reserve(count);
  for (UInt32 i = 0; i < count; ++i) extents->push_back(KwExtent::Read(fBytes + first + i * KwExtent::kSize));
  return true;
}

void KwVolumeHeader::SetExtents(const std::vector<KwExtent>& extents) {
  const UInt32 count = UInt32(std::min<size_t>(extents.size(), kMaxExtents));
  std::memset(fBytes + kExtentsOffset, 0, kMaxExtents * KwExtent::kSize);
  for (UInt32 i = 0; i < count; ++i) extents[i].Write(fBytes + kExtentsOffset + i * KwExtent::kSize);
  Put(kExtentCountOffset, count);
}
