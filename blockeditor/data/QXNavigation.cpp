/*
 * Converts block and node numbers to 512-byte sectors by way of the volume's own header fields.
 * Geometry is the shared first step: it reads the block size, the sector of block 0 and the block
 * count for the file system at hand, and the conversions give up when it fails. Node lookups walk
 * the extent list of the tree's file to find the run that holds the node, then let BlockToSector
 * place that run on the volume.
 */
#include "blockeditor/data/QXNavigation.h"

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ExtentLists.h"

bool QXDeviceNavigationHandler::Geometry(UInt32* blockSize, UInt64* firstSector, UInt64* blockCount) {
  if (fDevice == nullptr) return false;
  switch (fDevice->GetFileSystemKind()) {
    case kQXFileSystemHFSPlus: {
      const UInt8* header = fDevice->GetVolumeHeader();
      *blockSize = GetBE32(header + kVHBlockSize);
      *firstSector = 0;
      *blockCount = GetBE32(header + kVHTotalBlocks);
      break;
    }
    case kQXFileSystemHFS: {
      const UInt8* mdb = fDevice->GetMasterDirectoryBlock();
      *blockSize = GetBE32(mdb + kMDBAlBlkSiz);
      *firstSector = GetBE16(mdb + kMDBAlBlSt);
      *blockCount = GetBE16(mdb + kMDBNmAlBlks);
      break;
    }
    default:
      return false;
  }
  // The outputs are filled in even when this is false, so callers must test the result before
  // dividing by the block size.
  return QXIsUsableBlockSize(*blockSize);
}

UInt64 QXDeviceNavigationHandler::BlockToSector(UInt32 block) {
  UInt32 blockSize = 0;
  UInt64 first = 0, count = 0;
  if (!Geometry(&blockSize, &first, &count)) return 0;
  // With 4096-byte blocks and a first sector of 16, block 3 is at 16 + 3 * 8 = 40. Zero is also
  // the true answer for block 0 on HFS Plus, so it does not by itself mean failure.
  return first + UInt64(block) * (blockSize / 512);
}

bool QXDeviceNavigationHandler::SectorToBlock(UInt64 sector, UInt64* outBlock) {
  if (fDevice == nullptr) return false;
  if (auto* editorIO = dynamic_cast<QXAbstractIO*>(fDevice->GetIO()); editorIO && !editorIO->IsVolumeLevel())
    return false;
  UInt32 blockSize = 0;
  UInt64 first = 0, count = 0;
  if (!Geometry(&blockSize, &first, &count)) return false;
  const UInt64 perBlock = blockSize / 512;
  if (fDevice->GetFileSystemKind() == kQXFileSystemHFS) {
    // Sectors before the first block or after the last belong to no block. The first test also
    // keeps the subtraction from wrapping. With first 16, 8 sectors a block and 100 blocks,
    // sectors 16 to 815 pass, and sector 43 gives 27 / 8 = 3.
    if (sector < first || sector - first >= count * perBlock) return false;
  }
  *outBlock = (sector - first) / perBlock;
  return true;
}

UInt64 QXDeviceNavigationHandler::CatalogNodeToSector(UInt32 node) {
  if (fDevice == nullptr) return 0;
  if (fDevice->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return NodeToSectorHFSPlus(fDevice->GetHFSPlusCatalogExtents(), node, fDevice->GetCatalogNodeSize());
  // HFS tree nodes have one fixed size, so no node size is passed.
  if (fDevice->GetFileSystemKind() == kQXFileSystemHFS) return NodeToSectorHFS(fDevice->GetHFSCatalogExtents(), node);
  return 0;
}

UInt64 QXDeviceNavigationHandler::ExtentsNodeToSector(UInt32 node) {
  if (fDevice == nullptr) return 0;
  if (fDevice->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return NodeToSectorHFSPlus(fDevice->GetHFSPlusExtentsFileExtents(), node, fDevice->GetExtentsNodeSize());
  if (fDevice->GetFileSystemKind() == kQXFileSystemHFS)
    return NodeToSectorHFS(fDevice->GetHFSExtentsFileExtents(), node);
  return 0;
}

UInt64 QXDeviceNavigationHandler::AttributesNodeToSector(UInt32 node) {
  if (fDevice == nullptr || fDevice->GetFileSystemKind() != kQXFileSystemHFSPlus) return 0;
  return NodeToSectorHFSPlus(fDevice->GetAttributesFileExtents(), node, fDevice->GetAttributesNodeSize());
}

UInt64 QXDeviceNavigationHandler::NodeToSectorHFSPlus(QXExtentList list, UInt32 node, UInt32 nodeSize) {
  UInt32 blockSize = 0;
  UInt64 first = 0, count = 0;
  if (list == nullptr || !QXIsUsableNodeSize(nodeSize) || !Geometry(&blockSize, &first, &count)) return 0;
  UInt64 offset = UInt64(node) * nodeSize;
  const UInt32 pairs = QXExtentPairCount(list, false);
  for (UInt32 i = 0; i < pairs; ++i) {
    const LargeExtentPair pair = GetLargeExtents(list)[i];
    const UInt64 bytes = UInt64(pair.blockCount) * blockSize;
    // Node 5 of 8192 bytes starts at byte 40960. With 4096-byte blocks, a first run of 8 blocks
    // takes off 32768, and the remaining 8192 puts the node 16 sectors into the second run.
    if (offset < bytes) return BlockToSector(pair.startBlock) + offset / 512;
    offset -= bytes;
  }
  return 0;
}

UInt64 QXDeviceNavigationHandler::NodeToSectorHFS(QXExtentList list, UInt32 node) {
  UInt32 blockSize = 0;
  UInt64 first = 0, count = 0;
  if (list == nullptr || !Geometry(&blockSize, &first, &count)) return 0;
  UInt64 remaining = node;
  const UInt32 pairs = QXExtentPairCount(list, true);
  for (UInt32 i = 0; i < pairs; ++i) {
    const SmallExtentPair pair = GetSmallExtents(list)[i];
    const UInt64 nodes = UInt64(pair.blockCount) * blockSize / kHFSTreeNodeSize;
    // The remainder is added as sectors, which holds because an HFS node fills exactly one. With
    // 1024-byte blocks a run of 4 holds 8 nodes, so node 10 is 2 sectors into the next run.
    if (remaining < nodes) return BlockToSector(pair.startBlock) + remaining;
    remaining -= nodes;
  }
  return 0;
}
