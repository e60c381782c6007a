/*
 * Checks an HFS or HFS Plus volume held in memory by comparing its header, catalog, extents tree
 * and allocation bitmap with one another. The signature picks the format; either path loads the
 * overflow extents first, because the runs of other forks are completed from them. Walking the
 * catalog leaves then fills shared tables of items, threads, child counts and block owners.
 * Relations between records are judged after that walk, and the bitmap last, when the owners have
 * been gathered. Faults are collected as text and checking goes on where it can, so one run may
 * report several.
 */
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

namespace hfstest {

namespace {

// These fixed IDs lie below 16, the first ID given to user items, so special files can share the
// owner and overflow tables with catalog items without clashing.
constexpr UInt32 kBadBlockFileID = 5;
constexpr UInt32 kAllocationFileID = 6;
constexpr UInt32 kStartupFileID = 7;
constexpr UInt32 kAttributesFileID = 8;
constexpr UInt32 kCatalogFileID = 4;
constexpr UInt32 kDaySeconds = 86400;

// Owner of a block: a file ID and fork (0 data, 1 resource); special files
// and reserved areas have their own IDs.
struct Owner {
  UInt32 id = 0;
  UInt8 fork = 0;
};
// The highest 32-bit value stands apart from the file IDs above, which lets Name tell a reserved
// block from one that belongs to an item.
constexpr UInt32 kReservedArea = 0xFFFFFFFFu;

struct BlockRun {
  UInt32 start = 0;
  UInt32 count = 0;
};

// One check of one volume. The tables start empty and are filled as the check proceeds, so an
// instance is meant for a single call of Run.
class Checker {
 public:
  Checker(const std::vector<UInt8>& image, UInt64 offset, UInt32 now) : fImage(image), fOffset(offset), fNow(now) {}

  VolumeCheckReport Run() {
    // The header must lie inside the image before its signature is read. For a volume at offset 0
    // that takes 1024 + 512 = 1536 bytes.
    if (fOffset + kHFSHeaderOffset + kHFSHeaderSize > fImage.size()) return Fail("the image ends before the header");
    const UInt8* header = fImage.data() + fOffset + kHFSHeaderOffset;
    const UInt16 signature = GetBE16(header);
    if (signature == kHFSPlusSigWord || signature == kHFSXSigWord) {
      fPlus = true;
      CheckPlus(header);
    } else if (signature == kHFSSigWord) {
      fPlus = false;
      CheckHFS(header);
    } else {
      Problem("no HFS or HFS Plus signature");
    }
    return fReport;
  }

 private:
  VolumeCheckReport Fail(const std::string& text) {
    Problem(text);
    return fReport;
  }
  void Problem(const std::string& text) { fReport.problems.push_back(text); }

  // Byte offset in the image of an allocation block.
  UInt64 BlockOffset(UInt32 block) const { return fOffset + fBlockStart + UInt64(block) * fBlockSize; }

  // The bytes of a fork's runs (at most `length` bytes); false when a run
  // lies outside the image.
  bool ReadRuns(const std::vector<BlockRun>& runs, UInt64 length, std::vector<UInt8>* out) {
    out->clear();
    for (const BlockRun& r : runs) {
      const UInt64 from = BlockOffset(r.start), bytes = UInt64(r.count) * fBlockSize;
      // Checked for each run before copying. On failure the runs already copied stay in the
      // output, and the callers report the fault and carry on with those bytes.
      if (from + bytes > fImage.size()) return false;
      out->insert(out->end(), fImage.begin() + from, fImage.begin() + from + bytes);
    }
    // Runs are whole blocks while the logical length may end inside one: two 4096-byte blocks with
    // a length of 5000 are cut from 8192 bytes to 5000.
    if (out->size() > length) out->resize(length);
    return true;
  }

  // Claims the blocks of runs for an owner; each run must lie inside the
  // volume.
  void Claim(const std::vector<BlockRun>& runs, Owner owner, const std::string& what) {
    for (const BlockRun& r : runs) {
      // The sum is made in 64 bits so that a huge start or count cannot wrap past the test. A run
      // that fails claims nothing, which also keeps the loop below within the volume's block
      // count.
      if (UInt64(r.start) + r.count > fTotalBlocks) {
        Problem(what + ": extent " + std::to_string(r.start) + "+" + std::to_string(r.count) + " beyond the volume");
        continue;
      }
      for (UInt32 b = r.start; b < r.start + r.count; b++) {
        // emplace leaves an existing entry alone, so the first claimant keeps the block and later
        // ones are reported against it. After 20 such messages the rest are counted but not
        // printed.
        auto [at, fresh] = fOwners.emplace(b, owner);
        if (!fresh && fDoubles++ < 20)
          Problem(what + ": block " + std::to_string(b) + " also belongs to " + Name(at->second));
      }
    }
  }
  static std::string Name(Owner o) {
    if (o.id == kReservedArea) return "a reserved area";
    return "item " + std::to_string(o.id) + (o.fork ? " (resource)" : "");
  }

