// The direct mode's guard on a volume attached and mounted by hdiutil:
// refused with one alert while the preference is clear, let through once
// it is set; and the mode each kind of view writes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

class CountingWrite : public QXWrite {
 public:
  using QXWrite::QXWrite;
  int alerts = 0;

 protected:
  void ShowMountedAlert() override { ++alerts; }
};

TEST(QXWriteGuard, MountedVolumeRefusedUntilThePreferenceAllowsIt) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("qxguard");
  const std::string image = dir / "guarded.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Guarded"));
  datatest::MountedImage mounted;
  ASSERT_TRUE(datatest::AttachMounted(image, &mounted)) << mounted.output;
  ZMacFsVolume* volume = mounted.volume;
  // A sector of free space in the middle of the volume.
  const UInt64 sector = 8192;
  const std::vector<uint8_t> before = testsupport::ReadFile(image);
  std::vector<uint8_t> data(512, 0xA5);
  {
    QXDevice device(volume, false);
    std::unique_ptr<QXWrite> chosen(QXWrite::CreateForDevice(&device));
    EXPECT_TRUE(chosen->IsDirect()) << "a volume with a device object is written directly";
    ASSERT_NE(volume->GetDevice(), nullptr);

    CountingWrite write(QXWrite::Direct{}, device.GetIO(), 512, volume->GetDevice());
    ASSERT_EQ(gQXPreferences, nullptr);
    EXPECT_EQ(write.Write(data.data(), 512, sector), kQXErrWriteRefused);
    EXPECT_EQ(write.alerts, 1);
    EXPECT_EQ(write.GetPendingCount(), 0u);
    EXPECT_EQ(write.Flush(), noErr);

    QXAppPrefs prefs;
    gQXPreferences = &prefs;
    prefs.Set(kQXPrefWriteMountedVolumes, true);
    // The guard lets it through, and the write reaches the volume's
    // partition.
    EXPECT_EQ(write.Write(data.data(), 512, sector), noErr);
    EXPECT_EQ(write.alerts, 1);
    gQXPreferences = nullptr;
    EXPECT_EQ(datatest::Bytes(image, sector * 512, 512), data);
  }
  volume->Release();
  EXPECT_TRUE(datatest::Detach(mounted));
  // Nothing else of the image changed.
  std::vector<uint8_t> after = testsupport::ReadFile(image);
  ASSERT_EQ(after.size(), before.size());
  std::copy(before.begin() + sector * 512, before.begin() + sector * 512 + 512, after.begin() + sector * 512);
  EXPECT_TRUE(after == before);
}

// Views without a volume object, or whose volume has no device object,
// are written through the queue.
TEST(QXWriteGuard, ViewsWithoutADeviceObjectQueue) {
  testsupport::TempDir dir("qxqueued");
  const std::string image = dir / "plus";
  ASSERT_TRUE(datatest::Newfs(image, 4 << 20, "Queued", false));
  {
    QXDevice whole;
    whole.OpenDeviceStore(datatest::FileStore(image, true), 512, 0, false);
    std::unique_ptr<QXWrite> write(QXWrite::CreateForDevice(&whole));
    EXPECT_FALSE(write->IsDirect());
  }
  ZIO* store = datatest::FileStore(image, true);
  ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true);
  store->Release();
  ASSERT_NE(volume, nullptr);
  {
    QXDevice device(volume, false);
    std::unique_ptr<QXWrite> write(QXWrite::CreateForDevice(&device));
    EXPECT_FALSE(write->IsDirect());
    std::vector<uint8_t> data(512, 0x5A);
    EXPECT_EQ(write->Write(data.data(), 512, 100), noErr);
    EXPECT_EQ(write->GetPendingCount(), 1u);
    EXPECT_EQ(write->Flush(), noErr);
    // Direct mode without a guarded device writes at once, at block x size.
    QXWrite direct(QXWrite::Direct{}, device.GetIO(), 512, nullptr);
    std::vector<uint8_t> other(512, 0x3C);
    EXPECT_EQ(direct.Write(other.data(), 512, 101), noErr);
    EXPECT_EQ(direct.GetPendingCount(), 0u);
  }
  volume->Release();
  EXPECT_EQ(datatest::Bytes(image, 100 * 512, 512), std::vector<uint8_t>(512, 0x5A));
  EXPECT_EQ(datatest::Bytes(image, 101 * 512, 512), std::vector<uint8_t>(512, 0x3C));
}

}  // namespace
