// The range choice: which bytes of the volume the block loop reads and with
// which node sizes it judges them. An intact, consistent header gives the
// catalog and extents files' own extents; anything else, or the user's
// request, the whole volume. Also the skip list of snapshot volume files met
// in the stream.
#include <algorithm>
#include <cstring>

#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JmScavenge.h"
#include "snapshot/KwVolumeHeader.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Disposes of an extent list when it goes.
class ListHolder {
 public:
  // Starts empty and is filled through operator&, which hands out the address of the inner handle.
  // Filling the same holder twice would lose the first list, because nothing is disposed of before
  // the overwrite. Copying is barred, since two holders of one handle would dispose of it twice.
  ListHolder() = default;
  ~ListHolder() {
    if (fList) DisposeHandle(fList);
  }
  ListHolder(const ListHolder&) = delete;
  ListHolder& operator=(const ListHolder&) = delete;
  Handle* operator&() { return &fList; }
  operator Handle() const { return fList; }

 private:
  Handle fList = nullptr;
};

// A short read becomes eofErr, so callers that test the result never go on to parse a partly
// filled buffer. A null io gives paramErr.
OSErr ReadAt(ZIO* io, UInt64 position, UInt8* buffer, UInt32 count) {
  if (io == nullptr) return paramErr;
  UInt32 got = 0;
  OSErr err = io->ReadAt(buffer, position, count, &got);
  if (err == noErr && got != count) err = eofErr;
  return err;
}

// Adds 32-bit counts in 64 bits: extents from a damaged header could wrap a 32-bit sum round to
// the expected total.
UInt64 SumOfLargeCounts(Handle list) {
  UInt64 sum = 0;
  const UInt32 n = GetLargeExtentCount(list);
  for (UInt32 i = 0; i < n; i++) sum += GetLargeExtents(list)[i].blockCount;
  return sum;
}

UInt64 SumOfSmallCounts(Handle list) {
  UInt64 sum = 0;
  const UInt16 n = GetSmallExtentCount(list);
  for (UInt16 i = 0; i < n; i++) sum += GetSmallExtents(list)[i].blockCount;
  return sum;
}

}  // namespace

bool JmScavenge::IsNodeSize(UInt32 size) { return IsValidNodeSize(size); }

// True when the block count in fGeometry needs more bytes than the store has. HFS blocks start
// after the allocation start, HFS Plus blocks at the volume's own start, which inside a wrapper is
// the embedded offset. An unknown length of 0 gives false. The product is taken in 64 bits:
// 2,097,152 blocks of 4,096 bytes are already 8 GB.
bool JmScavenge::VolumeOutgrowsStore() {
  ComputeEmbeddedOffset();
  if (fGeometry.ioLength == 0) return false;
  const UInt64 start = fGeometry.hfsPlus ? fEmbeddedOffset : fGeometry.allocationStart * kHFSSectorSize;
  if (start + UInt64(fGeometry.totalBlocks) * fGeometry.blockSize > fGeometry.ioLength) return true;
  // A wrapper whose embedded extent runs past the end: a rebuilt volume
  // keeps that wrapper and mounts nowhere either.
  UInt8 mdb[kHFSHeaderSize];
  // Offset 0 means there is no wrapper, and the test order then saves the read. An unreadable
  // block also gives false.
  if (fEmbeddedOffset == 0 || ReadAt(fVolume->GetIO(), kHFSHeaderOffset, mdb, sizeof mdb) != noErr) return false;
  const UInt64 embedded = UInt64(GetBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount)) * GetBE32(mdb + kMDBAlBlkSiz);
  return fEmbeddedOffset + embedded > fGeometry.ioLength;
}

