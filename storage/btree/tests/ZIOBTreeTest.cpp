// Trees kept in files: the open and its refusals, cache sizing, the map
// node chain (loading, scoring, growing past the header's map and past four
// map nodes), the 65,535-node limit, emptying, header writes and swapping
// the file under an open tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/btree/tests/TreeFiles.h"
#include "storage/cache/ZCache.h"
#include "storage/cache/ZCacheFlushAttachment.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZMemoryIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;

namespace {

// Uses EXPECT because ASSERT cannot appear in a function that returns a value. If the open fails,
// fd is -1, pread returns -1, the expectation fails and the caller gets a node of zero bytes. The
// read goes straight to the file, so it sees only what a tree has already written out, not what
// its cache still holds.
std::vector<UInt8> ReadNode(const std::string& path, UInt32 nodeSize, UInt32 node) {
  std::vector<UInt8> bytes(nodeSize);
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, bytes.data(), nodeSize, off_t(node) * nodeSize), ssize_t(nodeSize));
  ::close(fd);
  return bytes;
}

// Overwrites one whole node behind the back of any open tree. A tree that has the node cached
// keeps its old copy, so tests close the tree first or discard the cached node afterwards.
void WriteNode(const std::string& path, UInt32 nodeSize, UInt32 node, const std::vector<UInt8>& bytes) {
  const int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(::pwrite(fd, bytes.data(), nodeSize, off_t(node) * nodeSize), ssize_t(nodeSize));
  ::close(fd);
}

// A failed stat gives 0, so a missing file and an empty one look alike here.
UInt64 FileLength(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? UInt64(info.st_size) : 0;
}

// Shares one key descriptor among the trees of a test. The trees are locals of the test body and
// so are gone before TearDown releases the descriptor.
class IOTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { keys = new NumberKeys(); }
  void TearDown() override { keys->Release(); }

  // Calls with the same name produce the same path. A test that needs two files at once has to
  // pass different names.
  std::string Fresh(UInt32 nodeSize, UInt32 nodes, const char* name = "tree") {
    const std::string path = dir / name;
    WriteFreshTreeFile(path, keys, nodeSize, nodes);
    return path;
  }
  // Inserts the half-open range from..to. A failed ASSERT leaves only this helper, not the calling
  // test, which goes on with a partly filled tree.
  void InsertNumbers(ZBTree* tree, UInt32 from, UInt32 to, UInt32 length = 40) {
    for (UInt32 n = from; n < to; n++) {
      Bytes r = NumberRecord(n, length);
      ASSERT_EQ(tree->Insert(r.data(), length, nullptr), noErr) << n;
    }
  }

  testsupport::TempDir dir;
  NumberKeys* keys = nullptr;
};

// Patches one field at a time in an otherwise good header and expects the open to return the
// matching error and produce no tree.
TEST_F(IOTreeTest, HeadersThatCannotBeOpened) {
  struct Case {
    const char* name;
    UInt32 offset;  // in the header node
    UInt32 value;
    int width;
    OSErr result;
  };
  // The wide values are picked so that cutting them to 16 bits would hide the damage: 0x10001
  // would become node 1, which exists in a 16-node file, and 70000 would become 4464.
  const Case cases[] = {
      {"node size 1536", UInt32(kHeaderRecordOffset) + kHdrNodeSize, 1536, 16, kBTreeErrBadNodeSize},
      {"node size 256", UInt32(kHeaderRecordOffset) + kHdrNodeSize, 256, 16, kBTreeErrBadNodeSize},
      {"node size 0", UInt32(kHeaderRecordOffset) + kHdrNodeSize, 0, 16, kBTreeErrBadNodeSize},
      {"more than 65,535 nodes", UInt32(kHeaderRecordOffset) + kHdrTotalNodes, 70000, 32, kBTreeErrTooManyNodes},
      {"root beyond 16 bits", UInt32(kHeaderRecordOffset) + kHdrRootNode, 0x10001, 32, kBTreeErrTooManyNodes},
  };
  for (const Case& c : cases) {
    // The file is written anew for each case, so the damage from one case does not carry over into
    // the next.
    const std::string path = Fresh(512, 16);
    std::vector<UInt8> header = ReadNode(path, 512, 0);
    if (c.width == 16)
      PutBE16(header.data() + c.offset, UInt16(c.value));
    else
      PutBE32(header.data() + c.offset, c.value);
    WriteNode(path, 512, 0, header);
    FileTree t(path, keys);
    EXPECT_EQ(t.error, c.result) << c.name;
    EXPECT_EQ(t.tree, nullptr) << c.name;
  }
  // Shorter than the header read.
  const std::string path = dir / "short";
  // 100 bytes do not even hold one node of the smallest size used here, so the open must report
  // the end of the file and not judge the header's fields.
  testsupport::WriteFile(path, std::vector<uint8_t>(100, 0));
  FileTree t(path, keys);
  EXPECT_EQ(t.error, eofErr);
}

