/*
 * Tests the client side of the private file system: loading and mounting it, holding its in-use
 * file, and unloading it again. Loading goes through the real helper tool in a temporary platform
 * root, and the tests look at the real folder behind the mount. Other holders and other loaders
 * are played by the test itself, with a second descriptor or a lock. The last tests cover mount
 * markers and the building of private paths.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/PrivateFsClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "foundation/ErrnoToOSErr.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/SystemActions.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Prepares a root with the real tool and an extension bundle that holds just an Info.plist with
// the identifier.
class PrivateFsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    HelperShutdown();
    helpertest::InstallTool(root.path(), helpertest::RealHelperBinary());
    std::string bundle = root.MakeDir("/System/Library/Extensions/vekfs.kext/Contents");
    testsupport::WriteFile(bundle + "/Info.plist",
                           "<plist><dict><key>CFBundleIdentifier</key><string>com.calverin.kext.vekfs</string>"
                           "</dict></plist>");
  }
  void TearDown() override {
    // A test may end with the file system mounted, so it is unloaded while the root still exists.
    // The load wait outlives a test too, and one test lowers it to 200.
    PrivateFsUnload();
    HelperShutdown();
    PrivateFsSetLoadWait(20000);
  }
  testsupport::ScopedPlatformRoot root;
};

TEST_F(PrivateFsClient, LoadsOnceHoldsTheInUseFileAndStaysWhileOthersUseIt) {
  EXPECT_FALSE(PrivateFsIsMounted());
  ASSERT_EQ(PrivateFsEnsureLoaded(), noErr);
  EXPECT_TRUE(PrivateFsIsMounted());
  EXPECT_GE(PrivateFsInUseDescriptor(), 0);
  EXPECT_TRUE(IsKextLoaded(PrivateFsFolder::kExtensionIdentifier));
  struct stat st;
  ASSERT_EQ(::stat(PrivateFsFolder::RealFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  EXPECT_EQ(PrivateFsEnsureLoaded(), noErr);  // already mounted: nothing more

  // Another program still holds the in-use file: unloading leaves it mounted.
  int other = seam::open((std::string(kPrivateFsFolder) + "/vekfsLk").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // Unloading succeeds even though the file system stays mounted: the client gives up its own
  // descriptor and leaves the rest to the other holder.
  EXPECT_EQ(PrivateFsUnload(), noErr);
  EXPECT_EQ(PrivateFsInUseDescriptor(), -1);
  EXPECT_TRUE(PrivateFsIsMounted());
  seam::close(other);
  // The client has no descriptor left by now, yet a second unload still removes the mount, its
  // folder and the extension once the other holder is gone.
  EXPECT_EQ(PrivateFsUnload(), noErr);
  EXPECT_FALSE(PrivateFsIsMounted());
  EXPECT_NE(::lstat(PrivateFsFolder::RealFolder().c_str(), &st), 0);
  EXPECT_FALSE(IsKextLoaded(PrivateFsFolder::kExtensionIdentifier));
}

TEST_F(PrivateFsClient, AnExistingFolderIsCorrectedBeforeMounting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  std::string folder = PrivateFsFolder::RealFolder();
  // The folder starts with the wrong owner and mode, and loading must correct both instead of
  // failing because it exists.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(PrivateFsEnsureLoaded(), noErr);
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
}

TEST_F(PrivateFsClient, ALoaderWaitsForAnotherAndGivesUpAfterTheWait) {
  if (geteuid() != 0) GTEST_SKIP() << "the lock belongs to root loads";
  // Opening the lock file creates the file but not its folder, so an update that changes nothing
  // runs first to have the state folder in place.
  DiskTable::Update([](DiskTableData&) { return 0; });
  std::string lockPath = DiskTable::StateDir() + "/vekfs.loadlock";
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  // A flock lock belongs to the open file, not to the process, so this descriptor shuts out the
  // loader even though both are in one process.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  PrivateFsSetLoadWait(200);
  EXPECT_EQ(PrivateFsEnsureLoaded(), ErrnoToOSErr(1));
  EXPECT_FALSE(PrivateFsIsMounted());
  // The other loader finished (and mounted): the waiter then finds it mounted.
  ASSERT_EQ(PrivateFsFolder::LoadAndMount(), 0);
  ::close(lock);
  EXPECT_EQ(PrivateFsEnsureLoaded(), noErr);
  EXPECT_GE(PrivateFsInUseDescriptor(), 0);
}

TEST_F(PrivateFsClient, MarkersAreMadeWithoutFollowingLinksOrTruncating) {
  ASSERT_EQ(TouchMountMarker("disk2s3"), 0);
  std::string folder = root.path() + kMountMarkerFolder;
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The marker now has four bytes. Touching it again must leave them, which opening with
  // truncation would not.
  testsupport::WriteFile(folder + "/disk2s3", "kept");
  ASSERT_EQ(TouchMountMarker("disk2s3"), 0);
  EXPECT_EQ(testsupport::ReadFile(folder + "/disk2s3").size(), 4u);

  testsupport::TempDir elsewhere;
  std::string victim = elsewhere / "victim";
  testsupport::WriteFile(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), (folder + "/disk4").c_str()), 0);
  // The marker's name is a link to a file outside the folder. The call must fail, and the eight
  // bytes of that file must stay.
  EXPECT_EQ(TouchMountMarker("disk4"), darwin::kELOOP);
  EXPECT_EQ(testsupport::ReadFile(victim).size(), 8u);
  EXPECT_EQ(TouchMountMarker("../etc/passwd"), darwin::kEINVAL);
}

TEST(PrivateFsPaths, LeavesOfMountPointsAndTheCallsWithoutAnExtension) {
  char path[256];
  ASSERT_EQ(PrivateVolumePathOfMountPoint("/", "whole", path), noErr);
  EXPECT_STREQ(path, "/.com_calverin_vekfs_private/#root#/whole");
  ASSERT_EQ(PrivateVolumePathOfMountPoint("/Volumes/Data", "catalog", path), noErr);
  EXPECT_STREQ(path, "/.com_calverin_vekfs_private/Data/catalog");
  // The name does not fit: the private folder with its slash takes 29 characters, the volume 250
  // and "/whole" 6, which makes 285 for a buffer of 256.
  EXPECT_EQ(PrivateVolumePathOfMountPoint(("/Volumes/" + std::string(250, 'x')).c_str(), "whole", path), paramErr);

  // No extension is loaded here. These calls report by -1 and errno, with Darwin numbers, and not
  // by an OSErr.
  EXPECT_EQ(PrivateFsControl(nullptr, 0, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(errno, darwin::kENOENT);
  EXPECT_EQ(PrivateFsIoctlGetStatus(0, nullptr), -1);
  EXPECT_EQ(errno, darwin::kENOTTY);
}

}  // namespace
