// The writing half of KwVolumeSaverFile: sizing the file, the save
// sequence's bracket and the save operations, and B-trees reduced to their
// used nodes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/BTreeFormat.h"
#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "snapshot/KwTransfers.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Passed to Open both when the file is sized and when a save begins.
constexpr int kOpenSaveReadWrite = 2;
constexpr SInt16 kFloppyDriverRefNum = -5;

// Caps the node buffer of SaveTree: with 4096-byte nodes, 128 of them make 512 KB.
constexpr UInt32 kMaxNodesPerChunk = 128;

// Frees with std::free, so it suits memory from calloc and AllocateBuffer alike.
struct FreeTreeBuffer {
  void operator()(void* p) const { std::free(p); }
};
typedef std::unique_ptr<UInt8, FreeTreeBuffer> TreeBuffer;

// Releases the tree file on each way out of SaveTree, the early error returns included.
struct ReleaseStore {
  ZIO* io;
  ~ReleaseStore() {
    if (io) io->Release();
  }
};

}  // namespace

// Grows the file, while it is still closed to the save, to an estimate of what the save will
// append, and leaves it closed again. The estimate is a base length, the used nodes of both trees
// and an extra for HFS Plus. For an HFS Plus volume with 100 used catalog nodes and 3 used extents
// nodes of 4096 bytes each: 102400 + 409600 + 12288 + 51200 = 575488. A file already that long is
// left alone; FinishSave cuts off what was not needed.
OSErr KwVolumeSaverFile::EnsureCapacity() {
  if (fFile == nullptr || fVolume == nullptr) return kNoFileErr;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = fVolume->GetVRefNum();
  pb.volumeParam.ioVolIndex = 0;
  if (PBHGetVInfoSync(&pb) != noErr) return kNoFileErr;
  UInt64 wanted = pb.volumeParam.ioVDRefNum == kFloppyDriverRefNum ? kFloppyInitialLength : kInitialLength;

  fVolume->CloseTrees();
  ZIOBTree* trees[2] = {nullptr, nullptr};
  if (OSErr err = fVolume->GetExtentsTree(&trees[0], nullptr)) return err;
  if (OSErr err = fVolume->GetCatalogTree(&trees[1], nullptr)) return err;
  for (ZIOBTree* tree : trees) {
    const BTreeHeaderRecord& header = tree->GetHeader();
    const UInt16 used = UInt16(UInt16(header.totalNodes) - UInt16(header.freeNodes));
    wanted += UInt64(header.nodeSize) * used;
  }
  if (fVolume->IsHFSPlus()) wanted += kHFSPlusExtraLength;

  if (OSErr err = fFile->Open(kOpenSaveReadWrite)) return err;
  OSErr err = noErr;
  if (fFile->GetLength() < wanted) {
    fFile->SetPreallocationMode(ZFSFile::kPreallocateFromEnd);
    err = fFile->SetLength(wanted);
  }
  fFile->Close();
  return err;
}

// On success the file is left open and positioned at fAppendPosition. The save operations depend
// on both, since SaveRun writes at the current position and never seeks.
OSErr KwVolumeSaverFile::BeginSave(UInt8 kind) {
  if (fFile == nullptr) return kNoFileErr;
  fHeader.SetKind(kind);
  fHeader.SetSaveStartDate(CurrentDateTime1904());
  fHeader.ClearSaveState();
  if (!fFile->IsOpen())
    if (OSErr err = fFile->Open(kOpenSaveReadWrite)) return err;
  UInt32 start = fHeader.GetDataStartSector();
  // The header fills sectors 0 and 1, so data may not start before sector 2. A start outside 2 to
  // 16 falls back to 2, which puts the first append at byte 1024.
  if (start < kDefaultDataStartSector || start > kMaxDataStartSector) start = kDefaultDataStartSector;
  fAppendPosition = UInt64(start) * 512;
  if (fFile->GetLength() < kInitialLength) {
    fFile->SetPreallocationMode(ZFSFile::kPreallocateFromEnd);
    if (OSErr err = fFile->SetLength(kInitialLength)) return err;
  }
  if (OSErr err = fIO->SetPosition(0)) return err;
  if (OSErr err = KwWriteFully(fIO, fHeader.Bytes(), KwVolumeHeader::kSize)) return err;
  // The begin-save header reaches the disk before any data replaces what
  // the previous finished header describes; FinishSave's close syncs the
  // data before the finished header is written. Nothing syncs in between.
  if (OSErr err = fIO->Flush()) return err;
  return fIO->SetPosition(fAppendPosition);
}

// Trims the file before WriteHeader runs, so that the extents the header lists are those of the
// final length. A failed trim is ignored: the runs say where the data lies, and a longer tail does
// not change them. The error returned is WriteHeader's, so 18501 can come back although all the
// data was written.
OSErr KwVolumeSaverFile::FinishSave() {
  if (fFile == nullptr) return kNoFileErr;
  if (fFile->IsOpen() && fFile->GetLength() > fAppendPosition) (void)fFile->SetLength(fAppendPosition);
  fHeader.SetSaveFinishDate(CurrentDateTime1904());
  if (fFile->IsOpen()) fFile->Close();
  OSErr err = WriteHeader();
  if (fFile->IsOpen()) fFile->Close();
  return err;
}