TEST_F(IOTreeTest, CacheSizeFollowsTheClassTable) {
  struct Case {
    UInt32 nodeSize;
    UInt32 nodes;
    UInt8 cacheSizeClass;
    UInt64 blocks;
  };
  // 3 nodes with class 3 get 3 blocks; 8 nodes of 4 KiB with class 1 get 4
  // (8 / 8 = 1, raised to 4, not above 8).
  const Case cases[] = {{512, 3, 3, 3}, {4096, 8, 1, 4}, {512, 100, 1, 8}, {512, 600, 0, 256}, {2048, 600, 2, 8}};
  for (const Case& c : cases) {
    // Checks the calculation by itself first, then the cache an opened tree really builds from it,
    // so a mistake in either shows up separately.
    EXPECT_EQ(ZIOBTree::WantedCacheBlocks(c.cacheSizeClass, c.nodeSize, c.nodes), c.blocks);
    const std::string path = Fresh(c.nodeSize, c.nodes);
    FileTree t(path, keys, c.cacheSizeClass);
    ASSERT_EQ(t.error, noErr);
    ZCache* cache = t->GetCache();
    // The cache groups blocks into buffers, so its size in blocks is the product of the two
    // counts.
    EXPECT_EQ(UInt64(cache->GetBlocksPerBuffer()) * cache->GetBufferCount(), c.blocks)
        << c.nodeSize << " x " << c.nodes << " class " << int(c.cacheSizeClass);
  }
  const std::string path = Fresh(512, 600);
  FileTree t(path, keys, 0);
  ASSERT_EQ(t.error, noErr);
  ZCache* before = t->GetCache();
  // Class 0 again keeps the cache; class 1 (8 blocks) replaces it.
  EXPECT_EQ(t->SetCacheSize(0), noErr);
  // Compares the pointers: an unchanged class must keep the very same cache object. The old
  // pointer is not used again once the class changes.
  EXPECT_EQ(t->GetCache(), before);
  EXPECT_EQ(t->SetCacheSize(1), noErr);
  EXPECT_EQ(UInt64(t->GetCache()->GetBlocksPerBuffer()) * t->GetCache()->GetBufferCount(), 8u);
  // A refused class must leave the current one in place, which the next line checks by still
  // finding 1.
  EXPECT_EQ(t->SetCacheSize(5), paramErr);
  EXPECT_EQ(t->GetCacheSizeClass(), 1);
}

