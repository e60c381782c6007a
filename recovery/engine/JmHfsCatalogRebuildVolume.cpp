// The HFS rebuild's last step: the extents and catalog files sized and
// placed, both master directory blocks reconciled and written, and the
// volume bitmap written. On the disk nothing is written before every size
// and every block of the new files is settled, so that a failure up to
// then leaves the disk as it was.
#include <algorithm>
#include <cstring>

#include "formats/BTreeFormat.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "storage/btree/ZBTree.h"

namespace {

constexpr UInt32 kSector = kHFSSectorSize;
constexpr UInt32 kMaxBlocks = 0xFFFF;
constexpr UInt32 kBitsPerBitmapSector = kSector * 8;
// Retries of the special files' placing, each with one more extents clump.
constexpr int kPlacingAttempts = 16;

UInt16 Cap16(UInt64 v) { return v > 0xFFFF ? UInt16(0xFFFF) : UInt16(v); }

UInt64 RoundUpToClump(UInt64 value, UInt64 unit) { return unit == 0 ? value : (value + unit - 1) / unit * unit; }

}  // namespace

OSErr JmHfsCatalogRebuild::CheckGeometry(const HFSMasterDirectoryBlock& primary,
                                         const HFSMasterDirectoryBlock& alternate) {
  const UInt64 sectors = fVolume->GetSectorCount();
  if (fBlockSize < kSector || fBlockSize % kSector != 0 || fBlockCount == 0 || fBlockCount > kMaxBlocks)
    return volOffLinErr;
  if (fBitmap.size() < (UInt64(fBlockCount) + 7) / 8) return volOffLinErr;
  // Every allocation block lies on the device, after the bitmap.
  const UInt64 perBlock = fBlockSize / kSector;
  if (fFirstBlockSector < 3 || fFirstBlockSector > 0xFFFF ||
      UInt64(fFirstBlockSector) + perBlock * fBlockCount > sectors)
    return volOffLinErr;
  const UInt64 bitmapSectors = (UInt64(fBlockCount) + kBitsPerBitmapSector - 1) / kBitsPerBitmapSector;
  // The bitmap between the master directory block and block 0: P's place,
  // else A's, else the usual sector 3.
  auto fits = [&](UInt64 start) { return start >= 3 && start + bitmapSectors <= fFirstBlockSector; };
  if (fits(primary.drVBMSt))
    fBitmapStart = primary.drVBMSt;
  else if (fits(alternate.drVBMSt))
    fBitmapStart = alternate.drVBMSt;
  else if (fits(3))
    fBitmapStart = 3;
  else
    return volOffLinErr;
  return noErr;
}

void JmHfsCatalogRebuild::ReserveFixedBlocks() {
  // The alternate master directory block and the last sector belong to no
  // file; on most volumes the allocation area ends before them.
  const UInt64 sectors = fVolume->GetSectorCount();
  const UInt64 perBlock = fBlockSize / kSector;
  if (sectors < 2 || perBlock == 0) return;
  const UInt64 reserved = sectors - 2;
  if (reserved < fFirstBlockSector) return;
  const UInt64 firstTouched = (reserved - fFirstBlockSector) / perBlock;
  if (firstTouched < fBlockCount) MarkBlocksUsed(firstTouched, fBlockCount - firstTouched);
}

OSErr JmHfsCatalogRebuild::ReserveKeptBlocks() {
  if (fVolume == nullptr || fBlockSize < kSector || fBitmap.size() < (UInt64(fBlockCount) + 7) / 8) return noErr;
  ReserveFixedBlocks();
  // The bad-block file's blocks must never be handed out.
  std::vector<JmForkRun> bad;
  if (ScannedBadBlockRuns(&bad) == noErr)
    for (const JmForkRun& run : bad) MarkBlocksUsed(run.first, run.count);
  return noErr;
}

