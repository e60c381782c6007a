/*
 * Overwrites what a volume no longer uses: free allocation blocks, free nodes of its B-trees, and
 * the space between the logical and physical ends of forks. WipeFreeSpace sets the order: it
 * deletes the snapshot files, reads the volume header, checks the trees, runs the three wipes,
 * mounts the volume again and starts the snapshot tool. The first error, a cancel included, skips
 * the remaining wipes but not the remount, except when the volume is still in use. A secure wipe
 * makes three pattern passes over tree nodes and slack, and the nodes get zeros as a fourth.
 */
#include "wipe/engine/WipeFreeSpace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devices/ZPartitionDriver.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/WipeBTreeFreeSpace.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeDriverSupport.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipePatterns.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/engine/YBAppState.h"
#include "wipe/engine/YBObject.h"
#include "wipe/engine/YBSecureWiper.h"

extern char** environ;

const char* const kWipedSnapshotFileNames[3] = {"Halvik KW Data", "Halvik KW Volume", "Halvik KW Volume 2"};

namespace {

// A tree of 32767 nodes still passes; one more is refused with 19001.
constexpr UInt32 kMaxWipedTreeNodes = 0x7FFF;
constexpr UInt8 kCatalogCacheSizeClass = 3;
constexpr UInt32 kFirstPassPatternLimit = 512;

// The fields both volume formats share, so the code after DecodeHeader need not know which one it
// has. The attributes size stays 0 on HFS.
struct Header {
  bool hfsPlus = false;
  UInt32 blockSize = 0, totalBlocks = 0, freeBlocks = 0, fileCount = 0;
  UInt64 extentsBytes = 0, catalogBytes = 0, attributesBytes = 0;
};

bool DecodeHeader(const UInt8* bytes, Header* h) {
  switch (HFSHeaderSignature(bytes)) {
    case kHFSSigWord: {
      HFSMasterDirectoryBlock mdb;
      DecodeMasterDirectoryBlock(bytes, &mdb);
      h->blockSize = mdb.drAlBlkSiz;
      h->totalBlocks = mdb.drNmAlBlks;
      h->freeBlocks = mdb.drFreeBks;
      h->fileCount = mdb.drFilCnt;
      h->extentsBytes = mdb.drXTFlSize;
      h->catalogBytes = mdb.drCTFlSize;
      return true;
    }
    case kHFSPlusSigWord: {
      HFSPlusVolumeHeader vh;
      DecodeVolumeHeader(bytes, &vh);
      h->hfsPlus = true;
      h->blockSize = vh.blockSize;
      h->totalBlocks = vh.totalBlocks;
      h->freeBlocks = vh.freeBlocks;
      h->fileCount = vh.fileCount;
      h->extentsBytes = vh.extentsFile.logicalSize;
      h->catalogBytes = vh.catalogFile.logicalSize;
      h->attributesBytes = vh.attributesFile.logicalSize;
      return true;
    }
    default:
      return false;
  }
}

// The volume's mount point, from the disk layer's mount table ("" when it
// is not mounted).
std::string MountPathOf(ZMacFsVolume* volume) {
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  if (driver == nullptr) return std::string();
  // The name is refreshed before it is read, and an empty one means there is no device to look up.
  driver->RefreshBSDName();
  if (driver->GetBSDName()[0] == 0) return std::string();
  return DiskArbMountPoint(driver->GetBSDName());
}

// Disposes of its handle when it goes out of scope. Out() hands over the bare slot without
// disposing of an earlier handle, so a holder is filled once.
class HandleHolder {
 public:
  explicit HandleHolder(Handle h = nullptr) : fHandle(h) {}
  ~HandleHolder() {
    if (fHandle) DisposeHandle(fHandle);
  }
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  Handle* Out() { return &fHandle; }
  Handle Get() const { return fHandle; }