// Growth by 32 takes the tree from 2040 to 2072 nodes. Nodes 2048 to 2071 have no bit in the
// header's map, so the growth itself must allocate a map node, mark it used and link it from the
// header.
TEST_F(IOTreeTest, GrowingPastTheHeaderMapAddsAMapNode) {
  // 2040 nodes of 512 bytes: the header's map holds 2048 bits.
  const std::string path = Fresh(512, 2040);
  FileTree t(path, keys, 0, 32);
  ASSERT_EQ(t.error, noErr);
  ASSERT_TRUE(t->GetMapNodes().empty());
  ASSERT_EQ(t->Extend(), noErr);
  EXPECT_EQ(t->GetHeader().totalNodes, 2072u);
  EXPECT_EQ(FileLength(path), 2072u * 512);
  ASSERT_EQ(t->GetMapNodes().size(), 1u);
  const BTreeNodeNumber map = t->GetMapNodes()[0];
  EXPECT_FALSE(t->IsNodeFree(map));
  EXPECT_EQ(t->GetHeader().freeNodes, 2072u - 2);  // the header node and the map node
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
  const std::vector<UInt8> header = ReadNode(path, 512, 0);
  EXPECT_EQ(NodeForwardLink(header.data()), map.Value());
  const std::vector<UInt8> node = ReadNode(path, 512, map.Value());
  EXPECT_EQ(NodeKind(node.data()), kBTMapNode);
  EXPECT_EQ(NodeHeight(node.data()), 0);
  EXPECT_EQ(NodeRecordCount(node.data()), 1);
  // The single record runs from 14, just after the node descriptor, to 506. That is 492 bytes or
  // 3936 bits, the number of nodes each 512-byte map node covers.
  EXPECT_EQ(NodeOffset(node.data(), 512, 0), 14);
  EXPECT_EQ(NodeOffset(node.data(), 512, 1), 512 - 6);
  // Records now fill nodes on both sides of the boundary.
  InsertNumbers(t.tree.get(), 0, 3000, 120);
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
}

// Coverage is 2048 + 4 * 3936 = 17,792 nodes with four map nodes. The growth to 17,816 leaves 24
// nodes over, so five map nodes have to be made in a single Extend.
TEST_F(IOTreeTest, MoreThanFourMapNodesAreKeptAndMirrored) {
  // 17,792 nodes fill the header and four map nodes of 512 bytes; one growth
  // from 16 to 17,816 needs a fifth.
  const std::string path = Fresh(512, 16);
  {
    FileTree t(path, keys, 0, 17800);
    ASSERT_EQ(t.error, noErr);
    ASSERT_EQ(t->Extend(), noErr);
    ASSERT_EQ(t->GetHeader().totalNodes, 17816u);
    ASSERT_EQ(t->GetMapNodes().size(), 5u);
    // Six nodes are in use: the header node and the five map nodes.
    EXPECT_EQ(t->GetHeader().freeNodes, 17816u - 6);
    ASSERT_TRUE(StoredTreeMatches(*t.tree, path));
    // A node covered by the fifth map node: its bit reaches the disk.
    const BTreeNodeNumber far(17810);
    ASSERT_EQ(t->MarkNodeUsed(far), noErr);
    ASSERT_EQ(t->Flush(), noErr);
    // A second, read-only tree loads the map from the file, so it shows what was flushed and not
    // what the first tree holds in memory.
    FileTree stored(path, keys, 0, 0, false);
    ASSERT_EQ(stored.error, noErr);
    EXPECT_FALSE(stored->IsNodeFree(far));
    // There is no Flush after this. The tree opened below expects the node to be free, so closing
    // this one has to write the bit out.
    ASSERT_EQ(t->MarkNodeFree(far), noErr);
  }
  FileTree again(path, keys, 0, 32);
  ASSERT_EQ(again.error, noErr);
  EXPECT_EQ(again->GetMapNodes().size(), 5u);
  EXPECT_TRUE(again->IsNodeFree(BTreeNodeNumber(17810)));
  InsertNumbers(again.tree.get(), 0, 200);
  EXPECT_TRUE(StoredTreeMatches(*again.tree, path));
}

