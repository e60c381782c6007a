// File and folder wipes through the File Manager over the suite's HFS
// back-end, on volumes hfsutils wrote (HFS) and on a copy of the Mac OS X
// fixture (HFS Plus), read back with hfsutils and sleuthkit: every fork's
// bytes, the slack past a file's end and the file itself are gone; locked
// items stay and fold into one result; chains of folders of any depth go
// whole; the snapshot index is refused; a
// cancel gives the file its name, creator and type back; a symbolic link is
// wiped as the small file it is, never the item it names.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"

namespace {

using namespace wipetest;

const std::string kDataMarker = "HALVIK-DATA-FORK-MARKER:";
const std::string kRsrcMarker = "HALVIK-RSRC-FORK-MARKER:";
const std::string kForkSlackMarker = "HALVIK-SLACK-MARKER:";
const std::string kKeptMarker = "HALVIK-KEPT-FILE:";

FInfo InfoOf(FSVolumeRefNum vRefNum, SInt32 dirID, const std::string& name) {
  FSSpec spec{};
  FInfo info{};
  EXPECT_EQ(FSMakeFSSpec(vRefNum, dirID, P(name).data(), &spec), noErr) << name;
  EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr) << name;
  return info;
}

bool Exists(FSVolumeRefNum vRefNum, SInt32 dirID, const std::string& name) {
  FSSpec spec{};
  return FSMakeFSSpec(vRefNum, dirID, P(name).data(), &spec) == noErr;
}

SInt32 FolderID(FSVolumeRefNum vRefNum, SInt32 parent, const std::string& name) {
  std::vector<UInt8> n = P(name);
  n.resize(256);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = n.data();
  pb.dirInfo.ioVRefNum = vRefNum;
  pb.dirInfo.ioDrDirID = parent;
  EXPECT_EQ(PBGetCatInfoSync(&pb), noErr) << name;
  return pb.dirInfo.ioDrDirID;
}

