/*
 * Finds, reads, deletes and inserts attributes whose data may span several neighbouring leaf
 * records. Each operation builds a big-endian search key, lets the tree locate the first record,
 * and then takes the records apart through one bounds-checking parser. Operations on a whole
 * attribute walk forward from that first record for as long as file ID and name stay the same. The
 * tree's descriptor and maximum key length together settle how names compare, where inline bytes
 * lie and whether writing is allowed.
 */
#include "storage/btree/AttributesTree.h"

#include <cstring>
#include <new>
#include <vector>

#include "formats/HFSFormat.h"
#include "foundation/MemoryUtilities.h"
#include "platform/text/HFSPlusUnicodeCompare.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeLeafWalk.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"

namespace {

typedef std::vector<UInt8> Bytes;

// The attribute key (file ID, start block, name): 12 + 2 x units after the
// length field.
Bytes AttributeKey(UInt32 fileID, UInt32 startBlock, const HFSUniStr255& name) {
  // A longer name is cut here so that the count, the key length and the units copied agree. The
  // stored key length leaves out its own two bytes: a name of 3 units gives the value 18 in a key
  // of 20 bytes.
  const UInt32 units = name.length > kHFSPlusMaxNameLength ? UInt32(kHFSPlusMaxNameLength) : name.length;
  Bytes key(kHFSPlusAttrKeyName + 2 * units, 0);
  PutBE16(key.data() + kHFSPlusAttrKeyLength, UInt16(kHFSPlusAttrKeyMinLength + 2 * units));
  PutBE32(key.data() + kHFSPlusAttrKeyFileID, fileID);
  PutBE32(key.data() + kHFSPlusAttrKeyStartBlock, startBlock);
  PutBE16(key.data() + kHFSPlusAttrKeyNameLength, UInt16(units));
  for (UInt32 i = 0; i < units; i++) PutBE16(key.data() + kHFSPlusAttrKeyName + 2 * i, name.unicode[i]);
  return key;
}

// A leaf record of the tree taken apart, every part checked to lie within
// the record's stored length.
struct AttributeRecord {
  UInt32 fileID = 0;
  UInt32 startBlock = 0;
  UniChar name[kHFSPlusMaxNameLength];
  size_t nameLength = 0;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  UInt32 type = 0;
};

// Splits a record into key and data. The data pointer refers to the record itself, not to a copy,
// so it lasts no longer than the record does.
OSErr ParseRecord(const UInt8* record, UInt32 length, AttributeRecord* out) {
  // The key's length field and fixed fields, through the name's unit count.
  if (length < kHFSPlusAttrKeyName) return kBTreeErrBadRecordLength;
  const UInt32 keyBytes = 2 + UInt32(GetBE16(record + kHFSPlusAttrKeyLength));
  const UInt32 keySize = LargeKeySize(record);
  // The stored key length has to cover the fixed fields, and the whole key has to end within the
  // record; otherwise the name read and the data length subtraction below would go out of bounds.
  if (keyBytes < kHFSPlusAttrKeyName || keySize > length) return kBTreeErrBadKey;
  out->fileID = GetBE32(record + kHFSPlusAttrKeyFileID);
  out->startBlock = GetBE32(record + kHFSPlusAttrKeyStartBlock);
  out->nameLength = ReadLargeKeyName(record + kHFSPlusAttrKeyNameLength,
                                     SInt32(keyBytes - kHFSPlusAttrKeyNameLength), out->name);
  out->data = record + keySize;
  out->dataLength = length - keySize;
  // Data too short to hold a type reads as type 0, which matches none of the record types the
  // callers ask for.
  out->type = out->dataLength >= 4 ? GetBE32(out->data + kHFSPlusAttrRecordType) : 0;
  return noErr;
}

// The tree's own descriptor decides the layout; without one the early
// layout is assumed.
const ZAttributesRecord* LayoutOf(ZBTree* tree) {
  // The cast gives null for a descriptor of another class, and callers take that as the early
  // layout.
  return dynamic_cast<const ZAttributesRecord*>(tree->GetRecordDescriptor());
}

bool NamesEqual(ZBTree* tree, const AttributeRecord& a, const AttributeRecord& b) {
  if (const ZAttributesRecord* layout = LayoutOf(tree))
    return layout->NamesEqual(a.name, a.nameLength, b.name, b.nameLength);
  // Case-folded comparison is the early layout's name order.
  return FastUnicodeCompare(a.name, a.nameLength, b.name, b.nameLength) == 0;
}

bool SameAttribute(ZBTree* tree, const AttributeRecord& a, const AttributeRecord& b) {
  return a.fileID == b.fileID && NamesEqual(tree, a, b);
}

// Used before inserts. The layout is tested first, so a tree of another layout gives that error
// even when the name is bad too.
OSErr CheckWritable(ZBTree* tree, const HFSUniStr255& name) {
  if (!IsAttributesTreeWritable(tree)) return kAttributesErrOtherLayout;
  if (name.length == 0 || name.length > kHFSPlusMaxNameLength) return paramErr;
  return noErr;
}

OSErr InsertRecord(ZBTree* tree, const Bytes& record) {
  return tree->Insert(record.data(), UInt32(record.size()), nullptr);
}

}  // namespace