// A tree whose map node list a test may shorten.
class ShortListTree : public ZIOBTree {
 public:
  // The constructor is private, so a tree whose open failed never reaches a test. The base class
  // must be named in the call because this static Open hides the inherited one.
  static std::unique_ptr<ShortListTree> Open(ZIO* file, ZBTreeRecord* descriptor) {
    std::unique_ptr<ShortListTree> tree(new ShortListTree(file, descriptor));
    if (tree->ZIOBTree::Open() != noErr) return nullptr;
    return tree;
  }
  // Empties only the list in memory. The header's node count and the file stay as they were, so
  // the tree still has nodes whose map bits it can no longer place.
  void DropMapNodes() { fMapNodes.clear(); }

 private:
  ShortListTree(ZIO* file, ZBTreeRecord* descriptor) : ZIOBTree(file, descriptor, 0, 32) {}
};

TEST_F(IOTreeTest, AMapBitWithNoPlaceOnDiskFailsRatherThanGoingUnrecorded) {
  const std::string path = Fresh(512, 2040);
  {
    FileTree t(path, keys, 0, 32);
    ASSERT_EQ(t->Extend(), noErr);
  }
  ZIORef file(OpenFileStore(path, true), false);
  // Declared after the file and therefore destroyed before it, so the file is still there while
  // the tree closes.
  auto tree = ShortListTree::Open(file.Get(), keys);
  ASSERT_NE(tree, nullptr);
  tree->DropMapNodes();
  // Node 2050 would be bit 2 of the first map node, which is no longer in the list. Node 2047 is
  // the last bit of the header's map and needs no list.
  EXPECT_EQ(tree->NodeMapChanged(BTreeNodeNumber(2050), true), kBTreeErrBadForwardLink);
  EXPECT_EQ(tree->NodeMapChanged(BTreeNodeNumber(2047), true), noErr);  // the header's own map
}