  // Runs of a fork: the record's, then the overflow records of the
  // extents tree in order of their start; they must follow without a gap
  // and cover totalBlocks.
  std::vector<BlockRun> ForkRuns(UInt32 id, UInt8 forkType, const std::vector<BlockRun>& inRecord, UInt64 totalBlocks,
                            const std::string& what) {
    // A fork of 150 blocks whose catalog record holds 100 needs an overflow record starting at
    // 100. If that one holds 50, placed reaches 150 and the walk ends. What was found is returned
    // even if the total is wrong, so its blocks can still be claimed.
    std::vector<BlockRun> runs;
    UInt64 placed = 0;
    for (const BlockRun& r : inRecord) {
      // An extent with no blocks ends the list; anything after it in the record is ignored.
      if (r.count == 0) break;
      runs.push_back(r);
      placed += r.count;
    }
    // Keys sort by file ID, fork and start block, so lower_bound at start 0 lands on this fork's
    // first record and the rest follow in order. The loop has to test ID and fork, since the next
    // key may belong to another fork.
    auto it = fOverflow.lower_bound({id, forkType, 0});
    while (placed < totalBlocks && it != fOverflow.end() && std::get<0>(it->first) == id &&
           std::get<1>(it->first) == forkType) {
      if (std::get<2>(it->first) != placed) {
        Problem(what + ": overflow record starts at " + std::to_string(std::get<2>(it->first)) + ", fork has " +
                std::to_string(placed));
        break;
      }
      for (const BlockRun& r : it->second) {
        if (r.count == 0) break;
        runs.push_back(r);
        placed += r.count;
      }
      // Marked as belonging to a fork. Records without a mark are reported by
      // CheckThreadsAndValences once the catalog has been walked.
      fOverflowUsed.insert(it->first);
      ++it;
    }
    if (placed != totalBlocks)
      Problem(what + ": extents hold " + std::to_string(placed) + " blocks, the fork says " +
              std::to_string(totalBlocks));
    return runs;
  }

  // Walks a B-tree file's leaf records.
  template <typename Visit>
  void WalkLeaves(const std::vector<UInt8>& file, const std::string& what, Visit visit) {
    // The header node's fields are read next, so the file must hold at least the smallest node. A
    // file that could not be read at all ends here as well.
    if (file.size() < kBTreeMinNodeSize) {
      Problem(what + ": too short for a header node");
      return;
    }
    const UInt8* h = file.data() + kHeaderRecordOffset;
    const UInt32 nodeSize = GetBE16(h + kHdrNodeSize);
    const UInt32 firstLeaf = GetBE32(h + kHdrFirstLeafNode);
    const UInt32 leafRecords = GetBE32(h + kHdrLeafRecords);
    // nodeSize & (nodeSize - 1) is zero only for powers of two: 4096 & 4095 gives 0, while 6144 &
    // 6143 gives 4096.
    if (nodeSize < kBTreeMinNodeSize || nodeSize > kBTreeMaxNodeSize || (nodeSize & (nodeSize - 1))) {
      Problem(what + ": node size " + std::to_string(nodeSize));
      return;
    }
    const UInt64 nodes = file.size() / nodeSize;
    UInt32 counted = 0, visited = 0;
    for (UInt32 node = firstLeaf; node != 0; visited++) {
      // Node numbers come from the file and are checked before use. A chain can hold no more
      // leaves than the file has nodes, so the visited count breaks a chain that loops back on
      // itself.
      if (node >= nodes || visited > nodes) {
        Problem(what + ": leaf chain leaves the file at node " + std::to_string(node));
        return;
      }
      const UInt8* n = file.data() + UInt64(node) * nodeSize;
      if (SInt8(n[kNodeKind]) != kBTLeafNode) {
        Problem(what + ": node " + std::to_string(node) + " on the leaf chain is no leaf");
        return;
      }
      const UInt32 records = GetBE16(n + kNodeRecordCount);
      for (UInt32 i = 0; i < records; i++) {
        // Record offsets are stored backwards from the node's end. In a 4096-byte node, record 0
        // starts at the offset held at 4094 and ends at the one held at 4092. The slot after the
        // last record gives the start of free space, so n records use n + 1 slots, and no record
        // may reach into them.
        const UInt32 start = GetBE16(n + nodeSize - 2 * (i + 1));
        const UInt32 end = GetBE16(n + nodeSize - 2 * (i + 2));
        if (start < kNodeDescriptorSize || end <= start || end > nodeSize - 2 * (records + 1)) {
          Problem(what + ": record " + std::to_string(i) + " of node " + std::to_string(node) + " out of bounds");
          return;
        }
        visit(n + start, end - start);
        counted++;
      }
      node = GetBE32(n + kNodeForwardLink);
    }
    // Reached only when the chain ended at link 0. The early returns above skip it, because a
    // partial count would say nothing about the header.
    if (counted != leafRecords)
      Problem(what + ": header counts " + std::to_string(leafRecords) + " leaf records, the leaves hold " +
              std::to_string(counted));
  }

  // A node an HFS Plus tree's map holds free holds nothing but zeros: its
  // checkers take anything else for damage. (HFS asks no such thing: its
  // own makers leave free nodes as they were.)
  void CheckFreeNodesErased(const std::vector<UInt8>& file, const std::string& what) {
    const std::vector<UInt32> dirty = hfstest::FreeNodesNotErased(file);
    if (!dirty.empty())
      Problem(what + ": " + std::to_string(dirty.size()) + " free nodes not erased, the first node " +
              std::to_string(dirty[0]));
  }

  // --- HFS Plus ----------------------------------------------------------------

  static std::vector<BlockRun> Runs(const HFSPlusExtentDescriptor* d, UInt32 n) {
    std::vector<BlockRun> runs;
    for (UInt32 i = 0; i < n; i++) runs.push_back({d[i].startBlock, d[i].blockCount});
    return runs;
  }

  // A special file of the header: its runs (with overflow for those that
  // may have it), checked and claimed.
  std::vector<BlockRun> SpecialFile(const HFSPlusForkData& fork, UInt32 id, const std::string& what) {
    // The product is 64 bits wide, since the blocks of a large volume can hold more than 4 GB.
    if (fork.logicalSize > UInt64(fork.totalBlocks) * fBlockSize)
      Problem(what + ": logical size beyond its blocks");
    std::vector<BlockRun> runs = ForkRuns(id, kDataForkType, Runs(fork.extents, kHFSPlusExtentRecordCount),
                                     fork.totalBlocks, what);
    Claim(runs, {id, 0}, what);
    return runs;
  }

