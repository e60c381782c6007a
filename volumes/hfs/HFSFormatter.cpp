/*
 * Writes an empty HFS volume, an HFS Plus volume, or an HFS Plus volume inside an HFS wrapper to a
 * range of a ZIO store. Format validates the options, fixes the time stamps and picks FormatHFS or
 * FormatHFSPlus by kind. Each of these plans its layout and builds its trees in memory, then
 * writes the bitmap, the trees and finally the headers. For a wrapped volume FormatHFS calls
 * FormatHFSPlus twice, first only to check the size and then to write. Fail leaves the explanation
 * of an error in fProblem, and fResult receives the geometry.
 */
#include "volumes/hfs/HFSFormatter.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/io/ZIO.h"
#include "volumes/hfs/HFSTreeFile.h"
#include "volumes/hfs/HFSVolumeName.h"

namespace {

constexpr UInt32 kWriteChunk = 1u << 20;
constexpr UInt32 kDefaultHFSPlusBlockSize = 4096;
constexpr UInt32 kMaxHFSPlusBlockSize = 65536;
constexpr UInt32 kMaxHFSBlocks = 65535;
constexpr UInt32 kHFSNodeSize = kHFSTreeNodeSize;
constexpr UInt32 kExtentsNodeSize = 4096;
constexpr UInt32 kAttributesNodeSize = 8192;
constexpr UInt32 kMinCatalogNodeSize = 4096;  // the published least for HFS Plus catalogs
constexpr UInt32 kHFSPlusDefaultClump = 65536;  // data and resource forks
constexpr UInt64 kLargeCatalogVolume = 1ull << 30;  // from here the catalog has 8 KiB nodes
constexpr UInt32 kMinTreeNodes = 4;
constexpr UInt16 kBitmapStartSector = 3;
constexpr UInt16 kMaxFirstBlockSector = 20;  // readers doubt an HFS volume whose blocks start later
constexpr UInt64 kMacOSRomanEncodingBit = 1;

// Zero needs its own test, because the masking alone would accept it.
bool HasSingleBit(UInt64 v) { return v != 0 && (v & (v - 1)) == 0; }
// Rounds up, so 513 over 512 gives 2 and 0 gives 0. The sum a + b - 1 must fit 64 bits.
UInt64 DivideUp(UInt64 a, UInt64 b) { return (a + b - 1) / b; }

// A transfer shorter than asked for is turned into ioErr, so callers need to test only the result.
OSErr WriteAll(ZIO* store, UInt64 at, const void* data, UInt32 count) {
  UInt32 moved = 0;
  if (OSErr err = store->WriteAt(data, at, count, &moved)) return err;
  return moved == count ? OSErr(noErr) : OSErr(ioErr);
}

// One buffer of at most 1 MiB is reused for the whole range, so memory use does not grow with
// count. A count of zero writes nothing.
OSErr WriteZeros(ZIO* store, UInt64 at, UInt64 count) {
  const std::vector<UInt8> zeros(std::min<UInt64>(count, kWriteChunk), 0);
  while (count > 0) {
    const UInt32 n = UInt32(std::min<UInt64>(count, zeros.size()));
    if (OSErr err = WriteAll(store, at, zeros.data(), n)) return err;
    at += n;
    count -= n;
  }
  return noErr;
}

struct BitRun {
  UInt64 first;
  UInt64 count;
};

// A bitmap of `bytes` bytes whose set bits are the runs, most significant
// bit of each byte first, written in chunks.
OSErr WriteBitmap(ZIO* store, UInt64 at, UInt64 bytes, const std::vector<BitRun>& runs) {
  std::vector<UInt8> chunk;
  for (UInt64 done = 0; done < bytes;) {
    const UInt64 n = std::min<UInt64>(kWriteChunk, bytes - done);
    chunk.assign(n, 0);
    const UInt64 firstBit = done * 8, endBit = (done + n) * 8;
    for (const BitRun& run : runs) {
      // Clips the run to this chunk. A run wholly outside it leaves from at or above to, and the
      // inner loop does nothing.
      const UInt64 from = std::max(run.first, firstBit), to = std::min(run.first + run.count, endBit);
      // Bit 10 of the first chunk lands in byte 1 with mask 0x20. Chunks start on a byte boundary,
      // so bit & 7 is right in later ones too.
      for (UInt64 bit = from; bit < to; bit++) chunk[(bit - firstBit) >> 3] |= UInt8(0x80 >> (bit & 7));
    }
    if (OSErr err = WriteAll(store, at + done, chunk.data(), UInt32(n))) return err;
    done += n;
  }
  return noErr;
}

// Size of a new tree file: about `target` bytes, from minNodes to maxNodes
// nodes, in whole blocks. When one block holds more than maxNodes nodes the
// file is one block whose tree uses only maxNodes of them.
struct TreeSize {
  UInt64 bytes;   // the tree file's logical size: nodes x node size
  UInt32 nodes;
  UInt32 blocks;
};

// Rounds the node count up to whole blocks and lets the tree use the added room. With target 0,
// 512-byte nodes, 4096-byte blocks and a minimum of 4, the 2048 bytes become 4096: 8 nodes in 1
// block. minNodes must not exceed maxNodes, as std::clamp requires.
TreeSize SizeTree(UInt64 target, UInt32 nodeSize, UInt32 blockSize, UInt32 minNodes, UInt32 maxNodes) {
  const UInt64 unit = std::max(nodeSize, blockSize);  // one divides the other
  const UInt64 nodes = std::clamp<UInt64>(DivideUp(target, nodeSize), minNodes, maxNodes);
  UInt64 bytes = DivideUp(nodes * nodeSize, unit) * unit;
  const UInt64 most = UInt64(maxNodes) * nodeSize;
  // Rounding up may have passed the cap, so the cap is rounded down to whole units instead. If not
  // even one unit fits under it, the size is the cap itself and the block count still rounds up to
  // 1.
  if (bytes > most) bytes = most >= unit ? most / unit * unit : most;
  return {bytes, UInt32(bytes / nodeSize), UInt32(DivideUp(bytes, blockSize))};
}

// Most nodes of a new tree: its node map fits the header node.
UInt32 MaxTreeNodes(UInt32 nodeSize, UInt64 capBytes) {
  return UInt32(std::min<UInt64>({capBytes / nodeSize, HeaderMapBits(nodeSize), kBTreeMaxNodes}));
}

// Describes a fork lying in a single extent. Its whole size serves as the clump size and must fit
// 32 bits: the trees are capped at 64 MiB or less, and a bitmap for 4294967295 blocks takes 512
// MiB.
HFSPlusForkData MakeFork(UInt32 startBlock, UInt32 blocks, UInt64 logicalSize) {
  HFSPlusForkData fork;
  fork.logicalSize = logicalSize;
  fork.clumpSize = UInt32(logicalSize);
  fork.totalBlocks = blocks;
  fork.extents[0] = {startBlock, blocks};
  return fork;
}

// Geometry of an HFS volume whose allocation block size is a multiple of
// `unit` (512 for a plain volume, the HFS Plus block size for a wrapper).
struct HFSGeometry {
  UInt32 blockSize = 0;
  UInt16 bitmapSectors = 0;
  UInt16 firstBlockSector = 0;
  UInt32 blocks = 0;
};

enum class PlanResult { kFits, kTooSmall, kTooManyBlocks };

// Looks for the smallest block size, in multiples of unit, that keeps the block count within 16
// bits. A nonzero fixedBlockSize gets a single try and yields kTooManyBlocks where the search
// would go on to a larger size. *g is filled in only for kFits.
PlanResult PlanHFSGeometry(UInt64 sectors, UInt32 fixedBlockSize, UInt32 unit, UInt32 alignSectors,
                           HFSGeometry* g) {
  // Blocks start after the boot blocks, the MDB and the bitmap; the last two
  // sectors hold the alternate MDB and a reserved sector.
  const UInt64 overhead = kBitmapStartSector + 2;
  if (sectors <= overhead + 1) return PlanResult::kTooSmall;
  // Checkers take the whole volume's sectors over the sectors per block as
  // the most blocks the volume may have: the block size comes from that
  // count, not from the sectors left for blocks.
  UInt64 multiple = 1;
  if (fixedBlockSize == 0) {
    const UInt64 perUnit = unit / kHFSSectorSize;
    // Starts at the first multiple that can pass the test below. A 1 GiB volume has 2097152
    // sectors; over 65535 that rounds up to 33, so blocks are 16896 bytes. With 32 sectors per
    // block the count would be 65536, one too many.
    multiple = std::max<UInt64>(1, DivideUp(sectors, UInt64(kMaxHFSBlocks) * perUnit));
  }
  for (;; multiple++) {
    const UInt64 blockSize = fixedBlockSize ? fixedBlockSize : UInt64(unit) * multiple;
    if (blockSize > 0xFFFFFFFFull) return PlanResult::kTooManyBlocks;
    const UInt64 k = blockSize / kHFSSectorSize;
    if (sectors / k > kMaxHFSBlocks) {
      if (fixedBlockSize) return PlanResult::kTooManyBlocks;
      continue;
    }
    // An upper bound on the blocks, taken before the bitmap's length is known. Sizing the bitmap
    // from it may leave spare bits but cannot make the bitmap too short.
    const UInt64 most = std::min<UInt64>(kMaxHFSBlocks, (sectors - overhead) / k);
    if (most == 0) return PlanResult::kTooSmall;
    const UInt64 bitmapSectors = DivideUp(most, kHFSSectorSize * 8);
    UInt64 first = kBitmapStartSector + bitmapSectors;
    const UInt64 aligned = DivideUp(first, alignSectors) * alignSectors;
    // With 8-sector alignment, a 1-sector bitmap ends at sector 4 and the blocks move to 8. A
    // 16-sector bitmap ends at 19, and since 24 is past the limit the blocks start unaligned at
    // 19.
    if (aligned <= kMaxFirstBlockSector) first = aligned;
    // Requires room for one block and the two closing sectors, which also keeps the subtraction
    // below from wrapping.
    if (sectors < first + 2 + k) return PlanResult::kTooSmall;
    const UInt64 blocks = (sectors - first - 2) / k;
    if (blocks <= kMaxHFSBlocks) {
      g->blockSize = UInt32(blockSize);
      g->bitmapSectors = UInt16(bitmapSectors);
      g->firstBlockSector = UInt16(first);
      g->blocks = UInt32(blocks);
      return PlanResult::kFits;
    }
    if (fixedBlockSize) return PlanResult::kTooManyBlocks;
  }
}

std::string Bytes(UInt64 n) { return std::to_string(n) + " bytes"; }

}  // namespace

