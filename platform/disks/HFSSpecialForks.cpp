/*
 * Finds the special files of an HFS or HFS Plus volume by reading its structures through the
 * caller's ByteReader. The public functions all come, directly or through one another, to Locate,
 * which fills a Layout with the header, the block size and the offset that block numbers count
 * from. MapSpecialFork turns the header's extents into byte runs and, when these fall short, adds
 * extents from the overflow tree; tree nodes are then read through such runs. Nothing is kept
 * between calls, and only SetHFSUnmountedBit writes.
 */
#include "platform/disks/HFSSpecialForks.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/text/UTFConversion.h"
#include "platform/toolbox/BigEndian.h"

namespace {

constexpr size_t kMaxRuns = 100000;

struct Layout {
  bool plus = false;
  uint64_t start = 0;      // of the HFS Plus volume, or of the HFS allocation blocks
  uint32_t blockSize = 0;  // allocation block size
  uint8_t header[kHFSHeaderSize];  // volume header or master directory block
};

// For a wrapped volume the inner header is read over the wrapper's in the same buffer, so on
// success layout describes the inner volume alone.
int Locate(const ByteReader& read, uint64_t volumeSize, Layout* layout) {
  uint8_t* h = layout->header;
  if (read(kHFSHeaderOffset, h, kHFSHeaderSize) != kHFSHeaderSize) return EIO;
  uint16_t sig = HFSHeaderSignature(h);
  if (IsHFSWrapperHeader(h)) {
    // An HFS Plus volume wrapped in an HFS volume.
    uint64_t embedded = EmbeddedVolumeOffset(h);
    if (embedded + kHFSHeaderOffset + kHFSHeaderSize > volumeSize) return EIO;
    if (read(embedded + kHFSHeaderOffset, h, kHFSHeaderSize) != kHFSHeaderSize) return EIO;
    sig = HFSHeaderSignature(h);
    if (sig != kHFSPlusSigWord && sig != kHFSXSigWord) return EIO;
    layout->start = embedded;
  }
  if (sig == kHFSPlusSigWord || sig == kHFSXSigWord) {
    layout->plus = true;
    layout->blockSize = GetBE32(h + kVHBlockSize);
  } else if (sig == kHFSSigWord) {
    layout->plus = false;
    layout->blockSize = GetBE32(h + kMDBAlBlkSiz);
    layout->start = uint64_t(GetBE16(h + kMDBAlBlSt)) * kHFSSectorSize;
  } else {
    return EINVAL;
  }
  // Zero is refused here, which the division by blockSize in HeaderExtents relies on. The upper
  // limit keeps a 32-bit block number times the block size below 2^62, so it fits in 64 bits.
  if (layout->blockSize < 512 || layout->blockSize % 512 != 0 || layout->blockSize > (1u << 30)) return EIO;
  return 0;
}

struct Extent {
  uint32_t start;
  uint32_t count;
};

// Adds extents as byte runs; false when one lies outside the volume.
bool AddRuns(const Layout& layout, uint64_t volumeSize, const std::vector<Extent>& extents,
             std::vector<ByteRun>* runs) {
  for (const Extent& e : extents) {
    if (e.count == 0) continue;
    uint64_t offset = layout.start + uint64_t(e.start) * layout.blockSize;
    uint64_t length = uint64_t(e.count) * layout.blockSize;
    if (offset > volumeSize || length > volumeSize - offset || runs->size() >= kMaxRuns) return false;
    // Extents that touch become one run: blocks 10 to 13 followed by 14 to 15, at 4096 bytes a
    // block, give a single run of 24576 bytes.
    if (!runs->empty() && runs->back().offset + runs->back().length == offset)
      runs->back().length += length;
    else
      runs->push_back(ByteRun{offset, length});
  }
  return true;
}

// Reads from the fork as if its runs were one stretch. The result is short when the runs end or a
// read comes back short, so callers compare it with the full count.
int64_t ReadThroughRuns(const ByteReader& read, const std::vector<ByteRun>& runs, uint64_t position, void* buf,
                        size_t count) {
  size_t done = 0;
  uint64_t base = 0;
  for (const ByteRun& r : runs) {
    if (done == count) break;
    // base is the fork position where run r begins. With runs of 4096 and 8192 bytes, a read of
    // 512 at 4000 takes 96 bytes from the end of the first and 416 from the start of the second.
    if (position + done < base + r.length) {
      uint64_t within = position + done - base;
      size_t n = size_t(std::min<uint64_t>(count - done, r.length - within));
      int64_t got = read(r.offset + within, static_cast<char*>(buf) + done, n);
      if (got < 0) return -1;
      done += size_t(got);
      if (size_t(got) < n) break;
    }
    base += r.length;
  }
  return int64_t(done);
}

// The fork's extents as stored in the header (8 for HFS Plus, 3 for HFS).
void HeaderExtents(const Layout& layout, SpecialFork fork, std::vector<Extent>* extents, uint64_t* logicalSize,
                   uint64_t* totalBlocks) {
  const uint8_t* h = layout.header;
  extents->clear();
  if (layout.plus) {
    size_t at = fork == SpecialFork::kAllocation ? kVHAllocationFile
                : fork == SpecialFork::kExtents  ? kVHExtentsFile
                                                 : kVHCatalogFile;
    HFSPlusForkData data;
    DecodeForkData(h + at, &data);
    *logicalSize = data.logicalSize;
    *totalBlocks = data.totalBlocks;
    for (const HFSPlusExtentDescriptor& e : data.extents) extents->push_back(Extent{e.startBlock, e.blockCount});
    return;
  }
  // Any fork but kExtents is read as the catalog here; MapSpecialFork answers kAllocation for HFS
  // before it gets this far. The block total is worked out from the size, rounded up: 1000 bytes
  // in 512-byte blocks make 2.
  size_t sizeAt = fork == SpecialFork::kExtents ? kMDBXTFlSize : kMDBCTFlSize;
  size_t recAt = fork == SpecialFork::kExtents ? kMDBXTExtRec : kMDBCTExtRec;
  *logicalSize = GetBE32(h + sizeAt);
  *totalBlocks = (*logicalSize + layout.blockSize - 1) / layout.blockSize;
  HFSExtentDescriptor record[kHFSExtentRecordCount];
  DecodeHFSExtentRecord(h + recAt, record);
  for (const HFSExtentDescriptor& e : record) extents->push_back(Extent{e.startBlock, e.blockCount});
}

struct TreeHeader {
  uint32_t firstLeaf = 0;
  uint32_t nodeSize = 0;
  uint32_t totalNodes = 0;
};

int ReadTreeHeader(const ByteReader& read, const std::vector<ByteRun>& runs, uint64_t forkSize, TreeHeader* th) {
  uint8_t node[kBTreeMinNodeSize];
  // The node size is known only once the header node is read, so just the smallest possible node
  // is fetched, which already holds the header record.
  if (ReadThroughRuns(read, runs, 0, node, sizeof node) != int64_t(sizeof node)) return EIO;
  if (NodeKind(node) != kBTHeaderNode) return EIO;
  BTreeHeaderRecord header;
  ReadHeaderCopy(node + kHeaderRecordOffset, &header);
  th->firstLeaf = header.firstLeafNode;
  th->nodeSize = header.nodeSize;
  th->totalNodes = header.totalNodes;
  if (th->nodeSize < kBTreeMinNodeSize || (th->nodeSize & (th->nodeSize - 1)) != 0) return EIO;
  // Cut to the whole nodes the fork holds, so that a node number below totalNodes lies inside it:
  // 5 nodes of 4096 in a fork of 10240 bytes become 2.
  if (uint64_t(th->totalNodes) * th->nodeSize > forkSize) th->totalNodes = uint32_t(forkSize / th->nodeSize);
  return 0;
}

// Offsets of the records of a node, each checked against the node.
std::vector<uint32_t> RecordOffsets(const std::vector<uint8_t>& node) {
  std::vector<uint32_t> offsets;
  uint32_t size = uint32_t(node.size());
  uint32_t count = NodeRecordCount(node.data());
  if (count > (size - kNodeDescriptorSize) / 2) return offsets;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t off = NodeOffset(node.data(), size, i);
    // A record must start past the descriptor and before the table of two-byte offsets at the
    // node's end: below 506 in a 512-byte node with 3 records. The first bad offset ends the list;
    // those before it are kept.
    if (off < kNodeDescriptorSize || off >= size - 2 * count) break;
    offsets.push_back(off);
  }
  return offsets;
}

