/*
 * Builds HFS Plus images with large catalogs by editing the volume's structures directly.
 * GrowCatalog works on raw bytes through a ZIO: it copies the catalog into a larger run, then
 * brings the tree header, the allocation bitmap and both volume headers into line with the move.
 * MakeFolderChainImage formats an image, grows its catalog that way, and only then opens the
 * volume and inserts the folder records through the B-tree. It ends by correcting what plain tree
 * inserts leave stale: the root's valence and the header's folder count and next ID. A failure
 * stops the work at once and leaves the image half written.
 */
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"

namespace hfstest {

namespace {

// Returns false so that a caller can record the reason and leave in one statement; a null problem
// drops the text.
bool Fail(std::string* problem, const std::string& what) {
  if (problem) *problem = what;
  return false;
}

}  // namespace

bool GrowCatalog(ZIO* store, UInt64 bytes, std::string* problem) {
  UInt32 moved = 0;
  // A short transfer counts as a failure. The length is cut to 32 bits for the call but compared
  // in full, so a request of 4 GB or more fails too.
  auto read = [&](UInt64 at, void* to, UInt64 n) { return store->ReadAt(to, at, UInt32(n), &moved) == noErr && moved == n; };
  auto write = [&](UInt64 at, const void* from, UInt64 n) {
    return store->WriteAt(from, at, UInt32(n), &moved) == noErr && moved == n;
  };
  UInt8 block[kHFSHeaderSize];
  if (!read(kHFSHeaderOffset, block, sizeof block)) return Fail(problem, "cannot read the volume header");
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(block, &vh);
  const UInt64 b = vh.blockSize;
  // Kept because vh.catalogFile is reset further down, while the old run is still needed for the
  // copy, the erasing, the bitmap and the free count.
  const HFSPlusExtentDescriptor old = vh.catalogFile.extents[0];
  // The copy and the bitmap update below read one extent apiece, so a second extent in either file
  // would be missed. The new size must be whole blocks and larger than the present one.
  if (vh.signature != kHFSPlusSigWord || vh.catalogFile.extents[1].blockCount != 0 || b == 0 || bytes % b != 0 ||
      bytes <= vh.catalogFile.logicalSize || vh.allocationFile.extents[1].blockCount != 0)
    return Fail(problem, "not a fresh HFS Plus volume whose catalog can grow to " + std::to_string(bytes));
  // nextAllocation is taken as the start of a free run long enough for the new catalog; the bitmap
  // is not consulted to confirm it.
  const UInt32 first = vh.nextAllocation, blocks = UInt32(bytes / b);
  if (UInt64(first) + blocks > vh.totalBlocks || blocks - old.blockCount > vh.freeBlocks)
    return Fail(problem, "the volume has no room for a catalog of " + std::to_string(bytes));

  // The old tree is copied to the front of a zeroed buffer. Node numbers, and so the links between
  // nodes, stay valid, and the added nodes are zeros, as CheckVolume expects of free HFS Plus
  // nodes.
  std::vector<UInt8> tree(bytes, 0);
  if (!read(UInt64(old.startBlock) * b, tree.data(), vh.catalogFile.logicalSize))
    return Fail(problem, "cannot read the catalog");
  BTreeHeaderRecord header;
  ReadHeaderCopy(tree.data() + kHeaderRecordOffset, &header);
  // Growing from 1 MiB to 3 MiB with 8192-byte nodes adds 256 nodes. They must fit the map record
  // in the header node, since no map nodes are made; their map bits are left as they are, clear
  // meaning free.
  const UInt32 added = UInt32((bytes - vh.catalogFile.logicalSize) / header.nodeSize);
  if (header.totalNodes + added > HeaderMapBits(header.nodeSize))
    return Fail(problem, "the catalog would need map nodes");
  header.totalNodes += added;
  header.freeNodes += added;
  WriteHeaderCopy(header, tree.data() + kHeaderRecordOffset);
  const std::vector<UInt8> zeros(UInt64(old.blockCount) * b, 0);
  if (!write(UInt64(first) * b, tree.data(), bytes) || !write(UInt64(old.startBlock) * b, zeros.data(), zeros.size()))
    return Fail(problem, "cannot write the catalog");

  std::vector<UInt8> map(vh.allocationFile.logicalSize);
  const UInt64 mapAt = UInt64(vh.allocationFile.extents[0].startBlock) * b;
  if (!read(mapAt, map.data(), map.size())) return Fail(problem, "cannot read the allocation file");
  ClearBitRange(map.data(), old.startBlock, old.blockCount);
  SetBitRange(map.data(), first, blocks);
  if (!write(mapAt, map.data(), map.size())) return Fail(problem, "cannot write the allocation file");

  const UInt32 clump = vh.catalogFile.clumpSize;
  vh.catalogFile = HFSPlusForkData{};
  vh.catalogFile.logicalSize = bytes;
  vh.catalogFile.clumpSize = clump;
  vh.catalogFile.totalBlocks = blocks;
  vh.catalogFile.extents[0] = {first, blocks};
  // The old run returns to the free space, so only the difference is taken: going from 256 blocks
  // to 768 lowers the count by 512.
  vh.freeBlocks -= blocks - old.blockCount;
  vh.nextAllocation = first + blocks;
  EncodeVolumeHeader(vh, block);
  if (!write(kHFSHeaderOffset, block, sizeof block) ||
      !write(AlternateHeaderOffset(UInt64(vh.totalBlocks) * b), block, sizeof block) || store->Flush() != noErr)
    return Fail(problem, "cannot write the volume headers");
  return true;
}

bool MakeFolderChainImage(const std::string& path, UInt32 depth, UInt64 bytes, std::string* problem) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0) return Fail(problem, "cannot make " + path);
  ZIORef store(new ZBSDFileIO(fd, true), false);
  HFSFormatOptions options;
  options.name = "Chain";
  HFSFormatter formatter(options);
  if (formatter.Format(store.Get(), 0, bytes) != noErr) return Fail(problem, formatter.GetProblem());
  // A folder and its thread take some 120 bytes; nodes split in half as
  // the chain is appended.
  const UInt64 catalogBytes = (UInt64(depth) * 300 + (2 << 20)) & ~UInt64((1 << 20) - 1);
  // The size is rounded down to whole MiB, which the 2 MiB of slack absorbs: a depth of 10000
  // gives 5097152 bytes, cut to 4194304, still above the 3000000 the folders are reckoned at.
  if (!GrowCatalog(store.Get(), catalogBytes, problem)) return false;

  ZHFSPlusVolume* raw = nullptr;
  if (ZHFSPlusVolume::CreateOnIO(&raw, store.Get()) != noErr) return Fail(problem, "cannot open the new volume");
  ZHFSPlusVolumeRef volume(raw);
  ZIO* catalogFile = nullptr;
  if (volume->OpenCatalogFile(&catalogFile, true) != noErr) return Fail(problem, "no catalog file");
  ZIORef catalogRef;
  catalogRef.Adopt(catalogFile);
  ZIOBTree* treeRaw = nullptr;
  if (OpenLargeCatalogTree(&treeRaw, catalogFile, 3) != noErr) return Fail(problem, "no catalog tree");
  // Declared after catalogRef and so destroyed before it: the tree is gone before the file
  // reference it was opened on is released.
  std::unique_ptr<ZIOBTree> tree(treeRaw);

  const UniChar name[] = {'d'};
  UInt8 record[kHFSPlusCatalogKeyName + 2 * kHFSPlusMaxNameLength + kHFSPlusFileRecordSize];
  auto insert = [&](UInt32 length) { return tree->Insert(record, length, nullptr) == noErr; };
  UInt32 parent = kHFSRootFolderID;
  // A depth of 3 makes folders 16, 17 and 18 with parents 2, 16 and 17 and valences 1, 1 and 0. A
  // folder gets two records: one keyed by parent and name, and a thread keyed by its own ID and an
  // empty name that points back.
  for (UInt32 i = 0; i < depth; i++) {
    const UInt32 id = kHFSFirstUserCatalogNodeID + i;
    UInt32 key = BuildHFSPlusCatalogKey(parent, name, 1, record);
    HFSPlusCatalogFolder folder;
    folder.folderID = id;
    folder.valence = i + 1 < depth ? 1 : 0;
    if (!insert(key + EncodeHFSPlusCatalogFolder(folder, record + key)))
      return Fail(problem, "cannot insert folder " + std::to_string(id));
    key = BuildHFSPlusCatalogKey(id, nullptr, 0, record);
    HFSPlusCatalogThread thread;
    thread.recordType = kCatalogFolderThreadRecord;
    thread.parentID = parent;
    thread.nodeName.length = 1;
    thread.nodeName.unicode[0] = name[0];
    if (!insert(key + EncodeHFSPlusCatalogThread(thread, record + key)))
      return Fail(problem, "cannot insert the thread of " + std::to_string(id));
    parent = id;
  }

  // The root holds the chain's first folder.
  TreePosition position = 0;
  UInt8* found = nullptr;
  UInt32 length = 0;
  // Catalog keys sort by parent ID first, and the root folder's parent ID, 1, is the lowest in
  // use, so its record leads the leaves.
  if (tree->FirstLeafRecord(&position, &found, &length, false) != noErr ||
      GetBE32(found + kHFSPlusCatalogKeyParentID) != kHFSRootParentID)
    return Fail(problem, "no root folder record");
  const UInt32 keySize = GetBE16(found) + 2;
  HFSPlusCatalogFolder root;
  if (!DecodeHFSPlusCatalogFolder(found + keySize, length - keySize, &root)) return Fail(problem, "a bad root record");
  root.valence = depth ? 1 : 0;
  EncodeHFSPlusCatalogFolder(root, found + keySize);
  // The valence was changed in the tree's own copy of the record, not through Insert, so the node
  // has to be marked before Flush will write it.
  tree->MarkRecordDirty(position);
  if (tree->Flush() != noErr) return Fail(problem, "cannot flush the catalog");

  UInt8 header[kHFSHeaderSize];
  for (bool alternate : {false, true}) {
    if (volume->ReadVolumeHeader(header, alternate) != noErr) return Fail(problem, "no volume header");
    // The count leaves out the root. The last folder has ID 15 + depth, so the next free ID is 16
    // + depth.
    PutBE32(header + kVHFolderCount, depth);
    PutBE32(header + kVHNextCatalogID, kHFSFirstUserCatalogNodeID + depth);
    if (volume->WriteVolumeHeader(header, alternate) != noErr) return Fail(problem, "cannot write the volume header");
  }
  return store->Flush() == noErr ? true : Fail(problem, "cannot flush the image");
}

}  // namespace hfstest