// The HFS Plus volume a wrapper holds.
struct HFSFormatter::Embedding {
  UInt32 plusBlockSize = 0;
  // Borrowed: the string is a local of Format and outlives the FormatHFS call that uses it.
  const std::u16string* plusName = nullptr;
};

// Hands back err unchanged, so that a caller can record the problem and return in one statement.
OSErr HFSFormatter::Fail(OSErr err, const std::string& problem) {
  fProblem = problem;
  return err;
}

OSErr HFSFormatter::StoreFailed(OSErr err, const char* what) {
  return Fail(err, std::string("writing the ") + what + " failed (error " + std::to_string(err) + ")");
}

// Runs before anything is written. A wrapped volume is held to the HFS Plus rules, because its
// name and block size options describe the inner volume. A size of 0 passes everywhere and leaves
// the choice to the formatter.
OSErr HFSFormatter::CheckOptions() {
  fProblem.clear();
  std::string problem;
  OSErr err;
  if (fOptions.kind == HFSVolumeKind::kHFS) {
    Str27 name;
    if ((err = MakeHFSVolumeName(fOptions.name, name, &problem))) return Fail(err, problem);
    if (fOptions.blockSize % kHFSSectorSize != 0) return Fail(paramErr, "an HFS block size is a multiple of 512");
    return noErr;
  }
  std::u16string name;
  if ((err = MakeHFSPlusVolumeName(fOptions.name, &name, &problem))) return Fail(err, problem);
  const UInt32 B = fOptions.blockSize;
  if (B != 0 && (!HasSingleBit(B) || B < kHFSSectorSize || B > kMaxHFSPlusBlockSize))
    return Fail(paramErr, "an HFS Plus block size is a power of two from 512 to 65536");
  const UInt32 c = fOptions.catalogNodeSize, e = fOptions.extentsNodeSize;
  if (c != 0 && (!IsValidNodeSize(c) || c < kMinCatalogNodeSize))
    return Fail(paramErr, "an HFS Plus catalog node size is a power of two from 4096 to 32768");
  if (e != 0 && !IsValidNodeSize(e))
    return Fail(paramErr, "an HFS Plus extents node size is a power of two from 512 to 32768");
  return noErr;
}

