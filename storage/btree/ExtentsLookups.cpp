#include "storage/btree/ExtentsLookups.h"

#include <cstring>

#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeLeafWalk.h"

namespace {

// The two forms of the overflow record (formats/HFSFormat.h), so that the
// walks below are written once. HFS: 8-bit key length, 16-bit start, three
// 16-bit pairs; 20 bytes. HFS Plus: 16-bit key length, 32-bit start, eight
// 32-bit pairs; 76 bytes.
struct SmallForm {
  enum : UInt32 {
    kRecordSize = kHFSExtentKeySize + kHFSExtentRecordSize,
    kKeySize = kHFSExtentKeySize,
    kPairs = kSmallExtentsPerRecord,
    kLastStart = 0xFFFF,
  };
  static void BuildKey(UInt8* key, UInt32 fileID, UInt8 forkType, UInt32 start) {
    key[kHFSExtentKeyLength] = kHFSExtentKeyLengthValue;
    key[kHFSExtentKeyForkType] = forkType;
    PutBE32(key + kHFSExtentKeyFileID, fileID);
    PutBE16(key + kHFSExtentKeyStartBlock, UInt16(start));
  }
  static UInt8 ForkType(const UInt8* key) { return key[kHFSExtentKeyForkType]; }
  static UInt32 FileID(const UInt8* key) { return GetBE32(key + kHFSExtentKeyFileID); }
  static UInt32 Start(const UInt8* key) { return GetBE16(key + kHFSExtentKeyStartBlock); }
  static UInt32 Count(const UInt8* pairs, UInt32 i) {
    return GetBE16(pairs + kHFSExtentDescriptorSize * i + kHFSExtentBlockCount);
  }
  static void PutPair(UInt8* pairs, UInt32 i, UInt32 start, UInt32 count) {
    PutBE16(pairs + kHFSExtentDescriptorSize * i + kHFSExtentStartBlock, UInt16(start));
    PutBE16(pairs + kHFSExtentDescriptorSize * i + kHFSExtentBlockCount, UInt16(count));
  }
};

struct LargeForm {
  enum : UInt32 {
    kRecordSize = kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize,
    kKeySize = kHFSPlusExtentKeySize,
    kPairs = kLargeExtentsPerRecord,
    kLastStart = 0xFFFFFFFF,
  };
  static void BuildKey(UInt8* key, UInt32 fileID, UInt8 forkType, UInt32 start) {
    PutBE16(key + kHFSPlusExtentKeyLength, kHFSPlusExtentKeyLengthValue);
    key[kHFSPlusExtentKeyForkType] = forkType;
    key[kHFSPlusExtentKeyPad] = 0;
    PutBE32(key + kHFSPlusExtentKeyFileID, fileID);
    PutBE32(key + kHFSPlusExtentKeyStartBlock, start);
  }
  static UInt8 ForkType(const UInt8* key) { return key[kHFSPlusExtentKeyForkType]; }
  static UInt32 FileID(const UInt8* key) { return GetBE32(key + kHFSPlusExtentKeyFileID); }
  static UInt32 Start(const UInt8* key) { return GetBE32(key + kHFSPlusExtentKeyStartBlock); }
  static UInt32 Count(const UInt8* pairs, UInt32 i) {
    return GetBE32(pairs + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentBlockCount);
  }
  static void PutPair(UInt8* pairs, UInt32 i, UInt32 start, UInt32 count) {
    PutBE32(pairs + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentStartBlock, start);
    PutBE32(pairs + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentBlockCount, count);
  }
};

// An overflow record as read from a tree: long enough for its key and pairs.
template <typename Form>
OSErr ReadOverflowRecord(ZBTree* tree, TreePosition position, UInt8** outRecord) {
  UInt8* record;
  UInt32 length;
  if (OSErr err = tree->GetRecord(position, &record, &length, false)) return err;
  if (length < Form::kRecordSize) return kBTreeErrBadRecordLength;
  *outRecord = record;
  return noErr;
}

template <typename Form>
OSErr FindFirstExtentRecord(ZBTree* tree, UInt32 fileID, UInt8 forkType, TreePosition* outPosition,
                            UInt8** outRecord) {
  if (outPosition) *outPosition = 0;
  if (outRecord) *outRecord = nullptr;
  if (tree->GetLeafRecordCount() == 0) return kBTreeErrNotFound;
  UInt8 key[Form::kKeySize];
  Form::BuildKey(key, fileID, forkType, 0);
  TreePosition position;
  OSErr err = tree->Search(key, &position, nullptr, nullptr);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  if (err == kBTreeErrNotFound) {
    // The record after the insertion point, if it belongs to the fork.
    err = position != 0 ? tree->NextRecord(&position, nullptr, nullptr)
                        : tree->FirstLeafRecord(&position, nullptr, nullptr, false);
    if (err) return err;
  }
  UInt8* record;
  if ((err = ReadOverflowRecord<Form>(tree, position, &record))) return err;
  if (Form::FileID(record) != fileID || Form::ForkType(record) != forkType) return kBTreeErrNotFound;
  if (outPosition) *outPosition = position;
  if (outRecord) *outRecord = record;
  return noErr;
}

template <typename Form>
OSErr FindLastExtentRecord(ZBTree* tree, UInt32 fileID, TreePosition* outPosition) {
  *outPosition = 0;
  if (tree->GetLeafRecordCount() == 0) return kBTreeErrNotFound;
  UInt8 key[Form::kKeySize];
  Form::BuildKey(key, fileID, kResourceForkType, Form::kLastStart);
  TreePosition position;
  OSErr err = tree->Search(key, &position, nullptr, nullptr);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  if (position == 0) return kBTreeErrNotFound;
  UInt8* record;
  if ((err = ReadOverflowRecord<Form>(tree, position, &record))) return err;
  if (Form::FileID(record) != fileID) return kBTreeErrNotFound;
  *outPosition = position;
  return noErr;
}

// The checks of one overflow record against the runs before it.
OSErr CheckSmallRecord(const UInt8* record, bool* ioEnded, UInt32* ioExpected) {
  const UInt8* pairs = record + SmallForm::kKeySize;
  if (*ioEnded) return kBTreeErrExtentOrder;
  if (SmallForm::Start(record) != *ioExpected) return kBTreeErrBadKey;
  const UInt32 c0 = SmallForm::Count(pairs, 0), c1 = SmallForm::Count(pairs, 1), c2 = SmallForm::Count(pairs, 2);
  if (c0 == 0 || (c1 == 0 && c2 != 0)) return kBTreeErrExtentOrder;
  *ioExpected = UInt16(*ioExpected + c0 + c1 + c2);
  *ioEnded = c2 == 0;
  return noErr;
}

OSErr CheckLargeRecord(const UInt8* record, bool* ioEnded, UInt32* ioExpected) {
  const UInt8* pairs = record + LargeForm::kKeySize;
  if (*ioEnded || LargeForm::Count(pairs, 0) == 0) return kBTreeErrExtentOrder;
  if (LargeForm::Start(record) != *ioExpected) return kBTreeErrBadKey;
  bool unused = false;
  for (UInt32 i = 0; i < LargeForm::kPairs; i++) {
    const UInt32 count = LargeForm::Count(pairs, i);
    if (count == 0) {
      unused = true;
      *ioEnded = true;
      continue;
    }
    if (unused) return kBTreeErrExtentOrder;
    *ioExpected += count;
  }
  return noErr;
}

template <typename Form>
OSErr CollectOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, Handle list, bool check,
                             UInt32 expectedStart, bool all,
                             OSErr (*checkRecord)(const UInt8*, bool*, UInt32*),
                             OSErr (*append)(Handle, const UInt8*, bool)) {
  TreePosition position;
  UInt8* record;
  OSErr err = FindFirstExtentRecord<Form>(tree, fileID, forkType, &position, &record);
  if (err == kBTreeErrNotFound) return noErr;
  if (err) return err;
  bool ended = false;
  UInt32 expected = expectedStart;
  ZBTreeLeafWalk walk(tree);
  for (;;) {
    if ((err = ReadOverflowRecord<Form>(tree, position, &record))) return err;
    if (Form::FileID(record) != fileID || Form::ForkType(record) != forkType) return noErr;
    if (check) {
      if ((err = checkRecord(record, &ended, &expected))) return err;
    }
    if ((err = append(list, record + Form::kKeySize, all))) return err;
    err = walk.Next(&position, nullptr, nullptr);
    if (err == kBTreeErrNotFound) return noErr;
    if (err) return err;
  }
}