void JmScavenge::ComputeEmbeddedOffset() {
  if (fEmbeddedOffsetKnown) return;
  // Set before the read, so a failure leaves the offset at 0 for good and later calls do not try
  // again.
  fEmbeddedOffsetKnown = true;
  fEmbeddedOffset = 0;
  // Only an HFS Plus volume lies inside a wrapper; an HFS scan of a wrapper
  // reads the wrapper itself.
  if (fVolume == nullptr || !fVolume->IsHFSPlus()) return;
  UInt8 mdb[kHFSHeaderSize];
  if (ReadAt(fVolume->GetIO(), kHFSHeaderOffset, mdb, sizeof mdb) != noErr) return;
  if (IsHFSWrapperHeader(mdb)) fEmbeddedOffset = EmbeddedVolumeOffset(mdb);
}

// With end set, length is not a count but the store position where the range stops. For a volume
// embedded at 1,000,000 in a store of 5,000,000 bytes, (0, 5,000,000, true) becomes start
// 1,000,000 and length 4,000,000. Without end, start is relative to the volume and length is taken
// as it is.
void JmScavenge::AddScanRange(UInt64 start, UInt64 length, bool end) {
  ComputeEmbeddedOffset();
  IORange range;
  range.start = start + fEmbeddedOffset;
  range.length = end ? (length > range.start ? length - range.start : 0) : length;
  // Nothing beyond the store: extents of a damaged header may point there.
  const UInt64 ioLength = fGeometry.ioLength;
  // Must come before the clipping below, where ioLength - range.start would wrap for a start past
  // the end.
  if (range.start >= ioLength || range.length == 0) return;
  range.length = std::min(range.length, ioLength - range.start);
  fRangeList.push_back(range);
}

OSErr JmScavenge::ReadMasterDirectoryBlock(UInt8* buffer, bool alternate) {
  ZIO* io = fVolume ? fVolume->GetIO() : nullptr;
  if (io == nullptr) return paramErr;
  const UInt64 length = io->GetLength();
  // Checked before the offset is worked out from the length, so a very short store gives eofErr
  // instead of a meaningless position.
  if (alternate && length < 2 * kHFSAlternateHeaderFromEnd) return eofErr;
  return ReadAt(io, alternate ? AlternateHeaderOffset(length) : kHFSHeaderOffset, buffer, kHFSHeaderSize);
}

OSErr JmScavenge::ReadHfsPlusHeader(UInt8* buffer, bool alternate) {
  ZIO* io = fVolume ? fVolume->GetIO() : nullptr;
  if (io == nullptr) return paramErr;
  UInt8 sector2[kHFSHeaderSize];
  if (OSErr err = ReadAt(io, kHFSHeaderOffset, sector2, sizeof sector2)) return err;
  UInt64 position;
  if (HFSHeaderSignature(sector2) == kHFSSigWord || GetBE16(sector2 + kMDBEmbedSigWord) == kHFSPlusSigWord) {
    // A wrapper: the embedded volume's headers, all in 64 bits.
    if (!alternate) {
      position = EmbeddedVolumeOffset(sector2) + kHFSHeaderOffset;
    } else {
      // The alternate header lies two sectors before the end of the embedded extent. With
      // 4,096-byte blocks (8 sectors), first block sector 16 and an extent of 100 blocks from
      // block 10, the end is 16 + 8 * 110 = sector 896, so the header is read at sector 894.
      const UInt64 sectorsPerBlock = GetBE32(sector2 + kMDBAlBlkSiz) / kHFSSectorSize;
      const UInt64 endSector =
          GetBE16(sector2 + kMDBAlBlSt) +
          sectorsPerBlock * (UInt64(GetBE16(sector2 + kMDBEmbedExtent + kHFSExtentStartBlock)) +
                             GetBE16(sector2 + kMDBEmbedExtent + kHFSExtentBlockCount));
      // Keeps the unsigned subtraction below from wrapping when damaged fields give an end of 0 or
      // 1.
      if (endSector < 2) return paramErr;
      position = (endSector - 2) * kHFSSectorSize;
    }
  } else {
    const UInt64 length = io->GetLength();
    if (alternate && length < 2 * kHFSAlternateHeaderFromEnd) return eofErr;
    position = alternate ? AlternateHeaderOffset(length) : kHFSHeaderOffset;
  }
  return ReadAt(io, position, buffer, kHFSHeaderSize);
}