 private:
  Handle fHandle;
};

// The volume's trees over stores that can be written, opened once: the
// wipe of the trees' free space writes through them, the slack walk reads.
struct VolumeTrees {
  ZIOBTree* extents = nullptr;
  ZIOBTree* catalog = nullptr;
  ZIOBTree* attributes = nullptr;  // none on HFS, or without an attributes file
};

OSErr OpenVolumeTrees(ZMacFsVolume* volume, VolumeTrees* trees) {
  ZIO* file = nullptr;
  if (OSErr err = volume->OpenExtentsFile(&file, true)) return err;
  ZIORef extentsFile(file, false);
  if (OSErr err = volume->GetExtentsTree(&trees->extents, extentsFile.Get())) return err;
  if (OSErr err = volume->OpenCatalogFile(&file, true)) return err;
  ZIORef catalogFile(file, false);
  if (OSErr err = volume->GetCatalogTree(&trees->catalog, catalogFile.Get())) return err;
  // Only HFS Plus volumes have an attributes tree. When its file is missing the result is still
  // noErr and the pointer stays null, so callers test it.
  if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(volume)) {
    OSErr err = plus->OpenAttributesFile(&file, true);
    if (err == fnfErr) return noErr;  // no attributes file: two trees
    if (err != noErr) return err;
    ZIORef attributesFile(file, false);
    err = plus->GetAttributesTree(&trees->attributes, attributesFile.Get());
    if (err == fnfErr) return noErr;
    return err;
  }
  return noErr;
}

// The header record of a tree file, from the first 512 bytes of its header
// node.
OSErr ReadTreeHeader(ZIO* treeFile, BTreeHeaderRecord* header) {
  UInt8 node[kBTreeMinNodeSize];
  UInt32 moved = 0;
  if (OSErr err = treeFile->ReadAt(node, 0, sizeof node, &moved)) return err;
  // A file too short for the header would leave part of the buffer unset, so a short read is an
  // error before anything is decoded.
  if (moved != sizeof node) return eofErr;
  ReadHeaderCopy(node + kHeaderRecordOffset, header);
  return noErr;
}

// 23013 when the header node claims more nodes than the tree's file holds
// (or a node size no tree has): the free nodes it names past the file's end
// are nobody's to write.
OSErr CheckBTreeFileHoldsNodes(ZIO* treeFile) {
  BTreeHeaderRecord header;
  if (OSErr err = ReadTreeHeader(treeFile, &header)) return err;
  // The product is formed in 64 bits because a large node count would overflow 32. For example,
  // 1000 nodes of 4096 bytes need a file of at least 4096000 bytes.
  if (!IsValidNodeSize(header.nodeSize) || UInt64(header.totalNodes) * header.nodeSize > treeFile->GetLength())
    return kBTreeErrBadTotalNodes;
  return noErr;
}

// The extents and catalog files: refused before any tree is opened on
// them when they hold more nodes than a tree here reaches, or fewer than
// their headers claim.
OSErr CheckVolumeTreeSizes(ZMacFsVolume* volume) {
  for (bool catalog : {false, true}) {
    ZIO* file = nullptr;
    OSErr err = catalog ? volume->OpenCatalogFile(&file, false) : volume->OpenExtentsFile(&file, false);
    if (err != noErr) return err;
    ZIORef held(file, false);
    if (OSErr e = CheckBTreeNodeCount(file)) return e;
    if (OSErr e = CheckBTreeFileHoldsNodes(file)) return e;
  }
  if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(volume)) {
    ZIO* file = nullptr;
    OSErr err = plus->OpenAttributesFile(&file, false);
    if (err == fnfErr) return noErr;  // no attributes file
    if (err != noErr) return err;
    ZIORef held(file, false);
    // An empty attributes file has no header node to read, so it passes without the check.
    return file->GetLength() == 0 ? OSErr(noErr) : CheckBTreeFileHoldsNodes(file);
  }
  return noErr;
}