// Catalog file records: record type 2, file ID, the fork's descriptors and
// its size fields, at their data offsets (formats/HFSFormat.h).
enum : UInt32 {
  kSmallFileDataSize = kHFSFileRecordSize,
  kSmallFileID = kHFSFileID,
  kSmallDataPhysical = kHFSFileDataPhysicalSize,
  kSmallResourcePhysical = kHFSFileRsrcPhysicalSize,
  kSmallDataExtents = kHFSFileDataExtents,
  kSmallResourceExtents = kHFSFileRsrcExtents,
  kLargeFileDataSize = kHFSPlusFileRecordSize,
  kLargeFileID = kHFSPlusFileID,
  kLargeDataFork = kHFSPlusFileDataFork,
  kLargeResourceFork = kHFSPlusFileResourceFork,
};

OSErr SmallFileData(const UInt8* record, UInt32 length, const UInt8** outData) {
  const UInt8* data;
  UInt32 dataLength;
  if (OSErr err = SmallCatalogRecordData(record, length, &data, &dataLength)) return err;
  if (dataLength < 2 || data[kCatalogRecordType] != kCatalogFileRecord) return kBTreeErrBadRecordType;
  if (dataLength < kSmallFileDataSize) return kBTreeErrBadRecordLength;
  *outData = data;
  return noErr;
}

