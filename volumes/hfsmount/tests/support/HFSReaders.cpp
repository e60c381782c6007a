/*
 * Checks a volume image from outside the File Manager, against its own structures, the model and
 * external programs. ReadVolumeFacts decodes the header, bitmap and tree headers straight from the
 * image bytes. ReservedBlocks uses those facts on an image without files, and its result is handed
 * to ExpectReadersAgree once the model has run. That function first balances the block counts,
 * then compares names, free space and fork contents with what the installed tools report for the
 * format at hand.
 */
#include "volumes/hfsmount/tests/support/HFSReaders.h"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace hfstest {

namespace {

// Returns nothing if the range leaves the image. Testing the offset first keeps the subtraction
// from wrapping.
std::vector<UInt8> Bytes(const std::vector<uint8_t>& image, UInt64 at, size_t count) {
  if (at > image.size() || count > image.size() - at) return {};
  return std::vector<UInt8>(image.begin() + at, image.begin() + at + count);
}

// Names a reader lists and the model lacks, and the other way round.
void ExpectSameNames(const std::set<std::string>& theirs, const std::set<std::string>& ours, const char* reader) {
  std::string extra, missing;
  for (const std::string& n : theirs)
    if (!ours.count(n)) extra += "\n  " + n;
  for (const std::string& n : ours)
    if (!theirs.count(n)) missing += "\n  " + n;
  // Both differences are gathered first, so one failure shows them together.
  EXPECT_TRUE(extra.empty() && missing.empty())
      << reader << " lists, beyond the model:" << extra << "\nand lacks:" << missing;
}

UInt32 FsstatFreeBlocks(const std::string& image) {
  std::string out = testsupport::Run({"fsstat", "-f", "hfs", image}).out;
  size_t at = out.find("Number of Free Blocks: ");
  // The label is 23 characters long, and the number follows it. If it is absent, the largest
  // 32-bit value is returned, which should match no real free count.
  return at == std::string::npos ? 0xFFFFFFFFu : UInt32(std::stoul(out.substr(at + 23)));
}

}  // namespace