OSErr OpenAttributesTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  *outTree = nullptr;
  // Both descriptors are fetched before the tree is opened, because the layout is known only once
  // its header can be read. If the second fetch throws, the first pointer is already set and still
  // gets released below.
  ZAttributesRecord* early = nullptr;
  ZAttributesRecord* later = nullptr;
  OSErr err = noErr;
  try {
    early = ZAttributesRecord::GetShared(ZAttributesRecord::kEarlyLayout);
    later = ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout);
  } catch (const std::bad_alloc&) {
    err = MemErrorOrFull();
  } catch (const ToolboxException& e) {
    err = ExceptionToOSErr(e.GetErrorCode());
  }
  if (err == noErr) {
    err = ZIOBTree::Create(outTree, file, early, cacheSizeClass, 32);
    // A tree of another layout sorts its names as that layout does.
    if (err == noErr && (*outTree)->GetHeader().maxKeyLength != ZAttributesRecord::kEarlyMaxKeyLength)
      (*outTree)->SetRecordDescriptor(later);
  }
  // The references taken above are given back whether or not the tree opened.
  if (early != nullptr) early->Release();
  if (later != nullptr) later->Release();
  return err;
}

// Key length and descriptor must both speak for the early layout. A tree with early key length but
// a later-layout descriptor is refused, since its names would be compared in the wrong order.
bool IsAttributesTreeWritable(ZBTree* tree) {
  const ZAttributesRecord* layout = LayoutOf(tree);
  return tree->GetHeader().maxKeyLength == ZAttributesRecord::kEarlyMaxKeyLength &&
         (layout == nullptr || layout->GetLayout() == ZAttributesRecord::kEarlyLayout);
}

// ---------------------------------------------------------------------------
// Reading

OSErr FindFirstAttributeOfFile(ZBTree* tree, UInt32 fileID, TreePosition* outPosition, UInt8** outRecord,
                               UInt32* outLength) {
  if (outPosition) *outPosition = 0;
  if (outRecord) *outRecord = nullptr;
  if (outLength) *outLength = 0;
  HFSUniStr255 empty;
  empty.length = 0;
  // An empty name with start block 0 is the lowest key the file can have, so the search lands on
  // that record or just before the file's first one.
  const Bytes key = AttributeKey(fileID, 0, empty);
  TreePosition position;
  UInt8* record;
  UInt32 length;
  OSErr err = tree->Search(key.data(), &position, &record, &length);
  if (err == kBTreeErrNotFound) {
    // On a miss the position is the key's predecessor, and 0 means that the key comes before the
    // whole tree. Looking for file 20 where the neighbours belong to 18 and 20 stops on 18's
    // record, and one step forward reaches the wanted one.
    err = position != 0 ? tree->NextRecord(&position, &record, &length)
                        : tree->FirstLeafRecord(&position, &record, &length, false);
    if (err) return err;
    AttributeRecord parsed;
    if ((err = ParseRecord(record, length, &parsed))) return err;
    // The next record may belong to a later file: with neighbours 18 and 25, a search for 20
    // arrives at 25 and has to report nothing found.
    if (parsed.fileID != fileID) return kBTreeErrNotFound;
  } else if (err) {
    return err;
  }
  if (outPosition) *outPosition = position;
  if (outRecord) *outRecord = record;
  if (outLength) *outLength = length;
  return noErr;
}