// Each case damages either the link in the header node or the map node it points to. The scored
// cases bracket the limit: a node scoring 8 still passes as a map node, one scoring 6 does not.
TEST_F(IOTreeTest, MapNodeChainsThatAreRefusedOrScored) {
  // A tree of 2072 nodes with one map node, then damaged in several ways.
  const std::string good = Fresh(512, 2040, "good");
  BTreeNodeNumber map;
  {
    FileTree t(good, keys, 0, 32);
    ASSERT_EQ(t->Extend(), noErr);
    // The number is kept outside the block because the tree must be closed before the finished
    // file is read as the template for every case.
    map = t->GetMapNodes()[0];
  }
  const std::vector<UInt8> goodBytes = testsupport::ReadFile(good);
  struct Case {
    const char* name;
    void (*damage)(std::vector<UInt8>& header, std::vector<UInt8>& mapNode, UInt16 map);
    OSErr result;
  };
  // In the case beyond 16 bits the low half of the link is the real map node, so a loader that cut
  // the link short would wrongly accept it. The slot at 512 - 4 holds the offset of record 1,
  // which in a one-record node is the start of free space.
  const Case cases[] = {
      {"link 0", [](std::vector<UInt8>& h, std::vector<UInt8>&, UInt16) { PutBE32(h.data(), 0); },
       kBTreeErrBadForwardLink},
      {"link beyond the tree", [](std::vector<UInt8>& h, std::vector<UInt8>&, UInt16) { PutBE32(h.data(), 5000); },
       kBTreeErrBadForwardLink},
      {"link beyond 16 bits",
       [](std::vector<UInt8>& h, std::vector<UInt8>&, UInt16 m) { PutBE32(h.data(), 0x10000u + m); },
       kBTreeErrBadForwardLink},
      {"a leaf on the chain",
       [](std::vector<UInt8>&, std::vector<UInt8>& n, UInt16) {
         n[kNodeKind] = UInt8(kBTLeafNode);
         n[kNodeHeight] = 1;
         PutBE16(n.data() + 512 - 4, 100);
       },
       kBTreeErrBadForwardLink},
      // Kind 2, height 0, two records, no backward link, free space at
      // N - 6: 2 + 1 + 1 + 3 + 1 = 8, accepted.
      {"two records scoring 8",
       [](std::vector<UInt8>&, std::vector<UInt8>& n, UInt16) {
         PutBE32(n.data() + kNodeBackwardLink, 0);
         PutBE16(n.data() + kNodeRecordCount, 2);
         PutBE16(n.data() + 512 - 4, 512 - 6);
       },
       noErr},
      // Kind 1, height 0, two records: 1 + 1 + 3 + 1 = 6, refused.
      {"a header-like node scoring 6",
       [](std::vector<UInt8>&, std::vector<UInt8>& n, UInt16) {
         n[kNodeKind] = UInt8(kBTHeaderNode);
         PutBE32(n.data() + kNodeBackwardLink, 0);
         PutBE16(n.data() + kNodeRecordCount, 2);
         PutBE16(n.data() + 512 - 4, 512 - 6);
       },
       kBTreeErrBadForwardLink},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "damaged";
    // Restores the undamaged bytes, so each case differs from a good tree only by its own damage.
    testsupport::WriteFile(path, goodBytes);
    std::vector<UInt8> header = ReadNode(path, 512, 0);
    std::vector<UInt8> node = ReadNode(path, 512, map.Value());
    c.damage(header, node, map.Value());
    WriteNode(path, 512, 0, header);
    WriteNode(path, 512, map.Value(), node);
    FileTree t(path, keys);
    EXPECT_EQ(t.error, c.result) << c.name;
  }
  // A chain that loops back to a map node already read: a tree of three map
  // nodes whose last one links to the first.
  const std::string looped = Fresh(512, 16, "looped");
  {
    // Adding the 16 nodes already there gives 2048 + 2 * 3936 + 10 = 9930 nodes. Two map nodes
    // cover 9920, so the last ten call for a third.
    FileTree t(looped, keys, 0, 2048 + 2 * 3936 + 10 - 16);
    ASSERT_EQ(t->Extend(), noErr);
    ASSERT_EQ(t->GetMapNodes().size(), 3u);
  }
  FileTree reading(looped, keys);
  ASSERT_EQ(reading.error, noErr);
  const UInt16 first = reading->GetMapNodes()[0].Value(), last = reading->GetMapNodes()[2].Value();
  // Closes the tree before its file is edited, so it cannot write its cached nodes over the edit.
  reading.tree.reset();
  std::vector<UInt8> lastNode = ReadNode(looped, 512, last);
  PutBE32(lastNode.data(), first);
  WriteNode(looped, 512, last, lastNode);
  // Claim more nodes than the chain covers, so that it is followed on.
  std::vector<UInt8> header = ReadNode(looped, 512, 0);
  // Three map nodes cover 13,856 nodes and the header now claims 13,866. The loader must therefore
  // look for a fourth map node and meets the first one again. With the true total it would stop
  // after the third and never follow the bad link.
  PutBE32(header.data() + UInt32(kHeaderRecordOffset) + kHdrTotalNodes, 2048 + 3 * 3936 + 10);
  WriteNode(looped, 512, 0, header);
  FileTree loop(looped, keys);
  EXPECT_EQ(loop.error, kBTreeErrBadForwardLink);
}

// The first block grows from 16 to 65,530 nodes. A further 32 would make 65,562, while 5 reach
// exactly 65,535.
TEST_F(IOTreeTest, NeverGrowsBeyond65535Nodes) {
  const std::string path = Fresh(512, 16);
  {
    FileTree t(path, keys, 0, 65530 - 16);
    ASSERT_EQ(t->Extend(), noErr);
    ASSERT_EQ(t->GetHeader().totalNodes, 65530u);
  }
  {
    FileTree t(path, keys, 0, 32);
    ASSERT_EQ(t.error, noErr);
    // A copy, not a reference, so the comparisons below would notice a change made by the failed
    // growth.
    const BTreeHeaderRecord before = t->GetHeader();
    // The growth is refused as a whole; the five nodes that would still fit are not taken. The
    // header counts and the file length must all stay put.
    EXPECT_EQ(t->Extend(), kBTreeErrNoFreeNode);
    EXPECT_EQ(t->GetHeader().totalNodes, before.totalNodes);
    EXPECT_EQ(t->GetHeader().freeNodes, before.freeNodes);
    EXPECT_EQ(FileLength(path), 65530u * 512);
  }
  // Up to the limit itself is fine.
  FileTree t(path, keys, 0, 5);
  ASSERT_EQ(t->Extend(), noErr);
  EXPECT_EQ(t->GetHeader().totalNodes, 65535u);
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
}