// Returns false if a header is out of range, a signature is unknown or the bitmap is too short.
// Fields may already be filled in by then.
bool ReadVolumeFacts(const std::string& image, VolumeFacts* f) {
  std::vector<uint8_t> disk = testsupport::ReadFile(image);
  std::vector<UInt8> h = Bytes(disk, kHFSHeaderOffset, kHFSHeaderSize);
  if (h.empty()) return false;
  UInt64 base = 0;  // where an HFS Plus volume inside a wrapper begins
  // An HFS signature with an HFS Plus signature in the embedded field marks a wrapper; the header
  // is then read again from the inner volume, and offsets count from its start.
  if (GetBE16(h.data()) == kHFSSigWord && GetBE16(h.data() + kMDBEmbedSigWord) == kHFSPlusSigWord) {
    HFSMasterDirectoryBlock wrapper;
    DecodeMasterDirectoryBlock(h.data(), &wrapper);
    base = EmbeddedVolumeStartSector(wrapper) * 512;
    h = Bytes(disk, base + kHFSHeaderOffset, kHFSHeaderSize);
    if (h.empty()) return false;
  }
  std::vector<std::pair<UInt64, UInt64>> bitmapRuns;  // bytes of the image
  if (GetBE16(h.data()) == kHFSPlusSigWord) {
    HFSPlusVolumeHeader vh;
    DecodeVolumeHeader(h.data(), &vh);
    f->plus = true;
    f->volumeOffset = base;
    f->blockSize = vh.blockSize;
    f->totalBlocks = vh.totalBlocks;
    f->freeBlocks = vh.freeBlocks;
    f->fileCount = vh.fileCount;
    f->folderCount = vh.folderCount;
    f->specialBlocks = vh.allocationFile.totalBlocks + vh.extentsFile.totalBlocks + vh.catalogFile.totalBlocks +
                       vh.attributesFile.totalBlocks + vh.startupFile.totalBlocks;
    for (const HFSPlusExtentDescriptor& e : vh.allocationFile.extents)
      if (e.blockCount)
        bitmapRuns.push_back({base + UInt64(e.startBlock) * vh.blockSize, UInt64(e.blockCount) * vh.blockSize});
    f->catalogBlocks = vh.catalogFile.totalBlocks;
    // The header node is the first in the tree file. 512 bytes are the smallest node size and hold
    // the whole header record, so the real node size need not be known.
    std::vector<UInt8> node = Bytes(disk, base + UInt64(vh.extentsFile.extents[0].startBlock) * vh.blockSize, 512);
    if (!node.empty()) f->extentsRecords = GetBE32(node.data() + kHeaderRecordOffset + kHdrLeafRecords);
    node = Bytes(disk, base + UInt64(vh.catalogFile.extents[0].startBlock) * vh.blockSize, 512);
    if (!node.empty()) f->catalogDepth = GetBE16(node.data() + kHeaderRecordOffset + kHdrTreeDepth);
  } else if (GetBE16(h.data()) == kHFSSigWord) {
    HFSMasterDirectoryBlock m;
    DecodeMasterDirectoryBlock(h.data(), &m);
    f->plus = false;
    f->blockSize = m.drAlBlkSiz;
    f->totalBlocks = m.drNmAlBlks;
    f->freeBlocks = m.drFreeBks;
    f->fileCount = m.drFilCnt;
    f->folderCount = m.drDirCnt;
    // HFS keeps its bitmap outside the allocation blocks, so only the two tree files count as
    // special.
    f->specialBlocks = (m.drXTFlSize + m.drCTFlSize) / m.drAlBlkSiz;
    // The bitmap's place is given in sectors, and its length is one bit a block rounded up: 10
    // blocks take 2 bytes.
    bitmapRuns.push_back({UInt64(m.drVBMSt) * 512, (UInt64(m.drNmAlBlks) + 7) / 8});
    f->catalogBlocks = m.drCTFlSize / m.drAlBlkSiz;
    // Allocation block 0 lies at this sector, not at the start of the volume as in HFS Plus.
    const UInt64 start = UInt64(m.drAlBlSt) * 512;
    std::vector<UInt8> node = Bytes(disk, start + UInt64(m.drXTExtRec[0].startBlock) * m.drAlBlkSiz, 512);
    if (!node.empty()) f->extentsRecords = GetBE32(node.data() + kHeaderRecordOffset + kHdrLeafRecords);
    node = Bytes(disk, start + UInt64(m.drCTExtRec[0].startBlock) * m.drAlBlkSiz, 512);
    if (!node.empty()) f->catalogDepth = GetBE16(node.data() + kHeaderRecordOffset + kHdrTreeDepth);
  } else {
    return false;
  }
  std::vector<UInt8> bitmap;
  for (auto [at, length] : bitmapRuns) {
    std::vector<UInt8> part = Bytes(disk, at, size_t(length));
    bitmap.insert(bitmap.end(), part.begin(), part.end());
  }
  // Also covers a bitmap run outside the image, which adds no bytes; the loop below relies on
  // having a bit for each block.
  if (bitmap.size() * 8 < f->totalBlocks) return false;
  // A clear bit means free, and the highest bit of a byte comes first: block 10 is mask 0x20 in
  // byte 1.
  for (UInt32 b = 0; b < f->totalBlocks; ++b)
    if (!(bitmap[b / 8] & (0x80 >> (b % 8)))) f->freeInBitmap.insert(b);
  return true;
}

UInt32 ReservedBlocks(const std::string& image) {
  VolumeFacts f;
  if (!ReadVolumeFacts(image, &f)) return 0;
  // What is left are blocks in use that belong to no special file. This holds only for an image
  // without files, whose blocks would be counted too.
  return f.totalBlocks - UInt32(f.freeInBitmap.size()) - f.specialBlocks;
}