// Where an attributes leaf record's data starts; 23007 when the record
// cannot hold its key.
OSErr AttributeRecordData(const UInt8* record, UInt32 length, const UInt8** data, UInt32* dataLength) {
  if (length < 2) return kBTreeErrBadRecordLength;
  // The key length does not count its own two bytes: a length of 30 puts the data at byte 32 of
  // the record.
  const UInt32 keyBytes = 2 + UInt32(GetBE16(record + kHFSPlusAttrKeyLength));
  if (keyBytes < kHFSPlusAttrKeyMinLength + 2 || keyBytes > length) return kBTreeErrBadRecordLength;
  *data = record + keyBytes;
  *dataLength = length - keyBytes;
  return noErr;
}

// The fork data of an attribute record: its type word and 4 reserved bytes,
// then the fork.
constexpr UInt32 kAttrForkDataFork = 8;

}  // namespace

// Gives the number of progress steps, or 0 for a header it cannot decode. With 512-byte device
// blocks, 4096 bytes of extents, 8192 of catalog, no attributes, 1000 free blocks and 20 files,
// the sum is 8 + 16 + 1000 + 20 = 1044. Secure makes that 3132, and one thirty-second on top gives
// 3229.
UInt64 FreeSpaceWipeMaximum(const UInt8* header, UInt32 deviceBlockSize, bool secure) {
  Header h;
  if (deviceBlockSize == 0 || !DecodeHeader(header, &h)) return 0;
  const UInt64 b = deviceBlockSize;
  UInt64 n = h.extentsBytes / b + h.catalogBytes / b + 2 * (h.attributesBytes / b) + h.freeBlocks + h.fileCount;
  if (secure) n *= 3;
  return n + n / 32;
}

OSErr CheckBTreeNodeCount(ZIO* treeFile) {
  BTreeHeaderRecord header;
  if (OSErr err = ReadTreeHeader(treeFile, &header)) return err;
  return header.totalNodes > kMaxWipedTreeNodes ? OSErr(kWipeErrTooManyNodes) : OSErr(noErr);
}

OSErr WipeFreeAllocationBlocks(ZMacFsVolume* volume, const UInt8* header, ZProgress* progress, bool secure) {
  Header h;
  if (!DecodeHeader(header, &h)) return wrgVolTypErr;
  // Set up before the bitmap is fetched, so it is dropped on every way out, the early returns
  // included.
  struct DropBitmap {
    ZMacFsVolume* volume;
    ~DropBitmap() { volume->DisposeAllocationBitmap(false); }
  } drop{volume};
  Handle bitmap = nullptr;
  if (OSErr err = volume->GetAllocationBitmap(&bitmap, true)) return err;
  // One bit stands for one block, so 125 bytes cover 1000 blocks; with 400 of them free, exactly
  // 600 bits must be set. The two range tests come first: they keep the subtraction from wrapping
  // and the count inside the handle.
  const UInt64 bitmapBits = UInt64(GetHandleSize(bitmap)) * 8;
  // A bitmap that cannot hold the header's blocks, or counts that do not
  // agree, is a volume to repair first: nothing is written.
  if (h.freeBlocks > h.totalBlocks || h.totalBlocks > bitmapBits ||
      CountSetBits(*bitmap, 0, h.totalBlocks) != h.totalBlocks - h.freeBlocks)
    return kWipeErrBitmapDisagrees;

  ZPartitionDriver* driver = volume->GetPartitionDriver();
  DriverCancelCheck cancel(driver, progress);
  ZIOAllocBlkWiper* wiper = secure ? static_cast<ZIOAllocBlkWiper*>(new (std::nothrow) YBSecureAlBlkWiper)
                                   : new (std::nothrow) YBCountingAlBlkWiper;
  if (!secure) NoteWipePass(progress, 1, 1);
  // Both kinds of wiper are made without exceptions, so this one test covers either failure.
  if (wiper == nullptr) return MemErrorOrFull();
  OSErr err = wiper->InitForVolume(volume, progress, false, 0xFFFFFFFFu);
  if (err == noErr) err = wiper->WipeFreeBlocks();
  delete wiper;
  if (driver) driver->Close();
  return err;
}