// An HFS volume by hformat holding, through hcopy:
//   Secret   600 bytes of data marker, a resource fork of its marker (hcopy -m),
//            type 'TEXT' creator 'ttxt'
//   Kept     a file that must survive every wipe
//   Box:     a, b, Locked (hattrib -l), Inner: c, Deep (locked)
class HfsFileWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::HaveProgram("hformat") || !testsupport::HaveProgram("hcopy")) GTEST_SKIP() << "no hfsutils";
    image = dir / "files.img";
    ASSERT_TRUE(MakeHfsutilsImage(image, "Wipe Files", 8));
    {
      hfstest::Hfsutils h(image);
      ASSERT_TRUE(h.ok());
      testsupport::WriteFile(dir / "secret.bin",
                             MacBinary("Secret", "TEXT", "ttxt", Marker(kDataMarker, 600), Marker(kRsrcMarker, 300)));
      testsupport::WriteFile(dir / "kept", Marker(kKeptMarker, 2000));
      testsupport::WriteFile(dir / "small", std::string("a small file"));
      ASSERT_EQ(h.Run({"hcopy", "-m", dir / "secret.bin", ":Secret"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hcopy", "-r", dir / "kept", ":Kept"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hmkdir", ":Box"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hmkdir", ":Box:Inner"}).exitCode, 0);
      for (const char* file : {":Box:a", ":Box:b", ":Box:Locked", ":Box:Inner:c", ":Box:Inner:Deep"})
        ASSERT_EQ(h.Run({"hcopy", "-r", dir / "small", file}).exitCode, 0) << file;
      ASSERT_EQ(h.Run({"hattrib", "+l", ":Box:Locked"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hattrib", "+l", ":Box:Inner:Deep"}).exitCode, 0);
    }
    // The slack of Secret's data fork (600 bytes in two 512-byte blocks)
    // holds a marker, as a file that once was longer leaves it.
    std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    std::string text(bytes.begin(), bytes.end());
    const size_t data = text.find(Marker(kDataMarker, 600));
    ASSERT_NE(data, std::string::npos);
    ASSERT_EQ(Occurrences(text, kForkSlackMarker), 0u);
    const std::string slack = Marker(kForkSlackMarker, 1024 - 600);
    std::memcpy(bytes.data() + data + 600, slack.data(), slack.size());
    testsupport::WriteFile(image, bytes);
    ASSERT_GT(CountIn(image, kForkSlackMarker), 0u);
  }

  std::string image;
};

using HfsPlusFileWipe = testsupport::ImageDiskTest;

TEST_F(HfsFileWipe, EveryForkAndTheSlackAreOverwrittenAndTheFileIsGone) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "zeros");
    if (secure) SetUp();
    {
      MountedDisk m(image);
      ASSERT_TRUE(m.ok());
      FSSpec spec{};
      FSRef ref{};
      FSCatalogInfo info{};
      ASSERT_EQ(FSMakeFSSpec(m.mounted->vRefNum, kRootFolderID, P("Secret").data(), &spec), noErr);
      ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
      ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr),
                noErr);
      ASSERT_GE(info.dataPhysicalSize, 1024u);
      ASSERT_GE(info.rsrcPhysicalSize, 512u);
      YBFile file(m.disk.get(), P("Secret").data(), kRootFolderID);
      RecordingWindow window(&file);
      EXPECT_EQ(file.Wipe(&window, secure, ""), noErr);
      // The allocated 512-byte blocks of both forks, three times when
      // secure, and one for the removal.
      const UInt64 blocks = (info.dataPhysicalSize + info.rsrcPhysicalSize) / 512;
      EXPECT_EQ(window.GetMaximum(), (secure ? 3 * blocks : blocks) + 1);
      EXPECT_EQ(window.GetCount(), window.GetMaximum());
      EXPECT_EQ(window.texts, std::vector<std::string>{"Secret"});
      EXPECT_FALSE(Exists(m.mounted->vRefNum, kRootFolderID, "Secret"));
    }
    EXPECT_EQ(CountIn(image, kDataMarker), 0u);
    EXPECT_EQ(CountIn(image, kRsrcMarker), 0u);
    EXPECT_EQ(CountIn(image, kForkSlackMarker), 0u);
    hfstest::Hfsutils h(image);
    ASSERT_TRUE(h.ok());
    const std::set<std::string> paths = h.Paths();
    EXPECT_EQ(paths.count(":Secret"), 0u);
    EXPECT_EQ(paths.count(":Kept"), 1u);
    EXPECT_EQ(h.Copy(":Kept"), Marker(kKeptMarker, 2000));
  }
}

TEST_F(HfsFileWipe, LockedFilesStayAndFoldIntoOneResult) {
  {
    MountedDisk m(image);
    ASSERT_TRUE(m.ok());
    const FSVolumeRefNum v = m.mounted->vRefNum;
    const SInt32 box = FolderID(v, kRootFolderID, "Box");
    YBFile locked(m.disk.get(), P("Locked").data(), UInt32(box));
    const std::string before = testsupport::Sha256(image);
    EXPECT_EQ(locked.Wipe(nullptr, false, ""), fLckdErr);
    EXPECT_EQ(testsupport::Sha256(image), before);

    // Box: a and b go, Locked stays; Inner: c goes, Deep stays; both
    // folders stay and the result is one 21004.
    YBFolder folder(m.disk.get(), P("Box").data(), kRootFolderID);
    RecordingWindow window(&folder);
    EXPECT_EQ(folder.Wipe(&window, false, ""), kWipeErrItemsLocked);
    EXPECT_EQ(folder.GetOwnID(), UInt32(box));
    EXPECT_FALSE(window.itemCounts.empty());
    EXPECT_EQ(window.itemCounts.front(), 5u) << "the count of files shown first";
    EXPECT_TRUE(Exists(v, box, "Locked"));
    EXPECT_FALSE(Exists(v, box, "a"));
    EXPECT_FALSE(Exists(v, box, "b"));
    const SInt32 inner = FolderID(v, box, "Inner");
    EXPECT_TRUE(Exists(v, inner, "Deep"));
    EXPECT_FALSE(Exists(v, inner, "c"));
  }
  hfstest::Hfsutils h(image);
  EXPECT_EQ(h.Paths(), (std::set<std::string>{":Box:", ":Box:Inner:", ":Box:Inner:Deep", ":Box:Locked", ":Kept",
                                              ":Secret"}));
}

