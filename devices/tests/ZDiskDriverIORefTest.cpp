// The holder of a partition driver's store: made for a volume ID or over a
// device object, holding the only reference to the store.
#include <gtest/gtest.h>

#include "devices/ZDiskDriverIORef.h"

namespace {

TEST(ZDiskDriverIORef, HoldsAStoreForAVolumeIDOrOverADevice) {
  ZBlockedDevice* driver = nullptr;
  {
    ZDiskDriverIORef byID(0xEE030000u, 0);
    ASSERT_NE(byID.Get(), nullptr);
    EXPECT_EQ(byID->GetRefCount(), 1);
    driver = byID->GetDevice();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetIDWord(), 0xEE030000u);
    driver->Retain();

    ZDiskDriverIORef overDevice(driver);
    ASSERT_NE(overDevice.Get(), nullptr);
    EXPECT_EQ(overDevice->GetRefCount(), 1);
    EXPECT_EQ(overDevice->GetDevice(), driver);
    EXPECT_EQ(driver->GetRefCount(), 3);  // ours and the two stores'
  }
  // Both stores are gone with their holders, and with them their references.
  EXPECT_EQ(driver->GetRefCount(), 1);
  driver->Release();

  // Neither an ID nor an entry: a store without a device.
  ZDiskDriverIORef none(0, 0);
  ASSERT_NE(none.Get(), nullptr);
  EXPECT_EQ(none->GetDevice(), nullptr);
  EXPECT_EQ(none->GetLength(), 0u);
}

}  // namespace