OSErr FindAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, TreePosition* outPosition,
                    UInt8** outRecord, UInt32* outLength) {
  if (name.length > kHFSPlusMaxNameLength) return paramErr;
  const Bytes key = AttributeKey(fileID, 0, name);
  return tree->Search(key.data(), outPosition, outRecord, outLength);
}

OSErr GetInlineAttributeData(ZBTree* tree, const UInt8* record, UInt32 length, const UInt8** outData,
                             UInt32* outSize) {
  AttributeRecord parsed;
  if (OSErr err = ParseRecord(record, length, &parsed)) return err;
  if (parsed.type != ZAttributesRecord::kInlineData) return kBTreeErrBadRecordType;
  const ZAttributesRecord* layout = LayoutOf(tree);
  const UInt32 sizeOffset = layout ? layout->InlineSizeOffset() : UInt32(kHFSPlusAttrInlineSizeEarly);
  const UInt32 bytesOffset = layout ? layout->InlineBytesOffset() : UInt32(kHFSPlusAttrInlineBytesEarly);
  // This test comes before the size test, whose subtraction would wrap around for a record shorter
  // than its fixed part.
  if (parsed.dataLength < bytesOffset) return kBTreeErrBadRecordLength;
  const UInt32 size = GetBE32(parsed.data + sizeOffset);
  // The stored size is compared with the room left instead of being added to an offset, so a huge
  // value cannot overflow. If 40 data bytes had their contents starting at 12, a size of 28 would
  // pass and 29 would fail.
  if (size > parsed.dataLength - bytesOffset) return kBTreeErrBadRecordLength;
  *outData = parsed.data + bytesOffset;
  *outSize = size;
  return noErr;
}

OSErr GetAttributeForkExtents(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, Handle list, bool check,
                              UInt32 allocationBlockSize) {
  TreePosition position;
  UInt8* record;
  UInt32 length;
  // The record pointer goes straight on to the collector with no tree operation in between that
  // could invalidate it.
  if (OSErr err = FindAttribute(tree, fileID, name, &position, &record, &length)) return err;
  return CollectAttributeForkExtents(tree, record, length, &position, list, check, allocationBlockSize);
}

