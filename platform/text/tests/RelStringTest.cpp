#include "platform/text/RelString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"



namespace {

std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }
const UInt8* U(const std::string& p) { return reinterpret_cast<const UInt8*>(p.data()); }

int Rel(const std::string& a, const std::string& b) {
  std::string pa = P(a), pb = P(b);
  return RelString(U(pa), U(pb), false, true);
}

struct CatalogKey {
  UInt32 parent;
  std::string name;  // length-prefixed
};

// A test-only reader of an HFS volume's catalog leaf keys, in leaf-chain order.
std::vector<CatalogKey> ReadHFSCatalogKeys(const std::vector<uint8_t>& img) {
  std::vector<CatalogKey> keys;
  if (img.size() < kHFSHeaderOffset + kHFSHeaderSize || HFSHeaderSignature(&img[kHFSHeaderOffset]) != kHFSSigWord)
    return keys;
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(&img[kHFSHeaderOffset], &mdb);
  UInt32 blockSize = mdb.drAlBlkSiz;
  UInt64 firstBlock = UInt64(mdb.drAlBlSt) * kHFSSectorSize;
  struct Extent {
    UInt32 start, count;
  } ext[kHFSExtentRecordCount];
  for (UInt32 i = 0; i < kHFSExtentRecordCount; ++i) ext[i] = {mdb.drCTExtRec[i].startBlock, mdb.drCTExtRec[i].blockCount};
  auto fileOffset = [&](UInt64 pos) -> UInt64 {  // position in the catalog file -> image offset
    UInt64 blk = pos / blockSize;
    for (const Extent& e : ext) {
      if (blk < e.count) return firstBlock + (UInt64(e.start) + blk) * blockSize + pos % blockSize;
      blk -= e.count;
    }
    return UInt64(-1);
  };
  auto node = [&](UInt32 n, UInt16 nodeSize) -> const uint8_t* {
    UInt64 off = fileOffset(UInt64(n) * nodeSize);
    return off + nodeSize <= img.size() ? &img[off] : nullptr;
  };
  const uint8_t* header = node(0, 512);
  if (header == nullptr) return keys;
  BTreeHeaderRecord fields;
  ReadHeaderCopy(header + kHeaderRecordOffset, &fields);
  UInt16 nodeSize = fields.nodeSize;
  UInt32 leaf = fields.firstLeafNode;
  for (int guard = 0; leaf != 0 && guard < 100000; ++guard) {
    const uint8_t* nd = node(leaf, nodeSize);
    if (nd == nullptr || NodeKind(nd) != kBTLeafNode) break;
    UInt16 count = NodeRecordCount(nd);
    for (UInt16 i = 0; i < count; ++i) {
      UInt16 off = NodeOffset(nd, nodeSize, i);
      const uint8_t* key = nd + off;
      if (off + kHFSCatalogKeyName + 1 > nodeSize || off + kHFSCatalogKeyName + key[kHFSCatalogKeyName] + 1 > nodeSize)
        return {};
      keys.push_back({GetBE32(key + kHFSCatalogKeyParentID),
                      std::string(reinterpret_cast<const char*>(key + kHFSCatalogKeyName), key[kHFSCatalogKeyName] + 1)});
    }
    leaf = NodeForwardLink(nd);
  }
  return keys;
}

}  // namespace

TEST(RelString, CaseInsensitiveDiacriticalSensitive) {
  EXPECT_EQ(Rel("ABC", "abc"), 0);
  EXPECT_EQ(Rel("\x80pfel", "\x8A" "PFEL"), 0);  // A-diaeresis pairs with a-diaeresis
  EXPECT_EQ(Rel("a b", "a\xCA" "b"), 0);         // the non-breaking space with the space
  EXPECT_LT(Rel("apfel", "\x80pfel"), 0);        // accents sort after the plain letters
  EXPECT_LT(Rel("\x80pfel", "Birne"), 0);       // ... and before the next letter
  EXPECT_LT(Rel("\xA7", "t"), 0);               // sharp s between s and t
  EXPECT_GT(Rel("_x", "Ax"), 0);                 // most punctuation after the letters
  EXPECT_LT(Rel("Zz", "{"), 0);
  EXPECT_LT(Rel("ab", "abc"), 0);
  EXPECT_GT(Rel("b", "abc"), 0);
  EXPECT_NE(Rel("\x87", "\xE7"), 0);  // a-acute has no partner in the original set
  std::string a = P("R\x8E" "sum\x8E"), b = P("resume");
  EXPECT_EQ(RelString(U(a), U(b), false, false), 0);
  EXPECT_NE(RelString(U(a), U(b), true, false), 0);
  EXPECT_TRUE(EqualString(U(a), U(a), true, true));
  EXPECT_EQ(RelString(nullptr, U(b), false, true), -1);
}