  void CheckPlus(const UInt8* bytes) {
    HFSPlusVolumeHeader h;
    DecodeVolumeHeader(bytes, &h);
    fBlockSize = h.blockSize;
    fTotalBlocks = h.totalBlocks;
    fBlockStart = 0;
    // Upper bound for the link counts and inode numbers that PlusRecord meets. It is held to at
    // least the first user ID, in case the header's next ID is too small to be useful.
    fCatalogIDLimit = std::max<UInt32>(h.nextCatalogID, kHFSFirstUserCatalogNodeID);
    // Everything after this computes offsets from the block size, so an unusable one ends the
    // check here.
    if (fBlockSize < 512 || (fBlockSize & (fBlockSize - 1)) || fTotalBlocks == 0) {
      Problem("block size " + std::to_string(fBlockSize) + ", " + std::to_string(fTotalBlocks) + " blocks");
      return;
    }
    const UInt64 volumeBytes = UInt64(fTotalBlocks) * fBlockSize;
    // Only reported, not fatal: ReadRuns tests its own bounds, and the alternate header is read
    // just when the volume fits the image.
    if (fOffset + volumeBytes > fImage.size()) Problem("the volume runs past the image");
    // The alternate header says the same about the volume.
    if (fOffset + volumeBytes <= fImage.size()) {
      HFSPlusVolumeHeader a;
      DecodeVolumeHeader(fImage.data() + fOffset + volumeBytes - kHFSAlternateHeaderFromEnd, &a);
      if (a.signature != h.signature || a.blockSize != h.blockSize || a.totalBlocks != h.totalBlocks)
        Problem("the alternate header does not describe the volume");
    }

    // The extents file first: the other files' overflow extents are in it.
    std::vector<UInt8> extentsBytes;
    // The extents file is read from the header's runs alone; its own overflow cannot be looked up
    // before the tree has been loaded.
    std::vector<BlockRun> extentsRuns = Runs(h.extentsFile.extents, kHFSPlusExtentRecordCount);
    if (!ReadRuns(extentsRuns, h.extentsFile.logicalSize, &extentsBytes)) Problem("extents file outside the image");
    WalkLeaves(extentsBytes, "extents tree", [&](const UInt8* r, UInt32 length) {
      // Eight extents of 8 bytes make the 64 bytes of data. A bad record is reported and skipped,
      // and the walk goes on to the next.
      if (length < kHFSPlusExtentKeySize + 64 || GetBE16(r) != kHFSPlusExtentKeyLengthValue) {
        Problem("extents tree: record of " + std::to_string(length) + " bytes");
        return;
      }
      HFSPlusExtentDescriptor d[kHFSPlusExtentRecordCount];
      DecodeHFSPlusExtentRecord(r + kHFSPlusExtentKeySize, d);
      fOverflow[{GetBE32(r + kHFSPlusExtentKeyFileID), r[kHFSPlusExtentKeyForkType],
                 GetBE32(r + kHFSPlusExtentKeyStartBlock)}] = Runs(d, kHFSPlusExtentRecordCount);
    });

    CheckFreeNodesErased(extentsBytes, "extents tree");
    SpecialFile(h.extentsFile, kHFSExtentsFileID, "extents file");
    const std::vector<BlockRun> allocationRuns = SpecialFile(h.allocationFile, kAllocationFileID, "allocation file");
    const std::vector<BlockRun> catalogRuns = SpecialFile(h.catalogFile, kCatalogFileID, "catalog file");
    if (h.attributesFile.totalBlocks) {
      std::vector<UInt8> attributes;
      if (!ReadRuns(SpecialFile(h.attributesFile, kAttributesFileID, "attributes file"),
                    h.attributesFile.logicalSize, &attributes))
        Problem("attributes file outside the image");
      else
        CheckFreeNodesErased(attributes, "attributes tree");
    }
    if (h.startupFile.totalBlocks) SpecialFile(h.startupFile, kStartupFileID, "startup file");
    // The bad-block file is its overflow records alone.
    for (auto& [key, runs] : fOverflow) {
      // Bad blocks have no catalog or header entry to lead to them. They are claimed here and
      // their records marked used, or they would be reported later as belonging to no fork.
      if (std::get<0>(key) != kBadBlockFileID) continue;
      fOverflowUsed.insert(key);
      Claim(runs, {kBadBlockFileID, 0}, "bad-block file");
    }
    // The boot blocks and header, and the alternate header and last sector.
    for (UInt32 b = 0; b < fTotalBlocks && UInt64(b) * fBlockSize < kHFSHeaderOffset + kHFSHeaderSize; b++)
      Claim({{b, 1}}, {kReservedArea, 0}, "reserved area");
    // With 4096-byte blocks this takes the last block, with 512-byte blocks the last two, which is
    // 1024 bytes either way. A block that already has an owner keeps it. The loop counts down with
    // b-- > 0 because b is unsigned and could not go below zero to stop.
    for (UInt32 b = fTotalBlocks; b-- > 0 && UInt64(b + 1) * fBlockSize > volumeBytes - kHFSAlternateHeaderFromEnd;)
      if (!fOwners.count(b)) Claim({{b, 1}}, {kReservedArea, 0}, "reserved area");

    std::vector<UInt8> catalog;
    if (!ReadRuns(catalogRuns, h.catalogFile.logicalSize, &catalog)) Problem("catalog file outside the image");
    UInt32 highestID = 0;
    WalkLeaves(catalog, "catalog", [&](const UInt8* r, UInt32 length) { PlusRecord(r, length, &highestID); });
    CheckFreeNodesErased(catalog, "catalog");
    // Needs the whole catalog walked: a child can be met before or after the thread that names it,
    // and overflow records are only known to be unused once the forks have been followed.
    CheckThreadsAndValences();
    if (h.nextCatalogID <= highestID)
      Problem("next catalog ID " + std::to_string(h.nextCatalogID) + " not above " + std::to_string(highestID));
    if (h.fileCount != fReport.files)
      Problem("header counts " + std::to_string(h.fileCount) + " files, the catalog holds " +
              std::to_string(fReport.files));
    // The header's count leaves out the root folder while the report's includes it: 3 folder
    // records mean a count of 2. No folders at all is tested first, since 0 - 1 would wrap to a
    // large number.
    if (fReport.folders == 0 || h.folderCount != fReport.folders - 1)
      Problem("header counts " + std::to_string(h.folderCount) + " folders, the catalog holds " +
              std::to_string(fReport.folders) + " with the root");

    std::vector<UInt8> bitmap;
    // CheckBitmap reads a bit for every block without a bounds test, so the bitmap must be long
    // enough first: 1000 blocks need 125 bytes.
    if (!ReadRuns(allocationRuns, h.allocationFile.logicalSize, &bitmap) || bitmap.size() * 8 < fTotalBlocks) {
      Problem("the allocation file does not cover the volume");
      return;
    }
    CheckBitmap(bitmap.data(), h.freeBlocks);
  }

