// Saves reach the disk: a file window's new name, type and creator on an
// HFS Plus and an HFS volume the suite mounted, read back by independent
// programs once the volume is unmounted (sleuthkit for HFS Plus, hfsutils
// for HFS); and the volume-root window's totals on the same volumes.
#include <sstream>

#include "infowindows/InfoWindows.h"
#include "infowindows/ZForeignDiskInfo.h"
#include "infowindows/tests/InfoFileSupport.h"
#include "foundation/NumberFormatting.h"
#include "ui/ZMLTEPane.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace hfstest;

namespace {

using infofile::InfoUi;
using infofile::PaneText;

// Runs on a newly made volume named "Disk", once for each format in the list at the end. InfoUi is
// built after the base has set up the volume.
class InfoFileDisk : public FreshVolumeTest {
 protected:
  InfoFileDisk() : FreshVolumeTest("Disk") {}
  void SetUp() override {
    FreshVolumeTest::SetUp();
    ui = std::make_unique<InfoUi>();
  }
  // Windows and application go here, while the base class's members still exist. Resetting is
  // harmless if the test already did it.
  void TearDown() override { ui.reset(); }
  std::unique_ptr<InfoUi> ui;
};

// The last word of "label:\t... word" in istat's report (it gives a code in
// hexadecimal, then as text).
std::string IstatField(const std::string& report, const std::string& label) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // The label must open the line and be followed by a colon, so a label that merely occurs
    // inside another line is not taken.
    if (line.rfind(label + ":", 0) != 0) continue;
    std::string value = line.substr(label.size() + 1);
    // Works from the end: for "File type:\t52505254 RPRT " the trailing blank is skipped, the last
    // blank before the word is found, and "RPRT" is returned.
    const size_t end = value.find_last_not_of(" \t");
    if (end == std::string::npos) return "";
    const size_t start = value.find_last_of(" \t", end);
    return value.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }
  // Names the missing label, so the failed comparison says which line the report lacked.
  return "<no " + label + ">";
}

TEST_P(InfoFileDisk, SavedNameTypeAndCreatorReachTheDisk) {
  // Each format needs its own reader; without it the test is skipped, not failed.
  if (plus ? !HaveSleuthkit() : !HaveHfsutils()) GTEST_SKIP() << "independent reader missing";
  const FSRef file = MakeFile(volume->root, u"Report", "report text");
  FSCatalogInfo info{};
  // The Finder information starts with the type in bytes 0 to 3 and the creator in bytes 4 to 7,
  // both big-endian.
  PutBE32(info.finderInfo, FourCC("TEXT"));
  PutBE32(info.finderInfo + 4, FourCC("ttxt"));
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info));

  auto* w = ui->Open<ZFileInfo>(kFileInfoLayoutID, infofile::SpecOfRef(file));
  ASSERT_NE(nullptr, w);
  // Shows that the window loaded the old type, so the new one found later must come from the edit.
  ASSERT_EQ("TEXT", PaneText(w, kInfoFileTypeFieldID));
  w->GetNamePane()->SetText(u"Summary");
  infofile::SetPaneString(w, kInfoFileTypeFieldID, "RPRT");
  infofile::SetPaneString(w, kInfoCreatorFieldID, "Hlvk");
  w->FindPaneByID(kInfoStationeryBoxID)->SetValue(1);
  ASSERT_TRUE(infofile::SaveByCommand(w));
  EXPECT_TRUE(ui->alertTexts.empty());
  // Closes the window before the volume it looks at is unmounted.
  ui.reset();

  volume->Unmount();
  if (plus) {
    // Maps each path to its catalog number, which istat needs. The old name must be gone as well,
    // or the save would have made a second entry.
    const std::map<std::string, UInt32> paths = FlsPaths(image);
    EXPECT_FALSE(paths.count("Report"));
    ASSERT_TRUE(paths.count("Summary"));
    const std::string report = testsupport::Run({"istat", image, std::to_string(paths.at("Summary"))}).out;
    EXPECT_EQ("RPRT", IstatField(report, "File type")) << report;
    EXPECT_EQ("Hlvk", IstatField(report, "File creator")) << report;
  } else {
    Hfsutils hfs(image);
    ASSERT_TRUE(hfs.ok());
    // The long listing shows type and creator as "RPRT/Hlvk", and -a includes hidden files.
    const std::string listing = hfs.Run({"hls", "-l", "-a"}).out;
    EXPECT_EQ(std::string::npos, listing.find("Report")) << listing;
    std::string line;
    // Stops at the row that names the file, so the type and creator are looked for in that row
    // only.
    for (std::istringstream in(listing); std::getline(in, line);) {
      if (line.find("Summary") != std::string::npos) break;
    }
    EXPECT_NE(std::string::npos, line.find("RPRT/Hlvk")) << listing;
  }
}