// Clears the previous result and problem first, so the object can be used again. The store is
// flushed only after the whole volume was written without error.
OSErr HFSFormatter::Format(ZIO* store, UInt64 offset, UInt64 volumeBytes) {
  fResult = HFSFormatResult();
  if (OSErr err = CheckOptions()) return err;
  if (store == nullptr) return Fail(paramErr, "there is nothing to write to");
  if (offset % kHFSSectorSize != 0) return Fail(paramErr, "the volume must start at a multiple of 512 bytes");
  // A partial sector at the end is left out: 1000001 bytes become 999936.
  volumeBytes -= volumeBytes % kHFSSectorSize;

  // A negative creation time asks for the current clock. It is read once, so all dates of the
  // volume come from the same moment.
  const SInt64 now = fOptions.createTime >= 0 ? fOptions.createTime : SInt64(std::time(nullptr));
  // Both forms are needed: HFS dates and the HFS Plus volume's creation date are in local time,
  // while the other HFS Plus dates are in GMT.
  fLocalTime = UnixToMacLocalTime(now);
  fGMTTime = UInt32(UInt64(now) + kMacEpochOffset);

  OSErr err;
  std::string problem;
  switch (fOptions.kind) {
    case HFSVolumeKind::kHFSPlus: {
      std::u16string name;
      if ((err = MakeHFSPlusVolumeName(fOptions.name, &name, &problem))) return Fail(err, problem);
      err = FormatHFSPlus(store, offset, volumeBytes, fOptions.blockSize, name);
      break;
    }
    case HFSVolumeKind::kHFSPlusWrapped: {
      std::u16string name;
      if ((err = MakeHFSPlusVolumeName(fOptions.name, &name, &problem))) return Fail(err, problem);
      Str27 wrapperName;
      MakeWrapperVolumeName(name, wrapperName);
      Embedding embedding;
      embedding.plusBlockSize = fOptions.blockSize ? fOptions.blockSize : kDefaultHFSPlusBlockSize;
      embedding.plusName = &name;
      // The 0 lets the wrapper's own block size be worked out from the volume size. The block size
      // option was already used for the embedded volume.
      err = FormatHFS(store, offset, volumeBytes, 0, wrapperName, &embedding);
      break;
    }
    case HFSVolumeKind::kHFS: {
      if (volumeBytes > kMaxHFSBytes)
        return Fail(dskFulErr, "an HFS volume holds at most 2 GiB (2147483648 bytes), not " + Bytes(volumeBytes));
      Str27 name;
      if ((err = MakeHFSVolumeName(fOptions.name, name, &problem))) return Fail(err, problem);
      err = FormatHFS(store, offset, volumeBytes, fOptions.blockSize, name, nullptr);
      break;
    }
    default:
      return Fail(paramErr, "unknown volume format");
  }
  if (err) return err;
  if ((err = store->Flush())) return StoreFailed(err, "volume to the medium");
  return noErr;
}