OSErr JmHfsCatalogRebuild::CarryBadBlockExtents() {
  std::vector<JmForkRun> runs;
  if (OSErr err = ScannedBadBlockRuns(&runs)) return err;
  HFSExtentDescriptor group[kHFSExtentRecordCount] = {};
  UInt32 inGroup = 0, next = 0;
  UInt16 groupStart = 0;
  auto flush = [&]() -> OSErr {
    if (inGroup == 0) return noErr;
    for (UInt32 i = inGroup; i < kHFSExtentRecordCount; i++) group[i] = {};
    inGroup = 0;
    const OSErr err = InsertOverflowRecord(kDataForkType, kHFSBadBlocksFileID, groupStart, group);
    // Two records of a damaged file at one start: the first stays.
    return err == kBTreeErrDuplicateKey ? OSErr(noErr) : err;
  };
  for (const JmForkRun& run : runs) {
    // Inside the volume: 16-bit blocks. A record starts where a run does
    // not follow the one before.
    if (run.fileStart > kMaxBlocks) continue;
    if (inGroup != 0 && run.fileStart != next)
      if (OSErr err = flush()) return err;
    if (inGroup == 0) groupStart = UInt16(run.fileStart);
    group[inGroup++] = {UInt16(run.first), UInt16(run.count)};
    next = run.fileStart + run.count;
    if (inGroup == kHFSExtentRecordCount)
      if (OSErr err = flush()) return err;
  }
  return flush();
}