  // Checks one leaf record and files it in fItems or fThreads. Lengths are tested before the
  // fields they cover, and a malformed record is reported and left out of the tables.
  void PlusRecord(const UInt8* r, UInt32 length, UInt32* highestID) {
    const UInt32 keyLength = GetBE16(r);
    // The key length leaves out its own two bytes, and two more are needed for the record type. A
    // key with the one-letter name "d" has length 6 + 2 = 8, so its data starts at byte 10.
    if (keyLength < kHFSPlusCatalogKeyMinLength || keyLength + 2 + 2 > length) {
      Problem("catalog: key length " + std::to_string(keyLength));
      return;
    }
    const UInt32 parent = GetBE32(r + kHFSPlusCatalogKeyParentID);
    const UInt32 nameLength = GetBE16(r + kHFSPlusCatalogKeyNameLength);
    if (kHFSPlusCatalogKeyMinLength + 2 * nameLength != keyLength || nameLength > kHFSPlusMaxNameLength) {
      Problem("catalog: name length " + std::to_string(nameLength) + " in a key of " + std::to_string(keyLength));
      return;
    }
    std::u16string name;
    for (UInt32 i = 0; i < nameLength; i++) name.push_back(char16_t(GetBE16(r + kHFSPlusCatalogKeyName + 2 * i)));
    const UInt8* d = r + keyLength + 2;
    const UInt32 dataLength = length - keyLength - 2;
    const UInt16 type = GetBE16(d);
    // Checks the BSD information of a file or folder. The mode may be 0, meaning none was set;
    // otherwise its type bits must agree with the kind of record.
    auto bsd = [&](const UInt8* b, bool folder, UInt32 id) {
      const std::string what = "item " + std::to_string(id);
      const UInt16 mode = GetBE16(b + kBSDFileMode);
      const UInt16 kind = mode & kBSDModeTypeMask;
      const bool modeOK = folder ? (mode == 0 || kind == kBSDModeDirectory)
                                 : (mode == 0 || kind == kBSDModeRegular || kind == kBSDModeSymbolicLink ||
                                    kind == 0010000 || kind == 0020000 || kind == 0060000 || kind == 0140000);
      if (!modeOK) Problem(what + ": file mode " + std::to_string(mode));
      if (b[kBSDAdminFlags] & ~0x07) Problem(what + ": admin flags " + std::to_string(b[kBSDAdminFlags]));
      // Devices keep a device number there. A hard link keeps its inode's
      // ID and an inode (in the private folder) its link count, both below
      // the catalog's IDs; any other file at most a link count of 1.
      const UInt32 special = GetBE32(b + kBSDSpecial);
      const UInt8* info = d + kHFSPlusFileUserInfo;
      // Type and creator codes, compared as stored bytes, that mark a file as a hard link to a
      // file or to a folder. They are read from the record's start, not from the permissions that
      // b points to.
      const bool link = (!std::memcmp(info, "hlnk", 4) && !std::memcmp(info + 4, "hfs+", 4)) ||
                        (!std::memcmp(info, "fdrp", 4) && !std::memcmp(info + 4, "MACS", 4));
      if (kind == 0020000 || kind == 0060000) return;
      // Relies on the private folder's record having been met before its children. Keys sort by
      // parent ID, so a record under the root, ID 2, precedes those under a user folder, ID 16 or
      // more.
      if (folder || link || parent == fFileLinksFolder) {
        if (special > fCatalogIDLimit) Problem(what + ": link count or inode " + std::to_string(special));
      } else if (special > 1) {
        Problem(what + ": link count " + std::to_string(special) + " of a file that is no hard link");
      }
    };
    auto dates = [&](const UInt8* at, UInt32 n, UInt32 id) {
      // Reads n adjacent 4-byte dates. A day past the given time is tolerated, and the sum is made
      // in 64 bits so that it cannot wrap near the end of the 32-bit range.
      for (UInt32 i = 0; i < n; i++)
        if (UInt64(GetBE32(at + 4 * i)) > UInt64(fNow) + kDaySeconds)
          Problem("item " + std::to_string(id) + ": date " + std::to_string(GetBE32(at + 4 * i)) + " in the future");
    };
    switch (type) {
      case kCatalogFolderRecord:
      case kCatalogFileRecord: {
        const bool folder = type == kCatalogFolderRecord;
        if (dataLength < (folder ? UInt32(kHFSPlusFolderRecordSize) : UInt32(kHFSPlusFileRecordSize))) {
          Problem("catalog: short record");
          return;
        }
        const UInt32 id = GetBE32(d + (folder ? UInt32(kHFSPlusFolderID) : UInt32(kHFSPlusFileID)));
        *highestID = std::max(*highestID, id);
        Item& item = fItems[id];
        // records is 0 for an entry just made by the lookup, so the first record passes and a
        // second with the same ID is reported, then overwrites the fields.
        if (item.records++) Problem("item " + std::to_string(id) + " has two records");
        // The name begins with four NUL characters, so the length is given: 4 + 17 = 21. Without
        // it the string would end at the first NUL and be empty.
        if (folder && parent == kHFSRootFolderID && name == std::u16string(u"\0\0\0\0HFS+ Private Data", 21))
          fFileLinksFolder = id;
        item.folder = folder;
        item.parent = parent;
        item.name = name;
        // Counted by parent ID even if that folder has not been seen; CheckThreadsAndValences
        // compares the total with the folder's valence.
        fChildren[parent]++;
        const UInt16 flags = GetBE16(d + kHFSPlusFileFlags);
        // The mask accepts bits 0 to 5 and bit 7, so bit 6 or anything in the high byte is
        // reported.
        if (flags & ~0x00BF) Problem("item " + std::to_string(id) + ": flags " + std::to_string(flags));
        const UInt32 encoding = GetBE32(d + (folder ? UInt32(kHFSPlusFolderTextEncoding) : UInt32(kHFSPlusFileTextEncoding)));
        if (encoding > 0xFF) Problem("item " + std::to_string(id) + ": text encoding " + std::to_string(encoding));
        // Five dates lie side by side from the creation date on, at the same place in file and
        // folder records.
        dates(d + kHFSPlusFileCreateDate, 5, id);
        bsd(d + (folder ? UInt32(kHFSPlusFolderPermissions) : UInt32(kHFSPlusFilePermissions)), folder, id);
        if (folder) {
          fReport.folders++;
          item.valence = GetBE32(d + kHFSPlusFolderValence);
          return;
        }
        fReport.files++;
        for (int which = 0; which < 2; which++) {
          HFSPlusForkData fork;
          DecodeForkData(d + (which ? kHFSPlusFileResourceFork : kHFSPlusFileDataFork), &fork);
          const std::string what = "item " + std::to_string(id) + (which ? " resource fork" : " data fork");
          if (fork.logicalSize > UInt64(fork.totalBlocks) * fBlockSize)
            Problem(what + ": logical size " + std::to_string(fork.logicalSize) + " beyond its " +
                    std::to_string(fork.totalBlocks) + " blocks");
          // The extents tree keys a fork by its own type value, while Owner numbers forks 0 and 1,
          // so both forms are needed here.
          const UInt8 forkType = which ? kResourceForkType : kDataForkType;
          Claim(ForkRuns(id, forkType, Runs(fork.extents, kHFSPlusExtentRecordCount), fork.totalBlocks, what),
                {id, UInt8(which)}, what);
        }
        return;
      }
      case kCatalogFolderThreadRecord:
      case kCatalogFileThreadRecord: {
        // A thread's key holds the item's own ID where other keys hold the parent's, with an empty
        // name. That is why parent serves as the item's ID from here on.
        if (nameLength != 0 || dataLength < kHFSPlusThreadName) {
          Problem("catalog: thread record with a named key or short");
          return;
        }
        const UInt32 threadNameLength = GetBE16(d + kHFSPlusThreadNameLength);
        // The name must end inside the record before its characters are read, two bytes apiece.
        if (threadNameLength > kHFSPlusMaxNameLength || kHFSPlusThreadName + 2 * threadNameLength > dataLength) {
          Problem("catalog: thread of " + std::to_string(parent) + " with name length " +
                  std::to_string(threadNameLength));
          return;
        }
        Thread& t = fThreads[parent];
        t.folder = type == kCatalogFolderThreadRecord;
        t.parent = GetBE32(d + kHFSPlusThreadParentID);
        for (UInt32 i = 0; i < threadNameLength; i++)
          t.name.push_back(char16_t(GetBE16(d + kHFSPlusThreadName + 2 * i)));
        return;
      }
      default:
        Problem("catalog: record type " + std::to_string(type));
    }
  }

