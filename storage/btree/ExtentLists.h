// Extent lists: a relocatable Memory Manager block holding a count and that
// many (start allocation block, block count) pairs in fork order. The HFS
// form (Small) has a 16-bit count and 16-bit pairs, the HFS Plus form
// (Large) a 32-bit count and 32-bit pairs. The handle's size is always the
// header plus count pairs; the caller owns (disposes of) the handle.
//
// The list lives in memory in host order; the extent records it is filled
// from are the big-endian on-disk records of three (HFS) or eight (HFS
// Plus) descriptors, a descriptor with a zero count being unused.
//
// Every operation answers 0 or a Memory Manager error (memFullErr when the
// Memory Manager reports none); a count the form cannot hold is paramErr.
#pragma once

#include "formats/HFSFormat.h"
#include "platform/toolbox/ToolboxTypes.h"

struct SmallExtentPair {
  UInt16 startBlock;
  UInt16 blockCount;
};

struct LargeExtentPair {
  UInt32 startBlock;
  UInt32 blockCount;
};

enum : UInt32 {
  kSmallExtentListHeader = 2,
  kLargeExtentListHeader = 4,
  kSmallExtentsPerRecord = kHFSExtentRecordCount,
  kLargeExtentsPerRecord = kHFSPlusExtentRecordCount,
  kSmallExtentRecordSize = kHFSExtentRecordSize,      // on disk: three 16-bit start and count pairs
  kLargeExtentRecordSize = kHFSPlusExtentRecordSize,  // on disk: eight 32-bit start and count pairs
};

// Views of a list's contents; they move when the handle is resized.
inline UInt16 GetSmallExtentCount(Handle list) { return *reinterpret_cast<UInt16*>(*list); }
inline SmallExtentPair* GetSmallExtents(Handle list) {
  return reinterpret_cast<SmallExtentPair*>(*list + kSmallExtentListHeader);
}
inline UInt32 GetLargeExtentCount(Handle list) { return *reinterpret_cast<UInt32*>(*list); }
inline LargeExtentPair* GetLargeExtents(Handle list) {
  return reinterpret_cast<LargeExtentPair*>(*list + kLargeExtentListHeader);
}

// A new list sized for count pairs with its count set (the pairs are for
// the caller to fill); *outList is null on failure.
OSErr NewSmallExtentList(Handle* outList, UInt16 count);
OSErr NewLargeExtentList(Handle* outList, UInt32 count);
// Shrinks to the header with count 0.
void EmptySmallExtentList(Handle list);
void EmptyLargeExtentList(Handle list);
// Resizes, then sets the count; on failure the list is unchanged.
OSErr SetSmallExtentListCount(Handle list, UInt16 count);
OSErr SetLargeExtentListCount(Handle list, UInt32 count);
// One pair at the end: for the HFS form the start in the high half of the
// value, the count in the low half.
OSErr AppendSmallExtent(Handle list, UInt32 extent);
OSErr AppendLargeExtent(Handle list, UInt32 startBlock, UInt32 blockCount);
// The descriptors of an on-disk extent record: every one when all is true,
// else only those with a non-zero count, in record order.
OSErr AppendSmallExtentRecord(Handle list, const UInt8* record, bool all);
OSErr AppendLargeExtentRecord(Handle list, const UInt8* record, bool all);
// Merges each pair into the one before it when it starts where that one
// ends (the sum taken without truncation, the merged count kept in the
// pair's width), then shrinks the list.
OSErr CoalesceSmallExtentList(Handle list);
OSErr CoalesceLargeExtentList(Handle list);
// Resizes the target to the source's count and copies every pair; to the
// HFS form each value keeps its low 16 bits, and a list of more than 65,535
// pairs is refused.
OSErr SmallToLargeExtentList(Handle small, Handle large);
OSErr LargeToSmallExtentList(Handle large, Handle small);