// With checkOnly set it returns after the size checks, before it touches store, which may then be
// null. FormatHFS uses this to learn whether the embedded volume fits. Otherwise every block
// position is fixed here before the first write.
OSErr HFSFormatter::FormatHFSPlus(ZIO* store, UInt64 offset, UInt64 volumeBytes, UInt32 requestedBlockSize,
                                  const std::u16string& name, bool checkOnly) {
  UInt32 B = requestedBlockSize ? requestedBlockSize : kDefaultHFSPlusBlockSize;
  if (!HasSingleBit(B) || B < kHFSSectorSize || B > kMaxHFSPlusBlockSize)
    return Fail(paramErr, "an HFS Plus block size is a power of two from 512 to 65536");
  // Only a default block size may grow. At 16 TiB, 4096-byte blocks would number 4294967296, one
  // more than 32 bits hold, so the size doubles to 8192. A requested size that is too small fails
  // below instead.
  if (requestedBlockSize == 0)
    while (volumeBytes / B > 0xFFFFFFFFull && B < kMaxHFSPlusBlockSize) B *= 2;
  if (volumeBytes / B > 0xFFFFFFFFull)
    return Fail(dskFulErr, "the volume would need more than 4294967295 blocks of " + Bytes(B));
  const UInt32 T = UInt32(volumeBytes / B);

  // The area up to the end of the volume header takes 3 blocks of 512 bytes, but only 1 of 4096.
  const UInt32 headBlocks = UInt32(DivideUp(kHFSHeaderOffset + kHFSHeaderSize, B));
  const UInt32 tailBlocks = UInt32(DivideUp(kHFSAlternateHeaderFromEnd, B));
  // One bit per block, rounded up to bytes and then to blocks: 262144 blocks need 32768 bytes,
  // which is 8 blocks of 4096.
  const UInt32 allocBlocks = UInt32(DivideUp(DivideUp(T, 8), B));
  const UInt32 catalogNodeSize = fOptions.catalogNodeSize ? fOptions.catalogNodeSize
                                 : volumeBytes >= kLargeCatalogVolume ? 8192 : 4096;
  const UInt32 extentsNodeSize = fOptions.extentsNodeSize ? fOptions.extentsNodeSize : kExtentsNodeSize;
  // Tree sizes follow the volume within fixed caps. A 1 GiB volume with default sizes gets 1 MiB
  // for extents, 4 MiB for the catalog and 1 MiB for attributes.
  const TreeSize extents = SizeTree(volumeBytes / 1024, extentsNodeSize, B, kMinTreeNodes,
                                    MaxTreeNodes(extentsNodeSize, 4ull << 20));
  const TreeSize catalog = SizeTree(volumeBytes / 256, catalogNodeSize, B, kMinTreeNodes,
                                    MaxTreeNodes(catalogNodeSize, 64ull << 20));
  const TreeSize attributes = SizeTree(volumeBytes / 1024, kAttributesNodeSize, B, kMinTreeNodes,
                                       MaxTreeNodes(kAttributesNodeSize, 16ull << 20));

  // The areas follow each other without gaps. For 1 GiB in 4096-byte blocks the bitmap starts at
  // block 1, extents at 9, catalog at 265, attributes at 1289 and free space at 1545. The sums are
  // 64-bit, so they cannot wrap before being compared with the volume's size.
  const UInt64 allocStart = headBlocks;
  const UInt64 extentsStart = allocStart + allocBlocks;
  const UInt64 catalogStart = extentsStart + extents.blocks;
  const UInt64 attributesStart = catalogStart + catalog.blocks;
  const UInt64 dataStart = attributesStart + attributes.blocks;
  // The 0 avoids an unsigned wrap when the volume is smaller than its own tail; the test below
  // then rejects it.
  const UInt64 tailStart = T >= tailBlocks ? T - tailBlocks : 0;
  // Equality is refused too, so at least one block is left free.
  if (T < tailBlocks || dataStart >= tailStart) {
    const UInt64 needed = (dataStart + 1 + tailBlocks) * B;
    return Fail(dskFulErr, "the volume is too small for HFS Plus: " + Bytes(volumeBytes) + ", it needs at least " +
                               Bytes(needed));
  }
  const UInt32 freeBlocks = UInt32(tailStart - dataStart);
  if (checkOnly) return noErr;

  HFSPlusVolumeHeader vh;
  vh.signature = kHFSPlusSigWord;
  vh.version = kHFSPlusVersion;
  vh.attributes = kVolumeUnmountedMask;
  vh.lastMountedVersion = kMountVersionMacOSX;
  vh.createDate = fLocalTime;
  vh.modifyDate = fGMTTime;
  vh.checkedDate = fGMTTime;
  vh.blockSize = B;
  vh.totalBlocks = T;
  vh.freeBlocks = freeBlocks;
  vh.nextAllocation = UInt32(dataStart);
  vh.rsrcClumpSize = kHFSPlusDefaultClump;
  vh.dataClumpSize = kHFSPlusDefaultClump;
  vh.nextCatalogID = kHFSFirstUserCatalogNodeID;
  vh.encodingsBitmap = kMacOSRomanEncodingBit;
  vh.allocationFile = MakeFork(UInt32(allocStart), allocBlocks, UInt64(allocBlocks) * B);
  vh.extentsFile = MakeFork(UInt32(extentsStart), extents.blocks, extents.bytes);
  vh.catalogFile = MakeFork(UInt32(catalogStart), catalog.blocks, catalog.bytes);
  vh.attributesFile = MakeFork(UInt32(attributesStart), attributes.blocks, attributes.bytes);

  // The root folder and its thread.
  std::vector<UInt8> record(kHFSPlusCatalogKeyName + 2 * kHFSPlusMaxNameLength + ZLargeCatalogRecord::kFileDataSize);
  TSharedRef<ZBTreeRecord> catalogKeys(ZLargeCatalogRecord::GetShared(), false);
  HFSTreeFile::Settings catalogSettings;
  catalogSettings.descriptor = catalogKeys;
  catalogSettings.nodeSize = catalogNodeSize;
  catalogSettings.totalNodes = catalog.nodes;
  catalogSettings.clumpSize = UInt32(catalog.bytes);
  catalogSettings.btreeType = kHFSBTreeType;
  catalogSettings.keyCompareType = kHFSKeyCompareCaseFolding;
  HFSTreeFile catalogFile(catalogSettings);
  const UniChar* units = reinterpret_cast<const UniChar*>(name.data());
  {
    UInt8* r = record.data();
    // The root folder is filed under its parent's ID and the volume name, so this key is where the
    // catalog holds the name.
    const UInt32 key = BuildHFSPlusCatalogKey(kHFSRootParentID, units, UInt32(name.size()), r);
    HFSPlusCatalogFolder root;
    root.folderID = kHFSRootFolderID;
    root.createDate = root.contentModDate = root.attributeModDate = root.accessDate = fGMTTime;
    root.permissions.ownerID = fOptions.ownerID;
    root.permissions.groupID = fOptions.groupID;
    // Only the low 12 bits of the option are used, so file type bits in it cannot clash with the
    // directory type.
    root.permissions.fileMode = UInt16(kBSDModeDirectory | (fOptions.rootMode & 07777));
    catalogFile.AddRecord(r, key + EncodeHFSPlusCatalogFolder(root, r + key));
  }
  {
    UInt8* r = record.data();
    // The thread record is keyed by the folder's own ID and an empty name, and leads back to the
    // parent and name. Its key sorts after the folder's, whose parent ID is lower.
    const UInt32 key = BuildHFSPlusCatalogKey(kHFSRootFolderID, nullptr, 0, r);
    HFSPlusCatalogThread thread;
    thread.parentID = kHFSRootParentID;
    // Bounds the copy below to the record's fixed name array.
    thread.nodeName.length = UInt16(std::min<size_t>(name.size(), kHFSPlusMaxNameLength));
    std::copy(units, units + thread.nodeName.length, thread.nodeName.unicode);
    catalogFile.AddRecord(r, key + EncodeHFSPlusCatalogThread(thread, r + key));
  }

  TSharedRef<ZBTreeRecord> extentsKeys(ZLargeExtentsRecord::GetShared(), false);
  HFSTreeFile::Settings extentsSettings;
  extentsSettings.descriptor = extentsKeys;
  extentsSettings.nodeSize = extentsNodeSize;
  extentsSettings.totalNodes = extents.nodes;
  extentsSettings.clumpSize = UInt32(extents.bytes);
  extentsSettings.btreeType = kHFSBTreeType;
  // No records are added: each fork of the new volume lies in one extent, which the volume header
  // holds.
  const HFSTreeFile extentsFile(extentsSettings);

  // The layout current systems write and their checkers expect: keys of
  // at most 266 bytes, names in binary order, key compare type 0.
  TSharedRef<ZBTreeRecord> attributesKeys(ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout), false);
  HFSTreeFile::Settings attributesSettings;
  attributesSettings.descriptor = attributesKeys;
  attributesSettings.nodeSize = kAttributesNodeSize;
  attributesSettings.totalNodes = attributes.nodes;
  attributesSettings.clumpSize = UInt32(attributes.bytes);
  attributesSettings.btreeType = kHFSBTreeType;
  const HFSTreeFile attributesFile(attributesSettings);

  OSErr err;
  // The old headers go first, the new ones last.
  if ((err = WriteZeros(store, offset, kHFSHeaderOffset + kHFSHeaderSize))) return StoreFailed(err, "boot blocks");
  // Two runs are in use: everything before the free space and the blocks of the alternate header.
  // In the 1 GiB example these are blocks 0 to 1544 and block 262143. Bits past the last block
  // stay zero.
  if ((err = WriteBitmap(store, offset + allocStart * B, UInt64(allocBlocks) * B,
                         {{0, dataStart}, {tailStart, T - tailStart}})))
    return StoreFailed(err, "allocation file");
  // A negative code is reported as a failed write, a positive one as a failure to build the tree.
  // The catalog and attributes below follow the same rule.
  if ((err = extentsFile.WriteTo(store, offset + extentsStart * B)))
    return err < 0 ? StoreFailed(err, "extents file") : Fail(err, "building the extents tree failed");
  if ((err = catalogFile.WriteTo(store, offset + catalogStart * B)))
    return err < 0 ? StoreFailed(err, "catalog file") : Fail(err, "building the catalog failed");
  if ((err = attributesFile.WriteTo(store, offset + attributesStart * B)))
    return err < 0 ? StoreFailed(err, "attributes file") : Fail(err, "building the attributes tree failed");

  UInt8 sector[kHFSHeaderSize];
  EncodeVolumeHeader(vh, sector);
  // The alternate header sits 1024 bytes before the end of the device; when
  // the blocks end earlier, a copy also goes 1024 bytes before their end,
  // where a reader that counts blocks looks for it.
  const UInt64 blocksEnd = UInt64(T) * B;
  // A volume of 1049088 bytes holds 256 blocks of 4096 and 512 bytes more. This copy goes to
  // 1047552, and the one for the device's end to 1048064.
  if (blocksEnd != volumeBytes && (err = WriteAll(store, offset + AlternateHeaderOffset(blocksEnd), sector, sizeof sector)))
    return StoreFailed(err, "alternate volume header");
  if ((err = WriteAll(store, offset + AlternateHeaderOffset(volumeBytes), sector, sizeof sector)))
    return StoreFailed(err, "alternate volume header");
  if ((err = WriteAll(store, offset + kHFSHeaderOffset, sector, sizeof sector)))
    return StoreFailed(err, "volume header");

  // Set only once all writes have succeeded. For a wrapped volume these values describe the inner
  // volume.
  fResult.blockSize = B;
  fResult.totalBlocks = T;
  fResult.freeBlocks = freeBlocks;
  return noErr;
}