void ExpectReadersAgree(const std::string& image, const VolumeModel& model, UInt32 reserved,
                        size_t resourceChecks) {
  testsupport::TempDir scratch("hfs-readers");
  VolumeFacts f;
  ASSERT_TRUE(ReadVolumeFacts(image, &f));
  EXPECT_EQ(f.freeBlocks, f.freeInBitmap.size()) << "the header's free count against its bitmap";
  EXPECT_EQ(f.fileCount, model.Files());
  EXPECT_EQ(f.folderCount, model.Folders());
  // Every block in use belongs to someone: no block leaked, none shared.
  UInt64 fileBlocks = 0;
  // Each fork is rounded up by itself: at 4096 bytes a block, a data fork of 1 byte and a resource
  // fork of 4097 take 1 + 2 blocks, and an empty fork takes none.
  for (const auto& [id, node] : model.Nodes())
    if (!node.folder)
      fileBlocks += (node.data.size() + f.blockSize - 1) / f.blockSize + (node.rsrc.size() + f.blockSize - 1) / f.blockSize;
  EXPECT_EQ(UInt64(f.totalBlocks) - f.freeInBitmap.size(), reserved + f.specialBlocks + fileBlocks)
      << "blocks in use against the files' and special files' blocks";

  // The separator follows the tools' listings: a slash for HFS Plus, a colon for HFS.
  std::map<std::string, const VolumeModel::Node*> expected = model.Paths(f.plus ? '/' : ':');
  if (f.plus) {
    // libfshfs walks the whole catalog (and refuses a node across two extents).
    if (testsupport::HaveProgram("fshfsinfo")) {
      testsupport::RunResult info =
          testsupport::Run({"fshfsinfo", "-H", "-o", std::to_string(f.volumeOffset), image});
      EXPECT_EQ(info.exitCode, 0) << "fshfsinfo: " << info.err;
    }
    // Without the tools the checks end here; those above need only the image and the model.
    if (!HaveSleuthkit()) return;
    EXPECT_EQ(BlklsFree(image), f.freeInBitmap) << "blkls against the bitmap";
    EXPECT_EQ(FsstatFreeBlocks(image), f.freeBlocks) << "fsstat against the header";
    std::map<std::string, UInt32> listed = FlsPaths(image);
    std::set<std::string> theirs, ours;
    for (const auto& [path, inode] : listed) theirs.insert(path);
    for (const auto& [path, node] : expected) ours.insert(path);
    ExpectSameNames(theirs, ours, "fls -r");
    // Data forks in one extraction; resource forks one by one.
    std::map<std::string, std::string> recovered = RecoverAll(image, scratch.path());
    for (const auto& [path, node] : expected) {
      if (node->folder) continue;
      auto got = recovered.find(path);
      if (got == recovered.end()) {
        // An empty file may be absent from the extraction, but one with data may not.
        EXPECT_TRUE(node->data.empty()) << path << " not extracted";
      } else {
        // Compared as a truth value, so that a failure prints the two sizes instead of the bytes
        // of both forks.
        EXPECT_TRUE(got->second == node->data) << path << ": " << got->second.size() << " bytes, expected "
                                                << node->data.size();
      }
      // The limit bounds how many times Icat is called. The count test keeps the index below from
      // adding an entry for a path that was not listed.
      if (!node->rsrc.empty() && listed.count(path) && resourceChecks > 0) {
        --resourceChecks;
        EXPECT_TRUE(Icat(image, listed[path], true) == node->rsrc) << path << " (resource fork)";
      }
    }
    return;
  }
  if (!HaveHfsutils()) return;
  Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  std::set<std::string> ours;
  // The HFS listing begins each path with a colon, which Paths leaves out: A:b becomes :A:b. The
  // lookups below strip it again.
  for (const auto& [path, node] : expected) ours.insert(":" + path);
  ExpectSameNames(hfs.Paths(), ours, "hls -R");
  // Widened to 64 bits before multiplying, as the product may not fit in 32.
  EXPECT_EQ(hfs.FreeBytes(), UInt64(f.freeBlocks) * f.blockSize) << "hvol against the header";
  std::vector<std::string> plain, forked;
  // Files with an empty resource fork are copied for their data alone; the others go through the
  // copy that returns both forks.
  for (const auto& [path, node] : expected)
    if (!node->folder) (node->rsrc.empty() ? plain : forked).push_back(":" + path);
  for (const auto& [path, bytes] : hfs.CopyAll(plain)) {
    const VolumeModel::Node* node = expected[path.substr(1)];
    EXPECT_TRUE(bytes == node->data) << path << ": " << bytes.size() << " bytes, expected " << node->data.size();
  }
  for (const auto& [path, forks] : hfs.CopyAllForks(forked)) {
    const VolumeModel::Node* node = expected[path.substr(1)];
    EXPECT_TRUE(forks.first == node->data) << path;
    EXPECT_TRUE(forks.second == node->rsrc) << path << " (resource fork)";
  }
}

}  // namespace hfstest