  // --- HFS ---------------------------------------------------------------------

  static std::vector<BlockRun> Runs(const HFSExtentDescriptor* d) {
    std::vector<BlockRun> runs;
    for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) runs.push_back({d[i].startBlock, d[i].blockCount});
    return runs;
  }

  // The HFS counterpart of CheckPlus. The bitmap lies in sectors before the first allocation block
  // instead of in a file, and the header lies outside the blocks too, so no reserved area is
  // claimed.
  void CheckHFS(const UInt8* bytes) {
    HFSMasterDirectoryBlock m;
    DecodeMasterDirectoryBlock(bytes, &m);
    fBlockSize = m.drAlBlkSiz;
    fTotalBlocks = m.drNmAlBlks;
    // The first block's position is given in 512-byte sectors: 16 puts block 0 at byte 8192.
    // BlockOffset adds this to offsets in the volume.
    fBlockStart = UInt64(m.drAlBlSt) * 512;
    // HFS needs a multiple of 512, not a power of two, so 1536 is accepted here though CheckPlus
    // would refuse it.
    if (fBlockSize < 512 || fBlockSize % 512 || fTotalBlocks == 0) {
      Problem("block size " + std::to_string(fBlockSize) + ", " + std::to_string(fTotalBlocks) + " blocks");
      return;
    }
    // Rounded up to whole bytes: 1001 blocks need 126.
    const UInt64 bitmapBytes = (UInt64(fTotalBlocks) + 7) / 8;
    const UInt64 bitmapAt = fOffset + UInt64(m.drVBMSt) * 512;
    if (UInt64(m.drVBMSt) * 512 < kHFSHeaderOffset + kHFSHeaderSize || UInt64(m.drVBMSt) * 512 + bitmapBytes > fBlockStart)
      Problem("the volume bitmap overlaps the header or the blocks");
    if (BlockOffset(fTotalBlocks) + 1024 > fImage.size()) Problem("the volume runs past the image");
    // The alternate block sits in the second-last sector after the blocks.
    if (m.drEmbedSigWord == kHFSPlusSigWord) Problem("a wrapper: check the embedded volume");

    std::vector<UInt8> extentsBytes;
    if (!ReadRuns(Runs(m.drXTExtRec), m.drXTFlSize, &extentsBytes)) Problem("extents file outside the image");
    WalkLeaves(extentsBytes, "extents tree", [&](const UInt8* r, UInt32 length) {
      // Three extents of 4 bytes make the 12 bytes of data. The key length is a single byte here,
      // against two in HFS Plus.
      if (length < kHFSExtentKeySize + 12 || r[0] != kHFSExtentKeyLengthValue) {
        Problem("extents tree: record of " + std::to_string(length) + " bytes");
        return;
      }
      HFSExtentDescriptor d[kHFSExtentRecordCount];
      DecodeHFSExtentRecord(r + kHFSExtentKeySize, d);
      fOverflow[{GetBE32(r + kHFSExtentKeyFileID), r[kHFSExtentKeyForkType], GetBE16(r + kHFSExtentKeyStartBlock)}] =
          Runs(d);
    });
    // The master directory block gives these files a size in bytes and no block count, so the
    // count is derived by dividing. A remainder is reported, because it would be lost in the
    // division.
    auto special = [&](const HFSExtentDescriptor* d, UInt32 size, UInt32 id, const char* what) {
      if (size % fBlockSize) Problem(std::string(what) + ": size not a whole number of blocks");
      std::vector<BlockRun> runs = ForkRuns(id, kDataForkType, Runs(d), size / fBlockSize, what);
      Claim(runs, {id, 0}, what);
      return runs;
    };
    special(m.drXTExtRec, m.drXTFlSize, kHFSExtentsFileID, "extents file");
    const std::vector<BlockRun> catalogRuns = special(m.drCTExtRec, m.drCTFlSize, kCatalogFileID, "catalog file");
    for (auto& [key, runs] : fOverflow) {
      if (std::get<0>(key) != kBadBlockFileID) continue;
      fOverflowUsed.insert(key);
      Claim(runs, {kBadBlockFileID, 0}, "bad-block file");
    }

    std::vector<UInt8> catalog;
    if (!ReadRuns(catalogRuns, m.drCTFlSize, &catalog)) Problem("catalog file outside the image");
    UInt32 highestID = 0, rootFiles = 0, rootFolders = 0;
    WalkLeaves(catalog, "catalog", [&](const UInt8* r, UInt32 length) {
      // HFSRecord may reject the record, but the visitor still goes on to count the root's direct
      // children, so it tests the bounds again itself before reading the type.
      HFSRecord(r, length, &highestID);
      if (length > kHFSCatalogKeyParentID + 4 && GetBE32(r + kHFSCatalogKeyParentID) == kHFSRootFolderID) {
        const UInt8* d = r + ((UInt32(r[0]) + 2) & ~1u);
        if (d < r + length && d[0] == kCatalogFileRecord) rootFiles++;
        if (d < r + length && d[0] == kCatalogFolderRecord) rootFolders++;
      }
    });
    CheckThreadsAndValences();
    if (m.drNxtCNID <= highestID)
      Problem("next catalog ID " + std::to_string(m.drNxtCNID) + " not above " + std::to_string(highestID));
    if (m.drFilCnt != fReport.files)
      Problem("the MDB counts " + std::to_string(m.drFilCnt) + " files, the catalog holds " +
              std::to_string(fReport.files));
    if (fReport.folders == 0 || m.drDirCnt != fReport.folders - 1)
      Problem("the MDB counts " + std::to_string(m.drDirCnt) + " folders, the catalog holds " +
              std::to_string(fReport.folders) + " with the root");
    // HFS keeps separate counts of the files and folders directly in the root, besides the totals
    // for the volume.
    if (m.drNmFls != rootFiles || m.drNmRtDirs != rootFolders)
      Problem("the MDB's root counts " + std::to_string(m.drNmFls) + "/" + std::to_string(m.drNmRtDirs) +
              ", the root holds " + std::to_string(rootFiles) + "/" + std::to_string(rootFolders));
    if (bitmapAt + bitmapBytes > fImage.size()) {
      Problem("the volume bitmap runs past the image");
      return;
    }
    CheckBitmap(fImage.data() + bitmapAt, m.drFreeBks);
  }