OSErr JmHfsCatalogRebuild::ImageFits(ZBTree* tree, UInt64 size, bool* fits) {
  *fits = false;
  const UInt64 total = size / kHFSTreeNodeSize;
  if (total > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  const BTreeHeaderRecord& header = tree->GetHeader();
  const UInt64 used = header.totalNodes >= header.freeNodes ? header.totalNodes - header.freeNodes : header.totalNodes;
  const UInt64 mapNodes = MapNodePositions(kHFSTreeNodeSize, UInt32(total)).size();
  *fits = total > 0 && used + mapNodes <= total;
  return noErr;
}

OSErr JmHfsCatalogRebuild::SizeTreeFile(ZBTree* tree, UInt64 bytes, UInt32 clump, UInt64* size) {
  UInt64 s = RoundUpToClump(std::max<UInt64>(bytes, kHFSTreeNodeSize), clump);
  for (;;) {
    bool fits = false;
    if (OSErr err = ImageFits(tree, s, &fits)) return err;
    if (fits) break;
    s += clump;
  }
  // The master directory block holds 32-bit sizes of whole blocks.
  if (s > 0xFFFFFFFFull || s / fBlockSize > fBlockCount) return dskFulErr;
  *size = s;
  return noErr;
}

OSErr JmHfsCatalogRebuild::AllocateForkExtents(UInt32 blocks, UInt32 fileID,
                                               HFSExtentDescriptor extents[kHFSExtentRecordCount],
                                               std::vector<HFSExtentDescriptor>* runs) {
  runs->clear();
  UInt32 placed = 0;
  HFSExtentDescriptor group[kHFSExtentRecordCount] = {};
  UInt32 inGroup = 0;
  UInt16 groupStart = 0;
  while (placed < blocks) {
    UInt32 first = 0, count = 0;
    if (OSErr err = FindFreeRun(blocks - placed, &first, &count)) return err;
    if (count == 0 || UInt64(first) + count > fBlockCount) return dskFulErr;
    const HFSExtentDescriptor run{UInt16(first), UInt16(count)};
    runs->push_back(run);
    if (runs->size() <= kHFSExtentRecordCount) {
      extents[runs->size() - 1] = run;
    } else {
      if (inGroup == 0) groupStart = UInt16(placed);
      group[inGroup++] = run;
      if (inGroup == kHFSExtentRecordCount) {
        if (OSErr err = InsertOverflowRecord(kDataForkType, fileID, groupStart, group)) return err;
        std::fill(group, group + kHFSExtentRecordCount, HFSExtentDescriptor{});
        inGroup = 0;
      }
    }
    placed += count;
  }
  for (size_t i = runs->size(); i < kHFSExtentRecordCount; i++) extents[i] = {};
  if (inGroup != 0) return InsertOverflowRecord(kDataForkType, fileID, groupStart, group);
  return noErr;
}

void JmHfsCatalogRebuild::UndoPlacement(const std::vector<UInt8>& bitmap) {
  fBitmap = bitmap;
  for (const std::vector<UInt8>& key : fOverflowKeys) {
    TreePosition position = 0;
    if (fNewExtentsTree->Search(key.data(), &position, nullptr, nullptr) == noErr) fNewExtentsTree->Delete(position);
  }
  fOverflowKeys.clear();
  fExtentsRuns.clear();
  fCatalogRuns.clear();
}

OSErr JmHfsCatalogRebuild::PlaceSpecialFiles(HFSMasterDirectoryBlock* p, UInt32 extentsClump) {
  const std::vector<UInt8> before = fBitmap;
  fTrackOverflow = true;
  OSErr err = noErr;
  for (int attempt = 0;; attempt++) {
    fOverflowKeys.clear();
    const UInt32 extentsBlocks = UInt32(fExtentsFileSize / fBlockSize);
    const UInt32 catalogBlocks = UInt32(fCatalogFileSize / fBlockSize);
    err = AllocateForkExtents(extentsBlocks, kHFSExtentsFileID, p->drXTExtRec, &fExtentsRuns);
    if (err == noErr) err = AllocateForkExtents(catalogBlocks, kHFSCatalogFileID, p->drCTExtRec, &fCatalogRuns);
    if (err != noErr) break;
    if (fOverflowKeys.empty()) break;
    // The overflow records went into the extents tree after it was sized:
    // its image must still fit the extents file.
    OSErr packed = fNewExtentsTree->PackNodes();
    if (packed == kBTreeErrNoFreeNode && fNewExtentsTree->Extend() == noErr) fNewExtentsTree->PackNodes();
    bool fits = false;
    err = ImageFits(fNewExtentsTree, fExtentsFileSize, &fits);
    if (err != noErr || fits) break;
    UndoPlacement(before);
    fExtentsFileSize += extentsClump;
    if (attempt + 1 >= kPlacingAttempts || fExtentsFileSize > 0xFFFFFFFFull ||
        fExtentsFileSize / fBlockSize > fBlockCount) {
      err = dskFulErr;
      break;
    }
  }
  fTrackOverflow = false;
  if (err != noErr) {
    UndoPlacement(before);
    return err;
  }
  p->drXTFlSize = UInt32(fExtentsFileSize);
  p->drCTFlSize = UInt32(fCatalogFileSize);
  return noErr;
}

OSErr JmHfsCatalogRebuild::MapRuns(JMVirtualRebuild* store, UInt32 fileID,
                                   const std::vector<HFSExtentDescriptor>& runs) {
  const UInt64 perBlock = fBlockSize / kSector;
  for (const HFSExtentDescriptor& run : runs)
    if (OSErr err = store->MapFileRange(fileID, fFirstBlockSector + UInt64(run.startBlock) * perBlock,
                                        UInt64(run.blockCount) * perBlock))
      return err;
  return noErr;
}

void JmHfsCatalogRebuild::ReconcileMasterDirectoryBlocks(HFSMasterDirectoryBlock* p, HFSMasterDirectoryBlock* a) {
  const UInt32 now = Now();
  // Only the volume's blocks count; bits beyond them are never written.
  UInt32 used = 0;
  for (UInt32 block = 0; block < fBlockCount; block++) used += IsBlockUsed(block) ? 1 : 0;
  for (HFSMasterDirectoryBlock* b : {p, a}) {
    b->drSigWord = kHFSSigWord;
    b->drAlBlkSiz = fBlockSize;
    b->drNmAlBlks = UInt16(fBlockCount);
    b->drFreeBks = UInt16(fBlockCount > used ? fBlockCount - used : 0);
    // As checked against the volume: a damaged header's values would put
    // the bitmap or the blocks elsewhere.
    b->drVBMSt = fBitmapStart;
    b->drAlBlSt = UInt16(fFirstBlockSector);
  }
  ReconcileCreateDates(&p->drCrDate, &a->drCrDate, now);
  const bool pValid = p->drLsMod >= p->drCrDate && p->drLsMod <= now;
  const bool aValid = a->drLsMod >= a->drCrDate && a->drLsMod <= now;
  ReconcileHeaderDates(&p->drLsMod, &a->drLsMod, pValid, aValid, now);
  ReconcileClumpSizes(&p->drClpSiz, &a->drClpSiz, fBlockSize);
}

OSErr JmHfsCatalogRebuild::WriteBitmap(JMHFSVolume* volume, bool preview) {
  const UInt64 sectors = (UInt64(fBlockCount) + kBitsPerBitmapSector - 1) / kBitsPerBitmapSector;
  const UInt64 bytes = sectors * kSector;
  const UInt64 own = std::min<UInt64>(fBitmap.size(), (UInt64(fBlockCount) + 7) / 8);
  std::vector<UInt8> buffer(bytes, 0);
  std::memcpy(buffer.data(), fBitmap.data(), own);
  // No bit beyond the last block.
  if (fBlockCount % 8 != 0 && own == (UInt64(fBlockCount) + 7) / 8)
    buffer[own - 1] &= UInt8(0xFF00 >> (fBlockCount % 8));
  if (preview) {
    JMVirtualRebuild* store = GetVirtualRebuild();
    if (store == nullptr) return paramErr;
    if (OSErr err = store->MapFileRange(kHFSAllocationFileID, fBitmapStart, sectors)) return err;
    if (OSErr err = store->WriteFileData(kHFSAllocationFileID, buffer.data(), bytes)) return err;
    return volume->DisposeAllocationBitmap(false);
  }
  // A fresh bitmap of the new geometry; the one on the disk is not read.
  Handle bitmap = NewHandleClear(Size(bytes));
  if (bitmap == nullptr) return memFullErr;
  std::memcpy(*bitmap, buffer.data(), bytes);
  volume->SetAllocationBitmap(bitmap);
  if (volume->GetBitmapSectorCount() != sectors) {
    volume->DisposeAllocationBitmap(false);
    return paramErr;
  }
  return volume->DisposeAllocationBitmap(true);
}

void JmHfsCatalogRebuild::MarkOldVolume(const HFSMasterDirectoryBlock& p, const HFSMasterDirectoryBlock& a) {
  MarkOldBitmap(ScanMap(), ScanMapBytes());
  // The special files either block names.
  for (const HFSMasterDirectoryBlock* m : {&p, &a})
    for (const HFSExtentDescriptor* runs : {m->drXTExtRec, m->drCTExtRec})
      for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) MarkOldBlocks(runs[i].startBlock, runs[i].blockCount);
  // The volume bitmap as the disk holds it.
  std::vector<UInt8> old;
  if (ReadBitmapSectors(&old) != noErr) return;
  MarkOldBitmap(old.data(), old.size());
}