struct OverflowRecord {
  uint32_t startBlock;
  std::vector<Extent> extents;
};

// The overflow records of a file's data fork, in start-block order.
int OverflowRecords(const ByteReader& read, const Layout& layout, uint64_t volumeSize, uint32_t fileID,
                    std::vector<OverflowRecord>* out) {
  std::vector<Extent> extents;
  uint64_t size = 0, blocks = 0;
  HeaderExtents(layout, SpecialFork::kExtents, &extents, &size, &blocks);
  std::vector<ByteRun> runs;
  if (!AddRuns(layout, volumeSize, extents, &runs)) return EIO;
  uint64_t covered = 0;
  for (const ByteRun& r : runs) covered += r.length;
  size = std::min(size, covered);
  if (size == 0) return 0;
  TreeHeader th;
  if (int e = ReadTreeHeader(read, runs, size, &th)) return e;

  std::vector<uint8_t> node(th.nodeSize);
  uint32_t current = th.firstLeaf;
  // Walks the whole leaf chain rather than searching by key. Node 0 is the header node, so a link
  // of 0 ends the chain, and a firstLeaf of 0 means an empty tree.
  for (uint32_t visited = 0; current != 0; ++visited) {
    if (visited >= th.totalNodes || current >= th.totalNodes) return EIO;  // a loop or a bad link
    if (ReadThroughRuns(read, runs, uint64_t(current) * th.nodeSize, node.data(), node.size()) !=
        int64_t(node.size()))
      return EIO;
    if (NodeKind(node.data()) != kBTLeafNode) return EIO;
    for (uint32_t off : RecordOffsets(node)) {
      const uint8_t* rec = node.data() + off;
      size_t room = node.size() - off;
      OverflowRecord r;
      if (layout.plus) {
        if (room < kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize ||
            GetBE16(rec + kHFSPlusExtentKeyLength) != kHFSPlusExtentKeyLengthValue)
          continue;
        if (rec[kHFSPlusExtentKeyForkType] != kDataForkType || GetBE32(rec + kHFSPlusExtentKeyFileID) != fileID)
          continue;
        r.startBlock = GetBE32(rec + kHFSPlusExtentKeyStartBlock);
        HFSPlusExtentDescriptor record[kHFSPlusExtentRecordCount];
        DecodeHFSPlusExtentRecord(rec + kHFSPlusExtentKeySize, record);
        for (const HFSPlusExtentDescriptor& e : record) r.extents.push_back(Extent{e.startBlock, e.blockCount});
      } else {
        if (room < kHFSExtentKeySize + kHFSExtentRecordSize || rec[kHFSExtentKeyLength] != kHFSExtentKeyLengthValue)
          continue;
        if (rec[kHFSExtentKeyForkType] != kDataForkType || GetBE32(rec + kHFSExtentKeyFileID) != fileID) continue;
        r.startBlock = GetBE16(rec + kHFSExtentKeyStartBlock);
        HFSExtentDescriptor record[kHFSExtentRecordCount];
        DecodeHFSExtentRecord(rec + kHFSExtentKeySize, record);
        for (const HFSExtentDescriptor& e : record) r.extents.push_back(Extent{e.startBlock, e.blockCount});
      }
      out->push_back(r);
    }
    current = NodeForwardLink(node.data());
  }
  // MapSpecialFork goes through the records once and takes only one that begins where the blocks
  // so far end, so it depends on this order.
  std::sort(out->begin(), out->end(),
            [](const OverflowRecord& a, const OverflowRecord& b) { return a.startBlock < b.startBlock; });
  return 0;
}

