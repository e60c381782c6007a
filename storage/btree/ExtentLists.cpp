/*
 * Keeps lists of block runs in relocatable handles, each a count followed by start and length
 * pairs, in a 16-bit HFS form and a 32-bit HFS Plus form. Growing goes through the count setters,
 * which resize the block before storing the new count, so a failed resize leaves the old count in
 * place. Runs arrive singly or from big-endian on-disk records and are held in native byte order.
 * Adjacent runs can be merged in place, and a list can be copied from one form to the other.
 */
#include "storage/btree/ExtentLists.h"

#include <cstring>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

Size SmallListSize(UInt32 count) { return Size(kSmallExtentListHeader + 4 * size_t(count)); }
Size LargeListSize(UInt32 count) { return Size(kLargeExtentListHeader + 8 * size_t(count)); }

// The count is the first field of the block. The handle is dereferenced at each use because
// resizing may move the block.
void SetSmallCount(Handle list, UInt16 count) { *reinterpret_cast<UInt16*>(*list) = count; }
void SetLargeCount(Handle list, UInt32 count) { *reinterpret_cast<UInt32*>(*list) = count; }

}  // namespace

// ---------------------------------------------------------------------------
// HFS form

OSErr NewSmallExtentList(Handle* outList, UInt16 count) {
  *outList = nullptr;
  // Only the count is set below; the pairs of a non-empty new list are for the caller to fill in.
  Handle list = NewHandle(SmallListSize(count));
  if (list == nullptr) return MemErrorOrFull();
  SetSmallCount(list, count);
  *outList = list;
  return noErr;
}

void EmptySmallExtentList(Handle list) {
  SetHandleSize(list, SmallListSize(0));
  SetSmallCount(list, 0);
}

OSErr SetSmallExtentListCount(Handle list, UInt16 count) {
  // When the count grows, the new pairs hold nothing meaningful until the caller writes them.
  if (OSErr err = ResizeHandle(list, SmallListSize(count))) return err;
  SetSmallCount(list, count);
  return noErr;
}

// The run comes packed in one word, start block in the high half and block count in the low half:
// 0x00640005 is 5 blocks from block 100.
OSErr AppendSmallExtent(Handle list, UInt32 extent) {
  const UInt16 count = GetSmallExtentCount(list);
  // The count field is 16 bits wide, so one more would wrap to 0.
  if (count == 0xFFFF) return paramErr;
  if (OSErr err = SetSmallExtentListCount(list, UInt16(count + 1))) return err;
  // The pair pointer is taken only after the resize, which may have moved the block.
  GetSmallExtents(list)[count] = {UInt16(extent >> 16), UInt16(extent)};
  return noErr;
}

OSErr AppendSmallExtentRecord(Handle list, const UInt8* record, bool all) {
  // Runs are gathered here first, so the list is resized once at most and stays as it was if an
  // error is returned.
  SmallExtentPair pairs[kSmallExtentsPerRecord];
  UInt32 n = 0;
  for (UInt32 i = 0; i < kSmallExtentsPerRecord; i++) {
    const UInt8* descriptor = record + kHFSExtentDescriptorSize * i;
    const SmallExtentPair pair = {GetBE16(descriptor + kHFSExtentStartBlock), GetBE16(descriptor + kHFSExtentBlockCount)};
    // Unless all are wanted, empty descriptors are dropped and those after them close up.
    if (all || pair.blockCount != 0) pairs[n++] = pair;
  }
  if (n == 0) return noErr;
  const UInt32 count = GetSmallExtentCount(list);
  if (count + n > 0xFFFF) return paramErr;
  if (OSErr err = SetSmallExtentListCount(list, UInt16(count + n))) return err;
  std::memcpy(GetSmallExtents(list) + count, pairs, sizeof(SmallExtentPair) * n);
  return noErr;
}

// Merges neighbours in list order without sorting: (100,5), (105,3), (200,2) becomes (100,8),
// (200,2). Writing in place works because the kept index never passes the one being read.
OSErr CoalesceSmallExtentList(Handle list) {
  const UInt16 count = GetSmallExtentCount(list);
  SmallExtentPair* pairs = GetSmallExtents(list);
  UInt32 kept = 0;
  for (UInt32 i = 0; i < count; i++) {
    // A merged count that would not fit the pair's width stays two pairs.
    if (kept > 0 &&
        UInt32(pairs[kept - 1].startBlock) + pairs[kept - 1].blockCount == UInt32(pairs[i].startBlock) &&
        UInt32(pairs[kept - 1].blockCount) + pairs[i].blockCount <= 0xFFFF) {
      pairs[kept - 1].blockCount = UInt16(pairs[kept - 1].blockCount + pairs[i].blockCount);
      continue;
    }
    pairs[kept++] = pairs[i];
  }
  if (kept == count) return noErr;
  return SetSmallExtentListCount(list, UInt16(kept));
}

