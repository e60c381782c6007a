#include "storage/btree/CatalogLookups.h"

#include <new>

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
  try {
    Descriptor* descriptor = Descriptor::GetShared();
    OSErr err = ZIOBTree::Create(outTree, file, descriptor, cacheSizeClass, kVolumeTreeGrowth);
    descriptor->Release();
    return err;
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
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
  // Length byte, reserved byte, parent, then the name of up to 31 bytes.
  UInt8 key[1 + 6 + 31] = {};
  const UInt8 nameLength = name != nullptr ? (name[0] > 31 ? 31 : name[0]) : 0;
  key[0] = UInt8(6 + nameLength);
  PutBE32(key + 2, parentID);
  key[6] = nameLength;
  for (UInt32 i = 0; i < nameLength; i++) key[7 + i] = name[1 + i];
  return tree->Search(key, outPosition, outRecord, outLength);
}

OSErr FindSmallCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength) {
  const UInt8 empty[1] = {0};
  return FindSmallCatalogRecord(tree, nodeID, empty, outPosition, outRecord, outLength);
}

OSErr FindLargeCatalogRecord(ZBTree* tree, UInt32 parentID, const HFSUniStr255& name, TreePosition* outPosition,
                             UInt8** outRecord, UInt32* outLength) {
  if (name.length > 255) return paramErr;
  UInt8 key[2 + 6 + 2 * 255];
  PutBE16(key, UInt16(6 + 2 * name.length));
  PutBE32(key + 2, parentID);
  PutBE16(key + 6, name.length);
  for (UInt32 i = 0; i < name.length; i++) PutBE16(key + 8 + 2 * i, name.unicode[i]);
  return tree->Search(key, outPosition, outRecord, outLength);
}

OSErr FindLargeCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength) {
  HFSUniStr255 empty;
  empty.length = 0;
  return FindLargeCatalogRecord(tree, nodeID, empty, outPosition, outRecord, outLength);
}

OSErr SmallCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength) {
  if (length < 2) return kBTreeErrBadRecordLength;
  const UInt32 offset = UInt32(SkipSmallKey(record) - record);
  if (offset > length) return kBTreeErrBadRecordLength;
  *outData = record + offset;
  *outDataLength = length - offset;
  return noErr;
}

OSErr LargeCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength) {
  if (length < 2) return kBTreeErrBadRecordLength;
  const UInt32 offset = UInt32(SkipLargeKey(record) - record);
  if (offset > length) return kBTreeErrBadRecordLength;
  *outData = record + offset;
  *outDataLength = length - offset;
  return noErr;
}