// A catalog name as a Linux path component: '/' (legal in HFS names) as ':'.
std::string Utf8FromUtf16(const std::vector<uint16_t>& units) {
  std::u16string name(units.begin(), units.end());
  std::replace(name.begin(), name.end(), u'/', u':');
  std::string out;
  (void)EncodeUTF16ToUTF8(name, &out);  // an unpaired surrogate is U+FFFD
  return out;
}

}  // namespace

int MapSpecialFork(const ByteReader& read, uint64_t volumeSize, SpecialFork fork, std::vector<ByteRun>* runs,
                   uint64_t* logicalSize) {
  // Both outputs are cleared first. After an error the size is still 0, but runs may already hold
  // part of the fork.
  runs->clear();
  *logicalSize = 0;
  Layout layout;
  if (int e = Locate(read, volumeSize, &layout)) return e;

  if (!layout.plus && fork == SpecialFork::kAllocation) {
    // The HFS volume bitmap: whole 512-byte blocks from drVBMSt, one bit
    // per allocation block.
    uint64_t bits = GetBE16(layout.header + kMDBNmAlBlks);
    // Rounded up to bytes for the logical size and to sectors for the run: 10000 allocation blocks
    // need 1250 bytes, which lie in a run of 1536.
    uint64_t bytes = (bits + 7) / 8;
    uint64_t offset = uint64_t(GetBE16(layout.header + kMDBVBMSt)) * kHFSSectorSize;
    uint64_t length = (bytes + 511) / 512 * 512;
    if (offset > volumeSize || length > volumeSize - offset) return EIO;
    runs->push_back(ByteRun{offset, length});
    *logicalSize = bytes;
    return 0;
  }

  std::vector<Extent> extents;
  uint64_t size = 0, totalBlocks = 0;
  HeaderExtents(layout, fork, &extents, &size, &totalBlocks);
  if (!AddRuns(layout, volumeSize, extents, runs)) return EIO;
  uint64_t blocks = 0;
  for (const Extent& e : extents) blocks += e.count;

  // The extents file is left out because the overflow records are themselves found through it; its
  // header extents are all that is used.
  if (blocks < totalBlocks && fork != SpecialFork::kExtents) {
    uint32_t fileID = fork == SpecialFork::kCatalog ? kHFSCatalogFileID : kHFSAllocationFileID;
    std::vector<OverflowRecord> records;
    if (int e = OverflowRecords(read, layout, volumeSize, fileID, &records)) return e;
    for (const OverflowRecord& r : records) {
      if (blocks >= totalBlocks) break;
      // startBlock is a position in the fork, not on the volume. If the header's extents hold 100
      // blocks, the record starting at 100 is taken; if that one holds 40, the next must start at
      // 140.
      if (r.startBlock != blocks) continue;
      if (!AddRuns(layout, volumeSize, r.extents, runs)) return EIO;
      for (const Extent& e : r.extents) blocks += e.count;
    }
  }
  // A missing overflow record is not an error. The size is cut to what the runs cover instead, so
  // callers take logicalSize, not the header's size, as the readable length.
  uint64_t covered = 0;
  for (const ByteRun& r : *runs) covered += r.length;
  *logicalSize = std::min(size, covered);
  return 0;
}