// The header's run and fAppendPosition change only after the write succeeds, so a failed write is
// never recorded. Length must be a multiple of 512, because runs count whole sectors and the next
// run starts at fAppendPosition / 512.
OSErr KwVolumeSaverFile::SaveRun(const void* buffer, UInt32 length, KwRun run, bool grow) {
  if (fFile == nullptr) return kNoFileErr;
  if (OSErr err = KwWriteFully(fIO, buffer, length)) return err;
  KwSectorRun value = fHeader.GetRun(run);
  const UInt32 here = UInt32(fAppendPosition / 512);
  if (grow) {
    // Data never starts at sector 0, so a zero here means the run is still empty. Two growing
    // saves of 1024 bytes from byte 1024 give {2, 2} and then {2, 4}. A run has one start and one
    // count, so no other save may come between the pieces of a growing run.
    if (value.firstSector == 0) value.firstSector = here;
    value.sectorCount += length / 512;
  } else {
    value = KwSectorRun{here, length / 512};
  }
  fHeader.SetRun(run, value);
  fAppendPosition += length;
  return noErr;
}

OSErr KwVolumeSaverFile::SaveBlock0(const void* sector) { return SaveRun(sector, 512, kRunBlock0, false); }

OSErr KwVolumeSaverFile::SavePartitionMap(const void* map, UInt32 length) {
  return SaveRun(map, length, kRunPartitionMap, false);
}

OSErr KwVolumeSaverFile::AppendDriverData(const void* data, UInt32 length) {
  return SaveRun(data, length, kRunDriverData, true);
}

OSErr KwVolumeSaverFile::SaveHFSBootSector(const void* sector) {
  return SaveRun(sector, 512, kRunHFSBootSector, false);
}

OSErr KwVolumeSaverFile::SaveMDB(const void* sector, bool alternate) {
  return SaveRun(sector, 512, alternate ? kRunHFSAlternateMasterDirectoryBlock : kRunHFSMasterDirectoryBlock, false);
}

OSErr KwVolumeSaverFile::SaveHFSBitmap(Handle bitmap, UInt32 length) {
  // The handle must hold at least length bytes, or SaveRun would read past its block.
  if (bitmap == nullptr || *bitmap == nullptr || UInt64(GetHandleSize(bitmap)) < length) return paramErr;
  return SaveRun(*bitmap, length, kRunHFSBitmap, false);
}

OSErr KwVolumeSaverFile::SaveHFSPlusHeader(const void* sector, bool alternate) {
  return SaveRun(sector, 512, alternate ? kRunHFSPlusAlternateHeader : kRunHFSPlusHeader, false);
}

OSErr KwVolumeSaverFile::SaveHFSPlusAllocation(Handle bitmap, UInt32 length) {
  if (bitmap == nullptr || *bitmap == nullptr || UInt64(GetHandleSize(bitmap)) < length) return paramErr;
  return SaveRun(*bitmap, length, kRunHFSPlusAllocation, false);
}

// Opens the tree's file and passes it to SaveTree, which releases it in all cases. Only when
// opening fails is it released here.
OSErr KwVolumeSaverFile::SaveSpecialTree(bool catalog, KwRun bitmapRun, KwRun nodesRun) {
  if (fFile == nullptr) return kNoFileErr;
  if (fVolume == nullptr) return paramErr;
  ZIO* treeFile = nullptr;
  OSErr err = catalog ? fVolume->OpenCatalogFile(&treeFile, false) : fVolume->OpenExtentsFile(&treeFile, false);
  if (err != noErr) {
    if (treeFile) treeFile->Release();
    return err;
  }
  return SaveTree(treeFile, bitmapRun, nodesRun);
}

OSErr KwVolumeSaverFile::SaveHFSExtentsTree() {
  return SaveSpecialTree(false, kRunHFSExtentsBitmap, kRunHFSExtentsNodes);
}
OSErr KwVolumeSaverFile::SaveHFSCatalogTree() {
  return SaveSpecialTree(true, kRunHFSCatalogBitmap, kRunHFSCatalogNodes);
}
OSErr KwVolumeSaverFile::SaveHFSPlusExtentsTree() {
  return SaveSpecialTree(false, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes);
}
OSErr KwVolumeSaverFile::SaveHFSPlusCatalogTree() {
  return SaveSpecialTree(true, kRunHFSPlusCatalogBitmap, kRunHFSPlusCatalogNodes);
}