// A file open in a program of the suite (here this one) is refused before
// anything is written, and wiped once closed.
TEST_F(HfsFileWipe, AnOpenFileIsLeftAloneUntilItIsClosed) {
  MountedDisk m(image);
  ASSERT_TRUE(m.ok());
  FSSpec spec{};
  FSRef ref{};
  ASSERT_EQ(FSMakeFSSpec(m.mounted->vRefNum, kRootFolderID, P("Kept").data(), &spec), noErr);
  ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
  FSIORefNum open = 0;
  ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &open), noErr);
  const std::string before = testsupport::Sha256(image);
  YBFile file(m.disk.get(), P("Kept").data(), kRootFolderID);
  EXPECT_EQ(file.Wipe(nullptr, false, ""), fBsyErr);
  EXPECT_EQ(testsupport::Sha256(image), before);
  EXPECT_TRUE(Exists(m.mounted->vRefNum, kRootFolderID, "Kept"));
  ASSERT_EQ(FSCloseFork(open), noErr);
  EXPECT_EQ(file.Wipe(nullptr, false, ""), noErr);
  EXPECT_FALSE(Exists(m.mounted->vRefNum, kRootFolderID, "Kept"));
}

TEST_F(HfsFileWipe, BlankNamesNeverMeetAnExistingItem) {
  MountedDisk m(image);
  ASSERT_TRUE(m.ok());
  const FSVolumeRefNum v = m.mounted->vRefNum;
  const SInt32 box = FolderID(v, kRootFolderID, "Box");
  for (const char* name : {"a", "b"}) {
    std::vector<UInt8> n = P(name);
    n.resize(256);
    CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = n.data();
    pb.hFileInfo.ioVRefNum = v;
    pb.hFileInfo.ioDirID = box;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    ASSERT_EQ(RenameToBlanks(&pb), noErr);
  }
  EXPECT_TRUE(Exists(v, box, " "));
  EXPECT_TRUE(Exists(v, box, "  "));
  EXPECT_FALSE(Exists(v, box, "a"));
  EXPECT_FALSE(Exists(v, box, "b"));
}

TEST_F(HfsFileWipe, TheSnapshotIndexIsRefusedInAnyLetterCase) {
  {
    hfstest::Hfsutils h(image);
    ASSERT_EQ(h.Run({"hcopy", "-r", dir / "kept", ":halvik kw INDEX"}).exitCode, 0);
  }
  MountedDisk m(image);
  ASSERT_TRUE(m.ok());
  const std::string before = testsupport::Sha256(image);
  for (const char* name : {"halvik kw INDEX", "Halvik KW Index", "HALVIK KW INDEX"}) {
    YBFile index(m.disk.get(), P(name).data(), kRootFolderID);
    RecordingWindow window(&index);
    EXPECT_EQ(index.Wipe(&window, true, ""), permErr) << name;
  }
  EXPECT_EQ(testsupport::Sha256(image), before);
  EXPECT_TRUE(Exists(m.mounted->vRefNum, kRootFolderID, "halvik kw INDEX"));
}

TEST_F(HfsFileWipe, ACancelMidFilePutsBackItsNameCreatorAndType) {
  MountedDisk m(image);
  ASSERT_TRUE(m.ok());
  const FSVolumeRefNum v = m.mounted->vRefNum;
  YBFile file(m.disk.get(), P("Secret").data(), kRootFolderID);
  RecordingWindow window(&file);
  window.cancelAt = 5;  // of 10: in the second pass over the data fork
  EXPECT_EQ(file.Wipe(&window, true, ""), userCanceledErr);
  ASSERT_TRUE(Exists(v, kRootFolderID, "Secret"));
  EXPECT_FALSE(Exists(v, kRootFolderID, " "));
  const FInfo info = InfoOf(v, kRootFolderID, "Secret");
  EXPECT_EQ(info.fdType, OSType('TEXT'));
  EXPECT_EQ(info.fdCreator, OSType('ttxt'));
  // Cancelled by the object's flag (a cancel event) as well.
  file.SetCancelled(true);
  RecordingWindow again(&file);
  EXPECT_EQ(file.Wipe(&again, false, ""), userCanceledErr);
  EXPECT_TRUE(Exists(v, kRootFolderID, "Secret"));
}

