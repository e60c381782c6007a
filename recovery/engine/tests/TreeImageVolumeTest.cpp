// The image writer on real volumes: every leaf record of a volume's catalog
// and extents trees goes into a scratch tree (in shuffled order, so that its
// node numbers are nothing like the volume's), and the scratch trees are
// written as images over the volume's own catalog and extents files on a
// copy. The independent readers (sleuthkit for HFS Plus, hfsutils for HFS)
// must then see the same folders, files and forks as before, and the tree
// checker must find nothing on either tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "recovery/engine/tests/TestCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

struct DeleteTree {
  void operator()(ZBTree* t) const { delete t; }
};
typedef std::unique_ptr<ZBTree, DeleteTree> TreeHolder;

ZMacFsVolume* OpenVolume(ZIO* store, bool plus) {
  if (plus) {
    ZHFSPlusVolume* v = nullptr;
    EXPECT_EQ(ZHFSPlusVolume::CreateOnIO(&v, store), noErr);
    return v;
  }
  ZHFSVolume* v = nullptr;
  EXPECT_EQ(ZHFSVolume::CreateOnIO(&v, store), noErr);
  return v;
}

// Every leaf record of a volume tree, in a fresh memory tree of the same
// node size and key descriptor, inserted in shuffled order.
TreeHolder ScratchCopy(ZIOBTree* source) {
  std::vector<std::vector<UInt8>> records;
  ZBTreeIterator it(source);
  UInt8* record;
  UInt32 length;
  while (it.Next(&record, &length)) records.emplace_back(record, record + length);
  std::shuffle(records.begin(), records.end(), std::mt19937(UInt32(records.size())));
  ZMemoryBTree* raw = nullptr;
  EXPECT_EQ(ZMemoryBTree::Create(&raw, source->GetRecordDescriptor(), 32, source->GetNodeSize(), 0, 32, 3), noErr);
  TreeHolder tree(raw);
  for (const std::vector<UInt8>& r : records) {
    OSErr err = tree->Insert(r.data(), UInt32(r.size()), nullptr);
    EXPECT_EQ(err, noErr);
    if (err) break;
  }
  EXPECT_EQ(tree->GetLeafRecordCount(), records.size());
  return tree;
}

struct TreeFacts {
  SInt16 depth = 0;
  UInt32 leafRecords = 0;
};

// Rewrites both trees of the volume image in place; the source trees' depth
// and record counts.
void RewriteTrees(const std::string& path, bool plus, TreeFacts* catalogFacts) {
  TestRecoveryHost host;
  TestCatalogRebuild rebuild;
  ZIORef file(btreetest::OpenFileStore(path, true), false);
  ZVolumeRef volume(OpenVolume(file.Get(), plus));
  ZMacFsVolume* v = static_cast<ZMacFsVolume*>(volume.Get());
  ASSERT_NE(v, nullptr);
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  ASSERT_EQ(v->GetCatalogTree(&catalog, nullptr), noErr);
  ASSERT_EQ(v->GetExtentsTree(&extents, nullptr), noErr);
  catalogFacts->depth = catalog->GetHeader().treeDepth;
  catalogFacts->leafRecords = catalog->GetLeafRecordCount();
  TreeHolder newCatalog = ScratchCopy(catalog);
  TreeHolder newExtents = ScratchCopy(extents);
  v->CloseTrees();

  ZIO* store = nullptr;
  ASSERT_EQ(v->OpenExtentsFile(&store, true), noErr);
  ZIORef extentsFile;
  extentsFile.Adopt(store);
  EXPECT_EQ(rebuild.WriteTreeImage(newExtents.get(), store, store->GetLength()), noErr);
  ASSERT_EQ(v->OpenCatalogFile(&store, true), noErr);
  ZIORef catalogFile;
  catalogFile.Adopt(store);
  EXPECT_GE(store->GetLength(), rebuild.TreeImageBytes(newCatalog.get()));
  EXPECT_EQ(rebuild.WriteTreeImage(newCatalog.get(), store, store->GetLength()), noErr);
}

// The checker on both trees of a volume image.
void ExpectSoundTrees(const std::string& path, bool plus) {
  ZIORef file(btreetest::OpenFileStore(path, false), false);
  ZVolumeRef volume(OpenVolume(file.Get(), plus));
  ZMacFsVolume* v = static_cast<ZMacFsVolume*>(volume.Get());
  ASSERT_NE(v, nullptr);
  ZIO* store = nullptr;
  ASSERT_EQ(v->OpenCatalogFile(&store, false), noErr);
  ZIORef catalog;
  catalog.Adopt(store);
  ASSERT_EQ(v->OpenExtentsFile(&store, false), noErr);
  ZIORef extents;
  extents.Adopt(store);
  ZBTreeRecord* catalogKeys = plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                                   : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared());
  ZBTreeRecord* extentsKeys = plus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                                   : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared());
  EXPECT_TRUE(btreetest::CheckerFindsNothing(catalog.Get(), catalogKeys));
  EXPECT_TRUE(btreetest::CheckerFindsNothing(extents.Get(), extentsKeys));
  catalogKeys->Release();
  extentsKeys->Release();
}

bool HaveReaders(bool plus) { return plus ? hfstest::HaveSleuthkit() : hfstest::HaveHfsutils(); }