// Copies a B-tree as its node bitmap, padded to whole sectors, followed by node 0 and the nodes
// marked used, in ascending order. The bitmap is what tells a reader which node each saved one
// was.
OSErr KwVolumeSaverFile::SaveTree(ZIO* treeFile, KwRun bitmapRun, KwRun nodesRun) {
  ReleaseStore holder{treeFile};
  if (treeFile == nullptr) return paramErr;
  if (fFile == nullptr) return kNoFileErr;

  // Step 1: the header node, and the geometry it claims checked against
  // the file before anything is sized from it.
  UInt8 head[512] = {};
  if (OSErr err = KwReadFullyAt(treeFile, 0, head, sizeof head)) return err;
  BTreeHeaderRecord header;
  ReadHeaderCopy(head + kHeaderRecordOffset, &header);
  const UInt32 nodeSize = header.nodeSize;
  const UInt32 totalNodes = header.totalNodes;
  const UInt32 freeNodes = header.freeNodes;
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  // The product is taken in 64 bits, so a huge node count cannot wrap round and pass the check.
  if (totalNodes == 0 || UInt64(totalNodes) * nodeSize > treeFile->GetLength()) return kBTreeErrBadTotalNodes;

  // This count only sizes the buffer. The nodes to copy are chosen from the bitmap, so a wrong
  // free count costs speed, not nodes.
  const UInt32 used = freeNodes < totalNodes ? totalNodes - freeNodes : 0;
  UInt32 minimum, maximum;
  if (used <= 1) {
    // Two nodes is the least that works: step 2 keeps node 0 in the first slot and reads map nodes
    // into the second.
    minimum = maximum = 2;
  } else if (used <= 8) {
    minimum = maximum = used;
  } else {
    minimum = 8;
    maximum = std::min(used, kMaxNodesPerChunk);
  }
  size_t obtained = 0;
  TreeBuffer nodes(static_cast<UInt8*>(AllocateBuffer(size_t(maximum) * nodeSize, &obtained, nodeSize,
                                                      size_t(minimum) * nodeSize)));
  if (!nodes) return MemErrorOrFull();
  const UInt32 chunk = UInt32(obtained / nodeSize);
  UInt8* buffer = nodes.get();
  std::memcpy(buffer, head, sizeof head);
  if (nodeSize > sizeof head)
    if (OSErr err = KwReadFullyAt(treeFile, sizeof head, buffer + sizeof head, nodeSize - UInt32(sizeof head)))
      return err;

  // Step 2: the node bitmap, from the header's map record and the chain
  // of map nodes behind it.
  const UInt64 bitmapBytes = (UInt64(totalNodes) + 7) / 8;
  // For 5000 nodes the map takes 625 bytes and is padded to 1024; calloc leaves the padding zero.
  const UInt64 paddedBytes = (bitmapBytes + 511) / 512 * 512;
  TreeBuffer bitmap(static_cast<UInt8*>(std::calloc(size_t(paddedBytes), 1)));
  if (!bitmap) return memFullErr;
  UInt64 copied = std::min<UInt64>(bitmapBytes, HeaderMapBits(nodeSize) / 8);
  std::memcpy(bitmap.get(), buffer + kHeaderMapOffset, size_t(copied));
  const UInt8* lastNode = buffer;
  UInt8* mapNode = buffer + nodeSize;
  // Each pass reads the link before the next map node overwrites the slot that held it. Since each
  // pass also adds bytes to the copy, even a circular chain ends the loop.
  while (copied < bitmapBytes) {
    const UInt32 next = NodeForwardLink(lastNode);
    // A chain that ends early or leaves the tree is broken.
    if (next == 0 || next >= totalNodes) return kBTreeErrBadForwardLink;
    if (OSErr err = KwReadFullyAt(treeFile, UInt64(next) * nodeSize, mapNode, nodeSize)) return err;
    const UInt64 take = std::min<UInt64>(bitmapBytes - copied, MapNodeBits(nodeSize) / 8);
    std::memcpy(bitmap.get() + copied, mapNode + kMapNodeMapOffset, size_t(take));
    copied += take;
    lastNode = mapNode;
  }
  if (OSErr err = SaveRun(bitmap.get(), UInt32(paddedBytes), bitmapRun, false)) return err;

  // Step 3: node 0 and every used node, read in runs of neighbours and
  // written a buffer at a time.
  UInt32 inBuffer = 1;
  UInt32 node = 1;
  while (node < totalNodes) {
    UInt32 first = 0;
    if (!FindFirstSetBit(bitmap.get(), totalNodes, node, &first)) break;
    UInt32 end = 0;
    if (!FindFirstClearBit(bitmap.get(), totalNodes, first, &end)) end = totalNodes;
    // A stretch of used nodes is cut where the buffer fills. With a chunk of 8 and nodes 1 to 3
    // and 5 to 12 used, the reads are 1-3, 5-8 (buffer full, written) and 9-12, which the write
    // after the loop saves.
    const UInt32 count = std::min(end - first, chunk - inBuffer);
    if (OSErr err = KwReadFullyAt(treeFile, UInt64(first) * nodeSize, buffer + size_t(inBuffer) * nodeSize,
                                  count * nodeSize))
      return err;
    inBuffer += count;
    if (inBuffer == chunk) {
      if (OSErr err = SaveRun(buffer, chunk * nodeSize, nodesRun, true)) return err;
      inBuffer = 0;
    }
    node = first + count;
  }
  if (inBuffer > 0)
    if (OSErr err = SaveRun(buffer, inBuffer * nodeSize, nodesRun, true)) return err;
  return noErr;
}