std::string ReadVolumeName(const ByteReader& read, uint64_t volumeSize) {
  return Utf8FromUtf16(ReadVolumeNameUnits(read, volumeSize));
}

std::vector<uint16_t> ReadVolumeNameUnits(const ByteReader& read, uint64_t volumeSize) {
  Layout layout;
  if (Locate(read, volumeSize, &layout) != 0) return {};
  if (!layout.plus) {
    // The length byte comes from the volume, so it is capped before it drives the copy.
    size_t n = std::min<size_t>(layout.header[kMDBVN], kHFSMaxVolumeNameLength);
    std::vector<uint16_t> units;
    // Mac Roman's ASCII half is all a mount point needs; others become '?'.
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = layout.header[kMDBVN + 1 + i];
      units.push_back(c < 0x80 ? c : '?');
    }
    return units;
  }
  std::vector<ByteRun> runs;
  uint64_t size = 0;
  if (MapSpecialFork(read, volumeSize, SpecialFork::kCatalog, &runs, &size) != 0 || size == 0) return {};
  TreeHeader th;
  if (ReadTreeHeader(read, runs, size, &th) != 0 || th.firstLeaf == 0 || th.firstLeaf >= th.totalNodes) return {};
  std::vector<uint8_t> node(th.nodeSize);
  if (ReadThroughRuns(read, runs, uint64_t(th.firstLeaf) * th.nodeSize, node.data(), node.size()) !=
      int64_t(node.size()))
    return {};
  // Catalog keys sort by parent ID first, and the root folder's parent has the lowest one, so its
  // record is looked for in the first leaf only.
  for (uint32_t off : RecordOffsets(node)) {
    const uint8_t* rec = node.data() + off;
    HFSPlusCatalogKey key;
    if (!DecodeHFSPlusCatalogKey(rec, node.size() - off, &key) || key.parentID != kHFSRootParentID ||
        key.keyLength < kHFSPlusCatalogKeyMinLength + 2 * key.nodeName.length)
      continue;
    return std::vector<uint16_t>(key.nodeName.unicode, key.nodeName.unicode + key.nodeName.length);
  }
  return {};
}