OSErr WipeFreeBTreeNodes(ZMacFsVolume* volume, ZProgress* progress, bool secure) {
  if (OSErr err = CheckVolumeTreeSizes(volume)) return err;
  // Trees left open from earlier use are closed first, so the ones fetched next belong to the
  // stores opened for writing.
  volume->CloseTrees();
  VolumeTrees trees;
  if (OSErr err = OpenVolumeTrees(volume, &trees)) return err;
  trees.catalog->SetCacheSize(kCatalogCacheSizeClass);
  std::vector<ZIOBTree*> all = {trees.extents, trees.catalog};
  if (trees.attributes) all.push_back(trees.attributes);

  // Runs one pass over every tree, where a null pattern stands for zeros. The check after each
  // tree lets a cancel end the pass.
  auto wipeAll = [&](const UInt8* pattern) -> OSErr {
    for (ZIOBTree* tree : all) {
      if (OSErr err = WipeBTreeFreeSpace(tree, progress, pattern, 0)) return err;
      if (progress) {
        if (OSErr err = progress->Check()) return err;
      }
    }
    return noErr;
  };
  if (!secure) {
    NoteWipePass(progress, 1, 1);
    return wipeAll(nullptr);
  }
  // The three secure passes, then the zeros that leave free nodes erased.
  constexpr UInt32 kTreePasses = 4;

  UInt32 size = kBTreeMinNodeSize;
  // One buffer serves all trees, so it has to hold the largest node. With nodes of 4096 and 8192
  // bytes it gets 8192.
  for (ZIOBTree* tree : all) size = std::max<UInt32>(size, tree->GetNodeSize());
  std::unique_ptr<UInt8[]> buffer(new (std::nothrow) UInt8[size]);
  if (!buffer) return memFullErr;
  FillFirstPassPattern(buffer.get(), size, kFirstPassPatternLimit, kDefaultFirstPassByte);
  NoteWipePass(progress, 1, kTreePasses);
  OSErr err = wipeAll(buffer.get());
  // Each pass is flushed before the buffer changes. Without it, nodes still waiting in a cache
  // could take the next pattern and the earlier one would never be written.
  if (err == noErr) err = volume->Flush();
  if (err == noErr) {
    // Made in place from the first pass's buffer, so the first pattern must still be there when
    // this runs.
    ComplementBuffer(buffer.get(), size);
    NoteWipePass(progress, 2, kTreePasses);
    err = wipeAll(buffer.get());
  }
  if (err == noErr) err = volume->Flush();
  if (err == noErr) {
    FillUserPattern(buffer.get(), size);
    NoteWipePass(progress, 3, kTreePasses);
    err = wipeAll(buffer.get());
  }
  if (err == noErr) err = volume->Flush();
  // Whatever the passes wrote, free nodes end erased: checkers of HFS Plus
  // take a free node holding anything else for damage.
  if (err == noErr) {
    NoteWipePass(progress, kTreePasses, kTreePasses);
    err = wipeAll(nullptr);
  }
  if (err == noErr) err = volume->Flush();
  return err;
}