// Catalog order written by hfsutils: every adjacent pair of leaf keys sorts
// strictly upwards in our order, and every name it refused as a duplicate is
// equal in our order to one it kept.
TEST(RelString, AgreesWithHfsutilsCatalog) {
  if (!testsupport::HaveProgram("hformat") || !testsupport::HaveProgram("hmkdir"))
    GTEST_SKIP() << "hfsutils not installed";
  testsupport::TempDir dir("relstring");
  std::map<std::string, std::string> env{{"HOME", dir.path()}};
  std::string img = dir / "hfs.img";
  testsupport::WriteFile(img, std::vector<uint8_t>(1600 * 1024, 0));
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Order", img}, "", env).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"hmount", img}, "", env).exitCode, 0);

  std::vector<std::string> names = {
      "Apfel", "apfelmus", "\x80pfel", "\x8A" "rger", "Zebra", "z\x8F" "bre", "\x83" "clair", "\x8E" "clat",
      "\x84" "and\x9C", "na\x95ve", "NAIVE", "\xAF" "re", "\xBF" "l", "\xCE" "uvre", "\x88 la carte",
      "\xCB bient\x99t", "\xCC" "o", "\xD9", "\x9F" "ber", "Uber", "caf\x8E", "CAFE", "cafe_", "cafe`", "10",
      "9", "a b", "a\xCA" "c", "MiXeD", "mixed case", "\xE7" "b", "\x87" "b", "Ab", "aB1"};
  // Every byte but the colon between two letters.
  for (int b = 1; b < 256; ++b)
    if (b != ':') names.push_back(std::string("x") + char(b) + "y");
  // One hmkdir for every name (a process each took seconds): it goes on past
  // a name it refuses, and what it refused is what the catalog lacks.
  std::vector<std::string> mkdir{"hmkdir"};
  for (const std::string& n : names) {
    std::string arg = ":";
    for (char c : n) {
      if (std::strchr("*?[]\\{}", c)) arg += '\\';  // hfsutils' wildcards, taken literally
      arg += c;
    }
    mkdir.push_back(arg);
  }
  testsupport::Run(mkdir, "", env);
  for (const char* inner : {":Apfel:\x80", ":Apfel:a", ":Apfel:A1", ":z\x8F" "bre:\x8F" "t\x8F"})
    ASSERT_EQ(testsupport::Run({"hmkdir", inner}, "", env).exitCode, 0) << inner;
  testsupport::Run({"humount"}, "", env);

  std::vector<CatalogKey> keys = ReadHFSCatalogKeys(testsupport::ReadFile(img));
  ASSERT_GT(keys.size(), names.size());
  std::vector<std::string> refused;
  for (const std::string& n : names) {
    bool listed = false;
    for (const CatalogKey& k : keys) listed |= k.parent == 2 && k.name.substr(1) == n;
    if (!listed) refused.push_back(n);
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    const CatalogKey& a = keys[i - 1];
    const CatalogKey& b = keys[i];
    int order = a.parent != b.parent ? (a.parent < b.parent ? -1 : 1) : RelString(U(a.name), U(b.name), false, true);
    EXPECT_LT(order, 0) << "key " << i << ": " << a.name.substr(1) << " / " << b.name.substr(1);
  }
  ASSERT_FALSE(refused.empty());  // the case pairs among the single bytes
  for (const std::string& n : refused) {
    bool equal = false;
    for (const CatalogKey& k : keys) equal |= k.parent == 2 && Rel(n, k.name.substr(1)) == 0;
    EXPECT_TRUE(equal) << "refused " << n;
  }
}
