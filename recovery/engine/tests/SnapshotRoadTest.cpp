// The snapshot road on an attached disk: the snapshot tool saved the
// volume, a folder was deleted and the catalog header zeroed. The search
// finds the saved volume file through the index without the catalog (and
// reads only); the restore puts the saved catalog back, so that the
// deleted folder and its files are listed again and the trees are sound.
#include <gtest/gtest.h>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMRepair.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "platform/resources/ResourceManager.h"
#include "formats/BTreeFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

class SnapshotRoad : public testsupport::ImageDiskTest {};

TEST_F(SnapshotRoad, SearchThenRestoreBringsTheSavedCatalogBack) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the snapshot tool runs as root";
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  scanfix::SnapshotSkipVolume saved;
  std::string problem;
  ASSERT_TRUE(scanfix::MakeSnapshotSkipVolume(dir.path(), 32ull << 20, &saved, &problem)) << problem;
  const std::string image = saved.volume.image;
  const std::string before = testsupport::Sha256(image);

  TestRecoveryHost host;
  const int number = Attach(image);
  ASSERT_GT(number, 0);
  ZBasicDevice* device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  const int mapIndex = 2;
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);

  OSErr restored = -1;
  {
    JmSnapshotSearch search(volume, driver, nullptr, nullptr, false, device);
    ASSERT_NE(search.GetDeviceIO(), nullptr);
    EXPECT_EQ(search.GetVolumeStart(), saved.volume.partitionOffset / 512);
    // The catalog cannot be opened: the name step ends with its error.
    EXPECT_EQ(search.RunStep(2), kBTreeErrBadNodeSize);
    EXPECT_EQ(search.GetFoundFiles(), nullptr);
    EXPECT_EQ(search.RunStep(3), noErr);
    ASSERT_NE(search.GetFoundFiles(), nullptr);
    // One save fills only the current slot's file: the other is unfinished.
    ASSERT_EQ(search.GetFoundFiles()->size(), 1u);
    EXPECT_TRUE(search.GetStateFlags() & JmSnapshotSearch::kIndexFollowed);
    EXPECT_EQ(search.RunStep(6), noErr);
    EXPECT_EQ(search.GetFoundFiles()->size(), 1u);
    EXPECT_EQ(testsupport::Sha256(image), before) << "the search wrote";

    JMRepair repair((*search.GetFoundFiles())[0], volume, device);
    ASSERT_EQ(repair.Open(), noErr);
    restored = repair.Run();
  }
  EXPECT_EQ(restored, noErr);
  EXPECT_TRUE(host.Called("CloseAllVolumes"));
  EXPECT_FALSE(device->IsBusy());
  volume->Release();
  driver->Release();
  device->Release();
  CloseResFile(resources);

  // The saved catalog: the deleted folder and its files are back, the trees sound.
  scanfix::OpenedVolume opened(saved.volume);
  ASSERT_TRUE(opened.ok());
  ZIOBTree* catalog = nullptr;
  ASSERT_EQ(opened.get()->GetCatalogTree(&catalog, nullptr), noErr);
  EXPECT_EQ(catalog->Verify(nullptr), noErr);
  for (UInt32 id : saved.deletedFileIDs) EXPECT_EQ(FindLargeCatalogThread(catalog, id, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(FindLargeCatalogThread(catalog, saved.deletedFolderID, nullptr, nullptr, nullptr), noErr);
  for (UInt32 id : saved.keptIDs) EXPECT_EQ(FindLargeCatalogThread(catalog, id, nullptr, nullptr, nullptr), noErr);
  ZIOBTree* extents = nullptr;
  ASSERT_EQ(opened.get()->GetExtentsTree(&extents, nullptr), noErr);
  EXPECT_EQ(extents->Verify(nullptr), noErr);
}

}  // namespace