// Three different causes give the same error, so a caller sees a tree that cannot grow as one that
// has run out of nodes.
TEST_F(IOTreeTest, StoresThatCannotGrow) {
  // No growth increment; a read-only file; a store of fixed length.
  const std::string path = Fresh(512, 16);
  {
    FileTree t(path, keys, 0, 0);
    EXPECT_EQ(t->Extend(), kBTreeErrNoFreeNode);
  }
  {
    FileTree t(path, keys, 0, 8, false);
    EXPECT_FALSE(t->IsWritable());
    EXPECT_EQ(t->Extend(), kBTreeErrNoFreeNode);
  }
  ZIORef file(OpenFileStore(path, true), false);
  // The window covers exactly the 16 nodes of the file. It can be written but not lengthened,
  // which sets it apart from the read-only case above.
  const IORange range = {0, 16 * 512};
  ZMultiRangeIORef window(file.Get(), 1, &range);
  ZIOBTree* raw;
  ASSERT_EQ(ZIOBTree::Create(&raw, window.Get(), keys, 0, 8), noErr);
  std::unique_ptr<ZIOBTree> tree(raw);
  EXPECT_TRUE(tree->IsWritable());
  EXPECT_EQ(tree->Extend(), kBTreeErrNoFreeNode);
  // Filling it runs out of nodes cleanly.
  OSErr err = noErr;
  UInt32 n = 0;
  // At most two records of 200 bytes fit in a 512-byte leaf, so the 15 free nodes hold no more
  // than 30 and the insert fails long before 1000.
  for (; n < 1000 && err == noErr; n++) {
    Bytes r = NumberRecord(n, 200);
    err = tree->Insert(r.data(), 200, nullptr);
  }
  EXPECT_EQ(err, kBTreeErrNoFreeNode);
  // The insert that ran out of nodes must leave a well-formed tree behind, with no half-finished
  // split.
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  // The loop still counts the insert that failed. If record 20 is refused, n ends at 21 and 20
  // records are stored.
  EXPECT_EQ(tree->GetHeader().leafRecords, n - 1);
}

// A file that grows in whole allocation blocks of three nodes, as a
// volume with 1536-byte blocks grows a tree of 512-byte nodes.
class BlockRoundingStore : public ZBSDFileIO {
 public:
  explicit BlockRoundingStore(int fd) : ZBSDFileIO(fd, true) {}
  // Rounds up to a multiple of 1536 and leaves exact multiples alone. A request for 50 nodes,
  // 25,600 bytes, becomes 26,112 bytes, which is 51 nodes.
  OSErr SetLength(UInt64 length) override { return ZBSDFileIO::SetLength((length + 1535) / 1536 * 1536); }
};

