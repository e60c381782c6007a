// The HFS Plus volume around the new trees: clump sizes, the three special
// files placed in the used-block map, both volume headers reconciled and
// written, and the allocation bitmap, on the disk or into the preview store.
//
// In disk mode every size and every block is settled in memory before the
// first byte goes to the disk, so a failure up to the header write leaves
// the disk as it was.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/RecoveryHost.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"

namespace {

constexpr UInt32 kDaySeconds = 86400;
constexpr UInt64 kImageNodeLimit = 65535;  // nodes the tree image writer lays down

UInt64 Lcm(UInt64 a, UInt64 b) { return a == 0 || b == 0 ? 0 : a / std::gcd(a, b) * b; }

bool IsMultiple(UInt64 value, UInt64 of) { return of != 0 && value != 0 && value % of == 0; }

UInt64 RoundUp(UInt64 value, UInt64 to) { return to == 0 ? value : (value + to - 1) / to * to; }

// The clump rule of the headers' data and resource clump sizes.
void ReconcileClump(UInt32* p, UInt32* a, UInt32 d, UInt32 blockSize) {
  auto valid = [&](UInt32 v) { return IsMultiple(v, blockSize); };
  if (*p == d) {
    *a = d;
  } else if (*a == d) {
    *p = d;
  } else if (*p == *a) {
    if (!valid(*p)) *p = *a = d;
  } else if (valid(*p)) {
    if (valid(*a) && *a < *p)
      *p = *a;
    else
      *a = *p;
  } else if (valid(*a) && *a < d) {
    *p = *a;
  } else {
    *p = *a = d;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rules

UInt32 JmHfsPlusCatalogRebuild::DefaultClumpSize(UInt32 nodeSize, UInt32 blockSize, UInt32 totalBlocks) {
  const UInt64 n = nodeSize, b = blockSize;
  if (n < 512 || b == 0) return 0;
  const UInt64 h = ((n - 256) * 8) & 0x7FFE0;
  const UInt64 cap = h * n;
  UInt64 clump;
  if (b >= cap) {
    clump = b;
  } else {
    UInt64 v = ((b / 512) * totalBlocks * 4) & ~UInt64(0x1FF);
    v = std::min(v, cap);
    clump = n > b ? n * (v / n) : b * ((v + b / 2) / b);
  }
  // Small volumes give 0 above; a clump is at least one node and fits both
  // the blocks and the nodes.
  const UInt64 unit = Lcm(n, b);
  clump = std::max(RoundUp(clump, unit), unit);
  if (clump > 0xFFFFFFFFu) clump = 0xFFFFFFFFu / unit * unit;
  return UInt32(clump);
}

UInt32 JmHfsPlusCatalogRebuild::ChooseClumpSize(UInt32 primary, UInt32 alternate, UInt32 defaultSize,
                                                UInt32 nodeSize, UInt32 blockSize) {
  auto valid = [&](UInt32 v) { return IsMultiple(v, blockSize) && IsMultiple(v, nodeSize); };
  if (valid(primary)) {
    if (alternate == primary || !valid(alternate)) return primary;
    return std::min({primary, alternate, defaultSize});
  }
  if (valid(alternate)) return std::min(alternate, defaultSize);
  return defaultSize;
}

bool JmHfsPlusCatalogRebuild::IsKnownMountedVersion(UInt32 value) {
  const UInt8 b0 = UInt8(value >> 24), b1 = UInt8(value >> 16), b3 = UInt8(value);
  if (value == kDefaultMountedVersion) return true;
  if (b0 == '9' && b1 == '.') return true;
  return b0 >= '1' && b0 <= '9' && b1 >= '0' && b1 <= '9' && b3 == '.';
}

void JmHfsPlusCatalogRebuild::ReserveKeptExtents(UInt8* bitmap, UInt32 totalBlocks, UInt32 blockSize,
                                                 const HFSPlusExtentDescriptor* extents, UInt32 count) {
  const UInt32 head = blockSize == 512 ? 3 : blockSize == 1024 ? 2 : 1;
  const UInt32 tail = blockSize == 512 ? 2 : 1;
  if (totalBlocks <= head + tail) return;
  const UInt64 lastFree = UInt64(totalBlocks) - tail;  // the first reserved last block
  for (UInt32 i = 0; i < count; i++) {
    const UInt64 start = extents[i].startBlock, n = extents[i].blockCount;
    if (n == 0 || start < head || start + n > lastFree) continue;
    for (UInt64 b = start; b < start + n; b++) bitmap[b >> 3] |= UInt8(0x80 >> (b & 7));
  }
}

void JmHfsPlusCatalogRebuild::ReserveFixedBlocks(UInt8* bitmap, UInt32 totalBlocks, UInt32 blockSize,
                                                 const HFSPlusForkData& startup) {
  const UInt32 head = blockSize == 512 ? 3 : blockSize == 1024 ? 2 : 1;
  const UInt32 tail = blockSize == 512 ? 2 : 1;
  auto set = [&](UInt64 b) {
    if (b < totalBlocks) bitmap[b >> 3] |= UInt8(0x80 >> (b & 7));
  };
  for (UInt32 b = 0; b < head; b++) set(b);
  for (UInt32 i = 1; i <= tail && i <= totalBlocks; i++) set(UInt64(totalBlocks) - i);
  const bool plausible = IsMultiple(startup.clumpSize, blockSize) && startup.totalBlocks != 0 &&
                         startup.logicalSize != 0 &&
                         startup.logicalSize <= UInt64(startup.totalBlocks) * blockSize;
  if (plausible) ReserveKeptExtents(bitmap, totalBlocks, blockSize, startup.extents, kHFSPlusExtentRecordCount);
}

void JmHfsPlusCatalogRebuild::ReconcileVolumeHeaders(HFSPlusVolumeHeader* p, HFSPlusVolumeHeader* a,
                                                     UInt32 blockSize, UInt32 totalBlocks, const UInt8* bitmap,
                                                     UInt32 now) {
  UInt32 used = 0;
  for (UInt32 i = 0; i < totalBlocks / 8; i++) used += UInt32(__builtin_popcount(bitmap[i]));
  for (UInt32 b = totalBlocks & ~7u; b < totalBlocks; b++) used += (bitmap[b >> 3] >> (7 - (b & 7))) & 1;
  for (HFSPlusVolumeHeader* h : {p, a}) {
    h->signature = kHFSPlusSigWord;
    h->version = kHFSPlusVersion;
    h->blockSize = blockSize;
    h->totalBlocks = totalBlocks;
    h->freeBlocks = totalBlocks - used;
  }

  if (IsKnownMountedVersion(p->lastMountedVersion))
    a->lastMountedVersion = p->lastMountedVersion;
  else if (IsKnownMountedVersion(a->lastMountedVersion))
    p->lastMountedVersion = a->lastMountedVersion;
  else
    p->lastMountedVersion = a->lastMountedVersion = kDefaultMountedVersion;

  ReconcileCreateDates(&p->createDate, &a->createDate, now);
  const bool pModify = UInt64(p->modifyDate) + kDaySeconds >= p->createDate &&
                       UInt64(p->modifyDate) <= UInt64(now) + kDaySeconds;
  const bool aModify = a->modifyDate >= a->createDate && a->modifyDate <= now;
  ReconcileHeaderDates(&p->modifyDate, &a->modifyDate, pModify, aModify, now);

  const UInt64 d = UInt64(blockSize) * 16;
  ReconcileClump(&p->dataClumpSize, &a->dataClumpSize, d > 0xFFFFFFFFu ? blockSize : UInt32(d), blockSize);
  ReconcileClump(&p->rsrcClumpSize, &a->rsrcClumpSize, p->dataClumpSize, blockSize);
}

// ---------------------------------------------------------------------------
// Allocation

OSErr JmHfsPlusCatalogRebuild::AllocateForkExtents(HFSPlusForkData* fork, UInt32 fileID, bool preview) {
  JMVirtualRebuild* store = preview ? GetVirtualRebuild() : nullptr;
  UInt32 placed = 0;
  auto place = [&](HFSPlusExtentDescriptor* extent, UInt32 wanted) -> OSErr {
    UInt32 first = 0, count = 0;
    if (OSErr err = FindFreeRun(wanted, &first, &count)) return err;
    *extent = {first, count};
    if (fileID == kHFSAllocationFileID) fAllocationRuns.push_back(*extent);
    std::vector<JmForkRun>* runs =
        fileID == kHFSExtentsFileID ? &fExtentsRuns : fileID == kHFSCatalogFileID ? &fCatalogRuns : nullptr;
    if (runs) runs->push_back({placed, first, count});
    placed += count;
    if (store && (fileID == kHFSExtentsFileID || fileID == kHFSCatalogFileID)) {
      const UInt64 sectorsPerBlock = fBlockSize / 512;
      if (OSErr err = store->MapFileRange(fileID, UInt64(first) * sectorsPerBlock, UInt64(count) * sectorsPerBlock))
        return err;
    }
    return noErr;
  };

  if (fileID == kHFSAllocationFileID) fAllocationRuns.clear();
  if (fileID == kHFSExtentsFileID) fExtentsRuns.clear();
  if (fileID == kHFSCatalogFileID) fCatalogRuns.clear();
  UInt32 left = fork->totalBlocks;
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; i++) {
    fork->extents[i] = {};
    if (left == 0) continue;
    if (OSErr err = place(&fork->extents[i], left)) return err;
    left -= fork->extents[i].blockCount;
  }
  while (left > 0) {
    HFSPlusExtentDescriptor group[kHFSPlusExtentRecordCount] = {};
    const UInt32 start = fork->totalBlocks - left;
    for (UInt32 i = 0; i < kHFSPlusExtentRecordCount && left > 0; i++) {
      if (OSErr err = place(&group[i], left)) return err;
      left -= group[i].blockCount;
    }
    if (OSErr err = InsertOverflowRecord(kDataForkType, fileID, start, group)) return err;
  }
  return noErr;
}

UInt32 JmHfsPlusCatalogRebuild::CountRuns(UInt32 blocks) {
  UInt32 runs = 0;
  while (blocks > 0) {
    UInt32 first = 0, count = 0;
    if (FindFreeRun(blocks, &first, &count) != noErr || count == 0) return 0xFFFFFFFFu;
    blocks -= count;
    runs++;
  }
  return runs;
}

void JmHfsPlusCatalogRebuild::ReserveScannedOverflow(UInt32 fileID) {
  if (fScanExtentsTree == nullptr) return;
  const ScanExtentEntry start(fileID, kDataForkType, 0, 0, 0, 0);
  ZBTreeIterator it(fScanExtentsTree, start.Bytes(), ZBTreeIterator::kBefore);
  UInt8* raw = nullptr;
  UInt32 length = 0;
  while (it.Next(&raw, &length)) {
    const ScanExtentEntry e = ScanExtentEntry::FromRecord(raw, length);
    if (e.GetFileID() != fileID || e.GetFork() != kDataForkType) break;
    // Only what a leaf record of the extents file said: a file record's own
    // extents of that ID would be a stray.
    if (e.GetPosition() == 0) continue;
    const HFSPlusExtentDescriptor d{e.GetFirstBlock(), e.GetBlockCount()};
    ReserveKeptExtents(fBitmap.data(), fBlockCount, fBlockSize, &d, 1);
  }
}

OSErr JmHfsPlusCatalogRebuild::SizeSpecialFiles(HFSPlusVolumeHeader* p, const HFSPlusVolumeHeader& a) {
  const UInt32 b = fBlockSize;
  const UInt32 nc = fNewCatalogTree->GetNodeSize(), ne = fNewExtentsTree->GetNodeSize();
  const UInt32 dc = DefaultClumpSize(nc, b, fBlockCount);
  const UInt32 de = DefaultClumpSize(ne, b, fBlockCount);
  const UInt32 extentsClump = ChooseClumpSize(p->extentsFile.clumpSize, a.extentsFile.clumpSize, de, ne, b);
  const UInt32 catalogClump = ChooseClumpSize(p->catalogFile.clumpSize, a.catalogFile.clumpSize, dc, nc, b);
  if (extentsClump == 0 || catalogClump == 0) return paramErr;
  p->extentsFile.clumpSize = extentsClump;
  p->catalogFile.clumpSize = catalogClump;

  // A file rounded up to its clump beyond what the image writer lays down
  // takes the nodes it needs instead; beyond that the tree cannot be written.
  auto size = [&](UInt64 bytes, UInt32 clump, UInt32 nodeSize, UInt64* out) -> OSErr {
    *out = RoundUp(std::max<UInt64>(bytes, nodeSize), clump);
    if (*out / nodeSize > kImageNodeLimit) *out = RoundUp(bytes, Lcm(nodeSize, b));
    if (*out / nodeSize > kImageNodeLimit) return kBTreeErrTooManyNodes;
    return UInt64(*out / b) > 0xFFFFFFFFu ? OSErr(kBTreeErrTooManyNodes) : OSErr(noErr);
  };
  UInt64 catalogBytes = 0;
  if (OSErr err = size(TreeImageBytes(fNewCatalogTree), catalogClump, nc, &catalogBytes)) return err;

  const UInt64 bitmapBlocks = ((UInt64(fBlockCount) + 7) / 8 + b - 1) / b;
  p->allocationFile.totalBlocks = UInt32(bitmapBlocks);
  p->allocationFile.clumpSize = UInt32(bitmapBlocks * b);
  p->allocationFile.logicalSize = bitmapBlocks * b;

  // Overflow records of the new special files land in the extents tree:
  // room for them is found now, on a trial run over a copy of the map.
  const std::vector<UInt8> saved(fBitmap.data(), fBitmap.data() + fBitmap.size());
  const UInt64 treeBytes = TreeImageBytes(fNewExtentsTree);
  const UInt32 perNode = (ne - 14) / (kOverflowRecordSize + 2);
  UInt64 extentsBytes = 0;
  UInt32 overflowRecords = 0;
  for (int round = 0; round < 8; round++) {
    const UInt64 needed =
        treeBytes + (overflowRecords ? (UInt64(overflowRecords + perNode - 1) / perNode + 3) * ne : 0);
    UInt64 bytes = 0;
    if (OSErr err = size(needed, extentsClump, ne, &bytes)) return err;
    if (bytes == extentsBytes && round > 0) break;
    extentsBytes = bytes;
    const UInt32 runs6 = CountRuns(UInt32(bitmapBlocks));
    const UInt32 runs3 = CountRuns(UInt32(extentsBytes / b));
    const UInt32 runs4 = CountRuns(UInt32(catalogBytes / b));
    std::memcpy(fBitmap.data(), saved.data(), saved.size());
    if (runs6 == 0xFFFFFFFFu || runs3 == 0xFFFFFFFFu || runs4 == 0xFFFFFFFFu) return dskFulErr;
    // The extents file cannot describe itself beyond its header's eight.
    if (runs3 > kHFSPlusExtentRecordCount) return dskFulErr;
    auto records = [](UInt32 runs) {
      return runs > kHFSPlusExtentRecordCount ? (runs - kHFSPlusExtentRecordCount + 7) / 8 : 0;
    };
    overflowRecords = records(runs6) + records(runs4);
  }
  fExtentsFileSize = extentsBytes;
  fCatalogFileSize = catalogBytes;
  p->extentsFile.logicalSize = extentsBytes;
  p->extentsFile.totalBlocks = UInt32(extentsBytes / b);
  p->catalogFile.logicalSize = catalogBytes;
  p->catalogFile.totalBlocks = UInt32(catalogBytes / b);
  return noErr;
}

JMHFSPlusVolume* JmHfsPlusCatalogRebuild::FauxVolume() const { return dynamic_cast<JMHFSPlusVolume*>(fVolume); }


void JmHfsPlusCatalogRebuild::ReserveHeaderBlocks(const HFSPlusVolumeHeader& p, const HFSPlusVolumeHeader& a) {
  // The startup and attributes files as either header names them and their
  // overflow extents the scan found; the new files go around them.
  const UInt32 b = fBlockSize;
  UInt8* bitmap = fBitmap.data();
  ReserveFixedBlocks(bitmap, fBlockCount, b, p.startupFile);
  for (const HFSPlusVolumeHeader* h : {&p, &a}) {
    ReserveKeptExtents(bitmap, fBlockCount, b, h->attributesFile.extents, kHFSPlusExtentRecordCount);
    if (h != &p) {
      HFSPlusForkData startup = h->startupFile;
      const bool plausible = IsMultiple(startup.clumpSize, b) && startup.totalBlocks != 0 &&
                             startup.logicalSize != 0 && startup.logicalSize <= UInt64(startup.totalBlocks) * b;
      if (plausible) ReserveKeptExtents(bitmap, fBlockCount, b, startup.extents, kHFSPlusExtentRecordCount);
    }
  }
  ReserveScannedOverflow(kHFSStartupFileID);
  ReserveScannedOverflow(kHFSAttributesFileID);
  ReserveBadBlocks();
}

void JmHfsPlusCatalogRebuild::ReserveBadBlocks() {
  // The bad-block file's blocks must never be handed out.
  std::vector<JmForkRun> bad;
  if (ScannedBadBlockRuns(&bad) == noErr)
    for (const JmForkRun& run : bad) MarkBlocksUsed(run.first, run.count);
}

OSErr JmHfsPlusCatalogRebuild::ReserveKeptBlocks() {
  const UInt32 b = fBlockSize;
  if (b < 512 || b % 512 != 0 || UInt64(fBitmap.size()) * 8 < fBlockCount) return noErr;
  ReserveBadBlocks();
  UInt8 primaryBlock[kHFSHeaderSize], alternateBlock[kHFSHeaderSize];
  // Without headers WriteVolume reports the error; nothing more is kept.
  if (ReadHeaders(primaryBlock, alternateBlock, fPreview) != noErr) return noErr;
  HFSPlusVolumeHeader p, a;
  DecodeVolumeHeader(primaryBlock, &p);
  DecodeVolumeHeader(alternateBlock, &a);
  ReserveHeaderBlocks(p, a);
  return noErr;
}

OSErr JmHfsPlusCatalogRebuild::CarryBadBlockExtents() {
  std::vector<JmForkRun> runs;
  if (OSErr err = ScannedBadBlockRuns(&runs)) return err;
  HFSPlusExtentDescriptor group[kHFSPlusExtentRecordCount] = {};
  UInt32 inGroup = 0, groupStart = 0, next = 0;
  auto flush = [&]() -> OSErr {
    if (inGroup == 0) return noErr;
    for (UInt32 i = inGroup; i < kHFSPlusExtentRecordCount; i++) group[i] = {};
    inGroup = 0;
    const OSErr err = InsertOverflowRecord(kDataForkType, kHFSBadBlocksFileID, groupStart, group);
    // Two records of a damaged file at one start: the first stays.
    return err == kBTreeErrDuplicateKey ? OSErr(noErr) : err;
  };
  for (const JmForkRun& run : runs) {
    // A record starts where a run does not follow the one before.
    if (inGroup != 0 && run.fileStart != next)
      if (OSErr err = flush()) return err;
    if (inGroup == 0) groupStart = run.fileStart;
    group[inGroup++] = {run.first, run.count};
    next = run.fileStart + run.count;
    if (inGroup == kHFSPlusExtentRecordCount)
      if (OSErr err = flush()) return err;
  }
  return flush();
}

void JmHfsPlusCatalogRebuild::MarkOldVolume(const HFSPlusVolumeHeader& p, const HFSPlusVolumeHeader& a) {
  MarkOldBitmap(ScanMap(), ScanMapBytes());
  // The special files either header names.
  for (const HFSPlusVolumeHeader* h : {&p, &a})
    for (const HFSPlusForkData* fork :
         {&h->allocationFile, &h->extentsFile, &h->catalogFile, &h->attributesFile, &h->startupFile})
      for (const HFSPlusExtentDescriptor& e : fork->extents) MarkOldBlocks(e.startBlock, e.blockCount);
  // The allocation map the primary names, when it describes this volume.
  ZIO* device = fVolume ? fVolume->GetIO() : nullptr;
  if (device == nullptr || p.blockSize != fBlockSize || p.totalBlocks != fBlockCount) return;
  const UInt64 base = (fVolume->GetHeaderSector(true) - 2) * 512;
  const UInt64 mapBytes = (UInt64(fBlockCount) + 7) / 8;
  std::vector<UInt8> old;
  for (const HFSPlusExtentDescriptor& e : p.allocationFile.extents) {
    if (e.blockCount == 0 || old.size() >= mapBytes) break;
    if (UInt64(e.startBlock) + e.blockCount > fBlockCount) return;
    const UInt64 want = std::min<UInt64>(UInt64(e.blockCount) * fBlockSize, mapBytes - old.size());
    const size_t at = old.size();
    old.resize(at + want);
    UInt32 got = 0;
    if (device->ReadAt(old.data() + at, base + UInt64(e.startBlock) * fBlockSize, UInt32(want), &got) != noErr ||
        got != want)
      return;
  }
  MarkOldBitmap(old.data(), old.size());
}

OSErr JmHfsPlusCatalogRebuild::CommitVolume() {
  ZHFSPlusVolume* plus = dynamic_cast<ZHFSPlusVolume*>(fVolume);
  ZIO* device = fVolume ? fVolume->GetIO() : nullptr;
  if (plus == nullptr || device == nullptr) return paramErr;
  const UInt64 base = (fVolume->GetHeaderSector(true) - 2) * 512;
  // 1. The new trees and allocation file, all into blocks the old volume
  // does not use, then flushed: nothing the old volume needs has changed.
  if (OSErr err = WriteTreeToRuns(&fNewExtentsTree, base, fExtentsRuns, fExtentsFileSize)) return err;
  if (OSErr err = WriteTreeToRuns(&fNewCatalogTree, base, fCatalogRuns, fCatalogFileSize)) return err;
  std::vector<IORange> ranges;
  for (const HFSPlusExtentDescriptor& run : fAllocationRuns)
    ranges.push_back({base + UInt64(run.startBlock) * fBlockSize, UInt64(run.blockCount) * fBlockSize});
  ZMultiRangeIO* io = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&io, device, UInt32(ranges.size()), ranges.data())) return err;
  UInt32 written = 0;
  OSErr err = io->WriteAt(fPendingBitmap.data(), 0, UInt32(fPendingBitmap.size()), &written);
  if (err == noErr && written != fPendingBitmap.size()) err = ioErr;
  io->Release();
  if (err == noErr) err = device->Flush();
  if (err) return err;
  // 2. The primary header: the one write that makes the volume the new one.
  JMHFSPlusVolume* faux = FauxVolume();
  err = faux ? faux->WriteHeaderBlock(fPendingPrimary, false) : plus->WriteVolumeHeader(fPendingPrimary, false);
  if (err == noErr) err = device->Flush();
  if (err) return err;
  // 3. The alternate follows; until it does, only it is stale.
  err = faux ? faux->WriteHeaderBlock(fPendingAlternate, true) : plus->WriteVolumeHeader(fPendingAlternate, true);
  if (err == noErr) err = device->Flush();
  if (err) return err;
  fVolume->CloseTrees();
  return noErr;
}