// Overwrites everything from the logical end to the end of the extents. For 10000 bytes in
// 4096-byte blocks, q is 2 and r is 1808. With runs of 2 blocks at 100 and 3 at 200, the first run
// is skipped, block 200 is overwritten from byte 1808, and blocks 201 and 202 are written whole.
OSErr WipeExtentSlack(ZIO* blocks, UInt8* blockBuffer, const UInt8* pattern, Handle largeList, UInt64 logicalSize,
                      UInt32 blockSize, UInt32 volumeBlocks) {
  if (blockSize == 0) return paramErr;
  const UInt64 q = logicalSize / blockSize;
  const UInt32 r = UInt32(logicalSize % blockSize);
  const UInt32 count = GetLargeExtentCount(largeList);
  const LargeExtentPair* pairs = GetLargeExtents(largeList);
  // The run holding block q, from that block on.
  UInt64 skip = q;
  UInt32 first = 0;
  for (; first < count && skip >= pairs[first].blockCount; first++) skip -= pairs[first].blockCount;
  // The extents end before the block holding the logical end, so there is nothing to overwrite.
  if (first == count) return noErr;
  // Every run written must lie inside the volume; checked before any write.
  for (UInt32 i = first; i < count; i++) {
    // Added in 64 bits, so a start block near the 32-bit limit cannot wrap round and seem to lie
    // inside the volume.
    if (UInt64(pairs[i].startBlock) + pairs[i].blockCount > volumeBlocks) return paramErr;
  }
  // A copy is trimmed, so the caller's list stays as it was collected.
  std::vector<LargeExtentPair> runs(pairs + first, pairs + count);
  runs[0].startBlock += UInt32(skip);
  runs[0].blockCount -= UInt32(skip);

  UInt32 moved = 0;
  if (r != 0) {
    const UInt64 at = UInt64(runs[0].startBlock) * blockSize;
    // The first r bytes of this block are live file data, so the block is read, changed from r on
    // and written back whole. The pattern is taken from the same offset, which keeps it aligned
    // with the block.
    if (OSErr err = blocks->ReadAt(blockBuffer, at, blockSize, &moved)) return err;
    if (moved != blockSize) return eofErr;
    if (pattern)
      std::memcpy(blockBuffer + r, pattern + r, blockSize - r);
    else
      std::memset(blockBuffer + r, 0, blockSize - r);
    if (OSErr err = blocks->WriteAt(blockBuffer, at, blockSize, &moved)) return err;
    if (moved != blockSize) return dskFulErr;
    runs[0].startBlock++;
    // The count may reach 0 here, and the loop below then passes over this run.
    runs[0].blockCount--;
  }
  const UInt8* whole = pattern;
  if (whole == nullptr) {
    // The shared block is done with its live data by now, so it can serve as the block of zeros. A
    // pattern from the caller has to be a full block long.
    std::memset(blockBuffer, 0, blockSize);
    whole = blockBuffer;
  }
  for (const LargeExtentPair& run : runs) {
    for (UInt32 b = 0; b < run.blockCount; b++) {
      if (OSErr err = blocks->WriteAt(whole, UInt64(run.startBlock + b) * blockSize, blockSize, &moved)) return err;
      if (moved != blockSize) return dskFulErr;
    }
  }
  return noErr;
}