TEST_F(IOTreeTest, GrowthTakesEveryNodeTheStoreGave) {
  const std::string path = Fresh(512, 18);
  ZIORef file(new BlockRoundingStore(::open(path.c_str(), O_RDWR)), false);
  ZIOBTree* raw;
  ASSERT_EQ(ZIOBTree::Create(&raw, file.Get(), keys, 0, 32), noErr);
  std::unique_ptr<ZIOBTree> tree(raw);
  ASSERT_EQ(tree->Extend(), noErr);
  EXPECT_EQ(FileLength(path), 51u * 512) << "18 + 32 nodes, rounded up to whole blocks";
  // The count must come from the length the store ended up with, not from the 50 nodes asked for;
  // otherwise the extra node would be in the file but unknown to the map and the header.
  EXPECT_EQ(tree->GetHeader().totalNodes, 51u);
  EXPECT_EQ(tree->GetHeader().freeNodes, 50u);
  // A leaf holds at most four of these records, so 300 need at least 75 leaves. That is more than
  // the 50 free nodes, and the tree has to grow through the rounding store again.
  InsertNumbers(tree.get(), 0, 300, 100);
  ASSERT_EQ(tree->Flush(), noErr);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  EXPECT_EQ(tree->Verify(nullptr), noErr) << "the header's total nodes match the file";
}

TEST_F(IOTreeTest, MakeEmptyKeepsTheMapNodes) {
  const std::string path = Fresh(512, 2040);
  FileTree t(path, keys, 0, 32);
  ASSERT_EQ(t->Extend(), noErr);
  InsertNumbers(t.tree.get(), 0, 500, 100);
  // Opened before the tree is emptied, to show that MakeEmpty also resets an iterator that is
  // already attached instead of leaving it on a freed node.
  ZBTreeIterator iterator(t.tree.get(), true);
  ASSERT_EQ(t->MakeEmpty(), noErr);
  EXPECT_EQ(t->GetHeader().leafRecords, 0u);
  EXPECT_EQ(t->GetHeader().rootNode, 0u);
  // Only the header node and the map node stay in use. Freeing the map node as well would lose the
  // bits for nodes 2048 and up.
  EXPECT_EQ(t->GetHeader().freeNodes, 2072u - 2);
  EXPECT_TRUE(iterator.IsBeforeFirst());
  EXPECT_TRUE(CheckTreeInvariants(*t.tree));
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
  InsertNumbers(t.tree.get(), 0, 50);
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
}

// Compares digests of the whole file, so a stray write to any node would show, not just one to the
// header.
TEST_F(IOTreeTest, HeaderFieldsAreWrittenByMask) {
  const std::string path = Fresh(512, 16);
  FileTree t(path, keys);
  InsertNumbers(t.tree.get(), 0, 5);
  ASSERT_EQ(t->Flush(), noErr);
  const std::string before = testsupport::Sha256(path);
  // Nothing for a mask of 0 or bits above 10.
  EXPECT_EQ(t->WriteHeaderFields(0), noErr);
  // 0xF800 sets bits 11 to 15 only, so the mask names no field and the call succeeds without
  // changing anything.
  EXPECT_EQ(t->WriteHeaderFields(0xF800), noErr);
  ASSERT_EQ(t->Flush(), noErr);
  EXPECT_EQ(testsupport::Sha256(path), before);
  // The key attribute bits follow the tree's flags.
  std::vector<UInt8> header = ReadNode(path, 512, 0);
  // Sets the two key bits, which this tree's own flags have clear, together with the top bit,
  // which the mask does not cover.
  PutBE32(header.data() + UInt32(kHeaderRecordOffset) + kHdrAttributes, 0x80000006);
  WriteNode(path, 512, 0, header);
  // Drops the cached header node so that the tree reads the patched one from the file. With the
  // old copy still cached, the write below would start from the attributes as they were before the
  // patch.
  ASSERT_EQ(t->DiscardNode(BTreeNodeNumber()), noErr);
  EXPECT_EQ(t->WriteHeaderFields(kHdrFieldBigKeys | kHdrFieldVariableIndexKeys), noErr);
  ASSERT_EQ(t->Flush(), noErr);
  // The two key bits are cleared to match the tree, and the top bit survives because only the
  // selected bits are replaced.
  EXPECT_EQ(GetBE32(ReadNode(path, 512, 0).data() + UInt32(kHeaderRecordOffset) + kHdrAttributes), 0x80000000u);
}