OSErr LargeFileData(const UInt8* record, UInt32 length, const UInt8** outData) {
  const UInt8* data;
  UInt32 dataLength;
  if (OSErr err = LargeCatalogRecordData(record, length, &data, &dataLength)) return err;
  if (dataLength < 2 || GetBE16(data + kCatalogRecordType) != kCatalogFileRecord) return kBTreeErrBadRecordType;
  if (dataLength < kLargeFileDataSize) return kBTreeErrBadRecordLength;
  *outData = data;
  return noErr;
}

UInt64 SumOfCounts(Handle list, bool large) {
  UInt64 total = 0;
  if (large) {
    const LargeExtentPair* pairs = GetLargeExtents(list);
    for (UInt32 i = 0; i < GetLargeExtentCount(list); i++) total += pairs[i].blockCount;
  } else {
    const SmallExtentPair* pairs = GetSmallExtents(list);
    for (UInt32 i = 0; i < GetSmallExtentCount(list); i++) total += pairs[i].blockCount;
  }
  return total;
}

template <typename Form>
OSErr InsertOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, UInt32 count,
                            UInt32 (*start)(Handle, UInt32), UInt32 (*blocks)(Handle, UInt32), Handle list) {
  UInt32 next = 0;
  UInt32 running = 0;
  // The bad-block file keeps all of its runs in the overflow tree.
  if (fileID != 5) {
    for (; next < count && next < Form::kPairs; next++) running += blocks(list, next);
  }
  while (next < count) {
    UInt8 record[Form::kRecordSize] = {};
    Form::BuildKey(record, fileID, forkType, running);
    for (UInt32 i = 0; i < Form::kPairs && next < count; i++, next++) {
      Form::PutPair(record + Form::kKeySize, i, start(list, next), blocks(list, next));
      running += blocks(list, next);
    }
    if (OSErr err = tree->Insert(record, Form::kRecordSize, nullptr)) return err;
  }
  return noErr;
}