// Finds one fork's sizes in its catalog record, collects its extents and hands them to
// WipeExtentSlack. A fork without slack returns before any extent is looked up.
OSErr WipeForkSlack(ZIO* blocks, UInt8* blockBuffer, const UInt8* pattern, const UInt8* record, UInt32 recordLength,
                    ZBTree* extentsTree, UInt8 forkType, Handle smallList, Handle largeList, bool checkExtents,
                    UInt32 blockSize, UInt32 volumeBlocks, bool hfsPlus, ZProgress* progress) {
  if (progress) {
    if (OSErr err = progress->Check()) return err;
  }
  const bool resource = forkType == kResourceForkType;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  UInt64 logical = 0, physical = 0;
  if (hfsPlus) {
    if (OSErr err = LargeCatalogRecordData(record, recordLength, &data, &dataLength)) return err;
    // The record has to hold a complete file record before a fork is decoded at a fixed offset in
    // it.
    if (dataLength < kHFSPlusFileRecordSize) return kBTreeErrBadRecordLength;
    HFSPlusForkData fork;
    DecodeForkData(data + (resource ? kHFSPlusFileResourceFork : kHFSPlusFileDataFork), &fork);
    logical = fork.logicalSize;
    physical = UInt64(fork.totalBlocks) * blockSize;
  } else {
    if (OSErr err = SmallCatalogRecordData(record, recordLength, &data, &dataLength)) return err;
    HFSCatalogFile file;
    if (!DecodeHFSCatalogFile(data, dataLength, &file)) return kBTreeErrBadRecordLength;
    logical = resource ? file.rsrcLogicalSize : file.dataLogicalSize;
    physical = resource ? file.rsrcPhysicalSize : file.dataPhysicalSize;
    // HFS keeps the allocated size in bytes rather than blocks, so it can disagree with the block
    // size. HFS Plus computes it from a block count and needs no such test.
    if (physical % blockSize != 0) return kWipeErrForkNotWholeBlocks;
  }
  if (physical < logical) return kWipeErrForkShorterThanData;
  if (logical >= physical) return noErr;

  if (hfsPlus) {
    // The lists are shared by all forks of the pass. Without emptying, the extents of the fork
    // before would still be in them and its live blocks could be overwritten.
    EmptyLargeExtentList(largeList);
    if (OSErr err = GetLargeForkExtents(record, recordLength, extentsTree, forkType, largeList, checkExtents,
                                        checkExtents ? blockSize : 0))
      return err;
  } else {
    EmptySmallExtentList(smallList);
    if (OSErr err = GetSmallForkExtents(record, recordLength, extentsTree, forkType, smallList, checkExtents,
                                        checkExtents ? blockSize : 0))
      return err;
    // The narrower HFS extents are converted, so one routine overwrites the slack of both formats.
    if (OSErr err = SmallToLargeExtentList(smallList, largeList)) return err;
  }
  return WipeExtentSlack(blocks, blockBuffer, pattern, largeList, logical, blockSize, volumeBlocks);
}