// The fixture's `a_link` (24 bytes, a symbolic link) moved into a folder of
// its own, which is then wiped: the link's own bytes go, the file it names
// keeps every byte.
TEST_F(HfsPlusFileWipe, ASymbolicLinkIsWipedAsTheSmallFileItIs) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  const std::string image = dir / "copy.raw";
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  std::map<std::string, UInt32> before = hfstest::FlsPaths(image);
  ASSERT_EQ(before.count("a_link"), 1u);
  const std::string linkBytes = hfstest::Icat(image, before["a_link"]);
  ASSERT_EQ(linkBytes.size(), 24u);
  std::map<std::string, std::string> contents;
  for (const auto& [path, inode] : before)
    if (path.back() != '/' && path != "a_link") contents[path] = hfstest::Icat(image, inode);
  {
    MountedDisk m(image);
    ASSERT_TRUE(m.ok());
    const FSVolumeRefNum v = m.mounted->vRefNum;
    FSRef rootFolder = m.mounted->root;
    FSRef holder = hfstest::MakeFolder(rootFolder, u"Holder");
    FSSpec link{}, folder{};
    ASSERT_EQ(FSMakeFSSpec(v, kRootFolderID, P("a_link").data(), &link), noErr);
    ASSERT_EQ(FSMakeFSSpec(v, kRootFolderID, P("Holder").data(), &folder), noErr);
    ASSERT_EQ(FSpCatMove(&link, &folder), noErr);
    (void)holder;
    YBFolder wiped(m.disk.get(), P("Holder").data(), kRootFolderID);
    RecordingWindow window(&wiped);
    EXPECT_EQ(wiped.Wipe(&window, true, ""), noErr);
  }
  std::map<std::string, UInt32> after = hfstest::FlsPaths(image);
  EXPECT_EQ(after.count("a_link"), 0u);
  EXPECT_EQ(after.count("Holder/"), 0u);
  for (const auto& [path, bytes] : contents) {
    ASSERT_EQ(after.count(path), 1u) << path;
    EXPECT_EQ(hfstest::Icat(image, after[path]), bytes) << path;
  }
  EXPECT_EQ(CountIn(image, linkBytes), 0u) << "the link's own bytes are still on the volume";
}

// Chains of folders d:d:... go whole, with a window (the count walks the
// chain too) and without; the longer chain's paths pass 1024 bytes. (The
// slow tests take a chain deeper than a call per level could go.)
TEST_F(HfsPlusFileWipe, AChainOfFoldersGoesWhole) {
  ExpectFolderChainWipedWhole(dir / "short.img", 3, true);
  ExpectFolderChainWipedWhole(dir / "long.img", 600, false);
}

// A file of the HFS Plus fixture: its data is gone from the image and the
// file from the catalog, every other file reads as before.
TEST_F(HfsPlusFileWipe, AFileOfTheMacOSFixtureIsGoneAndTheRestReadsTheSame) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  const std::string image = dir / "copy.raw";
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  std::map<std::string, UInt32> before = hfstest::FlsPaths(image);
  ASSERT_EQ(before.count("passwords.txt"), 1u);
  const std::string secret = hfstest::Icat(image, before["passwords.txt"]);
  ASSERT_EQ(secret.size(), 116u);
  ASSERT_EQ(CountIn(image, secret), 1u);
  std::map<std::string, std::string> contents;
  for (const auto& [path, inode] : before)
    if (path.back() != '/' && path != "passwords.txt") contents[path] = hfstest::Icat(image, inode);
  {
    MountedDisk m(image);
    ASSERT_TRUE(m.ok());
    YBFile file(m.disk.get(), P("passwords.txt").data(), kRootFolderID);
    RecordingWindow window(&file);
    EXPECT_EQ(file.Wipe(&window, false, ""), noErr);
  }
  EXPECT_EQ(CountIn(image, secret), 0u);
  std::map<std::string, UInt32> after = hfstest::FlsPaths(image);
  EXPECT_EQ(after.count("passwords.txt"), 0u);
  for (const auto& [path, bytes] : contents) {
    ASSERT_EQ(after.count(path), 1u) << path;
    EXPECT_EQ(hfstest::Icat(image, after[path]), bytes) << path;
  }
}

}  // namespace