namespace {

// In an HFS layout start points at the allocation blocks, so the header's place is counted from
// the volume's start instead.
uint64_t HeaderOffset(const Layout& layout) { return layout.plus ? layout.start + kHFSHeaderOffset : uint64_t(kHFSHeaderOffset); }

uint32_t GetLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t GetLE64(const uint8_t* p) { return uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32; }

// Whether the journal of a journaled HFS Plus volume holds anything to replay.
bool JournalPending(const ByteReader& read, const Layout& layout, uint64_t volumeSize) {
  // Answers true wherever the journal cannot be made out, so that doubt counts as pending.
  const uint8_t* h = layout.header;
  uint64_t info = layout.start + uint64_t(GetBE32(h + kVHJournalInfoBlock)) * layout.blockSize;
  uint8_t block[kJournalInfoSize + 8];  // through the journal's size
  if (info > volumeSize || read(info, block, sizeof block) != int64_t(sizeof block)) return true;
  uint32_t flags = GetBE32(block + kJournalInfoFlags);
  if (flags & kJournalOnOtherDeviceMask) return true;  // nothing here tells what it holds
  if (flags & kJournalNeedsInitMask) return false;     // never written
  if ((flags & kJournalInFSMask) == 0) return true;
  // The journal's offset counts from the start of the HFS Plus volume, so inside a wrapper the
  // embedded offset is added.
  uint64_t at = layout.start + GetBE64(block + kJournalInfoOffset);
  uint8_t jh[kJournalHeaderEnd + 8];  // through the journal's end
  if (at > volumeSize || read(at, jh, sizeof jh) != int64_t(sizeof jh)) return true;
  // The header is in its writer's byte order.
  if (GetBE32(jh + kJournalHeaderMagicOffset) == kJournalHeaderMagic)
    return GetBE64(jh + kJournalHeaderStart) != GetBE64(jh + kJournalHeaderEnd);
  // The magic number tells the byte order, and both offsets are then read in that order. Equal
  // start and end mean an empty journal.
  if (GetLE32(jh + kJournalHeaderMagicOffset) == kJournalHeaderMagic)
    return GetLE64(jh + kJournalHeaderStart) != GetLE64(jh + kJournalHeaderEnd);
  return true;
}

}  // namespace

