// The folder window and its measurement on host folders: every depth
// counted once, symbolic links never followed, a folder bound into itself
// not walked again, sizes past 4 GiB summed in 64 bits, and a save that
// changes only the flags the window shows.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infowindows/FileInfoMeasure.h"
#include "infowindows/InfoWindows.h"
#include "infowindows/ZFolderInfo.h"
#include "infowindows/tests/InfoFileSupport.h"
#include "foundation/NumberFormatting.h"

namespace {

using namespace infofile;

class InfoFileFolder : public InfoFileFixture {
 protected:
  FSRef RefOf(const std::string& path) {
    FSRef ref;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr));
    return ref;
  }
  static UInt64 Physical(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? UInt64(st.st_blocks) * 512 : 0;
  }
  static UInt64 Logical(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? UInt64(st.st_size) : 0;
  }
  // top: a; sub: b (with a resource fork), link -> top, link to b; sub/deep:
  // c, 5 GiB and sparse.
  void MakeTree() {
    top = dir / "top";
    ::mkdir(top.c_str(), 0755);
    ::mkdir((top + "/sub").c_str(), 0755);
    ::mkdir((top + "/sub/deep").c_str(), 0755);
    testsupport::WriteFile(top + "/a", std::string(10, 'a'));
    testsupport::WriteFile(top + "/sub/b", std::string("bbb"));
    ASSERT_EQ(0, appledouble::WriteWholeResourceFork(top + "/sub/b", std::vector<uint8_t>(300, 7)));
    testsupport::WriteFile(top + "/sub/deep/c", std::string());
    ASSERT_EQ(0, ::truncate((top + "/sub/deep/c").c_str(), kBig));
    ASSERT_EQ(0, ::symlink("..", (top + "/sub/link").c_str()));
    ASSERT_EQ(0, ::symlink("b", (top + "/sub/link-b").c_str()));
    expectedLogical = 10 + 3 + 300 + kBig + Logical(top + "/sub/link") + Logical(top + "/sub/link-b");
    expectedPhysical = Physical(top + "/a") + Physical(top + "/sub/b") + 512 + Physical(top + "/sub/deep/c") +
                       Physical(top + "/sub/link") + Physical(top + "/sub/link-b");
  }

  static constexpr UInt64 kBig = 5ull << 30;
  std::string top;
  UInt64 expectedLogical = 0;
  UInt64 expectedPhysical = 0;
};

TEST_F(InfoFileFolder, MeasuresEveryDepthOnceWithoutFollowingLinks) {
  MakeTree();
  FolderContentTotals totals;
  int spins = 0;
  static int* counter = nullptr;
  counter = &spins;
  ASSERT_EQ(noErr, MeasureFolderTree(RefOf(top), &totals, [] { ++*counter; }));
  EXPECT_EQ(5u, totals.files) << "a, b, c and the two links";
  EXPECT_EQ(2u, totals.folders);
  EXPECT_EQ(expectedLogical, totals.logicalBytes) << "64-bit sums";
  EXPECT_EQ(expectedPhysical, totals.physicalBytes);
  EXPECT_EQ(7, spins) << "one turn for every item";

  // The window shows the same totals: exact bytes with the layout's text.
  auto* w = Open<ZFolderInfo>(kFolderInfoLayoutID, SpecOf(top));
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(std::to_string(expectedLogical) + " bytes used", PaneText(w, kInfoSizePaneID));
  Str255 physical;
  FormatByteSize(expectedPhysical, physical);
  ASSERT_GT(physical[0], 0);
  EXPECT_EQ(Text(physical) + " on disk", PaneText(w, kInfoSecondSizePaneID));
  EXPECT_EQ("5", PaneText(w, kInfoFileCountPaneID));
  EXPECT_EQ("2", PaneText(w, kInfoFolderCountPaneID));
  EXPECT_FALSE(w->IsChanged());
}

// A folder bound into itself (a bind mount in a mount namespace of a child
// process) is met again with a new node ID: its device and inode stop the
// walk there.
TEST_F(InfoFileFolder, FolderBoundIntoItselfIsNotWalkedAgain) {
  MakeTree();
  ::mkdir((top + "/sub/again").c_str(), 0755);
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    ::alarm(20);
    UInt64 out[3] = {0, 0, 0};
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(top.c_str(), (top + "/sub/again").c_str(), nullptr, MS_BIND, nullptr) == 0) {
      FolderContentTotals totals;
      FSRef ref;
      out[0] = 1;
      if (FSPathMakeRef(reinterpret_cast<const UInt8*>(top.c_str()), &ref, nullptr) == noErr &&
          MeasureFolderTree(ref, &totals) == noErr) {
        out[1] = totals.folders;
        out[2] = totals.files;
      }
    }
    (void)!::write(fds[1], out, sizeof out);
    ::_exit(0);
  }
  ::close(fds[1]);
  UInt64 out[3] = {0, 0, 0};
  const ssize_t got = ::read(fds[0], out, sizeof out);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the walk did not end";
  ASSERT_EQ(ssize_t(sizeof out), got);
  if (out[0] == 0) GTEST_SKIP() << "no bind mounts here (needs root)";
  EXPECT_EQ(3u, out[1]) << "sub, deep and the bound folder, counted once and not entered";
  EXPECT_EQ(5u, out[2]);
}

TEST_F(InfoFileFolder, SaveChangesOnlyTheShownFlags) {
  top = dir / "kept";
  ::mkdir(top.c_str(), 0755);
  FSRef ref = RefOf(top);
  FSCatalogInfo info{};
  const UInt16 unshown = 0x000E | 0x0020 | kIsAlias;
  PutBE16(info.finderInfo + 8, unshown | kIsInvisible);
  ASSERT_EQ(noErr, FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info));

  auto* w = Open<ZFolderInfo>(kFolderInfoLayoutID, SpecOf(top));
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1, w->FindPaneByID(kInfoInvisibleBoxID)->GetValue());
  w->FindPaneByID(kInfoInvisibleBoxID)->SetValue(0);
  w->FindPaneByID(kInfoBundleBoxID)->SetValue(1);
  w->FindPaneByID(kInfoCustomIconBoxID)->SetValue(1);
  EXPECT_TRUE(w->IsChanged()) << "the check boxes send 'InfC'";
  uitest::SpyListener spy;
  w->AddListener(&spy);
  ASSERT_TRUE(w->SaveChanges());
  EXPECT_EQ(std::vector<MessageT>{msg_InfoChanged}, spy.Messages());
  const std::vector<UInt8> finder = CompanionFinderInfo(top);
  ASSERT_EQ(32u, finder.size());
  EXPECT_EQ(unshown | kHasBundle | kHasCustomIcon, GetBE16(&finder[8]));
}

}  // namespace

namespace {

using namespace infofile;

// A folder gone since its window was loaded fails the save with the alert
// (no exception leaves the Save command), and the window stays changed.
TEST_F(InfoFileFolder, SaveOfAFolderGoneSinceLoadFails) {
  top = dir / "gone";
  ::mkdir(top.c_str(), 0755);
  auto* w = Open<ZFolderInfo>(kFolderInfoLayoutID, SpecOf(top));
  ASSERT_NE(nullptr, w);
  w->FindPaneByID(kInfoInvisibleBoxID)->SetValue(1);
  ASSERT_EQ(0, ::rmdir(top.c_str()));
  EXPECT_FALSE(SaveByCommand(w));
  ASSERT_EQ(1u, alertTexts.size());
  EXPECT_NE(std::string::npos, alertTexts[0].find(InfoString(kInfoStrSaveFailed)));
}

}  // namespace