UInt32 SmallStart(Handle list, UInt32 i) { return GetSmallExtents(list)[i].startBlock; }
UInt32 SmallBlocks(Handle list, UInt32 i) { return GetSmallExtents(list)[i].blockCount; }
UInt32 LargeStart(Handle list, UInt32 i) { return GetLargeExtents(list)[i].startBlock; }
UInt32 LargeBlocks(Handle list, UInt32 i) { return GetLargeExtents(list)[i].blockCount; }

// Deletes records walking backwards from the iterator's record while they
// belong to the file (and the fork, unless any fork will do). An iterator
// keeps its place while the tree changes under it.
template <typename Form>
OSErr DeleteBackwards(ZBTree* tree, ZBTreeIterator& iterator, UInt32 fileID, bool anyFork, UInt8 forkType) {
  bool deleted = false;
  OSErr result = kBTreeErrNotFound;
  while (iterator.GetPosition() != 0) {
    const TreePosition position = iterator.GetPosition();
    UInt8* record;
    if (OSErr err = ReadOverflowRecord<Form>(tree, position, &record)) return err;
    if (Form::FileID(record) != fileID || (!anyFork && Form::ForkType(record) != forkType)) break;
    if (!iterator.Previous(nullptr, nullptr) && iterator.GetStatus() != noErr) return iterator.GetStatus();
    result = tree->Delete(position);
    if (result != noErr) return result;
    deleted = true;
  }
  return deleted ? result : OSErr(kBTreeErrNotFound);
}

template <typename Form>
OSErr DeleteForkExtentRecords(ZBTree* tree, UInt32 fileID, UInt8 forkType) {
  // On the fork's last possible key, or on the record before it: the
  // fork's last record when it has any. (Searching the key just after the
  // fork instead would wrap for the last file ID.)
  UInt8 key[Form::kKeySize];
  Form::BuildKey(key, fileID, forkType, Form::kLastStart);
  ZBTreeIterator iterator(tree, key, ZBTreeIterator::kOn);
  if (iterator.GetTree() == nullptr) return iterator.GetStatus();
  const OSErr status = iterator.GetStatus();
  if (status != noErr && status != kBTreeErrNotFound) return status;
  return DeleteBackwards<Form>(tree, iterator, fileID, false, forkType);
}