// Reads the header (which 2 is the alternate, any other value the primary) and gathers the full
// extent lists of both tree files: first the extents in the header itself, then those in the
// extents overflow tree. The caller owns the lists whatever the outcome, including a throw, and so
// passes ListHolders. The header buffer must hold kHFSHeaderSize bytes.
bool JmScavenge::BuildHeaderExtentLists(SInt16 which, Handle* catalogList, Handle* extentsList, UInt8* header) {
  const bool plus = fGeometry.hfsPlus;
  const bool alternate = which == 2;
  if ((plus ? ReadHfsPlusHeader(header, alternate) : ReadMasterDirectoryBlock(header, alternate)) != noErr)
    return false;
  const UInt32 fileIDs[2] = {kHFSCatalogFileID, kHFSExtentsFileID};
  Handle* lists[2] = {catalogList, extentsList};
  for (int i = 0; i < 2; i++) {
    OSErr err = plus ? NewLargeExtentList(lists[i], 0) : NewSmallExtentList(lists[i], 0);
    if (err == noErr) {
      const UInt8* record = plus ? header + SpecialForkOffset(fileIDs[i]) + kForkExtents
                                 : header + (fileIDs[i] == kHFSCatalogFileID ? kMDBCTExtRec : kMDBXTExtRec);
      err = plus ? AppendLargeExtentRecord(*lists[i], record, false) : AppendSmallExtentRecord(*lists[i], record, false);
    }
    if (err) throw JmScavengeError(ScanErrorNoMemory);
  }
  ZIOBTree* tree = nullptr;
  if (fVolume->GetExtentsTree(&tree, nullptr) != noErr || tree == nullptr) return false;
  for (int i = 0; i < 2; i++) {
    OSErr err = plus ? CollectLargeOverflowExtents(tree, fileIDs[i], kDataForkType, *lists[i], false, 0, false)
                     : CollectSmallOverflowExtents(tree, fileIDs[i], kDataForkType, *lists[i], false, 0, false);
    // Lack of memory says nothing about the header, so it stops the scan. Other errors only
    // disqualify this header.
    if (err == memFullErr) throw JmScavengeError(ScanErrorNoMemory);
    if (err) return false;
  }
  return true;
}

// For each tree file three figures must match: the logical size, the total blocks times the block
// size, and the blocks summed over its extents. With 4,096-byte blocks, a size of 1,048,576 needs
// a total of 256 and extents that add up to 256.
bool JmScavenge::CheckHfsPlusHeader(const UInt8* header, Handle catalogList, Handle extentsList) {
  const UInt32 blockSize = GetBE32(header + kVHBlockSize);
  if (blockSize == 0) return false;
  const Handle lists[2] = {catalogList, extentsList};
  const UInt32 forks[2] = {kVHCatalogFile, kVHExtentsFile};
  for (int i = 0; i < 2; i++) {
    const UInt64 size = GetBE64(header + forks[i] + kForkLogicalSize);
    const UInt64 total = GetBE32(header + forks[i] + kForkTotalBlocks);
    // An empty tree file, or one of 4 GB or more, counts as damage.
    if (size == 0 || (size >> 32) != 0) return false;
    if (size != total * blockSize) return false;
    if (SumOfLargeCounts(lists[i]) != size / blockSize) return false;
  }
  return true;
}