// Runs are appended to what the list already holds, and an error part way leaves those appended so
// far. Without check, start blocks and totals are not compared.
OSErr CollectAttributeForkExtents(ZBTree* tree, const UInt8* record, UInt32 length, TreePosition* ioPosition,
                                  Handle list, bool check, UInt32 allocationBlockSize) {
  AttributeRecord first;
  if (OSErr err = ParseRecord(record, length, &first)) return err;
  if (first.type != ZAttributesRecord::kForkData) return kBTreeErrBadRecordType;
  if (first.dataLength < kHFSPlusAttrForkDataSize) return kBTreeErrBadRecordLength;
  HFSPlusForkData fork;
  DecodeForkData(first.data + kHFSPlusAttrForkDataFork, &fork);
  const UInt64 logicalSize = fork.logicalSize;
  const UInt32 totalBlocks = fork.totalBlocks;
  // Running total of blocks seen, kept in 64 bits so that adding 32-bit counts does not wrap. If
  // the fork-data record's runs hold 100 blocks, the next record must start at 100; if that one
  // adds 20, the total must be 120.
  UInt64 expected = 0;
  if (check) {
    for (UInt32 i = 0; i < kLargeExtentsPerRecord; i++) expected += fork.extents[i].blockCount;
  }
  if (OSErr err = AppendLargeExtentRecord(list, first.data + kHFSPlusAttrForkDataFork + kForkExtents, false))
    return err;
  // The walk leaves the record behind: from here on only the copy counts.
  first.data = nullptr;

  TreePosition position = *ioPosition;
  ZBTreeLeafWalk walk(tree);
  for (;;) {
    // The step is tried on a copy, so that reaching the end, or another attribute, leaves the
    // position on the last record that belongs here.
    TreePosition next = position;
    UInt8* nextRecord;
    UInt32 nextLength;
    OSErr err = walk.Next(&next, &nextRecord, &nextLength);
    if (err == kBTreeErrNotFound) break;
    if (err) return err;
    AttributeRecord parsed;
    if ((err = ParseRecord(nextRecord, nextLength, &parsed))) return err;
    if (!SameAttribute(tree, first, parsed)) break;
    position = next;
    *ioPosition = position;
    if (check && parsed.startBlock != expected) return kBTreeErrBadKey;
    // A record of another type under the same file ID and name adds no runs, but the position has
    // already moved onto it.
    if (parsed.type != ZAttributesRecord::kExtents) continue;
    if (parsed.dataLength < kHFSPlusAttrExtentsSize) return kBTreeErrBadRecordLength;
    const UInt8* extents = parsed.data + kHFSPlusAttrExtentsRecord;
    if (check) {
      HFSPlusExtentDescriptor record[kHFSPlusExtentRecordCount];
      DecodeHFSPlusExtentRecord(extents, record);
      for (UInt32 i = 0; i < kLargeExtentsPerRecord; i++) expected += record[i].blockCount;
    }
    if ((err = AppendLargeExtentRecord(list, extents, false))) return err;
  }
  if (check) {
    if (expected != totalBlocks) return kBTreeErrExtentsVsSize;
    // The product is formed in 64 bits. With 120 blocks of 4096 bytes, a logical size up to 491520
    // is covered.
    if (allocationBlockSize != 0 && expected * allocationBlockSize < logicalSize) return kBTreeErrLogicalSize;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Writing

OSErr DeleteAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name) {
  if (!IsAttributesTreeWritable(tree)) return kAttributesErrOtherLayout;
  TreePosition position;
  UInt8* record;
  UInt32 length;
  // An overlong name is turned down inside this lookup, so only the layout had to be tested before
  // it.
  if (OSErr err = FindAttribute(tree, fileID, name, &position, &record, &length)) return err;
  AttributeRecord first;
  if (OSErr err = ParseRecord(record, length, &first)) return err;
  // The walk may invalidate the record, while the file ID and name needed for comparison were
  // copied out by the parser.
  first.data = nullptr;
  // Forward to the attribute's last record.
  UInt32 count = 1;
  ZBTreeLeafWalk walk(tree);
  for (;;) {
    TreePosition next = position;
    OSErr err = walk.Next(&next, &record, &length);
    if (err == kBTreeErrNotFound) break;
    if (err) return err;
    AttributeRecord parsed;
    if ((err = ParseRecord(record, length, &parsed))) return err;
    if (!SameAttribute(tree, first, parsed)) break;
    position = next;
    count++;
  }
  // Then backwards, the iterator keeping its place as records go.
  ZBTreeIterator iterator(tree, position, ZBTreeIterator::kOn);
  // Records go from last to first. For three records the third is deleted, then the second, then
  // the first, so an error in between leaves a leading part of the attribute that still begins
  // with its first record.
  for (UInt32 i = 0; i < count; i++) {
    const TreePosition at = iterator.GetPosition();
    if (at == 0) return iterator.GetStatus() != noErr ? iterator.GetStatus() : kBTreeErrNotFound;
    // The iterator steps back before the delete, while its present record still exists to step
    // from. Having no earlier record is not an error here, as the attribute may be the first in
    // the tree.
    if (!iterator.Previous(nullptr, nullptr) && iterator.GetStatus() != noErr) return iterator.GetStatus();
    if (OSErr err = tree->Delete(at)) return err;
  }
  return noErr;
}

OSErr InsertInlineAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, const void* data,
                            UInt32 dataLength) {
  if (OSErr err = CheckWritable(tree, name)) return err;
  try {
    Bytes record = AttributeKey(fileID, 0, name);
    const size_t keySize = record.size();
    // The data is padded to an even length with a zero byte, while the size field keeps the true
    // length: 5 bytes take up 6 and are recorded as 5. Rounding in size_t keeps a length near the
    // 32-bit limit from wrapping on platforms with 64-bit sizes.
    record.resize(keySize + kHFSPlusAttrInlineBytesEarly + ((size_t(dataLength) + 1) & ~size_t(1)), 0);
    PutBE32(record.data() + keySize + kHFSPlusAttrRecordType, ZAttributesRecord::kInlineData);
    PutBE32(record.data() + keySize + kHFSPlusAttrInlineSizeEarly, dataLength);
    // With no data the copy is skipped, so the pointer may then be null.
    if (dataLength != 0) std::memcpy(record.data() + keySize + kHFSPlusAttrInlineBytesEarly, data, dataLength);
    return InsertRecord(tree, record);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
}

OSErr InsertForkAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, Handle list,
                          UInt32 logicalSize) {
  if (OSErr err = CheckWritable(tree, name)) return err;
  const UInt32 count = GetLargeExtentCount(list);
  UInt32 totalBlocks = 0;
  // The fork-data record carries the total of all runs, so it has to be known before the first
  // record is written.
  for (UInt32 i = 0; i < count; i++) totalBlocks += GetLargeExtents(list)[i].blockCount;
  try {
    UInt32 next = 0;
    UInt32 written = 0;  // blocks of the runs in the records so far
    // The body runs at least once, so an empty list still yields a fork-data record with zero
    // blocks. Twenty runs of 10 blocks give three records, keyed 0, 80 and 160, with 8, 8 and 4
    // runs.
    do {
      const bool first = next == 0;
      Bytes record = AttributeKey(fileID, written, name);
      const size_t keySize = record.size();
      // The added bytes are zero, which leaves the unused descriptors of a partly filled record
      // empty.
      record.resize(keySize + (first ? kHFSPlusAttrForkDataSize : kHFSPlusAttrExtentsSize), 0);
      UInt8* data = record.data() + keySize;
      PutBE32(data + kHFSPlusAttrRecordType, first ? ZAttributesRecord::kForkData : ZAttributesRecord::kExtents);
      UInt8* extents = data + kHFSPlusAttrExtentsRecord;
      if (first) {
        UInt8* fork = data + kHFSPlusAttrForkDataFork;
        PutBE64(fork + kForkLogicalSize, logicalSize);
        PutBE32(fork + kForkTotalBlocks, totalBlocks);
        extents = fork + kForkExtents;
      }
      for (UInt32 i = 0; i < kLargeExtentsPerRecord && next < count; i++, next++) {
        // The list is looked up through its handle for each run, so no pointer into a relocatable
        // block is held across the tree inserts.
        const LargeExtentPair pair = GetLargeExtents(list)[next];
        UInt8* descriptor = extents + kHFSPlusExtentDescriptorSize * i;
        PutBE32(descriptor + kHFSPlusExtentStartBlock, pair.startBlock);
        PutBE32(descriptor + kHFSPlusExtentBlockCount, pair.blockCount);
        written += pair.blockCount;
      }
      // A failure here ends the work with the records inserted before it still in the tree.
      if (OSErr err = InsertRecord(tree, record)) return err;
    } while (next < count);
    return noErr;
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
}