  // Does for HFS what PlusRecord does for HFS Plus, filling the same tables so that the final
  // checks can be shared.
  void HFSRecord(const UInt8* r, UInt32 length, UInt32* highestID) {
    const UInt32 keyLength = r[0];
    // The length byte and key are padded to an even size: a length of 7 takes 8 bytes as it is,
    // while a length of 8 takes 9 and is padded to 10.
    const UInt32 dataAt = (keyLength + 2) & ~1u;
    if (keyLength < kHFSCatalogKeyMinLength || keyLength > kHFSCatalogKeyMaxLength || dataAt + 2 > length ||
        UInt32(r[kHFSCatalogKeyName]) + kHFSCatalogKeyMinLength > keyLength || r[kHFSCatalogKeyName] > 31) {
      Problem("catalog: key length " + std::to_string(keyLength));
      return;
    }
    const UInt32 parent = GetBE32(r + kHFSCatalogKeyParentID);
    std::u16string name;
    // Name bytes are widened one by one without converting the encoding. That is enough, as they
    // are compared only with thread names widened the same way.
    for (UInt32 i = 0; i < r[kHFSCatalogKeyName]; i++) name.push_back(char16_t(r[kHFSCatalogKeyName + 1 + i]));
    const UInt8* d = r + dataAt;
    const UInt32 dataLength = length - dataAt;
    auto date = [&](const UInt8* at, UInt32 id) {
      // HFS dates are local time: a day's slack either way.
      if (UInt64(GetBE32(at)) > UInt64(fNow) + 2 * kDaySeconds)
        Problem("item " + std::to_string(id) + ": date in the future");
    };
    switch (d[0]) {
      case kCatalogFolderRecord: {
        // Problem returns nothing, so returning its call reports the fault and leaves the function
        // in one statement.
        if (dataLength < kHFSFolderRecordSize) return Problem("catalog: short folder record");
        const UInt32 id = GetBE32(d + kHFSFolderID);
        *highestID = std::max(*highestID, id);
        Item& item = fItems[id];
        if (item.records++) Problem("item " + std::to_string(id) + " has two records");
        item.folder = true;
        item.parent = parent;
        item.name = name;
        item.valence = GetBE16(d + kHFSFolderValence);
        fChildren[parent]++;
        fReport.folders++;
        date(d + kHFSFolderCreateDate, id);
        date(d + kHFSFolderModifyDate, id);
        return;
      }
      case kCatalogFileRecord: {
        if (dataLength < kHFSFileRecordSize) return Problem("catalog: short file record");
        const UInt32 id = GetBE32(d + kHFSFileID);
        *highestID = std::max(*highestID, id);
        Item& item = fItems[id];
        if (item.records++) Problem("item " + std::to_string(id) + " has two records");
        item.parent = parent;
        item.name = name;
        // In HFS a file need not have a thread; a flag in its record says whether one exists.
        // Folders keep the default of true.
        item.needsThread = (d[kHFSFileFlags] & kCatalogThreadExistsMask) != 0;
        fChildren[parent]++;
        fReport.files++;
        if (d[kHFSFileFlags] & ~0x83) Problem("item " + std::to_string(id) + ": flags " + std::to_string(d[2]));
        if (d[kHFSFileFileType] != 0) Problem("item " + std::to_string(id) + ": file type byte not 0");
        // Reserved, as the HFS Plus checker reads them on HFS too.
        if (GetBE16(d + kHFSFileDataStartBlock) || GetBE16(d + kHFSFileRsrcStartBlock) || GetBE32(d + kHFSFileReserved))
          fReport.reservedFields.push_back(id);
        date(d + kHFSFileCreateDate, id);
        date(d + kHFSFileModifyDate, id);
        for (int which = 0; which < 2; which++) {
          const UInt32 logical = GetBE32(d + (which ? kHFSFileRsrcLogicalSize : kHFSFileDataLogicalSize));
          const UInt32 physical = GetBE32(d + (which ? kHFSFileRsrcPhysicalSize : kHFSFileDataPhysicalSize));
          const std::string what = "item " + std::to_string(id) + (which ? " resource fork" : " data fork");
          // The physical size must be whole blocks, since it is divided to get the block count for
          // ForkRuns: 8192 bytes in 2048-byte blocks give 4.
          if (physical % fBlockSize || logical > physical)
            Problem(what + ": logical " + std::to_string(logical) + ", physical " + std::to_string(physical));
          HFSExtentDescriptor e[kHFSExtentRecordCount];
          DecodeHFSExtentRecord(d + (which ? kHFSFileRsrcExtents : kHFSFileDataExtents), e);
          Claim(ForkRuns(id, which ? kResourceForkType : kDataForkType, Runs(e), physical / fBlockSize, what),
                {id, UInt8(which)}, what);
        }
        return;
      }
      case kCatalogFolderThreadRecord:
      case kCatalogFileThreadRecord: {
        if (dataLength < kHFSThreadRecordSize || r[kHFSCatalogKeyName] != 0 || d[kHFSThreadName] > 31)
          return Problem("catalog: bad thread record of " + std::to_string(parent));
        Thread& t = fThreads[parent];
        t.folder = d[0] == kCatalogFolderThreadRecord;
        t.parent = GetBE32(d + kHFSThreadParentID);
        for (UInt32 i = 0; i < d[kHFSThreadName]; i++) t.name.push_back(char16_t(d[kHFSThreadName + 1 + i]));
        return;
      }
      default:
        Problem("catalog: record type " + std::to_string(d[0]));
    }
  }