bool JmScavenge::CheckHfsHeader(const UInt8* header, Handle catalogList, Handle extentsList) {
  const UInt32 blockSize = GetBE32(header + kMDBAlBlkSiz);
  // Also guards the division below.
  if (blockSize == 0) return false;
  const UInt32 clump = GetBE32(header + kMDBClpSiz);
  const Handle lists[2] = {catalogList, extentsList};
  const UInt32 sizes[2] = {kMDBCTFlSize, kMDBXTFlSize};
  for (int i = 0; i < 2; i++) {
    const UInt32 size = GetBE32(header + sizes[i]);
    if (size == 0 || size < clump) return false;
    if (SumOfSmallCounts(lists[i]) != size / blockSize) return false;
  }
  return true;
}

// The lists serve only this check. The holders dispose of them on each way out, also when building
// them throws.
bool JmScavenge::CheckVolumeHeader(SInt16 which) {
  ListHolder catalogList, extentsList;
  UInt8 header[kHFSHeaderSize];
  if (!BuildHeaderExtentLists(which, &catalogList, &extentsList, header)) return false;
  return fGeometry.hfsPlus ? CheckHfsPlusHeader(header, catalogList, extentsList)
                           : CheckHfsHeader(header, catalogList, extentsList);
}

// Compares only sizes, block or clump sizes and the extents in the headers, as raw bytes, so other
// differences between the two copies do not force a whole-volume scan. A copy that cannot be read
// counts as disagreement.
bool JmScavenge::HeadersAgree() {
  UInt8 a[kHFSHeaderSize], b[kHFSHeaderSize];
  if (fGeometry.hfsPlus) {
    if (ReadHfsPlusHeader(a, false) || ReadHfsPlusHeader(b, true)) return false;
    auto same = [&](UInt32 offset, UInt32 size) { return std::memcmp(a + offset, b + offset, size) == 0; };
    const UInt32 extents = kVHExtentsFile, catalog = kVHCatalogFile;
    return same(extents + kForkLogicalSize, 8) && same(catalog + kForkLogicalSize, 8) &&
           same(extents + kForkTotalBlocks, 4) && same(catalog + kForkTotalBlocks, 4) && same(kVHBlockSize, 4) &&
           same(extents + kForkExtents, kHFSPlusExtentRecordSize) &&
           same(catalog + kForkExtents, kHFSPlusExtentRecordSize);
  }
  if (ReadMasterDirectoryBlock(a, false) || ReadMasterDirectoryBlock(b, true)) return false;
  auto same = [&](UInt32 offset, UInt32 size) { return std::memcmp(a + offset, b + offset, size) == 0; };
  return same(kMDBXTFlSize, 4) && same(kMDBCTFlSize, 4) && same(kMDBClpSiz, 4) && same(kMDBAlBlkSiz, 4) &&
         same(kMDBXTExtRec, kHFSExtentRecordSize) && same(kMDBCTExtRec, kHFSExtentRecordSize);
}

// Returns 0 for anything doubtful, which ChooseRanges treats as a reason to read the whole volume.
// The offset is relative to the volume, and fVolume must be set.
UInt32 JmScavenge::ReadTreeNodeSize(UInt64 volumeOffset) {
  ComputeEmbeddedOffset();
  UInt8 node[kHFSHeaderSize];
  if (ReadAt(fVolume->GetIO(), fEmbeddedOffset + volumeOffset, node, sizeof node)) return 0;
  const UInt32 size = GetBE16(node + kHeaderRecordOffset + kHdrNodeSize);
  // Taken only where the header node is that long: the offsets of its
  // three records (header, user data, map) end it. A size the node does
  // not have gives none.
  UInt8 last[6];
  // IsNodeSize comes first so that size - 6 cannot wrap. Record offsets are stored backwards from
  // the node's end: in a 4,096-byte node, bytes 4094-4095 hold the first record's offset,
  // 4092-4093 the second's and 4090-4091 the third's.
  if (!IsNodeSize(size) || ReadAt(fVolume->GetIO(), fEmbeddedOffset + volumeOffset + size - 6, last, sizeof last) ||
      GetBE16(last + 4) != kHeaderRecordOffset || GetBE16(last + 2) != kUserRecordOffset ||
      GetBE16(last) != kHeaderMapOffset)
    return 0;
  return size;
}

