// The information windows' catalog helpers on volumes the suite mounted:
// which layout an item opens, and the comments in the volume's desktop
// file, checked by the independent readers once the volume is unmounted.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "infowindows/FinderComments.h"
#include "infowindows/InfoWindows.h"
#include "infowindows/tests/InfoBaseSupport.h"
#include "platform/files/Files.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/canvas/Sound.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace hfstest;

namespace {

// Layouts of the catalog items' windows, each with its own 'WIND' so the
// window tells which one it was built from.
std::string ItemLayouts() {
  std::string text;
  // The numbers are written out here while the tests name the layout constants. The two must stay
  // equal, or OpenFileInfoWindow asks for a layout that this text does not hold.
  for (int id : {25200, 25201, 25202, 25207}) {
    const std::string n = std::to_string(id);
    text += "resource 'WIND' " + n + " { bounds { 64, 40, 224, 360 } procID 0 visible true goAway true refCon 0 "
            "title \"Info\" }\n";
    // The custom-icon box sends 'InfC': loading sets it, and must not count.
    text += "resource 'PPob' " + n + " { dopl 'TGin' object 'Zdlg' { windID " + n +
            " layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 0 } }\n"
            " begin object 'chbx' { paneID 8006 width 120 height 16 left 16 top 16 value 0 maxValue 1"
            " valueMessage 0x496E6643 title \"Custom icon\" } end }\n";
  }
  return text;
}

// Compiles resource source text in memory and returns the bytes of the finished resource fork. A
// compile error fails the test but does not stop it.
std::vector<UInt8> Fork(const std::string& rez) {
  RezCompiler compiler;
  compiler.AddSource("desktop.r", rez);
  std::vector<uint8_t> fork;
  EXPECT_EQ(noErr, compiler.BuildFork(&fork));
  return fork;
}

std::string PascalToString(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Takes at most 255 characters, the most a length byte can state and a Str255 can hold. "Box"
// becomes 3, 'B', 'o', 'x'.
void SetP(Str255 out, const std::string& s) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// Joins the base's mounted volume with a user interface session in which the item layouts build a
// TestInfoWindow. That window's LoadItem keeps the FSSpec it was given, which lets the tests see
// what OpenFileInfoWindow passed on.
class InfoBaseVolume : public FreshVolumeTest {
 protected:
  InfoBaseVolume() : FreshVolumeTest("Disk") {}
  void SetUp() override {
    FreshVolumeTest::SetUp();
    // Without a mounted volume the setup ends here, and the test body is not run.
    ASSERT_TRUE(volume && volume->ok());
    session = std::make_unique<uitest::Session>();
    session->UseResources(testsupport::SharedResourceText("GetInfo.r") + ItemLayouts());
    app = session->MakeApplication();
    RegisterToolkitClasses();
    URegistrar::RegisterClass<infotest::TestInfoWindow>(FourCC("TGin"));
  }
  // The session goes first, while the base's volume object still exists; app points into the
  // session and is not valid after this.
  void TearDown() override { session.reset(); }

  FSSpec SpecOf(const FSRef& ref) {
    FSSpec spec{};
    EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
    return spec;
  }
  FSSpec AtRoot(const std::string& name) {
    Str255 n;
    SetP(n, name);
    FSSpec spec{};
    // The result is not checked because callers also name items that do not exist, such as
    // "Missing". FSMakeFSSpec reports those as not found but still fills the spec.
    FSMakeFSSpec(volume->vRefNum, kVolumeRootDirID, n, &spec);
    return spec;
  }
  // Puts the compiled resources into the resource fork of a file named "Desktop" in the volume's
  // root; its data fork stays empty.
  FSRef Desktop(const std::string& rez) {
    const std::vector<UInt8> fork = Fork(rez);
    return MakeFile(volume->root, u"Desktop", "", std::string(fork.begin(), fork.end()));
  }
  // Changes only the comment ID in the catalog, not the desktop file, so a test can point an item
  // at any 'FCMT' resource, present or not.
  void SetCommentID(const FSSpec& spec, SInt16 id) {
    CInfoPBRec pb;
    FSSpec s = spec;
    ASSERT_EQ(noErr, GetInfoItemCatalog(s, pb));
    // Files and folders keep the comment ID in different parts of the catalog record, so the kind
    // decides which field is written.
    if (IsCatalogFolder(pb)) {
      pb.dirInfo.ioDrFndrInfo.frComment = id;
    } else {
      pb.hFileInfo.ioFlXFndrInfo.fdComment = id;
    }
    // Reading the catalog leaves the item's own ID in ioDirID, but the write looks up a name in
    // its parent. Name, volume and parent are therefore set again. These fields lie at the same
    // place for files and folders, so the file view serves both.
    pb.hFileInfo.ioNamePtr = s.name;
    pb.hFileInfo.ioVRefNum = s.vRefNum;
    pb.hFileInfo.ioDirID = s.parID;
    pb.hFileInfo.ioFDirIndex = 0;
    ASSERT_EQ(noErr, PBSetCatInfoSync(&pb));
  }
  SInt16 CommentIDOf(const FSSpec& spec) {
    CInfoPBRec pb;
    FSSpec s = spec;
    EXPECT_EQ(noErr, GetInfoItemCatalog(s, pb));
    return IsCatalogFolder(pb) ? pb.dirInfo.ioDrFndrInfo.frComment : pb.hFileInfo.ioFlXFndrInfo.fdComment;
  }

  std::unique_ptr<uitest::Session> session;
  LApplication* app = nullptr;
};

TEST_P(InfoBaseVolume, OpensTheLayoutOfTheItemsKind) {
  MakeFolder(volume->root, u"Box");
  FSRef app1 = MakeFile(volume->root, u"Tool");
  FSRef doc = MakeFile(volume->root, u"Letter");
  FInfo info{};
  FSSpec toolSpec = SpecOf(app1);
  ASSERT_EQ(noErr, FSpGetFInfo(&toolSpec, &info));
  info.fdType = FourCC("APPL");
  ASSERT_EQ(noErr, FSpSetFInfo(&toolSpec, &info));

  FSSpec box = AtRoot("Box");
  CInfoPBRec pb;
  FSSpec probe = box;
  ASSERT_EQ(noErr, GetInfoItemCatalog(probe, pb));
  // The folder's own ID. A spec with this ID as its parent and an empty name stands for the folder
  // itself.
  const SInt32 boxID = pb.dirInfo.ioDrDirID;
  FSSpec boxByID{volume->vRefNum, boxID, {0}};
  FSSpec rootByID{volume->vRefNum, kVolumeRootDirID, {0}};

  struct Case {
    const char* label;
    FSSpec spec;
    ResIDT layout;
    SInt32 parID;
    std::string name;
  };
  // The last two cases go in without a name and must come out with one: the root goes in as
  // directory 2 and is loaded as "Disk" in parent 1.
  const Case cases[] = {
      {"file", SpecOf(doc), kFileInfoLayoutID, kVolumeRootDirID, "Letter"},
      {"application", toolSpec, kApplicationInfoLayoutID, kVolumeRootDirID, "Tool"},
      {"folder", box, kFolderInfoLayoutID, kVolumeRootDirID, "Box"},
      {"folder by ID", boxByID, kFolderInfoLayoutID, kVolumeRootDirID, "Box"},
      {"volume root", rootByID, kVolumeRootInfoLayoutID, 1, "Disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const UInt32 beeps = SysBeepCount();
    // Owned here, so each window is gone before the next one opens; the open window count of 0 at
    // the end depends on it.
    std::unique_ptr<ZGenericGetInfo> w(OpenFileInfoWindow(c.spec, app));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(c.layout, w->GetWindowResourceID());
    auto* test = dynamic_cast<infotest::TestInfoWindow*>(w.get());
    ASSERT_NE(nullptr, test);
    EXPECT_EQ(c.parID, test->loaded.parID) << "the parent from the catalog";
    EXPECT_EQ(c.name, PascalToString(test->loaded.name));
    EXPECT_TRUE(w->GetCustomIcon());
    EXPECT_FALSE(w->IsChanged()) << "loaded without listening";
    EXPECT_TRUE(w->IsListening());
    EXPECT_EQ(beeps, SysBeepCount());
  }

  // Volumes here have no driver reference numbers; an unknown volume is none.
  EXPECT_FALSE(IsVolumeOnDriverMinus5(volume->vRefNum));
  EXPECT_FALSE(IsVolumeOnDriverMinus5(-32000));

  ZGenericGetInfo* missing = nullptr;
  const std::vector<DrawLogEntry> log =
      uitest::Session::DrawLogOf([&] { missing = OpenFileInfoWindow(AtRoot("Missing"), app); });
  EXPECT_EQ(nullptr, missing);
  std::vector<SInt32> beeps;
  for (const DrawLogEntry& e : log)
    if (e.kind == DrawLogKind::kBeep) beeps.push_back(e.value);
  EXPECT_EQ(std::vector<SInt32>{10}, beeps) << "one beep of 10 ticks";
  EXPECT_EQ(0, ZGenericGetInfo::GetOpenWindowCount());
}

// Follows comments through their whole life: no desktop file, first comment, resizing, a changed
// ID, the bytes on the disk and at last a read-only mount. The later parts rely on what the
// earlier ones left: Box ends with "short", and Letter points to resource 200.
TEST_P(InfoBaseVolume, CommentsLiveInTheDesktopFile) {
  FSRef letterRef = MakeFile(volume->root, u"Letter");
  MakeFolder(volume->root, u"Box");
  const FSSpec letter = SpecOf(letterRef);
  const FSSpec box = AtRoot("Box");
  Str255 comment;
  Str255 text;

  // No desktop file yet.
  EXPECT_EQ(kFinderCommentUnavailable, GetFinderComment(letter, comment));
  SetP(text, "first words");
  EXPECT_EQ(kFinderCommentUnavailable, SetFinderComment(letter, text));

  // A desktop file without the items' comments.
  Desktop("resource 'FCMT' 200 { pstring \"other\" }\n");
  // Run for a file and a folder, since their comment IDs are stored in different fields. Resource
  // 200 is already taken, so a new comment must find another ID.
  for (const FSSpec& item : {letter, box}) {
    EXPECT_EQ(kFinderCommentMissing, GetFinderComment(item, comment));
    EXPECT_EQ(0, CommentIDOf(item));
    SetP(text, "first words");
    ASSERT_EQ(noErr, SetFinderComment(item, text));
    const SInt16 id = CommentIDOf(item);
    EXPECT_NE(0, id) << "a new comment ID in the catalog";
    EXPECT_NE(200, id) << "one of its own";
    ASSERT_EQ(noErr, GetFinderComment(item, comment));
    EXPECT_EQ("first words", PascalToString(comment));
    // Longer, then shorter: the same resource resized.
    for (const char* next : {"a much longer comment than the first one", "short"}) {
      SetP(text, next);
      ASSERT_EQ(noErr, SetFinderComment(item, text));
      EXPECT_EQ(id, CommentIDOf(item));
      ASSERT_EQ(noErr, GetFinderComment(item, comment));
      EXPECT_EQ(next, PascalToString(comment));
    }
  }
  EXPECT_NE(CommentIDOf(letter), CommentIDOf(box));
  // Made now because the volume is mounted read-only later; it is the item that never had a
  // comment.
  MakeFile(volume->root, u"Plain");
  Str255 other;
  // Letter now points to the resource that was there from the start, which shows that the ID in
  // the catalog alone selects the comment.
  SetCommentID(letter, 200);
  ASSERT_EQ(noErr, GetFinderComment(letter, other));
  EXPECT_EQ("other", PascalToString(other));

  volume->Unmount();
  const std::map<std::string, SeenItem> seen = ReadersView(image, plus, "");
  ASSERT_TRUE(seen.count("Desktop"));
  // The comment as it is stored, a length byte of 5 followed by the text.
  EXPECT_NE(std::string::npos, seen.at("Desktop").rsrc.find("\x05short")) << "written to the disk";
  EXPECT_FALSE(seen.count(kDesktopTempFileName));

  // Read-only, the comments still read and every write is refused.
  MountedImage readOnly(image, true);
  ASSERT_TRUE(readOnly.ok());
  for (const char* name : {"Letter", "Box"}) {
    SCOPED_TRACE(name);
    Str255 n;
    SetP(n, name);
    FSSpec item{};
    ASSERT_EQ(noErr, FSMakeFSSpec(readOnly.vRefNum, kVolumeRootDirID, n, &item));
    ASSERT_EQ(noErr, GetFinderComment(item, comment));
    EXPECT_EQ(std::string(name) == "Box" ? "short" : "other", PascalToString(comment));
    SetP(text, "changed");
    EXPECT_EQ(kFinderCommentUnavailable, SetFinderComment(item, text));
    ASSERT_EQ(noErr, GetFinderComment(item, comment));
    EXPECT_NE("changed", PascalToString(comment));
  }
  Str255 n;
  SetP(n, "Plain");
  FSSpec plain{};
  ASSERT_EQ(noErr, FSMakeFSSpec(readOnly.vRefNum, kVolumeRootDirID, n, &plain));
  // Plain has no comment ID. The refused write must not leave one behind, so the ID is still 0
  // below, and reading reports a missing comment, not an unavailable desktop file.
  EXPECT_EQ(kFinderCommentUnavailable, SetFinderComment(plain, text));
  EXPECT_EQ(kFinderCommentMissing, GetFinderComment(plain, comment));
  EXPECT_EQ(0, CommentIDOf(plain));
}

TEST_P(InfoBaseVolume, DamagedCommentsAreErrors) {
  const FSSpec letter = SpecOf(MakeFile(volume->root, u"Letter"));
  Str255 comment;
  struct Case {
    const char* label;
    std::string rez;
    OSErr read;
    std::string text;
  };
  // In the second case the length byte claims 10 characters but only 3 follow, which is an error.
  // In the third, 300 bytes follow "AB" and are ignored. The fourth has exactly 255 bytes after
  // its length byte, the longest string that fits.
  const Case cases[] = {
      {"empty resource", "data 'FCMT' 300 { hex \"\" }", kFinderCommentUnavailable, ""},
      {"length past the data", "data 'FCMT' 300 { hex \"0A414243\" }", kFinderCommentUnavailable, ""},
      {"longer than its string", "data 'FCMT' 300 { hex \"024142" + std::string(600, '0') + "\" }", noErr, "AB"},
      {"longest string", "data 'FCMT' 300 { hex \"FF" + std::string(510, 'A') + "\" }", noErr,
       std::string(255, '\xAA')},
      {"other ID only", "data 'FCMT' 301 { hex \"0141\" }", kFinderCommentMissing, ""},
  };
  // Set once for all cases: the ID is in the catalog and survives each replacement of the desktop
  // file.
  SetCommentID(letter, 300);
  FSRef desktop{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    desktop = Desktop(c.rez);
    // A stale length, so the cases that expect an empty text prove that a failed read clears the
    // result.
    comment[0] = 7;
    EXPECT_EQ(c.read, GetFinderComment(letter, comment));
    EXPECT_EQ(c.text, PascalToString(comment));
    // Frees the name "Desktop" for the next case, and after the last one for the file made below.
    ASSERT_EQ(noErr, FSDeleteObject(&desktop));
  }
  // A resource fork that is no resource file.
  MakeFile(volume->root, u"Desktop", "", std::string(300, '\x7F'));
  Str255 text;
  SetP(text, "x");
  EXPECT_EQ(kFinderCommentUnavailable, GetFinderComment(letter, comment));
  EXPECT_EQ(kFinderCommentUnavailable, SetFinderComment(letter, text));
}

// A locked desktop file is written through the temporary-file step, which
// leaves nothing behind.
TEST_P(InfoBaseVolume, LockedDesktopFileIsReopenedForWriting) {
  const FSSpec letter = SpecOf(MakeFile(volume->root, u"Letter"));
  Desktop("resource 'FCMT' 200 { pstring \"other\" }\n");
  FSSpec desktop = AtRoot("Desktop");
  HParamBlockRec lock;
  // The parameter block is cleared first so that no field the lock call may look at holds stray
  // stack contents.
  std::memset(&lock, 0, sizeof lock);
  lock.fileParam.ioNamePtr = desktop.name;
  lock.fileParam.ioVRefNum = desktop.vRefNum;
  lock.fileParam.ioDirID = desktop.parID;
  ASSERT_EQ(noErr, PBHSetFLockSync(&lock));

  Str255 text;
  SetP(text, "kept");
  ASSERT_EQ(noErr, SetFinderComment(letter, text));
  Str255 comment;
  ASSERT_EQ(noErr, GetFinderComment(letter, comment));
  EXPECT_EQ("kept", PascalToString(comment));
  FSSpec temp = AtRoot(kDesktopTempFileName);
  FInfo info;
  EXPECT_EQ(fnfErr, FSpGetFInfo(&temp, &info));
  CInfoPBRec pb;
  ASSERT_EQ(noErr, GetInfoItemCatalog(desktop, pb));
  // Bit 0x01 of the attributes is the file lock. It was set above, so finding it clear shows that
  // SetFinderComment removed it and did not put it back.
  EXPECT_EQ(0, pb.hFileInfo.ioFlAttrib & 0x01) << "the step took the lock off to open it";

  volume->Unmount();
  const std::map<std::string, SeenItem> seen = ReadersView(image, plus, "");
  // Looks for the length byte 4 and the text in the fork read from the unmounted image, not
  // through the file calls that wrote it.
  EXPECT_NE(std::string::npos, seen.at("Desktop").rsrc.find("\x04kept"));
  EXPECT_FALSE(seen.count(kDesktopTempFileName));
}

// Runs every test of the fixture on both formats, HFS Plus on 8 MB (8 << 20 bytes) and HFS on 4
// MB.
INSTANTIATE_TEST_SUITE_P(Formats, InfoBaseVolume,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20}),
                         VolumeCaseName);

}  // namespace