// ---------------------------------------------------------------------------
// WriteVolume

OSErr JmHfsPlusCatalogRebuild::ReadHeaders(UInt8* primary, UInt8* alternate, bool preview) {
  ZHFSPlusVolume* plus = dynamic_cast<ZHFSPlusVolume*>(fVolume);
  if (plus == nullptr) return paramErr;
  JMHFSPlusVolume* faux = FauxVolume();
  // The disk's own headers, not a copy a preview left in memory.
  if (faux) {
    if (OSErr err = faux->SetFauxMode(false)) return err;
  }
  OSErr pErr = faux ? faux->ReadHeaderBlock(primary, false) : plus->ReadVolumeHeader(primary, false);
  OSErr aErr = faux ? faux->ReadHeaderBlock(alternate, true) : plus->ReadVolumeHeader(alternate, true);
  if (faux) {
    if (OSErr err = faux->SetFauxMode(preview)) return err;
  }
  if (pErr != noErr && aErr != noErr) return pErr;
  if (pErr != noErr) std::memcpy(primary, alternate, kHFSHeaderSize);
  if (aErr != noErr) std::memcpy(alternate, primary, kHFSHeaderSize);
  return noErr;
}

OSErr JmHfsPlusCatalogRebuild::WriteVolume(bool preview) {
  ZHFSPlusVolume* plus = dynamic_cast<ZHFSPlusVolume*>(fVolume);
  if (plus == nullptr || fNewCatalogTree == nullptr || fNewExtentsTree == nullptr) return paramErr;
  const UInt32 b = fBlockSize;
  if (b < 512 || b % 512 != 0 || fBlockCount == 0 || UInt64(fBitmap.size()) * 8 < fBlockCount) return paramErr;
  JMVirtualRebuild* store = preview ? GetVirtualRebuild() : nullptr;
  if (preview && store == nullptr) return paramErr;
  // The next catalog ID written is next ID + 1.
  if (fNextID == 0xFFFFFFFFu) return kRebuildOutOfIDsErr;

  // 1. Both headers as the disk holds them.
  UInt8 primaryBlock[kHFSHeaderSize], alternateBlock[kHFSHeaderSize];
  if (OSErr err = ReadHeaders(primaryBlock, alternateBlock, preview)) return err;
  HFSPlusVolumeHeader p, a;
  DecodeVolumeHeader(primaryBlock, &p);
  DecodeVolumeHeader(alternateBlock, &a);

  // 2. The fixed blocks and every special file that stays (set before the
  // files claimed theirs; again here, as the headers read now say).
  UInt8* bitmap = fBitmap.data();
  ReserveHeaderBlocks(p, a);

  // On the disk the new files go only where the old volume has nothing, so
  // that it stays whole until the primary header names the new one.
  fOldMap.clear();
  if (!preview) MarkOldVolume(p, a);

  // 3. Sizes, clumps and a trial placement.
  if (OSErr err = SizeSpecialFiles(&p, a)) return err;

  // 4. The three files placed: allocation, extents, catalog.
  if (preview) store->SetVolumeSectorBase(fVolume->GetHeaderSector(true) - 2);
  fOverflowAdded = false;
  if (OSErr err = AllocateForkExtents(&p.allocationFile, kHFSAllocationFileID, preview)) return err;
  if (OSErr err = AllocateForkExtents(&p.extentsFile, kHFSExtentsFileID, preview)) return err;
  if (OSErr err = AllocateForkExtents(&p.catalogFile, kHFSCatalogFileID, preview)) return err;
  if (fOverflowAdded) fNewExtentsTree->PackNodes();
  if (TreeImageBytes(fNewExtentsTree) > fExtentsFileSize || TreeImageBytes(fNewCatalogTree) > fCatalogFileSize)
    return dskFulErr;

  // 5. The alternate names the same files; both headers reconciled.
  a.allocationFile = p.allocationFile;
  a.extentsFile = p.extentsFile;
  a.catalogFile = p.catalogFile;
  ReconcileVolumeHeaders(&p, &a, b, fBlockCount, bitmap, Now());
  p.fileCount = fFileCount;
  p.folderCount = fFolderCount > 0 ? fFolderCount - 1 : 0;
  p.nextCatalogID = fNextID + 1;
  // The journal describes the old structures: a replay would undo the
  // rebuild. The volume goes on without one.
  for (HFSPlusVolumeHeader* h : {&p, &a}) {
    h->attributes &= ~kVolumeJournaledMask;
    h->journalInfoBlock = 0;
  }
  EncodeVolumeHeader(p, primaryBlock);
  EncodeVolumeHeader(a, alternateBlock);

  // The bitmap's bytes as the allocation file holds them.
  fAllocationFileSize = p.allocationFile.logicalSize;
  std::vector<UInt8> bitmapFile(fAllocationFileSize, 0);
  std::memcpy(bitmapFile.data(), bitmap, std::min<size_t>(bitmapFile.size(), (fBlockCount + 7) / 8));

  // On the disk nothing is written yet: CommitVolume writes it all, in an
  // order that leaves the old volume or the new one.
  if (!preview) {
    std::memcpy(fPendingPrimary, primaryBlock, kHFSHeaderSize);
    std::memcpy(fPendingAlternate, alternateBlock, kHFSHeaderSize);
    fPendingBitmap = std::move(bitmapFile);
    fCommitPending = true;
    return noErr;
  }

  // 6. Headers: the first write.
  JMHFSPlusVolume* faux = FauxVolume();
  if (faux) {
    // In faux mode the volume keeps one header in memory: the primary.
    if (OSErr err = faux->WriteHeaderBlock(primaryBlock, false)) return err;
    if (!preview) {
      if (OSErr err = faux->WriteHeaderBlock(alternateBlock, true)) return err;
    }
  } else if (!preview) {
    if (OSErr err = plus->WriteVolumeHeader(primaryBlock, false)) return err;
    if (OSErr err = plus->WriteVolumeHeader(alternateBlock, true)) return err;
  }
  if (preview) {
    if (OSErr err = store->MapPrimaryHeader(fVolume->GetHeaderSector(true))) return err;
    if (OSErr err = store->MapAlternateHeader(fVolume->GetHeaderSector(false))) return err;
    if (OSErr err = store->WritePrimaryHeader(primaryBlock)) return err;
    if (OSErr err = store->WriteAlternateHeader(alternateBlock)) return err;
  }

  // 7. The allocation bitmap.
  if (preview) {
    const UInt64 sectorsPerBlock = b / 512;
    for (const HFSPlusExtentDescriptor& run : fAllocationRuns) {
      if (OSErr err = store->MapFileRange(kHFSAllocationFileID, UInt64(run.startBlock) * sectorsPerBlock,
                                          UInt64(run.blockCount) * sectorsPerBlock))
        return err;
    }
    if (OSErr err = store->WriteFileData(kHFSAllocationFileID, bitmapFile.data(), bitmapFile.size())) return err;
  } else {
    ZIO* device = fVolume->GetIO();
    if (device == nullptr) return paramErr;
    const UInt64 base = (fVolume->GetHeaderSector(true) - 2) * 512;
    std::vector<IORange> ranges;
    for (const HFSPlusExtentDescriptor& run : fAllocationRuns)
      ranges.push_back({base + UInt64(run.startBlock) * b, UInt64(run.blockCount) * b});
    ZMultiRangeIO* io = nullptr;
    if (OSErr err = ZMultiRangeIO::Create(&io, device, UInt32(ranges.size()), ranges.data())) return err;
    UInt32 written = 0;
    OSErr err = io->WriteAt(bitmapFile.data(), 0, UInt32(bitmapFile.size()), &written);
    if (err == noErr && written != bitmapFile.size()) err = ioErr;
    io->Release();
    if (err) return err;
  }

  // 8. The volume's trees are reopened over the new files when next asked.
  fVolume->CloseTrees();
  return noErr;
}