template <typename Form>
OSErr DeleteFileExtentRecords(ZBTree* tree, UInt32 fileID) {
  TreePosition last;
  if (OSErr err = FindLastExtentRecord<Form>(tree, fileID, &last)) return err;
  ZBTreeIterator iterator(tree, last, ZBTreeIterator::kOn);
  if (iterator.GetPosition() == 0) return iterator.GetStatus() != noErr ? iterator.GetStatus() : kBTreeErrNotFound;
  return DeleteBackwards<Form>(tree, iterator, fileID, true, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Overflow records

OSErr FindFirstSmallExtentRecord(ZBTree* tree, UInt32 fileID, UInt8 forkType, TreePosition* outPosition,
                                 UInt8** outRecord) {
  return FindFirstExtentRecord<SmallForm>(tree, fileID, forkType, outPosition, outRecord);
}

OSErr FindFirstLargeExtentRecord(ZBTree* tree, UInt32 fileID, UInt8 forkType, TreePosition* outPosition,
                                 UInt8** outRecord) {
  return FindFirstExtentRecord<LargeForm>(tree, fileID, forkType, outPosition, outRecord);
}

OSErr FindLastSmallExtentRecord(ZBTree* tree, UInt32 fileID, TreePosition* outPosition) {
  return FindLastExtentRecord<SmallForm>(tree, fileID, outPosition);
}

OSErr FindLastLargeExtentRecord(ZBTree* tree, UInt32 fileID, TreePosition* outPosition) {
  return FindLastExtentRecord<LargeForm>(tree, fileID, outPosition);
}

OSErr CollectSmallOverflowExtents(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType, Handle list, bool check,
                                  UInt16 expectedStart, bool all) {
  return CollectOverflowExtents<SmallForm>(extentsTree, fileID, forkType, list, check, expectedStart, all,
                                           CheckSmallRecord, AppendSmallExtentRecord);
}

OSErr CollectLargeOverflowExtents(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType, Handle list, bool check,
                                  UInt32 expectedStart, bool all) {
  return CollectOverflowExtents<LargeForm>(extentsTree, fileID, forkType, list, check, expectedStart, all,
                                           CheckLargeRecord, AppendLargeExtentRecord);
}

// ---------------------------------------------------------------------------
// Complete fork extents

OSErr GetSmallForkExtents(const UInt8* fileRecord, UInt32 recordLength, ZBTree* extentsTree, UInt8 forkType,
                          Handle list, bool check, UInt32 allocationBlockSize) {
  EmptySmallExtentList(list);
  if (forkType != kDataForkType && forkType != kResourceForkType) return kBTreeErrNotFound;
  const UInt8* source;
  if (OSErr err = SmallFileData(fileRecord, recordLength, &source)) return err;
  // A copy: the record lies in another tree's cache.
  UInt8 data[kSmallFileDataSize];
  std::memcpy(data, source, sizeof data);
  const UInt8* extents = data + (forkType == kDataForkType ? kSmallDataExtents : kSmallResourceExtents);
  if (check) {
    const UInt32 c0 = SmallForm::Count(extents, 0), c1 = SmallForm::Count(extents, 1), c2 = SmallForm::Count(extents, 2);
    if ((c0 == 0 && c1 != 0) || (c1 == 0 && c2 != 0)) return kBTreeErrExtentOrder;
  }
  if (OSErr err = AppendSmallExtentRecord(list, extents, false)) return err;
  const UInt32 inRecord = GetSmallExtentCount(list);
  const UInt16 covered = check ? UInt16(SumOfCounts(list, false)) : 0;
  OSErr err =
      CollectSmallOverflowExtents(extentsTree, GetBE32(data + kSmallFileID), forkType, list, check, covered, false);
  if (err || !check) return err;
  if (inRecord < kSmallExtentsPerRecord && GetSmallExtentCount(list) > inRecord) return kBTreeErrExtentOrder;
  if (allocationBlockSize != 0) {
    const UInt64 physical = GetBE32(data + (forkType == kDataForkType ? kSmallDataPhysical : kSmallResourcePhysical));
    if ((SumOfCounts(list, false) % 65536) * allocationBlockSize != physical) return kBTreeErrExtentsVsSize;
  }
  return noErr;
}

OSErr GetLargeForkExtents(const UInt8* fileRecord, UInt32 recordLength, ZBTree* extentsTree, UInt8 forkType,
                          Handle list, bool check, UInt32 allocationBlockSize) {
  EmptyLargeExtentList(list);
  if (forkType != kDataForkType && forkType != kResourceForkType) return kBTreeErrNotFound;
  const UInt8* source;
  if (OSErr err = LargeFileData(fileRecord, recordLength, &source)) return err;
  UInt8 data[kLargeFileDataSize];
  std::memcpy(data, source, sizeof data);
  const UInt8* fork = data + (forkType == kDataForkType ? kLargeDataFork : kLargeResourceFork);
  const UInt8* extents = fork + kForkExtents;
  if (check) {
    bool unused = false;
    for (UInt32 i = 0; i < kLargeExtentsPerRecord; i++) {
      if (LargeForm::Count(extents, i) == 0)
        unused = true;
      else if (unused)
        return kBTreeErrExtentOrder;
    }
  }
  if (OSErr err = AppendLargeExtentRecord(list, extents, false)) return err;
  const UInt32 inRecord = GetLargeExtentCount(list);
  const UInt32 covered = check ? UInt32(SumOfCounts(list, true)) : 0;
  OSErr err =
      CollectLargeOverflowExtents(extentsTree, GetBE32(data + kLargeFileID), forkType, list, check, covered, false);
  if (err || !check) return err;
  if (inRecord < kLargeExtentsPerRecord && GetLargeExtentCount(list) > inRecord) return kBTreeErrExtentOrder;
  if (allocationBlockSize != 0) {
    const UInt64 total = SumOfCounts(list, true);
    if (total != GetBE32(fork + kForkTotalBlocks)) return kBTreeErrExtentsVsSize;
    if (total * allocationBlockSize < GetBE64(fork + kForkLogicalSize)) return kBTreeErrLogicalSize;
  }
  return noErr;
}

OSErr GetSmallFileExtents(ZBTree* catalogTree, ZBTree* extentsTree, UInt32 parentID, ConstStr255Param name,
                          UInt8 forkType, Handle list, bool check, UInt32 allocationBlockSize) {
  UInt8* record;
  UInt32 length;
  if (OSErr err = FindSmallCatalogRecord(catalogTree, parentID, name, nullptr, &record, &length)) return err;
  return GetSmallForkExtents(record, length, extentsTree, forkType, list, check, allocationBlockSize);
}

OSErr GetLargeFileExtents(ZBTree* catalogTree, ZBTree* extentsTree, UInt32 parentID, const HFSUniStr255& name,
                          UInt8 forkType, Handle list, bool check, UInt32 allocationBlockSize) {
  UInt8* record;
  UInt32 length;
  if (OSErr err = FindLargeCatalogRecord(catalogTree, parentID, name, nullptr, &record, &length)) return err;
  return GetLargeForkExtents(record, length, extentsTree, forkType, list, check, allocationBlockSize);
}

OSErr GetSmallForkExtentsAt(ZBTree* catalogTree, ZBTree* extentsTree, TreePosition position, UInt8 forkType,
                            Handle list, bool check, UInt32 allocationBlockSize) {
  UInt8* record;
  UInt32 length;
  if (OSErr err = catalogTree->GetRecord(position, &record, &length, false)) return err;
  return GetSmallForkExtents(record, length, extentsTree, forkType, list, check, allocationBlockSize);
}

OSErr GetLargeForkExtentsAt(ZBTree* catalogTree, ZBTree* extentsTree, TreePosition position, UInt8 forkType,
                            Handle list, bool check, UInt32 allocationBlockSize) {
  UInt8* record;
  UInt32 length;
  if (OSErr err = catalogTree->GetRecord(position, &record, &length, false)) return err;
  return GetLargeForkExtents(record, length, extentsTree, forkType, list, check, allocationBlockSize);
}

// ---------------------------------------------------------------------------
// Writing and deleting overflow records

OSErr InsertSmallOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, Handle list) {
  return InsertOverflowExtents<SmallForm>(tree, fileID, forkType, GetSmallExtentCount(list), SmallStart,
                                          SmallBlocks, list);
}

OSErr InsertLargeOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, Handle list) {
  return InsertOverflowExtents<LargeForm>(tree, fileID, forkType, GetLargeExtentCount(list), LargeStart,
                                          LargeBlocks, list);
}

OSErr DeleteSmallForkExtentRecords(ZBTree* tree, UInt32 fileID, UInt8 forkType) {
  return DeleteForkExtentRecords<SmallForm>(tree, fileID, forkType);
}

OSErr DeleteLargeForkExtentRecords(ZBTree* tree, UInt32 fileID, UInt8 forkType) {
  return DeleteForkExtentRecords<LargeForm>(tree, fileID, forkType);
}

OSErr DeleteSmallFileExtentRecords(ZBTree* tree, UInt32 fileID) {
  return DeleteFileExtentRecords<SmallForm>(tree, fileID);
}

OSErr DeleteLargeFileExtentRecords(ZBTree* tree, UInt32 fileID) {
  return DeleteFileExtentRecords<LargeForm>(tree, fileID);
}