TEST_F(IOTreeTest, AnotherFileCanBePutUnderTheTree) {
  const std::string path = Fresh(512, 16);
  FileTree t(path, keys);
  InsertNumbers(t.tree.get(), 0, 20);
  ASSERT_EQ(t->Flush(), noErr);
  const std::string copy = dir / "copy";
  testsupport::WriteFile(copy, testsupport::ReadFile(path));
  const std::string other = Fresh(1024, 16, "other");

  ZIORef wrong(OpenFileStore(other, true), false);
  // The file holds 1024-byte nodes and the tree works with 512, so the swap is refused before the
  // copy is tried.
  EXPECT_EQ(t->SetFile(wrong.Get()), kBTreeErrBadNodeSize);
  ZIORef right(OpenFileStore(copy, true), false);
  ASSERT_EQ(t->SetFile(right.Get()), noErr);
  EXPECT_EQ(t->GetFile(), right.Get());
  // Taken after the swap and before the inserts, so the comparison covers just the writes that
  // must now go to the copy.
  const std::string original = testsupport::Sha256(path);
  InsertNumbers(t.tree.get(), 20, 60);
  EXPECT_EQ(testsupport::Sha256(path), original);  // the old file no longer changes
  EXPECT_TRUE(StoredTreeMatches(*t.tree, copy));
  // The same file again only re-binds the cache.
  EXPECT_EQ(t->SetFile(right.Get()), noErr);
}

// Counts how often a write-back begins, which shows whether the cache in use really knows the
// attachment.
class CountingAttachment : public ZCacheFlushAttachment {
 public:
  OSErr BeginWriteBack() override {
    begins++;
    return noErr;
  }
  OSErr EndWriteBack() override { return noErr; }
  int begins = 0;
};

TEST_F(IOTreeTest, FlushAttachmentSurvivesACacheReplacement) {
  const std::string path = Fresh(512, 600);
  FileTree t(path, keys, 0);
  CountingAttachment* attachment = new CountingAttachment();
  t->SetCacheFlushAttachment(attachment);
  EXPECT_EQ(attachment->GetRefCount(), 3);  // ours, the tree's, the cache's
  EXPECT_EQ(t->GetCacheFlushAttachment(), attachment);
  // Replaces the 256-block cache with one of 8 blocks. The new cache has to be given the
  // attachment by the tree, since the test does not set it again.
  ASSERT_EQ(t->SetCacheSize(1), noErr);
  InsertNumbers(t.tree.get(), 0, 30);
  ASSERT_EQ(t->Flush(), noErr);
  // The records were inserted after the replacement, so their write-back goes through the new
  // cache.
  EXPECT_GT(attachment->begins, 0);
  t->SetCacheFlushAttachment(nullptr);
  // Clearing must drop both the tree's reference and the current cache's. A count above 1 would
  // mean that one of them, or the replaced cache, still holds on.
  EXPECT_EQ(attachment->GetRefCount(), 1);
  attachment->Release();
}

// The reader is opened first and keeps its own copy of the header. The writer closes at the end of
// its block, so its records are in the file before Reload.
TEST_F(IOTreeTest, ReloadReadsWhatAnotherTreeWrote) {
  const std::string path = Fresh(512, 16);
  FileTree reader(path, keys);
  {
    FileTree writer(path, keys);
    InsertNumbers(writer.tree.get(), 0, 100);
  }
  // Still 0: a tree does not notice changes made through another one until it is told to reload.
  EXPECT_EQ(reader->GetHeader().leafRecords, 0u);
  ASSERT_EQ(reader->Reload(), noErr);
  EXPECT_EQ(reader->GetHeader().leafRecords, 100u);
  // Walks the tree after the reload, so nodes cached from the old state would show up as well as a
  // stale header.
  EXPECT_TRUE(CheckTreeInvariants(*reader.tree));
}

}  // namespace