int ReadHFSMountState(const ByteReader& read, uint64_t volumeSize, HFSMountState* state) {
  *state = HFSMountState();
  Layout layout;
  if (int e = Locate(read, volumeSize, &layout)) return e;
  state->plus = layout.plus;
  // HFS keeps 16 attribute bits and HFS Plus 32, with the lock and unmounted bits in the same
  // places, so the same masks serve both.
  uint32_t attributes = layout.plus ? GetBE32(layout.header + kVHAttributes) : GetBE16(layout.header + kMDBAtrb);
  state->softwareLocked = (attributes & kVolumeSoftwareLockMask) != 0;
  state->unmountedCleanly = (attributes & kVolumeUnmountedMask) != 0;
  if (layout.plus && (attributes & kVolumeJournaledMask)) state->journalPending = JournalPending(read, layout, volumeSize);
  return 0;
}

int SetHFSUnmountedBit(const ByteReader& read, const ByteWriter& write, uint64_t volumeSize, bool unmounted) {
  Layout layout;
  if (int e = Locate(read, volumeSize, &layout)) return e;
  // Only the attributes change, but the whole header is written back as it was read, so nothing
  // else may alter it between the read and the write.
  uint8_t* h = layout.header;
  if (layout.plus) {
    uint32_t a = GetBE32(h + kVHAttributes);
    PutBE32(h + kVHAttributes, unmounted ? a | kVolumeUnmountedMask : a & ~UInt32(kVolumeUnmountedMask));
  } else {
    uint16_t a = GetBE16(h + kMDBAtrb);
    PutBE16(h + kMDBAtrb, uint16_t(unmounted ? a | kVolumeUnmountedMask : a & ~UInt32(kVolumeUnmountedMask)));
  }
  return write(HeaderOffset(layout), h, kHFSHeaderSize) == kHFSHeaderSize ? 0 : EIO;
}

// Looks at the catalog tree first, then the extents tree, and stops at the first failure, so
// problem speaks of one tree. On success it is left untouched.
int CheckSpecialTreeHeaders(const ByteReader& volume, uint64_t volumeSize, std::string* problem) {
  for (SpecialFork fork : {SpecialFork::kCatalog, SpecialFork::kExtents}) {
    const char* name = fork == SpecialFork::kCatalog ? "catalog" : "extents";
    std::vector<ByteRun> runs;
    uint64_t logical = 0;
    if (int e = MapSpecialFork(volume, volumeSize, fork, &runs, &logical)) {
      *problem = std::string("its ") + name + " file cannot be found";
      return e;
    }
    UInt8 node[512];
    // The node is read straight from the first run, so that run alone must hold all 512 bytes.
    if (runs.empty() || runs[0].length < sizeof(node) || logical < sizeof(node) ||
        volume(runs[0].offset, node, sizeof(node)) != int64_t(sizeof(node))) {
      *problem = std::string("its ") + name + " tree's header node cannot be read";
      return EIO;
    }
    const UInt8* header = node + kHeaderRecordOffset;
    const UInt32 nodeSize = GetBE16(header + kHdrNodeSize);
    // Held in 64 bits so that the product with nodeSize cannot wrap. The tests below are chained,
    // so nodeSize is known to be at most 32768 when the product is formed.
    const UInt64 totalNodes = GetBE32(header + kHdrTotalNodes);
    const char* bad = nullptr;
    if (NodeKind(node) != kBTHeaderNode) bad = "is not a header node";
    else if (NodeRecordCount(node) != 3) bad = "does not hold three records";
    else if (nodeSize < 512 || nodeSize > 32768 || (nodeSize & (nodeSize - 1)) != 0) bad = "gives a bad node size";
    else if (totalNodes == 0 || totalNodes * nodeSize > logical) bad = "counts more nodes than the file holds";
    if (bad != nullptr) {
      *problem = std::string("its ") + name + " tree's header node " + bad;
      return EINVAL;
    }
  }
  return 0;
}
