// The folders the preferences and the file utilities ask FindFolder for.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

class FrameworkPrefsFolders : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"prefs-folders"};
};

// Any failure of stat counts as absent, and a link is followed, so a dangling one counts as absent
// too.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Each type is first asked for with the create flag and must still answer fnfErr. Where a path is
// given, the folder is then made by hand and must be found without the flag.
TEST_F(FrameworkPrefsFolders, SystemFoldersAreFoundButNeverMade) {
  struct Case {
    OSType type;
    const char* path;  // under the platform root; null: no such folder here
  };
  const Case cases[] = {
      {kExtensionFolderType, "/System/Library/Extensions"},
      {kFontsFolderType, "/Library/Fonts"},
      {kAppleMenuFolderType, nullptr},
      {kControlPanelFolderType, nullptr},
      {kStartupFolderType, nullptr},
      {kPrintMonitorDocsFolderType, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FSVolumeRefNum vRefNum = 0;
    SInt32 dirID = 0;
    EXPECT_EQ(fnfErr, FindFolder(kOnSystemDisk, c.type, kCreateFolder, &vRefNum, &dirID));
    // A type with no folder here ends after the error check; nothing can be made for it to find.
    if (!c.path) continue;
    EXPECT_FALSE(Exists(root.path() + c.path));
    testsupport::MakeDirs(root.path() + c.path);
    ASSERT_EQ(noErr, FindFolder(kOnSystemDisk, c.type, kDontCreateFolder, &vRefNum, &dirID));
    // The expected ID is reached by another route, from path to FSRef to node ID, so that
    // FindFolder is not checked against itself.
    FSRef ref;
    ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((root.path() + c.path).c_str()), &ref, nullptr));
    FSCatalogInfo info{};
    ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(SInt32(info.nodeID), dirID);
  }
}

TEST_F(FrameworkPrefsFolders, AnotherVolumesPreferencesFolderIsOnlyFound) {
  std::string image = dir / "other.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Other"));
  hfstest::MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  FSVolumeRefNum found = 0;
  SInt32 dirID = 0;
  EXPECT_EQ(fnfErr, FindFolder(volume.vRefNum, kPreferencesFolderType, kCreateFolder, &found, &dirID));
  FSRef probe;
  // Not even the parent may be left behind: a failed search that had made Library on the way would
  // show here.
  EXPECT_NE(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((volume.mountPoint + "/Library").c_str()), &probe,
                                 nullptr));

  FSRef library = hfstest::MakeFolder(volume.root, u"Library");
  FSRef prefs = hfstest::MakeFolder(library, u"Preferences");
  ASSERT_EQ(noErr, FindFolder(volume.vRefNum, kPreferencesFolderType, kDontCreateFolder, &found, &dirID));
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&prefs, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
  // The answer must name the volume that was asked, not the system disk, since a directory ID
  // means something only together with its volume.
  EXPECT_EQ(volume.vRefNum, found);
  EXPECT_EQ(SInt32(info.nodeID), dirID);
}

// With the home on another volume, the system disk's Trash stays on the
// system disk.
TEST_F(FrameworkPrefsFolders, TrashOfTheRootsVolumeLiesOnIt) {
  struct stat shm, tmp;
  // Equal device numbers mean that both paths lie on one file system, where the case under test
  // cannot arise.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(root.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  // mkdtemp writes the final name over the X's, so this has to be a writable array, and it is
  // copied only afterwards.
  char pattern[] = "/dev/shm/prefs-home-XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  std::string home = pattern;
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(nullptr, pw);
  std::string homeLink = root.path() + pw->pw_dir;
  // Only the parent of the home is made, because symlink fails if its own name already exists.
  testsupport::MakeDirs(homeLink.substr(0, homeLink.rfind('/')));
  ASSERT_EQ(0, ::symlink(home.c_str(), homeLink.c_str()));

  FSVolumeRefNum vRefNum = 0;
  SInt32 dirID = 0;
  EXPECT_EQ(noErr, FindFolder(kOnSystemDisk, kTrashFolderType, kCreateFolder, &vRefNum, &dirID));
  // On the root's volume the Trash is a folder per user, named by the user ID: for user 0 it is
  // /.Trashes/0.
  EXPECT_TRUE(Exists(root.path() + "/.Trashes/" + std::to_string(::getuid())));
  EXPECT_FALSE(Exists(home + "/.Trash"));
  testsupport::Run({"rm", "-rf", home});
}

}  // namespace