TEST_P(InfoFileDisk, VolumeRootShowsTheVolumesTotals) {
  // One file with data and one folder give the volume content of its own to count.
  MakeFile(volume->root, u"One", std::string(5000, 'x'));
  MakeFolder(volume->root, u"Folder");
  FSSpec root{};
  root.vRefNum = volume->vRefNum;
  // The root itself is named by this parent number together with the volume's name, not by its
  // directory number.
  root.parID = fsRtParID;
  // A length byte and four letters make five bytes. The literal is split because "\x04D" would
  // take the D as another hexadecimal digit.
  std::memcpy(root.name, "\x04" "Disk", 5);
  auto* w = ui->Open<ZForeignDiskInfo>(kVolumeRootInfoLayoutID, root);
  ASSERT_NE(nullptr, w);

  XVolumeParam pb{};
  pb.ioVRefNum = volume->vRefNum;
  // Asked of the volume directly; nothing is written between opening the window and this call, so
  // both must give the same totals.
  ASSERT_EQ(noErr, PBXGetVolInfoSync(&pb));
  EXPECT_EQ(std::to_string(pb.ioVTotalBytes - pb.ioVFreeBytes) + " bytes used", PaneText(w, kInfoSizePaneID));
  Str255 total;
  // Uses the suite's own formatter, so the test checks which number is shown and not how it is
  // rounded.
  FormatByteSize(pb.ioVTotalBytes, total);
  EXPECT_EQ(infofile::Text(total) + " capacity", PaneText(w, kInfoSecondSizePaneID));
  EXPECT_EQ(std::to_string(pb.ioVFilCnt), PaneText(w, kInfoFileCountPaneID));
  EXPECT_EQ(std::to_string(pb.ioVDirCnt), PaneText(w, kInfoFolderCountPaneID));
  EXPECT_EQ(infofile::InfoString(kInfoStrNone), PaneText(w, kInfoWhereFromPaneID)) << "no mount information";
  EXPECT_FALSE(w->GetNamePane()->IsEnabled()) << "a volume is not renamed here";
  EXPECT_FALSE(w->FindPaneByID(kInfoLockedIndicatorID)->IsVisible());
  HFSUniStr255 name{};
  w->GetNameField(name);
  EXPECT_EQ(4, name.length);
  // Filling the panes must not count as an edit.
  EXPECT_FALSE(w->IsChanged());
}

INSTANTIATE_TEST_SUITE_P(Formats, InfoFileDisk,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20}),
                         VolumeCaseName);

}  // namespace

namespace {

using infofile::InfoUi;
using infofile::PaneText;

// A volume mounted from a read-only disk is locked: every editable pane
// of its windows is disabled, and the root shows the locked indicator.
TEST(InfoFileLockedDisk, WindowsOnALockedVolumeOfferNoEditing) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"info-locked"};
  const std::string image = dir / "disk.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Disk"));
  {
    // The file has to be made on a writable mount first. The block ends that mount before the same
    // image is mounted read-only.
    MountedImage writable(image);
    ASSERT_TRUE(writable.ok());
    MakeFile(writable.root, u"Kept", "kept");
  }
  MountedImage volume(image, true);
  ASSERT_TRUE(volume.ok());
  // Declared after the volume and so destroyed before it, which closes the windows while the
  // volume is still mounted.
  InfoUi ui;
  FSSpec file{};
  Str255 name = "\x04" "Kept";
  ASSERT_EQ(noErr, FSMakeFSSpec(volume.vRefNum, fsRtDirID, name, &file));
  auto* w = ui.Open<ZFileInfo>(kFileInfoLayoutID, file);
  ASSERT_NE(nullptr, w);
  // The casts give the pane constants one type, which the braced list needs.
  for (PaneIDT id : {PaneIDT(kInfoNamePaneID), PaneIDT(kInfoLockedBoxID), PaneIDT(kInfoInvisibleBoxID),
                     PaneIDT(kInfoCustomIconBoxID), PaneIDT(kInfoAliasBoxID), PaneIDT(kInfoNoInitsBoxID),
                     PaneIDT(kInfoFileTypeFieldID), PaneIDT(kInfoCreatorFieldID)}) {
    EXPECT_FALSE(w->FindPaneByID(id)->IsEnabled()) << id;
  }
  FSSpec rootSpec{};
  rootSpec.vRefNum = volume.vRefNum;
  rootSpec.parID = fsRtParID;
  std::memcpy(rootSpec.name, "\x04" "Disk", 5);
  auto* r = ui.Open<ZForeignDiskInfo>(kVolumeRootInfoLayoutID, rootSpec);
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(r->FindPaneByID(kInfoLockedIndicatorID)->IsVisible());
  EXPECT_FALSE(r->FindPaneByID(kInfoCustomIconBoxID)->IsEnabled());
}

}  // namespace
