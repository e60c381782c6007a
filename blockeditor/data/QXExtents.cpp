/*
 * Reads HFS and HFS Plus extents through shared helpers, with isHFS picking the layout. Walks over
 * a list take their bound from QXExtentPairCount, so a wrong stored count cannot lead them past
 * the end of the handle, and PairAt widens each pair to 64 bits so that adding start and count
 * does not wrap. The extent sets own a private copy of a list and pass their own HFS flag to the
 * same functions, so that flag must match the layout of the copy.
 */
#include "blockeditor/data/QXExtents.h"

#include <cstring>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"

UInt32 QXExtentPairCount(QXExtentList list, bool isHFS) {
  if (list == nullptr || *list == nullptr) return 0;
  const Size size = GetHandleSize(list);
  const Size header = isHFS ? kSmallExtentListHeader : kLargeExtentListHeader;
  if (size < header) return 0;
  const UInt32 count = isHFS ? GetSmallExtentCount(list) : GetLargeExtentCount(list);
  // Only whole pairs count as room: a stored count of 100 in a handle with space for 8 pairs
  // yields 8. The size check above keeps the subtraction from going negative.
  const UInt32 room = UInt32((size - header) / (isHFS ? sizeof(SmallExtentPair) : sizeof(LargeExtentPair)));
  return count < room ? count : room;
}

namespace {

struct Pair {
  UInt64 start, count;
};

// The caller keeps i below QXExtentPairCount, as no bound is checked here.
Pair PairAt(QXExtentList list, UInt32 i, bool isHFS) {
  if (isHFS) return {GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount};
  return {GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount};
}

bool RecordContains(UInt32 block, const UInt8* record, bool isHFS) {
  const UInt32 n = isHFS ? kHFSExtentRecordCount : kHFSPlusExtentRecordCount;
  const UInt32 step = isHFS ? kHFSExtentDescriptorSize : kHFSPlusExtentDescriptorSize;
  for (UInt32 i = 0; i < n; ++i) {
    const UInt8* d = record + i * step;
    const UInt64 start = isHFS ? GetBE16(d) : GetBE32(d);
    const UInt64 count = isHFS ? GetBE16(d + 2) : GetBE32(d + 4);
    if (start == 0) return false;
    // The range is half-open: start 100 with count 5 holds blocks 100 to 104. The 64-bit sum keeps
    // a run near the top of the 32-bit range from wrapping to a small end.
    if (block >= start && block < start + count) return true;
  }
  return false;
}

bool ListContains(UInt32 block, QXExtentList list, bool isHFS) {
  const UInt32 n = QXExtentPairCount(list, isHFS);
  for (UInt32 i = 0; i < n; ++i) {
    const Pair p = PairAt(list, i, isHFS);
    if (block >= p.start && block < p.start + p.count) return true;
  }
  return false;
}

QXExtentList CopyList(QXExtentList list, bool isHFS) {
  const UInt32 n = QXExtentPairCount(list, isHFS);
  const Size bytes = (isHFS ? kSmallExtentListHeader : kLargeExtentListHeader) +
                     Size(n) * Size(isHFS ? sizeof(SmallExtentPair) : sizeof(LargeExtentPair));
  Handle copy = NewHandle(bytes);
  if (copy == nullptr) ThrowOSErr(kErrNilPointer);
  // With no pairs the source may be null or shorter than its header, so it is not read. Otherwise
  // the bytes fit the source, because n was cut to its room.
  if (n > 0) std::memcpy(*copy, *list, size_t(bytes));
  // The copied header may still claim more pairs than were copied, so the count is written again
  // from n.
  if (isHFS)
    *reinterpret_cast<UInt16*>(*copy) = UInt16(n);
  else
    *reinterpret_cast<UInt32*>(*copy) = n;
  return copy;
}

}  // namespace

bool HFSExtentRecordContains(UInt32 block, const UInt8* record) { return RecordContains(block, record, true); }
bool HFSPlusExtentRecordContains(UInt32 block, const UInt8* record) { return RecordContains(block, record, false); }
bool HFSExtentListContains(UInt32 block, QXExtentList list) { return ListContains(block, list, true); }
bool HFSPlusExtentListContains(UInt32 block, QXExtentList list) { return ListContains(block, list, false); }

UInt64 ExtentListBlockCount(QXExtentList list, bool isHFS) {
  UInt64 sum = 0;
  const UInt32 n = QXExtentPairCount(list, isHFS);
  for (UInt32 i = 0; i < n; ++i) sum += PairAt(list, i, isHFS).count;
  return sum;
}

bool MapForkBlockToVolumeBlock(QXExtentList list, UInt64 forkBlock, bool isHFS, UInt32* outBlock) {
  const UInt32 n = QXExtentPairCount(list, isHFS);
  for (UInt32 i = 0; i < n; ++i) {
    const Pair p = PairAt(list, i, isHFS);
    // With runs of 10 and 5 blocks, fork block 12 is not below 10, becomes 2, and lands at the
    // second run's start plus 2. A pair with count 0 is passed over, since no block number is
    // below 0.
    if (forkBlock < p.count) {
      const UInt64 block = p.start + forkBlock;
      if (block > 0xFFFFFFFFull) return false;  // a run that wraps past the last block
      *outBlock = UInt32(block);
      return true;
    }
    forkBlock -= p.count;
  }
  return false;
}

QXExtentList CopyHFSPlusExtentList(QXExtentList list) { return CopyList(list, false); }
QXExtentList CopyHFSExtentList(QXExtentList list) { return CopyList(list, true); }

// The set takes the handle over and its destructor disposes it, so it must not be a list that
// someone else still owns.
QXExtentSet::QXExtentSet(QXExtentList ownedCopy, bool isHFS) : QXFileSystemDetector(isHFS), fList(ownedCopy) {}

QXExtentSet::~QXExtentSet() {
  if (fList) DisposeHandle(fList);
}

bool QXExtentSet::MapBlock(UInt64 forkBlock, UInt32* outBlock) {
  return MapForkBlockToVolumeBlock(fList, forkBlock, IsHFS(), outBlock);
}

bool QXExtentSet::Contains(UInt32 volumeBlock) {
  return IsHFS() ? HFSExtentListContains(volumeBlock, fList) : HFSPlusExtentListContains(volumeBlock, fList);
}

UInt64 QXExtentSet::GetBlockCount() { return ExtentListBlockCount(fList, IsHFS()); }

QXLargeExtentSet::QXLargeExtentSet(QXExtentList list) : QXExtentSet(CopyHFSPlusExtentList(list), false) {}
QXSmallExtentSet::QXSmallExtentSet(QXExtentList list) : QXExtentSet(CopyHFSExtentList(list), true) {}