// Rewrites a copy of the volume image and compares the readers' views.
void ExpectSameVolumeAfterRewrite(const std::string& original, bool plus, const std::string& scratch,
                                  TreeFacts* facts = nullptr) {
  const std::string copy = scratch + "/rewritten.img";
  testsupport::WriteFile(copy, testsupport::ReadFile(original));
  const auto before = hfstest::ReadersView(original, plus, "");
  ASSERT_FALSE(before.empty());
  TreeFacts local;
  RewriteTrees(copy, plus, facts ? facts : &local);
  ExpectSoundTrees(copy, plus);
  hfstest::ExpectSameView(before, hfstest::ReadersView(copy, plus, ""), "after the rewrite");
  // The images differ from the volume's own trees: the test rewrote something.
  EXPECT_NE(testsupport::Sha256(copy), testsupport::Sha256(original));
}

TEST(TreeImageVolume, SampleDiskVolumes) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the sample disk is filled through mounted volumes";
  if (!HaveReaders(true) || !HaveReaders(false)) GTEST_SKIP() << "no sleuthkit or hfsutils";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("image-sample");
  const std::string image = dir / "sample.img";
  std::vector<SampleVolume> volumes;
  std::string problem;
  ASSERT_EQ(MakeSampleDisk(image, SampleDiskOptions(), &volumes, &problem), noErr) << problem;
  ASSERT_EQ(volumes.size(), 2u);
  const std::vector<uint8_t> all = testsupport::ReadFile(image);
  for (const SampleVolume& v : volumes) {
    SCOPED_TRACE(v.name);
    const std::string part = dir / (v.hfsPlus ? "plus.img" : "hfs.img");
    testsupport::WriteFile(part, std::vector<uint8_t>(all.begin() + v.startBytes,
                                                      all.begin() + v.startBytes + v.lengthBytes));
    testsupport::TempDir scratch("image-sample-volume");
    ExpectSameVolumeAfterRewrite(part, v.hfsPlus, scratch.path());
  }
}

TEST(TreeImageVolume, MacOSXFixture) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!HaveReaders(true)) GTEST_SKIP() << "no sleuthkit";
  testsupport::TempDir dir("image-fixture");
  ExpectSameVolumeAfterRewrite(testsupport::SharedFixture("mac-hfsplus.raw"), true, dir.path());
}

// A few thousand files: a catalog three levels deep, so that index nodes
// above index nodes are renumbered too.
TEST(TreeImageVolume, ThreeLevelCatalog) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "mounting needs root or the helper tool";
  if (!HaveReaders(true)) GTEST_SKIP() << "no sleuthkit";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("image-deep");
  const std::string image = dir / "deep.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 64 << 20, "Deep"));
  {
    hfstest::MountedImage mounted(image);
    ASSERT_TRUE(mounted.ok());
    for (int f = 0; f < 4; f++) {
      FSRef folder = hfstest::MakeFolder(mounted.root, hfstest::U("Folder " + std::to_string(f)));
      for (int i = 0; i < 500; i++) {
        const std::string name = "A file with a longish name, number " + std::to_string(i);
        if (i % 50 == 0)
          hfstest::MakeFile(folder, hfstest::U(name), "data of " + name, i % 100 == 0 ? "rsrc" : "");
        else
          hfstest::MakeFile(folder, hfstest::U(name));
      }
    }
  }
  // Thousands of empty files: the listing and inode numbers whole, the
  // contents of the files that have any.
  const std::string copy = dir / "rewritten.img";
  testsupport::WriteFile(copy, testsupport::ReadFile(image));
  TreeFacts facts;
  RewriteTrees(copy, true, &facts);
  ExpectSoundTrees(copy, true);
  const std::map<std::string, UInt32> before = hfstest::FlsPaths(image), after = hfstest::FlsPaths(copy);
  EXPECT_GT(before.size(), 2000u);
  EXPECT_EQ(before, after);
  // Every data fork through one tsk_recover run per image (a reader run
  // per file costs more than the rest of the test); resource forks by icat
  // of the copy, against what was written. The trees' own files, which the
  // rewrite changes, are left out.
  auto userData = [&](const std::string& from, const char* scratchName) {
    testsupport::TempDir scratch(scratchName);
    std::map<std::string, std::string> data = hfstest::RecoverAll(from, scratch.path());
    std::erase_if(data, [&](const auto& entry) { return before.count(entry.first) == 0; });
    return data;
  };
  const std::map<std::string, std::string> dataBefore = userData(image, "image-deep-before"),
                                           dataAfter = userData(copy, "image-deep-after");
  EXPECT_EQ(dataAfter.size(), dataBefore.size());
  EXPECT_TRUE(dataAfter == dataBefore) << "data forks differ after the rewrite";
  int read = 0;
  for (const auto& [path, inode] : before) {
    if (path.find("number ") == std::string::npos) continue;
    const int number = std::stoi(path.substr(path.find("number ") + 7));
    if (number % 50 != 0) continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto data = dataAfter.find(path);
    EXPECT_EQ(data == dataAfter.end() ? std::string("<absent>") : data->second, "data of " + name) << path;
    EXPECT_EQ(hfstest::Icat(copy, inode, true), number % 100 == 0 ? "rsrc" : "") << path;
    read++;
  }
  EXPECT_EQ(read, 40);
  EXPECT_GE(facts.depth, 3);
  EXPECT_GT(facts.leafRecords, 4000u);
}

}  // namespace
