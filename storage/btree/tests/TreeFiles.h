// Trees kept in files for tests: fresh tree files, stores over them, trees
// opened over those stores, and a check that what a tree wrote to its file
// reads back as the same tree.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"

namespace btreetest {

// A tree file of `nodes` nodes: a fresh header node, every other node zero.
inline void WriteFreshTreeFile(const std::string& path, ZBTreeRecord* descriptor, UInt32 nodeSize, UInt32 nodes) {
  std::vector<uint8_t> bytes(size_t(nodeSize) * nodes, 0);
  BuildHeaderNode(bytes.data(), nodeSize, nodes, descriptor->GetMaxKeyLength(), descriptor->HasBigKeys(),
                  descriptor->HasVariableIndexKeys());
  testsupport::WriteFile(path, bytes);
}

// A store over the file, with one reference for the caller to release.
inline ZIO* OpenFileStore(const std::string& path, bool writable) {
  const int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  return new ZBSDFileIO(fd, true);
}

// A tree opened over a file (the tree holds the store).
struct FileTree {
  FileTree(const std::string& path, ZBTreeRecord* descriptor, UInt8 cacheSizeClass = 0, UInt16 growth = 8,
           bool writable = true) {
    ZIORef file(OpenFileStore(path, writable), false);
    ZIOBTree* raw = nullptr;
    error = ZIOBTree::Create(&raw, file.Get(), descriptor, cacheSizeClass, growth);
    tree.reset(raw);
  }
  ZIOBTree* operator->() const { return tree.get(); }

  std::unique_ptr<ZIOBTree> tree;
  OSErr error = noErr;
};

// After a flush the file holds the same tree: a second tree opened over it
// reads the same header, map, map node chain and records, and is sound.
inline ::testing::AssertionResult StoredTreeMatches(ZIOBTree& tree, const std::string& path) {
  if (OSErr err = tree.Flush()) return ::testing::AssertionFailure() << "flush: " << err;
  FileTree stored(path, tree.GetRecordDescriptor(), 0, 0, false);
  if (stored.error != noErr) return ::testing::AssertionFailure() << "reopening the file: " << stored.error;
  const BTreeHeaderRecord& a = tree.GetHeader();
  const BTreeHeaderRecord& b = stored.tree->GetHeader();
  if (a.treeDepth != b.treeDepth || a.rootNode != b.rootNode || a.leafRecords != b.leafRecords ||
      a.firstLeafNode != b.firstLeafNode || a.lastLeafNode != b.lastLeafNode || a.nodeSize != b.nodeSize ||
      a.maxKeyLength != b.maxKeyLength || a.totalNodes != b.totalNodes || a.freeNodes != b.freeNodes)
    return ::testing::AssertionFailure() << "stored header differs: total " << b.totalNodes << "/" << a.totalNodes
                                         << " free " << b.freeNodes << "/" << a.freeNodes << " root "
                                         << b.rootNode << "/" << a.rootNode << " records " << b.leafRecords << "/"
                                         << a.leafRecords;
  if (stored.tree->GetMapNodes() != tree.GetMapNodes())
    return ::testing::AssertionFailure() << "stored map node chain differs: " << stored.tree->GetMapNodes().size()
                                         << " nodes, " << tree.GetMapNodes().size() << " in memory";
  for (UInt32 n = 0; n < a.totalNodes; n++)
    if (bool(TestBit(*stored.tree->GetNodeMap(), n)) != bool(TestBit(*tree.GetNodeMap(), n)))
      return ::testing::AssertionFailure() << "stored map bit " << n << " differs";
  ::testing::AssertionResult sound = CheckTreeInvariants(*stored.tree);
  if (!sound) return ::testing::AssertionFailure() << "stored tree: " << sound.message();
  std::vector<std::vector<UInt8>> inMemory, onDisk;
  if (!CollectLeafRecords(tree, &inMemory) || !CollectLeafRecords(*stored.tree, &onDisk))
    return ::testing::AssertionFailure() << "leaf chain unreadable";
  if (inMemory != onDisk) return ::testing::AssertionFailure() << "stored records differ";
  return ::testing::AssertionSuccess();
}

}  // namespace btreetest
