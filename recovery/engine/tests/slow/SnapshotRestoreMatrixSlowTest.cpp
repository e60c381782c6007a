// The restore on the snapshot tool's own saves, one damage per row: the
// listing the readers gave when the save was done comes back after files
// were added and deleted and the volume damaged; files unchanged since
// the save read back byte for byte, the restored trees pass our checker,
// and on the sample disk (whose block 0 is overwritten and whose map's
// own entry is given another length in every row) `mmls -t mac` prints
// what it printed at the save. A wrapped volume is written HFS Plus first
// and wrapper last. Three disks saved, listed by the readers and restored
// six times: well over a minute, so among the slow tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMRepair.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "snapshot/VolumeSnapshot.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZUsesProxyIO.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace scanfix;

// Forwards to the device store and keeps the order of the writes.
class WriteLogIO : public ZUsesProxyIO {
 public:
  explicit WriteLogIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    writes.push_back(IORange{GetPosition(), count});
    return ZUsesProxyIO::Write(buffer, count, outCount);
  }
  std::vector<IORange> writes;
};

struct Row {
  SavedDiskKind kind;
  Damage damage;
};

std::string RowName(const Row& row) { return std::string(SavedDiskName(row.kind)) + "/" + DamageName(row.damage); }

bool PatchImage(const std::string& image, UInt64 at, const std::vector<UInt8>& bytes) {
  const int fd = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// Block 0 overwritten; the map's own entry (entry 1) given another length.
bool DamageLowLevel(const std::string& image) {
  std::vector<UInt8> entry = testsupport::ReadFile(image);
  if (entry.size() < 1024) return false;
  entry.assign(entry.begin() + 512, entry.begin() + 1024);
  PutBE32(entry.data() + kPMPartBlkCnt, GetBE32(entry.data() + kPMPartBlkCnt) + 7);
  return PatchImage(image, 0, std::vector<UInt8>(512, 0xA5)) && PatchImage(image, 512, entry);
}

bool IsVolumeFile(const ListedItem& item) {
  if (item.parentID != kHFSRootFolderID) return false;
  for (const unsigned char* name : {kKwVolumeFileName, kKwVolumeFile2Name})
    if (item.name == std::u16string(name + 1, name + 1 + name[0])) return true;
  return false;
}

// The listing at the save against the one now: the same items; a file's
// bytes the same unless it was deleted after the save.
void ExpectSameListing(const SavedVolume& v, const std::vector<ListedItem>& now) {
  std::map<UInt32, const ListedItem*> byID;
  for (const ListedItem& item : now) byID[item.id] = &item;
  EXPECT_EQ(now.size(), v.atSave.items.size());
  for (const ListedItem& saved : v.atSave.items) {
    auto found = byID.find(saved.id);
    if (found == byID.end()) {
      ADD_FAILURE() << Printable(saved.name) << " (" << saved.id << ") is not listed";
      continue;
    }
    const ListedItem& item = *found->second;
    EXPECT_EQ(item.parentID, saved.parentID) << Printable(saved.name);
    EXPECT_EQ(item.kind, saved.kind) << Printable(saved.name);
    EXPECT_EQ(item.name, saved.name) << saved.id;
    // The catalog is saved while the volume file is written at the length
    // it reserved; the tool trims the file after: its record comes back
    // as the save found it.
    if (IsVolumeFile(saved)) continue;
    EXPECT_EQ(item.data.logicalSize, saved.data.logicalSize) << Printable(saved.name);
    EXPECT_EQ(item.rsrc.logicalSize, saved.rsrc.logicalSize) << Printable(saved.name);
    EXPECT_EQ(item.data.extents, saved.data.extents) << Printable(saved.name);
    if (v.deletedIDs.count(saved.id)) continue;
    EXPECT_EQ(item.data.contentHash, saved.data.contentHash) << Printable(saved.name) << " data";
    EXPECT_EQ(item.rsrc.contentHash, saved.rsrc.contentHash) << Printable(saved.name) << " resource fork";
  }
}

class SnapshotRestoreMatrix : public testsupport::ImageDiskTest {
 protected:
  // Searches the volume's saves on the attached disk and restores the
  // current one; with `log`, the device store's writes are recorded.
  void Restore(int number, const SavedVolume& v, WriteLogIO** log);
};

void SnapshotRestoreMatrix::Restore(int number, const SavedVolume& v, WriteLogIO** log) {
  TestRecoveryHost host;
  ZBasicDevice* device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(v.mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(v.mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  OSErr restored = -1;
  {
    JmSnapshotSearch search(volume, driver, nullptr, nullptr, false, device);
    ASSERT_NE(search.GetDeviceIO(), nullptr);
    EXPECT_EQ(search.RunStep(3), noErr);
    if (search.GetFoundFiles() == nullptr) { EXPECT_EQ(search.RunStep(6), noErr); }
    ASSERT_NE(search.GetFoundFiles(), nullptr) << "no save found";
    const VsResult* current = nullptr;
    for (const VsResult& r : *search.GetFoundFiles())
      if (!r.older) current = &r;
    ASSERT_NE(current, nullptr);
    VsResult entry = *current;
    if (log) {
      *log = new WriteLogIO(entry.deviceIO);
      entry.deviceIO->Release();
      entry.deviceIO = *log;
      (*log)->Retain();
    }
    JMRepair repair(entry, volume, device);
    ASSERT_EQ(repair.Open(), noErr);
    restored = repair.Run();
  }
  EXPECT_EQ(restored, noErr);
  EXPECT_TRUE(host.Called("CloseAllVolumes"));
  volume->Release();
  driver->Release();
  device->Release();
}

TEST_F(SnapshotRestoreMatrix, DamagedVolumesComeBackAsTheyWereSaved) {
  const Row rows[] = {
      {SavedDiskKind::kSampleDisk, Damage::kCatalogHeaderZeroed},
      {SavedDiskKind::kSampleDisk, Damage::kIndexNodesZeroed},
      {SavedDiskKind::kSampleDisk, Damage::kBothCatalogFieldsCorrupted},
      {SavedDiskKind::kSampleDisk, Damage::kExtentsHeaderZeroed},
      {SavedDiskKind::kWrapped, Damage::kCatalogHeaderZeroed},
      {SavedDiskKind::kMacOSX, Damage::kCatalogHeaderZeroed},
  };
  std::map<SavedDiskKind, SavedDisk> disks;
  int ran = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(RowName(row));
    std::string problem;
    if (!CanMakeSavedDisk(row.kind, &problem)) continue;
    if (!disks.count(row.kind)) {
      ASSERT_TRUE(MakeSavedDisk(row.kind, dir.path(), 1, true, &disks[row.kind], &problem)) << problem;
    }
    const SavedDisk& disk = disks[row.kind];
    ++ran;

    const std::string image = dir / ("row" + std::to_string(ran) + ".img");
    ASSERT_EQ(testsupport::Run({"cp", "--sparse=always", disk.image, image}).exitCode, 0);
    for (const SavedVolume& v : disk.volumes) {
      DamageReport report;
      ASSERT_TRUE(ApplyDamage(OnImage(v.now, image), row.damage, &report, &problem)) << problem;
    }
    const bool sample = row.kind == SavedDiskKind::kSampleDisk;
    if (sample) {
      ASSERT_TRUE(DamageLowLevel(image));
      ASSERT_NE(Mmls(image), disk.mmls) << "the map's damage does not show";
    }

    const int number = Attach(image);
    ASSERT_GT(number, 0);
    for (const SavedVolume& v : disk.volumes) {
      SCOPED_TRACE(v.atSave.label);
      WriteLogIO* log = nullptr;
      Restore(number, v, row.kind == SavedDiskKind::kWrapped ? &log : nullptr);
      if (log) {
        // Inside the partition: every write of the embedded volume before the first of the wrapper.
        const UInt64 start = v.atSave.partitionOffset, end = start + v.atSave.partitionBytes;
        const UInt64 embeddedStart = v.atSave.VolumeOffset(), embeddedEnd = embeddedStart + v.atSave.volumeBytes;
        bool wrapperWritten = false, plusAfterWrapper = false, plusWritten = false;
        for (const IORange& w : log->writes) {
          if (w.start + w.length <= start || w.start >= end) continue;
          const bool plus = w.start >= embeddedStart && w.start + w.length <= embeddedEnd;
          plusWritten |= plus;
          plusAfterWrapper |= plus && wrapperWritten;
          wrapperWritten |= !plus;
        }
        EXPECT_TRUE(plusWritten && wrapperWritten);
        EXPECT_FALSE(plusAfterWrapper) << "the HFS Plus volume was written after its wrapper";
        log->Release();
      }
    }
    DiskNamespace::Detach(number);

    for (const SavedVolume& v : disk.volumes) {
      SCOPED_TRACE(v.atSave.label);
      FixtureVolume restored;
      ASSERT_TRUE(DescribeVolume(image, v.atSave.partitionOffset, v.atSave.partitionBytes, &restored, &problem))
          << problem;
      std::vector<ListedItem> now;
      ASSERT_TRUE(ListVolume(restored, &now, &problem)) << problem;
      ExpectSameListing(v, now);
      OpenedVolume opened(restored);
      ASSERT_TRUE(opened.ok()) << opened.error();
      ZIOBTree* catalog = nullptr;
      ZIOBTree* extents = nullptr;
      ASSERT_EQ(opened.get()->GetCatalogTree(&catalog, nullptr), noErr);
      ASSERT_EQ(opened.get()->GetExtentsTree(&extents, nullptr), noErr);
      EXPECT_EQ(catalog->Verify(nullptr), noErr);
      EXPECT_EQ(extents->Verify(nullptr), noErr);
    }
    if (sample) { EXPECT_EQ(Mmls(image), disk.mmls); }
    ::unlink(image.c_str());
  }
  if (ran == 0) GTEST_SKIP() << "no saved disk can be made here";
}

}  // namespace