// Fills fRangeList, then replaces fStream with a stream over those ranges. Failures and a declined
// prompt leave by exception; the return value is always 0.
SInt32 JmScavenge::ChooseRanges(bool wholeVolume) {
  ZIO* io = fVolume ? fVolume->GetIO() : nullptr;
  if (io == nullptr) ThrowOSErr(paramErr);
  fGeometry.ioLength = io->GetLength();
  // A declined prompt throws with ranges still in the list, so a new attempt has to start by
  // emptying it.
  fRangeList.clear();
  bool prompted = false;

  if (wholeVolume) {
    if (RunEnginePrompt(kPromptWholeVolumeRequested) != kPromptOK) throw JmScavengeError(ScanErrorDeclined);
    prompted = true;
    AddScanRange(0, fGeometry.ioLength, true);
    fWholeVolume = true;
  } else {
    const bool primary = CheckVolumeHeader(1);
    const bool alternate = CheckVolumeHeader(2);
    // One good header is enough, but two good ones that contradict each other are no better than
    // none, as nothing tells which is right.
    if ((primary && alternate && !HeadersAgree()) || (!primary && !alternate)) {
      AddScanRange(0, fGeometry.ioLength, true);
      fWholeVolume = true;
      fNodeSizesKnown = false;
    } else {
      const SInt16 which = primary ? 1 : 2;
      ListHolder catalogList, extentsList;
      UInt8 header[kHFSHeaderSize];
      // The header passed just now; a second read that fails falls back below.
      const bool built = BuildHeaderExtentLists(which, &catalogList, &extentsList, header);
      const bool plus = fGeometry.hfsPlus;
      if (built) {
        const UInt64 blockSize = plus ? GetBE32(header + kVHBlockSize) : GetBE32(header + kMDBAlBlkSiz);
        // HFS numbers its blocks from the allocation start, HFS Plus from the start of the volume.
        // For HFS with first block sector 16 and 4,096-byte blocks, an extent of 5 blocks at block
        // 10 starts at 8,192 + 40,960 = 49,152 and is 20,480 bytes long.
        const UInt64 base = plus ? 0 : UInt64(GetBE16(header + kMDBAlBlSt)) * kHFSSectorSize;
        // The order of the ranges is the order of the stream, so the extents file is read before
        // the catalog.
        for (Handle list : {Handle(extentsList), Handle(catalogList)}) {
          const UInt32 n = plus ? GetLargeExtentCount(list) : GetSmallExtentCount(list);
          for (UInt32 i = 0; i < n; i++) {
            const UInt64 first = plus ? GetLargeExtents(list)[i].startBlock : GetSmallExtents(list)[i].startBlock;
            const UInt64 count = plus ? GetLargeExtents(list)[i].blockCount : GetSmallExtents(list)[i].blockCount;
            ReportPhase(kPhaseChoosing);
            AddScanRange(base + first * blockSize, count * blockSize, false);
          }
        }
        if (plus) {
          // A tree's header node is its first node, so it sits at the start block of the fork's
          // first extent, the first field of the extent record.
          auto headerNodeOf = [&](UInt32 fork) { return GetBE32(header + fork + kForkExtents) * blockSize; };
          fExtentsNodeSize = ReadTreeNodeSize(headerNodeOf(kVHExtentsFile));
          fCatalogNodeSize = ReadTreeNodeSize(headerNodeOf(kVHCatalogFile));
        } else {
          // HFS trees have a fixed node size, so there is nothing to read.
          fExtentsNodeSize = 512;
          fCatalogNodeSize = 512;
        }
      } else {
        // One invalid size is enough to trigger the fallback below.
        fCatalogNodeSize = 0;
      }
      if (!IsNodeSize(fCatalogNodeSize) || !IsNodeSize(fExtentsNodeSize)) {
        AddScanRange(0, fGeometry.ioLength, true);
        fWholeVolume = true;
        fNodeSizesKnown = false;
      }
    }
  }
  // Asks only where the whole volume was not the user's own request, so the user sees one prompt
  // at most.
  if (fWholeVolume && !prompted && RunEnginePrompt(kPromptWholeVolumeNeeded) != kPromptOK)
    throw JmScavengeError(ScanErrorDeclined);

  if (fStream) fStream->Release();
  // Cleared so that a failing Create does not leave the member pointing at the released stream.
  fStream = nullptr;
  OSErr err = ZMultiRangeIO::Create(&fStream, io, UInt32(fRangeList.size()), fRangeList.data());
  fRangeList.clear();
  if (err) ThrowOSErr(err);
  fWindowLoaded = false;
  // Known before phase 3 shows it.
  SetProgressScale();
  return 0;
}