// One pass over the slack of all files, then of the attributes kept in forks of their own. The
// caller supplies both buffers and calls it once for each pattern.
OSErr WipeFileSlackPass(ZMacFsVolume* volume, UInt8* blockBuffer, UInt32 blockSize, ZProgress* progress,
                        const UInt8* pattern, bool checkExtents) {
  if (OSErr err = CheckVolumeTreeSizes(volume)) return err;
  VolumeTrees trees;
  if (OSErr err = OpenVolumeTrees(volume, &trees)) return err;
  ZIO* blocks = nullptr;
  if (OSErr err = volume->GetAllocationBlockIO(&blocks, true)) return err;
  UInt32 geometryBlockSize = 0, volumeBlocks = 0;
  UInt64 firstSector = 0;
  if (OSErr err = volume->GetGeometry(&geometryBlockSize, &firstSector, &volumeBlocks, nullptr)) return err;
  // The smaller of the volume's own count and what the store can hold becomes the limit for
  // writes: 1000 blocks claimed over a store of 990 gives 990.
  volumeBlocks = UInt32(std::min<UInt64>(volumeBlocks, blocks->GetLength() / blockSize));
  const bool hfsPlus = volume->IsHFSPlus();
  HandleHolder smallList, largeList;
  if (OSErr err = NewSmallExtentList(smallList.Out(), 0)) return err;
  if (OSErr err = NewLargeExtentList(largeList.Out(), 0)) return err;

  // One step for each file record, matching the file count in the progress maximum; attribute
  // forks advance by one as well.
  auto advance = [&]() -> OSErr {
    if (progress == nullptr) return noErr;
    if (OSErr err = progress->Advance(1)) return err;
    return progress->Check();
  };

  ZBTreeIterator files(trees.catalog);
  UInt8* record = nullptr;
  UInt32 length = 0;
  while (files.Next(&record, &length)) {
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    OSErr err = hfsPlus ? LargeCatalogRecordData(record, length, &data, &dataLength)
                        : SmallCatalogRecordData(record, length, &data, &dataLength);
    if (err != noErr) return err;
    if (dataLength < 2) return kBTreeErrBadRecordLength;
    // The record type is a 16-bit big-endian word on HFS Plus but a single byte on HFS.
    const UInt16 type = hfsPlus ? GetBE16(data + kCatalogRecordType) : data[kCatalogRecordType];
    // Folder and thread records own no forks.
    if (type != kCatalogFileRecord) continue;
    for (UInt8 fork : {kDataForkType, kResourceForkType}) {
      if (OSErr e = WipeForkSlack(blocks, blockBuffer, pattern, record, length, trees.extents, fork, smallList.Get(),
                                  largeList.Get(), checkExtents, blockSize, volumeBlocks, hfsPlus, progress))
        return e;
    }
    if (OSErr e = advance()) return e;
  }
  // Next also returns false on a read error, so the status has to tell a failed walk from a
  // finished one.
  if (files.GetStatus() != noErr) return OSErr(files.GetStatus());

  if (trees.attributes) {
    ZBTreeIterator attributes(trees.attributes);
    while (attributes.Next(&record, &length)) {
      const UInt8* data = nullptr;
      UInt32 dataLength = 0;
      if (OSErr err = AttributeRecordData(record, length, &data, &dataLength)) return err;
      // Only the first record of an attribute with fork data goes on. Attributes stored in the
      // record itself have no blocks of their own, and later extent records are gathered from the
      // first one. The length test comes before the type word is read.
      if (GetBE32(record + kHFSPlusAttrKeyStartBlock) != 0 || dataLength < 4 ||
          GetBE32(data) != kHFSPlusAttrForkData)
        continue;
      if (dataLength < kAttrForkDataFork + kHFSPlusForkDataSize) return kBTreeErrBadRecordLength;
      HFSPlusForkData fork;
      DecodeForkData(data + kAttrForkDataFork, &fork);
      // A copy of the position, so collecting the further extents does not move the iterator of
      // this loop.
      TreePosition position = attributes.GetPosition();
      EmptyLargeExtentList(largeList.Get());
      if (OSErr err = CollectAttributeForkExtents(trees.attributes, record, length, &position, largeList.Get(), true,
                                                  blockSize))
        return err;
      if (fork.logicalSize < UInt64(fork.totalBlocks) * blockSize) {
        if (OSErr err = WipeExtentSlack(blocks, blockBuffer, pattern, largeList.Get(), fork.logicalSize, blockSize,
                                        volumeBlocks))
          return err;
      }
      if (OSErr err = advance()) return err;
    }
    if (attributes.GetStatus() != noErr) return OSErr(attributes.GetStatus());
  }
  // Each pass ends with a flush, so its writes are out before the caller starts the next pattern.
  return volume->Flush();
}

OSErr WipeFileSlack(ZMacFsVolume* volume, UInt32 blockSize, ZProgress* progress, bool secure) {
  if (blockSize == 0) return paramErr;
  std::unique_ptr<UInt8[]> block(new (std::nothrow) UInt8[blockSize]);
  if (!block) return MemErrorOrFull();
  if (!secure) {
    NoteWipePass(progress, 1, 1);
    return WipeFileSlackPass(volume, block.get(), blockSize, progress, nullptr, true);
  }
  // A second buffer is needed because the first one holds the live block being changed while the
  // pattern has to stay intact.
  std::unique_ptr<UInt8[]> pattern(new (std::nothrow) UInt8[blockSize]);
  if (!pattern) return MemErrorOrFull();
  // The byte passed on for the first pass differs when the program has no preferences.
  const UInt8 fallback = CurrentWipePrefs() ? kDefaultFirstPassByte : kDefaultSlackFirstPassByte;
  FillFirstPassPattern(pattern.get(), blockSize, blockSize, fallback);
  NoteWipePass(progress, 1, 3);
  OSErr err = WipeFileSlackPass(volume, block.get(), blockSize, progress, pattern.get(), true);
  if (err == noErr) {
    ComplementBuffer(pattern.get(), blockSize);
    NoteWipePass(progress, 2, 3);
    // The file extents were checked in the first pass, so the later ones skip that check; the
    // limits on the volume's blocks still apply in each.
    err = WipeFileSlackPass(volume, block.get(), blockSize, progress, pattern.get(), false);
  }
  if (err == noErr) {
    FillUserPattern(pattern.get(), blockSize);
    NoteWipePass(progress, 3, 3);
    err = WipeFileSlackPass(volume, block.get(), blockSize, progress, pattern.get(), false);
  }
  return err;
}