  // --- Both --------------------------------------------------------------------

  void CheckThreadsAndValences() {
    // count is tested first, so operator[] runs only for an entry that exists and does not add an
    // empty root to the table.
    if (!fItems.count(kHFSRootFolderID) || !fItems[kHFSRootFolderID].folder) Problem("no root folder");
    for (const auto& [id, item] : fItems) {
      const std::string what = "item " + std::to_string(id);
      // The root is the one item whose parent has no record of its own: it must name ID 1. Other
      // items must name a folder that is in the catalog.
      if (id != kHFSRootFolderID) {
        auto parent = fItems.find(item.parent);
        if (parent == fItems.end() || !parent->second.folder)
          Problem(what + ": parent " + std::to_string(item.parent) + " is no folder");
      } else if (item.parent != 1) {
        Problem("the root's parent is " + std::to_string(item.parent));
      }
      if (item.folder) {
        // A folder without children has no entry in fChildren and counts as 0. With two files and
        // one subfolder, the valence must be 3.
        const UInt32 children = fChildren.count(id) ? fChildren[id] : 0;
        if (item.valence != children)
          Problem(what + ": valence " + std::to_string(item.valence) + ", children " + std::to_string(children));
      }
      // The thread must lead back to the same parent, name and kind as the item's own record. A
      // missing one is a fault for folders, and for files that need it.
      auto t = fThreads.find(id);
      if (t == fThreads.end()) {
        if (item.folder || item.needsThread) Problem(what + ": no thread");
        continue;
      }
      if (t->second.folder != item.folder || t->second.parent != item.parent || t->second.name != item.name)
        Problem(what + ": its thread names another place");
    }
    // The reverse direction: a thread whose item is absent would escape the loop above, which
    // starts from the items.
    for (const auto& [id, t] : fThreads)
      if (!fItems.count(id)) Problem("thread of " + std::to_string(id) + " without its item");
    // Runs after both the special files and the catalog's forks have marked the overflow records
    // they use; called earlier, it would report good records.
    for (const auto& [key, runs] : fOverflow)
      if (!fOverflowUsed.count(key))
        Problem("extents tree: record of item " + std::to_string(std::get<0>(key)) + " at " +
                std::to_string(std::get<2>(key)) + " belongs to no fork");
  }

