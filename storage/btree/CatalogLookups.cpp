/*
 * Opens the four kinds of volume tree and turns catalog lookups into key searches. The openers
 * share one template that differs only in its record descriptor, and thread lookups are record
 * lookups with an empty name. Once a search has given a leaf record, the data helpers skip its key
 * to reach the contents. The small and large forms run in parallel and differ in key layout and
 * name type.
 */
#include "storage/btree/CatalogLookups.h"

#include <new>

#include "formats/HFSFormat.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"

namespace {

// Opens a tree with the shared descriptor the factory gives and lets go of
// the opener's own reference.
template <typename Descriptor>
OSErr OpenVolumeTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  *outTree = nullptr;
  // Fetching the descriptor can throw, and callers expect an error code, so the exceptions are
  // converted before they leave.
  try {
    Descriptor* descriptor = Descriptor::GetShared();
    OSErr err = ZIOBTree::Create(outTree, file, descriptor, cacheSizeClass, kVolumeTreeGrowth);
    // The reference is dropped after a failed open too, since the error is returned only
    // afterwards.
    descriptor->Release();
    return err;
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
}

// Where a leaf record's data starts, after a key of the layout `SkipKey`
// reads; the key's length field must lie inside the record.
template <const UInt8* (*SkipKey)(const UInt8*)>
OSErr RecordDataAfterKey(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength) {
  // The two bytes tested here are the ones the key skipper reads to learn the key's length.
  if (length < 2) return kBTreeErrBadRecordLength;
  const UInt32 offset = UInt32(SkipKey(record) - record);
  // A key that ends exactly at the record's end is accepted and gives zero data bytes. In a record
  // of 100 bytes, a skip of 40 leaves 60, a skip of 100 leaves 0, and 101 is an error.
  if (offset > length) return kBTreeErrBadRecordLength;
  *outData = record + offset;
  *outDataLength = length - offset;
  return noErr;
}

}  // namespace

OSErr OpenSmallCatalogTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  return OpenVolumeTree<ZCatalogRecord>(outTree, file, cacheSizeClass);
}

OSErr OpenSmallExtentsTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  return OpenVolumeTree<ZExtentsRecord>(outTree, file, cacheSizeClass);
}

OSErr OpenLargeCatalogTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  return OpenVolumeTree<ZLargeCatalogRecord>(outTree, file, cacheSizeClass);
}

OSErr OpenLargeExtentsTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  return OpenVolumeTree<ZLargeExtentsRecord>(outTree, file, cacheSizeClass);
}

OSErr FindSmallCatalogRecord(ZBTree* tree, UInt32 parentID, ConstStr255Param name, TreePosition* outPosition,
                             UInt8** outRecord, UInt32* outLength) {
  // Room for the fixed fields, the name's length byte and the longest HFS name; the zero fill
  // gives unused bytes a defined value.
  UInt8 key[kHFSCatalogKeyName + 1 + kHFSMaxFileNameLength] = {};
  BuildHFSCatalogKey(parentID, name, key);
  return tree->Search(key, outPosition, outRecord, outLength);
}

OSErr FindSmallCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength) {
  // A lone zero length byte is a complete empty Pascal string.
  const UInt8 empty[1] = {0};
  return FindSmallCatalogRecord(tree, nodeID, empty, outPosition, outRecord, outLength);
}

OSErr FindLargeCatalogRecord(ZBTree* tree, UInt32 parentID, const HFSUniStr255& name, TreePosition* outPosition,
                             UInt8** outRecord, UInt32* outLength) {
  // The key buffer below has room for exactly the maximum number of units, so a longer name has to
  // be refused before the key is built. Nothing is cut short here, unlike the HFS form.
  if (name.length > kHFSPlusMaxNameLength) return paramErr;
  UInt8 key[kHFSPlusCatalogKeyName + 2 * kHFSPlusMaxNameLength];
  BuildHFSPlusCatalogKey(parentID, name.unicode, name.length, key);
  return tree->Search(key, outPosition, outRecord, outLength);
}

OSErr FindLargeCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength) {
  // Zero initialisation sets the length to 0, which makes the name empty.
  HFSUniStr255 empty = {};
  return FindLargeCatalogRecord(tree, nodeID, empty, outPosition, outRecord, outLength);
}

OSErr SmallCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength) {
  return RecordDataAfterKey<SkipSmallKey>(record, length, outData, outDataLength);
}

OSErr LargeCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength) {
  return RecordDataAfterKey<SkipLargeKey>(record, length, outData, outDataLength);
}