// --- Skip list ---------------------------------------------------------------

void JmScavenge::NoteSnapshotHeader(const UInt8* bytes, UInt32 available) {
  if (available < 36) return;
  if (GetBE32(bytes + KwVolumeHeader::kSignatureOffset) != KwVolumeHeader::kSignature) return;
  if (GetBE32(bytes + KwVolumeHeader::kFileTypeOffset) != KwVolumeHeader::kFileType) return;
  // The block size must be a node size; a high half makes it none.
  if (!IsNodeSize(GetBE16(bytes + KwVolumeHeader::kBlockSizeOffset + 2)) ||
      GetBE16(bytes + KwVolumeHeader::kBlockSizeOffset) != 0)
    return;
  KwVolumeHeader header;
  // Fewer bytes than a whole header may be at hand, so no more than available are copied.
  std::memcpy(header.Bytes(), bytes, std::min<UInt32>(available, KwVolumeHeader::kSize));
  std::vector<KwExtent> extents;
  if (!header.GetExtents(&extents)) return;  // a count no layout holds
  const UInt64 blockSize = header.GetBlockSize();
  // In bytes of the store: the volume's place in it, HFS's allocation start.
  const UInt64 base = fEmbeddedOffset + (fGeometry.hfsPlus ? 0 : UInt64(header.GetAllocationStart()) * kHFSSectorSize);
  for (const KwExtent& e : extents) {
    // An empty range would still match in IsSkipped, whose comparison includes both ends.
    if (e.blockCount == 0) continue;
    fSkipList.push_back({base + UInt64(e.firstBlock) * blockSize, UInt64(e.blockCount) * blockSize});
  }
}

// Position counts bytes of the stream, the skip list bytes of the store, so the interval is mapped
// range by range. With ranges of 500 bytes at 1,000 and 5,000, position 400 and size 200 give the
// pieces 1,400-1,500 and 5,000-5,100.
bool JmScavenge::IsSkipped(UInt64 position, UInt32 size) const {
  if (fSkipList.empty() || fStream == nullptr) return false;
  // Each piece of the closed stream interval [position, position + size]
  // in the store, a piece ending where its range ends.
  const IORange* ranges = fStream->GetRanges();
  const UInt64 a = position, b = position + size;
  UInt64 at = 0;
  for (UInt32 i = 0; i < fStream->GetRangeCount() && at <= b; i++) {
    const UInt64 rangeEnd = at + ranges[i].length;
    // A range ending exactly at the position adds nothing, except the last one: there is no next
    // range to take over, so a position at the very end of the stream still maps to a place in the
    // store.
    if (rangeEnd > a || (i + 1 == fStream->GetRangeCount() && rangeEnd >= a)) {
      const UInt64 lo = ranges[i].start + (std::max(a, at) - at);
      const UInt64 hi = ranges[i].start + (std::min(b, rangeEnd) - at);
      for (const ScanSkipRange& s : fSkipList)
        if (lo <= s.start + s.length && s.start <= hi) return true;
    }
    at = rangeEnd;
  }
  return false;
}