  // Compares the bitmap with the owners gathered by Claim, so it must follow the last claim. The
  // caller makes sure that the bitmap covers fTotalBlocks bits.
  void CheckBitmap(const UInt8* bitmap, UInt32 freeCount) {
    UInt32 clear = 0, stray = 0, unmarked = 0;
    for (UInt32 b = 0; b < fTotalBlocks; b++) {
      // The highest bit of a byte is its first block: block 10 is in byte 1 under the mask 0x80 >>
      // 2 = 0x20.
      const bool used = bitmap[b / 8] & (0x80 >> (b % 8));
      if (!used) clear++;
      const bool owned = fOwners.count(b) != 0;
      if (used && !owned) stray++;
      // An owned block marked free could be given away again, so it is a problem. The first five
      // are named; beyond that a total follows.
      if (!used && owned && unmarked++ < 5)
        Problem("block " + std::to_string(b) + " of " + Name(fOwners[b]) + " is marked free");
    }
    // Used blocks without an owner are kept apart from the problems, so the caller can judge them
    // separately.
    fReport.unownedBlocks = stray;
    if (unmarked > 5) Problem(std::to_string(unmarked) + " owned blocks in all are marked free");
    if (freeCount != clear)
      Problem("the header counts " + std::to_string(freeCount) + " free blocks, the bitmap " + std::to_string(clear));
    fReport.usedBlocks = fTotalBlocks - clear;
  }

  // What a catalog record says of a file or folder, for the checks made after the walk. records
  // counts how many records share the ID, and valence has meaning for folders alone.
  struct Item {
    bool folder = false;
    // True unless an HFS file record says otherwise, so HFS Plus files and the folders of both
    // formats must have a thread.
    bool needsThread = true;
    UInt32 parent = 0;
    UInt32 valence = 0;
    UInt32 records = 0;
    std::u16string name;
  };
  // The place a thread record gives for its item; fThreads is keyed by the item's ID, not the
  // parent's.
  struct Thread {
    bool folder = false;
    UInt32 parent = 0;
    std::u16string name;
  };

  // A reference, not a copy: the caller's bytes must outlive the checker.
  const std::vector<UInt8>& fImage;
  const UInt64 fOffset;
  const UInt32 fNow;
  bool fPlus = false;
  UInt32 fBlockSize = 0;
  UInt32 fTotalBlocks = 0;
  UInt64 fBlockStart = 0;  // bytes from the volume's start to block 0
  // A link count or an inode's ID is below this.
  UInt32 fCatalogIDLimit = 0xFFFFFFu;
  UInt32 fFileLinksFolder = 0;  // the HFS Plus private folder of file inodes
  UInt32 fDoubles = 0;
  std::map<UInt32, Owner> fOwners;
  // Overflow extents by file ID, fork type and the fork block at which they begin. ForkRuns
  // depends on this order to follow a fork from record to record.
  std::map<std::tuple<UInt32, UInt8, UInt32>, std::vector<BlockRun>> fOverflow;
  std::set<std::tuple<UInt32, UInt8, UInt32>> fOverflowUsed;
  std::map<UInt32, Item> fItems;
  std::map<UInt32, UInt32> fChildren;
  std::map<UInt32, Thread> fThreads;
  VolumeCheckReport fReport;
};

}  // namespace

// Empty when there is nothing to tell. At most 40 problems are written out: with 45, the last line
// about them says 5 more. Unowned blocks and nonzero reserved fields are added from their own
// members, as they are not in the problem list.
std::string VolumeCheckReport::Text() const {
  std::ostringstream out;
  if (unownedBlocks) out << unownedBlocks << " blocks are marked used and owned by nothing\n";
  for (size_t i = 0; i < problems.size() && i < 40; i++) out << problems[i] << "\n";
  if (problems.size() > 40) out << "... " << problems.size() - 40 << " more\n";
  if (!reservedFields.empty())
    out << "the reserved fields of " << reservedFields.size() << " files are not 0 (item " << reservedFields[0]
        << " the first)\n";
  return out.str();
}

// A time of 0 means the present. The clock counts from 1904, like the dates in the volume, so the
// two can be compared directly.
VolumeCheckReport CheckVolume(const std::vector<UInt8>& image, UInt64 volumeOffset, UInt32 now) {
  return Checker(image, volumeOffset, now ? now : CurrentDateTime1904()).Run();
}

VolumeCheckReport CheckVolumeFile(const std::string& image, UInt64 volumeOffset) {
  // One read of the whole image: a byte at a time through the stream took
  // seconds for an image of tens of megabytes in an unoptimised build.
  std::ifstream in(image, std::ios::binary | std::ios::ate);
  // The stream is opened at its end, so its position is the size; -1 stands for a file that could
  // not be opened.
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  // Held to 0 or more before the conversion, since -1 as a size_t would ask for an enormous
  // buffer. The failure itself is caught by the next test.
  std::vector<UInt8> bytes(size_t(std::max<std::streamoff>(size, 0)));
  if (size < 0 || !in.seekg(0) || !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    VolumeCheckReport report;
    report.problems.push_back("cannot read " + image);
    return report;
  }
  return CheckVolume(bytes, volumeOffset);
}

}  // namespace hfstest