// ---------------------------------------------------------------------------
// HFS Plus form

OSErr NewLargeExtentList(Handle* outList, UInt32 count) {
  *outList = nullptr;
  Handle list = NewHandle(LargeListSize(count));
  if (list == nullptr) return MemErrorOrFull();
  SetLargeCount(list, count);
  *outList = list;
  return noErr;
}

void EmptyLargeExtentList(Handle list) {
  SetHandleSize(list, LargeListSize(0));
  SetLargeCount(list, 0);
}

OSErr SetLargeExtentListCount(Handle list, UInt32 count) {
  if (OSErr err = ResizeHandle(list, LargeListSize(count))) return err;
  SetLargeCount(list, count);
  return noErr;
}

OSErr AppendLargeExtent(Handle list, UInt32 startBlock, UInt32 blockCount) {
  const UInt32 count = GetLargeExtentCount(list);
  if (count == 0xFFFFFFFF) return paramErr;
  if (OSErr err = SetLargeExtentListCount(list, count + 1)) return err;
  GetLargeExtents(list)[count] = {startBlock, blockCount};
  return noErr;
}

OSErr AppendLargeExtentRecord(Handle list, const UInt8* record, bool all) {
  LargeExtentPair pairs[kLargeExtentsPerRecord];
  UInt32 n = 0;
  for (UInt32 i = 0; i < kLargeExtentsPerRecord; i++) {
    const UInt8* descriptor = record + kHFSPlusExtentDescriptorSize * i;
    const LargeExtentPair pair = {GetBE32(descriptor + kHFSPlusExtentStartBlock),
                                  GetBE32(descriptor + kHFSPlusExtentBlockCount)};
    if (all || pair.blockCount != 0) pairs[n++] = pair;
  }
  if (n == 0) return noErr;
  const UInt32 count = GetLargeExtentCount(list);
  // The limit is tested by subtraction, since adding first could wrap in 32 bits.
  if (count > 0xFFFFFFFF - n) return paramErr;
  if (OSErr err = SetLargeExtentListCount(list, count + n)) return err;
  std::memcpy(GetLargeExtents(list) + count, pairs, sizeof(LargeExtentPair) * n);
  return noErr;
}

OSErr CoalesceLargeExtentList(Handle list) {
  const UInt32 count = GetLargeExtentCount(list);
  LargeExtentPair* pairs = GetLargeExtents(list);
  UInt32 kept = 0;
  for (UInt32 i = 0; i < count; i++) {
    // The sums are made in 64 bits so that a run ending at the top of the 32-bit range does not
    // wrap and seem to adjoin one at block 0. As in the HFS form, a merged count too large for its
    // field stays as two pairs.
    if (kept > 0 &&
        UInt64(pairs[kept - 1].startBlock) + pairs[kept - 1].blockCount == UInt64(pairs[i].startBlock) &&
        UInt64(pairs[kept - 1].blockCount) + pairs[i].blockCount <= 0xFFFFFFFF) {
      pairs[kept - 1].blockCount += pairs[i].blockCount;
      continue;
    }
    pairs[kept++] = pairs[i];
  }
  if (kept == count) return noErr;
  return SetLargeExtentListCount(list, kept);
}

// ---------------------------------------------------------------------------
// Conversions

OSErr SmallToLargeExtentList(Handle small, Handle large) {
  const UInt16 count = GetSmallExtentCount(small);
  // The destination's earlier contents are replaced, not added to. Pointers into both lists are
  // taken only after this resize, as it can move blocks.
  if (OSErr err = SetLargeExtentListCount(large, count)) return err;
  const SmallExtentPair* from = GetSmallExtents(small);
  LargeExtentPair* to = GetLargeExtents(large);
  for (UInt32 i = 0; i < count; i++) to[i] = {from[i].startBlock, from[i].blockCount};
  return noErr;
}

OSErr LargeToSmallExtentList(Handle large, Handle small) {
  const UInt32 count = GetLargeExtentCount(large);
  // Only the number of runs is checked. Start blocks and block counts keep just their low 16 bits
  // below, so callers must pass values up to 65535; 65536 would turn into 0.
  if (count > 0xFFFF) return paramErr;
  if (OSErr err = SetSmallExtentListCount(small, UInt16(count))) return err;
  const LargeExtentPair* from = GetLargeExtents(large);
  SmallExtentPair* to = GetSmallExtents(small);
  for (UInt32 i = 0; i < count; i++) to[i] = {UInt16(from[i].startBlock), UInt16(from[i].blockCount)};
  return noErr;
}
