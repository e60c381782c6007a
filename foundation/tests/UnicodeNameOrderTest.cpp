// The HFS Plus name order against catalogs written by an independent program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "foundation/UnicodeStrings.h"
#include "platform/text/UTFConversion.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// The two parts of a catalog key that decide its place: the parent ID first, then the name among
// keys with the same parent.
struct CatalogKey {
  UInt32 parent;
  HFSUniStr255 name;
};

// Test-only reader of the catalog leaf keys of the first HFS Plus volume in
// an Apple partition map (or of a bare volume), in leaf-chain order.
std::vector<CatalogKey> ReadHFSPlusCatalogKeys(const std::vector<uint8_t>& img) {
  std::vector<CatalogKey> keys;
  // Compares len with what is left after off instead of adding the two, so a huge offset from the
  // image cannot wrap around and pass.
  auto in = [&](UInt64 off, UInt64 len) { return off <= img.size() && len <= img.size() - off; };
  UInt64 volume = 0;
  if (in(0, 512) && IsDriverDescriptor(&img[0])) {  // a partition map
    UInt32 blockSize = DriverDescriptorBlockSize(&img[0]);
    // Block 0 holds the driver descriptor, so the map entries start at block 1, one to a block.
    for (UInt32 i = 1; i < 64 && in(UInt64(i) * blockSize, kMapEntrySize); ++i) {
      const uint8_t* e = &img[UInt64(i) * blockSize];
      if (!IsMapEntry(e)) break;
      // Only nine bytes are compared, so a longer type that begins the same way, such as
      // Apple_HFSX, matches too.
      if (std::string(reinterpret_cast<const char*>(e + kPMParType), 9) == "Apple_HFS") {
        volume = UInt64(MapEntryPhysicalStart(e)) * blockSize;
        break;
      }
    }
  }
  // Without a matching map entry, volume is still 0 and the header is looked for as in a bare
  // volume.
  if (!in(volume + kHFSHeaderOffset, kHFSHeaderSize)) return keys;
  const uint8_t* vh = &img[volume + kHFSHeaderOffset];
  if (HFSHeaderSignature(vh) != kHFSPlusSigWord && HFSHeaderSignature(vh) != kHFSXSigWord) return keys;
  // The volume's allocation block size, unrelated to the map's block size of the same name above.
  UInt32 blockSize = GetBE32(vh + kVHBlockSize);
  HFSPlusForkData catalog;
  DecodeForkData(vh + kVHCatalogFile, &catalog);
  struct Extent {
    UInt32 start, count;
  } ext[kHFSPlusExtentRecordCount];
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; ++i)
    ext[i] = {catalog.extents[i].startBlock, catalog.extents[i].blockCount};
  // Turns a node number into a pointer by walking the fork's extents. With 4096-byte nodes and
  // 2048-byte blocks, node 3 starts at fork block 6; if the first extent has 4 blocks, that is
  // block 2 of the second. Only the node's first block is looked up, so the node must lie in one
  // piece on the volume. A node beyond these extents gives null.
  auto node = [&](UInt32 n, UInt32 nodeSize) -> const uint8_t* {
    UInt64 pos = UInt64(n) * nodeSize;
    UInt64 blk = pos / blockSize;
    for (const Extent& e : ext) {
      if (blk < e.count) {
        UInt64 off = volume + (UInt64(e.start) + blk) * blockSize + pos % blockSize;
        return in(off, nodeSize) ? &img[off] : nullptr;
      }
      blk -= e.count;
    }
    return nullptr;
  };
  // The node size is not known until the header node is read; node 0 starts at offset 0 whatever
  // the size, so 512 bytes are enough here.
  const uint8_t* header = node(0, 512);
  if (header == nullptr) return keys;
  BTreeHeaderRecord fields;
  ReadHeaderCopy(header + kHeaderRecordOffset, &fields);
  UInt16 nodeSize = fields.nodeSize;
  UInt32 leaf = fields.firstLeafNode;
  // A link of 0 ends the chain; the guard ends one that runs in a circle.
  for (int guard = 0; leaf != 0 && guard < 100000; ++guard) {
    const uint8_t* nd = node(leaf, nodeSize);
    // A bad node drops the keys already gathered, so the callers' count checks fail instead of a
    // partial catalog passing.
    if (nd == nullptr || NodeKind(nd) != kBTLeafNode) return {};
    UInt16 count = NodeRecordCount(nd);
    for (UInt16 i = 0; i < count; ++i) {
      UInt32 off = NodeOffset(nd, nodeSize, i);
      // The fixed part of the key must fit before its name length can be read; the name itself is
      // checked after that.
      if (off + kHFSPlusCatalogKeyName > nodeSize) return {};
      const uint8_t* key = nd + off;
      UInt16 units = GetBE16(key + kHFSPlusCatalogKeyNameLength);
      if (units > kHFSPlusMaxNameLength || off + kHFSPlusCatalogKeyName + 2 * units > nodeSize) return {};
      CatalogKey k;
      k.parent = GetBE32(key + kHFSPlusCatalogKeyParentID);
      // Units past the length are left unset, so a key's name must be read by its length.
      k.name.length = units;
      for (UInt16 u = 0; u < units; ++u) k.name.unicode[u] = GetBE16(key + kHFSPlusCatalogKeyName + 2 * u);
      keys.push_back(k);
    }
    leaf = NodeForwardLink(nd);
  }
  return keys;
}