OSErr JmHfsCatalogRebuild::ReadBitmapSectors(std::vector<UInt8>* bytes) {
  ZIO* device = fVolume ? fVolume->GetIO() : nullptr;
  if (device == nullptr) return paramErr;
  const UInt64 sectors = (UInt64(fBlockCount) + kBitsPerBitmapSector - 1) / kBitsPerBitmapSector;
  bytes->assign(sectors * kSector, 0);
  UInt32 got = 0;
  const UInt64 at = (fVolume->GetHeaderSector(true) - 2) * kSector + UInt64(fBitmapStart) * kSector;
  OSErr err = device->ReadAt(bytes->data(), at, UInt32(bytes->size()), &got);
  if (err == noErr && got != bytes->size()) err = eofErr;
  return err;
}

OSErr JmHfsCatalogRebuild::CommitVolume() {
  JMHFSVolume* volume = dynamic_cast<JMHFSVolume*>(fVolume);
  ZIO* device = fVolume ? fVolume->GetIO() : nullptr;
  if (volume == nullptr || device == nullptr) return paramErr;
  const UInt64 blocksAt = (fVolume->GetHeaderSector(true) - 2) * kSector + UInt64(fFirstBlockSector) * kSector;
  auto forkRuns = [](const std::vector<HFSExtentDescriptor>& runs) {
    std::vector<JmForkRun> out;
    UInt32 at = 0;
    for (const HFSExtentDescriptor& r : runs) {
      out.push_back({at, r.startBlock, r.blockCount});
      at += r.blockCount;
    }
    return out;
  };
  // 1. The new trees, into blocks the old volume does not use, flushed.
  if (OSErr err = WriteTreeToRuns(&fNewExtentsTree, blocksAt, forkRuns(fExtentsRuns), fExtentsFileSize)) return err;
  if (OSErr err = WriteTreeToRuns(&fNewCatalogTree, blocksAt, forkRuns(fCatalogRuns), fCatalogFileSize)) return err;
  if (OSErr err = device->Flush()) return err;
  // 2. The volume bitmap has one place, between the master directory block
  // and the allocation blocks: the old map must stand while the old block
  // does and the new one as soon as the new block does. Both go in one
  // write, with whatever lies between them as it is: the commit point.
  const UInt64 bitmapSectors = (UInt64(fBlockCount) + kBitsPerBitmapSector - 1) / kBitsPerBitmapSector;
  const UInt64 first = kHFSHeaderSector, end = UInt64(fBitmapStart) + bitmapSectors;
  if (fBitmapStart <= first || end - first > 0xFFFFFFFFull / kSector) return paramErr;
  std::vector<UInt8> commit;
  try {
    commit.assign(size_t((end - first) * kSector), 0);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  if (OSErr err = volume->ReadSectors(commit.data(), first, UInt32(end - first))) return err;
  std::memcpy(commit.data(), fPendingPrimary, kSector);
  UInt8* map = commit.data() + (fBitmapStart - first) * kSector;
  std::memset(map, 0, size_t(bitmapSectors * kSector));
  std::memcpy(map, fBitmap.data(), std::min<UInt64>(fBitmap.size(), (UInt64(fBlockCount) + 7) / 8));
  // No bit beyond the last block.
  if (fBlockCount % 8 != 0) map[(fBlockCount - 1) / 8] &= UInt8(0xFF00 >> (fBlockCount % 8));
  OSErr err = volume->WriteSectors(commit.data(), first, UInt32(end - first));
  if (err == noErr) err = device->Flush();
  if (err) return err;
  volume->AdoptMasterDirectoryBlock(fPendingPrimary);
  // 3. The alternate block follows; until it does, only it is stale.
  err = volume->WriteHeaderBlock(fPendingAlternate, true);
  if (err == noErr) err = device->Flush();
  if (err) return err;
  (void)volume->DisposeAllocationBitmap(false);
  fVolume->CloseTrees();
  return noErr;
}

OSErr JmHfsCatalogRebuild::WriteVolume(bool preview) {
  JMHFSVolume* volume = dynamic_cast<JMHFSVolume*>(fVolume);
  if (volume == nullptr || fNewCatalogTree == nullptr || fNewExtentsTree == nullptr) return paramErr;
  JMVirtualRebuild* store = preview ? GetVirtualRebuild() : nullptr;
  if (preview && store == nullptr) return paramErr;
  // The header's next catalog ID is one beyond the last one given.
  if (fNextID == 0xFFFFFFFFu) return kRebuildOutOfIDsErr;

  // 1. Both blocks as the disk (or the preview) holds them.
  if (!preview)
    if (OSErr err = volume->SetFauxMode(false)) return err;
  UInt8 primaryBlock[kSector] = {}, alternateBlock[kSector] = {};
  if (OSErr err = volume->ReadHeaderBlock(primaryBlock, false)) return err;
  // An unreadable alternate is made again from the primary.
  if (volume->ReadHeaderBlock(alternateBlock, true) != noErr) std::memcpy(alternateBlock, primaryBlock, kSector);
  if (OSErr err = volume->SetFauxMode(preview)) return err;
  HFSMasterDirectoryBlock p, a;
  DecodeMasterDirectoryBlock(primaryBlock, &p);
  DecodeMasterDirectoryBlock(alternateBlock, &a);
  if (OSErr err = CheckGeometry(p, a)) return err;
  // On the disk the new files go only where the old volume has nothing.
  fOldMap.clear();
  if (!preview) MarkOldVolume(p, a);

  // 2-6. Clump sizes and file sizes.
  const UInt32 defaultClump = DefaultClumpSize(fBlockSize, fBlockCount);
  const UInt64 extentsBytes = TreeImageBytes(fNewExtentsTree);
  const UInt64 catalogBytes = TreeImageBytes(fNewCatalogTree);
  if (preview) {
    Str255 text = {0};
    GetIndString(text, kPreviewStringsID, kPreviewVolumeNameIndex);
    if (text[0] != 0) {
      const UInt8 n = std::min<UInt8>(text[0], kHFSMaxVolumeNameLength);
      for (HFSMasterDirectoryBlock* b : {&p, &a}) {
        std::memset(b->drVN, 0, sizeof b->drVN);
        b->drVN[0] = n;
        std::memcpy(b->drVN + 1, text + 1, n);
      }
    }
  }
  p.drXTClpSiz = ChooseClumpSize(p.drXTClpSiz, a.drXTClpSiz, defaultClump, fBlockSize);
  p.drCTClpSiz = ChooseClumpSize(p.drCTClpSiz, a.drCTClpSiz, defaultClump, fBlockSize);
  a.drXTClpSiz = p.drXTClpSiz;
  a.drCTClpSiz = p.drCTClpSiz;
  if (OSErr err = SizeTreeFile(fNewExtentsTree, extentsBytes, p.drXTClpSiz, &fExtentsFileSize)) return err;
  if (OSErr err = SizeTreeFile(fNewCatalogTree, catalogBytes, p.drCTClpSiz, &fCatalogFileSize)) return err;

  // 7-8. Both files placed; the blocks no file may take reserved first.
  if (store) store->SetVolumeSectorBase(0);
  ReserveFixedBlocks();
  if (OSErr err = PlaceSpecialFiles(&p, p.drXTClpSiz)) return err;

  // 9-11. Counts, then both blocks made to agree.
  a.drXTFlSize = p.drXTFlSize;
  std::copy(p.drXTExtRec, p.drXTExtRec + kHFSExtentRecordCount, a.drXTExtRec);
  a.drCTFlSize = p.drCTFlSize;
  std::copy(p.drCTExtRec, p.drCTExtRec + kHFSExtentRecordCount, a.drCTExtRec);
  p.drNmFls = Cap16(fFormatWord1);
  p.drNmRtDirs = Cap16(fFormatWord2);
  p.drFilCnt = fFileCount;
  p.drDirCnt = fFolderCount > 0 ? fFolderCount - 1 : 0;
  p.drNxtCNID = fNextID + 1;
  ReconcileMasterDirectoryBlocks(&p, &a);
  EncodeMasterDirectoryBlock(p, primaryBlock);
  EncodeMasterDirectoryBlock(a, alternateBlock);

  // On the disk nothing is written yet: CommitVolume writes it all, in an
  // order that leaves the old volume or the new one.
  if (!preview) {
    std::memcpy(fPendingPrimary, primaryBlock, kSector);
    std::memcpy(fPendingAlternate, alternateBlock, kSector);
    fCommitPending = true;
    return noErr;
  }

  // The first write. In preview mode the runs are mapped before it.
  if (store) {
    if (OSErr err = MapRuns(store, kHFSExtentsFileID, fExtentsRuns)) return err;
    if (OSErr err = MapRuns(store, kHFSCatalogFileID, fCatalogRuns)) return err;
  }
  // 12-13.
  if (OSErr err = volume->WriteHeaderBlock(primaryBlock, false)) return err;
  if (OSErr err = volume->WriteHeaderBlock(alternateBlock, true)) return err;
  if (store) {
    if (OSErr err = store->MapPrimaryHeader(volume->GetHeaderSector(true))) return err;
    if (OSErr err = store->MapAlternateHeader(volume->GetHeaderSector(false))) return err;
    if (OSErr err = store->WritePrimaryHeader(primaryBlock)) return err;
    if (OSErr err = store->WriteAlternateHeader(alternateBlock)) return err;
  }
  // 14 was done while placing; 15-16.
  return WriteBitmap(volume, preview);
}