void RemoveSnapshotFiles(const std::string& mountPath) {
  // With an empty mount path the names would point into the root directory.
  if (mountPath.empty()) return;
  for (const char* name : kWipedSnapshotFileNames) seam::unlink((mountPath + "/" + name).c_str());
}

void RunSnapshotTool(const std::string& mountPath) {
  const std::string tool = PlatformPath(kSnapwardenInstalledPath);
  std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>(mountPath.c_str()), nullptr};
  pid_t pid = -1;
  // The program's screen is the terminal: the tool's messages must not
  // write over it.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  (void)posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  (void)posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;
  int status = 0;
  for (;;) {
    // Asks without blocking, so the wait callback keeps running while the tool works. An
    // interrupted call is tried again; any other failure ends the wait.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    WipeWaitCallback();
  }
}

OSErr WipeFreeSpace(ZMacFsVolume* volume, WipeProgress* progress, bool secure) {
  // Taken before the volume is prepared for the wipe: the snapshot files are deleted through this
  // path, and the tool falls back to it at the end.
  const std::string mountPath = MountPathOf(volume);
  RemoveSnapshotFiles(mountPath);
  const UInt32 unit = DeviceBlockSize(volume->GetPartitionDriver());

  HandleHolder header;
  OSErr err = ReadVolumeHeaderForWipe(volume, header.Out());
  if (err == kWipeErrInUse) {
    // Still mounted, without its snapshot files: the tool writes them again.
    RunSnapshotTool(mountPath);
    return err;
  }
  Header h;
  if (err == noErr && !DecodeHeader(reinterpret_cast<const UInt8*>(*header.Get()), &h)) err = wrgVolTypErr;
  if (err == noErr && progress) {
    const UInt64 maximum = FreeSpaceWipeMaximum(reinterpret_cast<const UInt8*>(*header.Get()), unit, secure);
    err = progress->SetMaximum(maximum);
    // Moves the bar by one sixty-fourth at once: a maximum of 3229 gives 50 steps.
    if (err == noErr) err = progress->AdvanceBy(maximum / 64);
  }
  // Trees the wipe cannot walk are refused before anything is written.
  if (err == noErr) err = CheckVolumeTreeSizes(volume);
  if (err == noErr)
    err = WipeFreeAllocationBlocks(volume, reinterpret_cast<const UInt8*>(*header.Get()), progress, secure);
  if (err == noErr) err = WipeFreeBTreeNodes(volume, progress, secure);
  if (err == noErr) err = WipeFileSlack(volume, h.blockSize, progress, secure);

  // Reached after a failed or cancelled wipe too. The trees, the block store and the bitmap are
  // let go before the mount, so nothing held from the wipe outlives it.
  volume->CloseTrees();
  volume->SetAllocationBlockIO(nullptr);
  volume->DisposeAllocationBitmap(false);
  const OSErr mounted = volume->Mount(false, false, WipeWaitCallback);
  // The volume may come back at another place, so the path is read again. If it is not mounted,
  // the tool gets the old path.
  const std::string now = MountPathOf(volume);
  RunSnapshotTool(now.empty() ? mountPath : now);

  if (err == noErr && progress) err = progress->Finish();
  // An error of the wipe goes before one of the mount, and a mount that merely timed out is not
  // reported.
  if (err == noErr && mounted != noErr && mounted != kMountTimedOutErr) err = mounted;
  return err;
}

OSErr YBDisk::WipeFreeSpace(WipeProgress* window, bool secure) {
  if (fVolume == nullptr) return paramErr;
  // The leading colons pick the free function; the bare name would find this method.
  return ::WipeFreeSpace(fVolume, window, secure);
}