std::string Utf8(const HFSUniStr255& name) {
  std::string s;
  EncodeUTF16ToUTF8(std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length), &s);
  return s;
}

// Checks neighbours strictly, so a duplicate key fails as well. Fewer than two keys pass without a
// comparison, which is why the tests check the count first.
void ExpectAscending(const std::vector<CatalogKey>& keys) {
  for (size_t i = 1; i < keys.size(); ++i) {
    const CatalogKey& a = keys[i - 1];
    const CatalogKey& b = keys[i];
    SInt32 order = a.parent != b.parent ? (a.parent < b.parent ? -1 : 1)
                                        : CompareUnicodeStringsHFSPlus(&a.name, &b.name);
    EXPECT_LT(order, 0) << "key " << i << ": " << a.parent << " " << Utf8(a.name) << " / " << b.parent << " "
                        << Utf8(b.name);
  }
}

}  // namespace

TEST(UnicodeNameOrder, AgreesWithXorrisoCatalog) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "xorriso not installed";
  testsupport::TempDir dir("hfsplusorder");
  std::string tree = dir / "tree";
  // Literals are split where a hex digit follows an escape: without the break in "\xC3\xA8" "bre",
  // the b would be read as part of the escape.
  const char* names[] = {
      "apple", "Apple pie", "APPLES", "\xC3\xA4pfel", "A\xCC\x88rger", "Zebra", "z\xC3\xA8" "bre", "\xC3\x89" "clair",
      "eclat", "\xC3\x91" "and\xC3\xBA", "na\xC3\xAFve", "NAIVE2", "\xC3\x98re", "\xC3\xB8l", "\xC5\x92uvre",
      "\xC3\x9F" "e", "sse", "join\xE2\x80\x8C" "ed", "join\xE2\x80\x8D" "er", "\xEF\xBB\xBF" "bom", "mark\xE2\x80\x8F",
      "\xE2\x80\xAA" "embed", "MiXeD", "mixed case", "\xCE\xA9mega", "\xCF\x89mega2", "\xD0\x96uk", "\xD0\xB6uk2",
      "\xEF\xBC\xA1wide", "\xE2\x85\xA0roman", "\xE3\x81\x82", "\xE4\xB8\x80", "\xF0\x9F\x98\x80smile", "10", "9",
      "_under", "~tilde", "a b", "ab", "abc", "abcd"};
  testsupport::MakeDirs(tree + "/Sub Folder/\xC3\xA9t\xC3\xA9");
  for (const char* n : names) {
    testsupport::WriteFile(tree + "/" + n, std::string("x"));
    // The same names under a second parent make the parent ID count in the order too.
    testsupport::WriteFile(tree + "/Sub Folder/" + n, std::string("y"));
  }
  std::string img = dir / "hfsplus.iso";
  auto r = testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-o", img, tree});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<CatalogKey> keys = ReadHFSPlusCatalogKeys(testsupport::ReadFile(img));
  // The 41 names in two folders give 82 keys, and the folders' own keys take the count above that.
  ASSERT_GT(keys.size(), 2 * std::size(names));
  // The catalog holds what the test is about: ignorable characters, combining
  // marks and both cases.
  int ignorable = 0, marks = 0, upper = 0;
  for (const CatalogKey& k : keys) {
    for (UInt16 i = 0; i < k.name.length; ++i) {
      UniChar c = k.name.unicode[i];
      ignorable += c == 0x200C || c == 0x200D || c == 0x200F || c == 0x202A || c == 0xFEFF;
      marks += c >= 0x0300 && c < 0x0370;
      upper += c >= 'A' && c <= 'Z';
    }
  }
  EXPECT_GE(ignorable, 8);
  // Only one of the names is spelled with a combining mark, and it is written twice, so 10 is
  // reached only if the catalog stores the accented names decomposed.
  EXPECT_GE(marks, 10);
  EXPECT_GT(upper, 10);
  ExpectAscending(keys);
}

// The volume the system itself wrote, read in place.
TEST(UnicodeNameOrder, AgreesWithSharedFixtureCatalog) {
  std::string path = testsupport::SharedFixture("mac-hfsplus.raw");
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no fixture at " << path;
  std::vector<uint8_t> img = testsupport::ReadFile(path);
  std::vector<CatalogKey> keys = ReadHFSPlusCatalogKeys(img);
  // An unreadable volume gives no keys and would otherwise pass the order check.
  ASSERT_GT(keys.size(), 4u);
  ExpectAscending(keys);
}
