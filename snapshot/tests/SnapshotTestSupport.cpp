/*
 * Supplies the snapshot tests with inputs and with the way back from a saved tree to something
 * checkable. MakeExtentsTreeFile builds a B-tree file through ZIOBTree, inserting and then
 * deleting records so that unused nodes lie among used ones. RebuildTree spreads a saved run of
 * packed nodes back to their numbered places, and CheckTreeBytes opens such bytes from a memory
 * store and lets the tree verify itself. The checks here are non-fatal EXPECTs, so a helper can go
 * on, or return an empty vector, after a failure. The process renames itself during static
 * initialisation.
 */
#include "snapshot/tests/SnapshotTestSupport.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/TestSupport.h"

namespace snaptest {

std::string TestProgramName() { return "swtest-" + std::to_string(::getpid()); }

namespace {

// Runs before the tests do.
struct TakeTestProgramName {
  // The kernel keeps 15 characters of a process name; "swtest-" and a seven-digit process number
  // make 14, so the name is not cut.
  TakeTestProgramName() { ::prctl(PR_SET_NAME, TestProgramName().c_str(), 0, 0, 0); }
} gTakeTestProgramName;

}  // namespace

FSSpec SpecIn(const std::string& folder, const char* name) {
  FSRef ref;
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
  FSCatalogInfo info{};
  // The folder's own node ID serves as the parent directory ID in the specification below.
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr), noErr);
  Str255 pascal;
  pascal[0] = UInt8(std::strlen(name));
  std::memcpy(pascal + 1, name, pascal[0]);
  FSSpec spec{};
  OSErr err = FSMakeFSSpec(info.volume, SInt32(info.nodeID), pascal, &spec);
  EXPECT_TRUE(err == noErr || err == fnfErr) << err;
  return spec;
}

ZIO* MemoryStore(const std::vector<UInt8>& bytes) {
  auto* store = new ZHandleIO(0);
  UInt32 moved = 0;
  if (!bytes.empty()) store->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  store->SetPosition(0);
  return store;
}

std::vector<UInt8> StoreBytes(ZIO* store) {
  std::vector<UInt8> bytes(size_t(store->GetLength()));
  UInt32 moved = 0;
  if (!bytes.empty()) store->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  return bytes;
}

namespace {

// File 3 gets blocks 48 to 55, one block per extent: sixteen numbers are set aside for a file and
// eight used, so neighbouring files do not overlap.
void ExtentsRecord(UInt32 fileID, UInt8* record) {
  std::memset(record, 0, kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize);
  PutBE16(record + kHFSPlusExtentKeyLength, kHFSPlusExtentKeyLengthValue);
  record[kHFSPlusExtentKeyForkType] = kDataForkType;
  PutBE32(record + kHFSPlusExtentKeyFileID, fileID);
  PutBE32(record + kHFSPlusExtentKeyStartBlock, 8);
  HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; ++i) extents[i] = {fileID * 16 + i, 1};
  EncodeHFSPlusExtentRecord(extents, record + kHFSPlusExtentKeySize);
}

}  // namespace

std::vector<UInt8> MakeExtentsTreeFile(const std::string& path, UInt32 records, UInt32 holeFrom, UInt32 holeTo) {
  const UInt32 nodeSize = 512, nodes = 8;
  std::vector<UInt8> fresh(size_t(nodeSize) * nodes, 0);
  BuildHeaderNode(fresh.data(), nodeSize, nodes, 10, true, false);
  testsupport::WriteFile(path, fresh);
  {
    const int fd = ::open(path.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    ZIORef file(new ZBSDFileIO(fd, true), false);
    ZIOBTree* raw = nullptr;
    EXPECT_EQ(OpenLargeExtentsTree(&raw, file.Get(), 0), noErr);
    // Declared after file, so the tree is destroyed first, while its store still exists; the file
    // is read back only after both are gone.
    std::unique_ptr<ZIOBTree> tree(raw);
    if (!tree) return {};
    UInt8 record[kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize];
    for (UInt32 id = 1; id <= records; ++id) {
      ExtentsRecord(id, record);
      TreePosition position;
      EXPECT_EQ(tree->Insert(record, sizeof record, &position), noErr) << id;
    }
    for (UInt32 id = holeFrom; id < holeTo; ++id) {
      ExtentsRecord(id, record);
      TreePosition position;
      // A hole reaching past the last record is allowed: IDs not found are skipped.
      if (tree->Search(record, &position, nullptr, nullptr) == noErr) {
        EXPECT_EQ(tree->Delete(position), noErr);
      }
    }
    EXPECT_EQ(tree->Flush(), noErr);
  }
  return testsupport::ReadFile(path);
}

// The nodes run holds used nodes packed one after another. With nodes 0, 1 and 3 used, the third
// node read, at 2 * nodeSize in the run, goes to 3 * nodeSize in the result.
std::vector<UInt8> RebuildTree(KwVolumeSaverFile* reader, KwRun bitmapRun, KwRun nodesRun) {
  UInt8 head[512] = {};
  EXPECT_EQ(reader->ReadRun(nodesRun, 0, head, sizeof head), noErr);
  BTreeHeaderRecord header;
  ReadHeaderCopy(head + kHeaderRecordOffset, &header);
  const UInt32 nodeSize = header.nodeSize;
  const UInt32 total = header.totalNodes;
  if (nodeSize < 512 || total == 0) return {};
  std::vector<UInt8> bitmap((total + 7) / 8);
  EXPECT_EQ(reader->ReadRun(bitmapRun, 0, bitmap.data(), UInt32(bitmap.size())), noErr);
  std::vector<UInt8> tree(size_t(nodeSize) * total, 0);
  UInt64 next = 0;
  for (UInt32 node = 0; node < total; ++node) {
    // Node 0, the header, is read whatever its bit says.
    if (node != 0 && !TestBit(bitmap.data(), node)) continue;
    EXPECT_EQ(reader->ReadRun(nodesRun, next, tree.data() + size_t(node) * nodeSize, nodeSize), noErr) << node;
    next += nodeSize;
  }
  // The run must hold exactly the nodes read above, with nothing left over.
  EXPECT_EQ(next, reader->GetHeader().GetRun(nodesRun).ByteLength());
  return tree;
}

// Returns the opening error or, when the tree opens, the result of its check; leafRecords is left
// alone when opening fails.
OSErr CheckTreeBytes(const std::vector<UInt8>& bytes, bool catalog, bool small, UInt32* leafRecords) {
  ZIORef store(MemoryStore(bytes), false);
  ZIOBTree* raw = nullptr;
  OSErr err;
  if (small)
    err = catalog ? OpenSmallCatalogTree(&raw, store.Get(), 0) : OpenSmallExtentsTree(&raw, store.Get(), 0);
  else
    err = catalog ? OpenLargeCatalogTree(&raw, store.Get(), 0) : OpenLargeExtentsTree(&raw, store.Get(), 0);
  if (err != noErr) return err;
  std::unique_ptr<ZIOBTree> tree(raw);
  if (leafRecords) *leafRecords = tree->GetHeader().leafRecords;
  return tree->Verify(nullptr);
}

}  // namespace snaptest