// A null embedding makes a plain HFS volume. Otherwise the volume is a wrapper, with small trees
// and its remaining blocks given to the HFS Plus volume. name is a Pascal string, its length in
// the first byte.
OSErr HFSFormatter::FormatHFS(ZIO* store, UInt64 offset, UInt64 volumeBytes, UInt32 blockSize, const UInt8* name,
                              Embedding* embedding) {
  if (blockSize % kHFSSectorSize != 0) return Fail(paramErr, "an HFS block size is a multiple of 512");
  const UInt64 sectors = volumeBytes / kHFSSectorSize;
  // Makes the wrapper's block size a multiple of the inner one, so the embedded area holds a whole
  // number of HFS Plus blocks.
  const UInt32 unit = embedding ? embedding->plusBlockSize : kHFSSectorSize;
  const UInt32 align = unit / kHFSSectorSize;
  HFSGeometry g;
  switch (PlanHFSGeometry(sectors, blockSize, unit, align, &g)) {
    case PlanResult::kFits:
      break;
    case PlanResult::kTooManyBlocks:
      return Fail(paramErr, "with blocks of " + Bytes(blockSize) + " the volume needs more than 65535 of them");
    case PlanResult::kTooSmall:
      return Fail(dskFulErr, "the volume is too small for HFS: " + Bytes(volumeBytes));
  }
  const UInt32 W = g.blockSize;
  const UInt32 treeCap = MaxTreeNodes(kHFSNodeSize, ~0ull);
  // A wrapper's trees hold two records at most.
  const TreeSize extents = SizeTree(embedding ? 0 : volumeBytes / 1024, kHFSNodeSize, W, kMinTreeNodes, treeCap);
  const TreeSize catalog = SizeTree(embedding ? 0 : volumeBytes / 256, kHFSNodeSize, W, kMinTreeNodes, treeCap);
  // Allocation blocks are numbered from firstBlockSector, so the extents tree begins at block 0.
  // The boot blocks, MDB and bitmap lie outside the numbering, unlike in HFS Plus.
  const UInt32 catalogStart = extents.blocks;
  const UInt32 dataStart = catalogStart + catalog.blocks;
  // At least one block must remain, be it for files or for the embedded volume.
  if (dataStart >= g.blocks) return Fail(dskFulErr, "the volume is too small for HFS: " + Bytes(volumeBytes));
  const UInt64 blocksOffset = offset + UInt64(g.firstBlockSector) * kHFSSectorSize;

  HFSMasterDirectoryBlock mdb;
  mdb.drSigWord = kHFSSigWord;
  mdb.drCrDate = fLocalTime;
  mdb.drLsMod = fLocalTime;
  mdb.drAtrb = UInt16(kVolumeUnmountedMask | (embedding ? UInt32(kVolumeSparedBlocksMask) : 0u));
  mdb.drVBMSt = kBitmapStartSector;
  mdb.drAllocPtr = UInt16(dataStart < g.blocks ? dataStart : 0);
  // This and the other 16-bit casts of block numbers lose nothing, because PlanHFSGeometry allows
  // at most 65535 blocks.
  mdb.drNmAlBlks = UInt16(g.blocks);
  mdb.drAlBlkSiz = W;
  // Four blocks, unless the 32-bit product wraps to a value no larger than W: a block size of
  // 0x40000000 would give 0.
  mdb.drClpSiz = W * 4 > W ? W * 4 : W;
  mdb.drAlBlSt = g.firstBlockSector;
  mdb.drNxtCNID = kHFSFirstUserCatalogNodeID;
  mdb.drFreeBks = UInt16(g.blocks - dataStart);
  std::memcpy(mdb.drVN, name, size_t(name[0]) + 1);
  mdb.drXTClpSiz = UInt32(extents.bytes);
  mdb.drCTClpSiz = UInt32(catalog.bytes);
  mdb.drXTFlSize = UInt32(extents.bytes);
  mdb.drXTExtRec[0] = {0, UInt16(extents.blocks)};
  mdb.drCTFlSize = UInt32(catalog.bytes);
  mdb.drCTExtRec[0] = {UInt16(catalogStart), UInt16(catalog.blocks)};

  TSharedRef<ZBTreeRecord> extentsKeys(ZExtentsRecord::GetShared(), false);
  HFSTreeFile::Settings extentsSettings;
  extentsSettings.descriptor = extentsKeys;
  extentsSettings.nodeSize = kHFSNodeSize;
  extentsSettings.totalNodes = extents.nodes;
  HFSTreeFile extentsFile(extentsSettings);

  std::vector<BitRun> used = {{0, dataStart}};
  UInt64 embeddedOffset = 0, embeddedBytes = 0;
  if (embedding) {
    // The HFS Plus volume fills the wrapper's remaining blocks, which belong
    // to the bad block file so that nothing HFS-only takes them.
    mdb.drEmbedSigWord = kHFSPlusSigWord;
    mdb.drEmbedExtent = {UInt16(dataStart), UInt16(g.blocks - dataStart)};
    mdb.drFreeBks = 0;
    used.push_back({dataStart, g.blocks - dataStart});
    // Counted from the start of the wrapper, not of the store. A 1 GiB wrapper around 4096-byte
    // blocks gets 20480-byte blocks from sector 16 and one block per tree, so the inner volume
    // starts at 8192 + 2 * 20480 = 49152.
    embeddedOffset = UInt64(g.firstBlockSector) * kHFSSectorSize + UInt64(dataStart) * W;
    embeddedBytes = UInt64(g.blocks - dataStart) * W;

    UInt8 r[kHFSExtentKeySize + kHFSExtentRecordSize] = {};
    r[kHFSExtentKeyLength] = kHFSExtentKeyLengthValue;
    r[kHFSExtentKeyForkType] = ZExtentsRecord::kDataFork;
    PutBE32(r + kHFSExtentKeyFileID, kHFSBadBlocksFileID);
    PutBE16(r + kHFSExtentKeyStartBlock, 0);  // first file block of the record
    // One extent covers the whole embedded area; the record's other two stay empty.
    HFSExtentDescriptor bad[kHFSExtentRecordCount] = {mdb.drEmbedExtent, {}, {}};
    EncodeHFSExtentRecord(bad, r + kHFSExtentKeySize);
    extentsFile.AddRecord(r, sizeof r);
  }

  TSharedRef<ZBTreeRecord> catalogKeys(ZCatalogRecord::GetShared(), false);
  HFSTreeFile::Settings catalogSettings;
  catalogSettings.descriptor = catalogKeys;
  catalogSettings.nodeSize = kHFSNodeSize;
  catalogSettings.totalNodes = catalog.nodes;
  HFSTreeFile catalogFile(catalogSettings);
  {
    // Room for the longest key, its length byte and the folder record.
    UInt8 r[kHFSCatalogKeyMaxLength + 1 + kHFSFolderRecordSize];
    const UInt32 key = BuildHFSCatalogKey(kHFSRootParentID, name, r);
    HFSCatalogFolder root;
    root.folderID = kHFSRootFolderID;
    root.createDate = root.modifyDate = fLocalTime;
    catalogFile.AddRecord(r, key + EncodeHFSCatalogFolder(root, r + key));
  }
  {
    UInt8 r[kHFSCatalogKeyMaxLength + 1 + kHFSThreadRecordSize];
    const UInt32 key = BuildHFSCatalogKey(kHFSRootFolderID, nullptr, r);
    HFSCatalogThread thread;
    thread.parentID = kHFSRootParentID;
    // Copies the length byte together with the characters.
    std::memcpy(thread.nodeName, name, size_t(name[0]) + 1);
    catalogFile.AddRecord(r, key + EncodeHFSCatalogThread(thread, r + key));
  }

  OSErr err;
  // The embedded volume must fit before anything is written.
  if (embedding && (err = FormatHFSPlus(nullptr, 0, embeddedBytes, embedding->plusBlockSize, *embedding->plusName,
                                        true)))
    return err;
  if ((err = WriteZeros(store, offset, kHFSHeaderOffset + kHFSHeaderSize))) return StoreFailed(err, "boot blocks");
  if ((err = WriteBitmap(store, offset + UInt64(kBitmapStartSector) * kHFSSectorSize,
                         UInt64(g.bitmapSectors) * kHFSSectorSize, used)))
    return StoreFailed(err, "volume bitmap");
  if ((err = extentsFile.WriteTo(store, blocksOffset)))
    return err < 0 ? StoreFailed(err, "extents file") : Fail(err, "building the extents tree failed");
  if ((err = catalogFile.WriteTo(store, blocksOffset + UInt64(catalogStart) * W)))
    return err < 0 ? StoreFailed(err, "catalog file") : Fail(err, "building the catalog failed");
  if (embedding) {
    // Uses the same size and block size as the check above, so the layout accepted there is the
    // one written. It comes before the wrapper's own directory blocks, which therefore appear only
    // once the inner volume is complete.
    if ((err = FormatHFSPlus(store, offset + embeddedOffset, embeddedBytes, embedding->plusBlockSize,
                             *embedding->plusName)))
      return err;
  }

  UInt8 sector[kHFSHeaderSize] = {};
  EncodeMasterDirectoryBlock(mdb, sector);
  // The alternate copy goes first, so the main block at the front is the last thing written.
  if ((err = WriteAll(store, offset + AlternateHeaderOffset(volumeBytes), sector, sizeof sector)))
    return StoreFailed(err, "alternate master directory block");
  if ((err = WriteAll(store, offset + kHFSHeaderOffset, sector, sizeof sector)))
    return StoreFailed(err, "master directory block");

  // FormatHFSPlus has already stored the inner volume's block size and counts, so a wrapper adds
  // only its own fields and leaves those alone.
  if (embedding) {
    fResult.embeddedOffset = embeddedOffset;
    fResult.embeddedBytes = embeddedBytes;
    fResult.wrapperBlockSize = W;
    fResult.wrapperBlocks = g.blocks;
  } else {
    fResult.blockSize = W;
    fResult.totalBlocks = g.blocks;
    fResult.freeBlocks = mdb.drFreeBks;
  }
  return noErr;
}
