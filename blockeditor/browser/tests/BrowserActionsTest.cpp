// The browser's item actions on the sample disk attached and mounted:
// deleting with the question's four answers, a busy file and a busy folder,
// the Finder's events (to a process of this test registered under the
// Finder's signature, and with none), and the first block of a file as
// the sleuthkit's istat reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/browser/QXBrowserActions.h"
#include "blockeditor/browser/QXVolumeInfo.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "devices/privileged/PrivateFsClient.h"
#include "infowindows/InfoClasses.h"
#include "infowindows/ZDiskInfo.h"
#include "infowindows/ZGenericGetInfo.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/EventQueue.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Windows.h"
#include "platform/files/Files.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/ScriptedAnswers.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace browseractions {
namespace {

const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

struct Arrived {
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  DescType type = 0;
  Size size = 0;
  FSSpec spec{};
};

std::vector<Arrived>& Events() {
  static std::vector<Arrived> events;
  return events;
}

OSErr Receive(const AppleEvent* event, AppleEvent*, SRefCon) {
  Arrived a;
  DescType type = 0;
  Size size = 0;
  AEGetAttributePtr(event, keyEventClassAttr, typeType, &type, &a.eventClass, sizeof a.eventClass, &size);
  AEGetAttributePtr(event, keyEventIDAttr, typeType, &type, &a.eventID, sizeof a.eventID, &size);
  AESizeOfParam(event, keyDirectObject, &a.type, &a.size);
  AEGetParamPtr(event, keyDirectObject, typeFSS, &type, &a.spec, sizeof a.spec, &size);
  Events().push_back(a);
  return noErr;
}

class BrowserActionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new testsupport::TempDir("qxbrowser");
    sImage = *sDir / "sample.img";
    sMade = testsupport::Run({kMakeSample, sImage}).exitCode == 0;
    if (!sMade) return;
    // The sizes as the sleuthkit (HFS Plus) and hfsutils (HFS free bytes)
    // read them, before any mount of ours.
    for (const testsupport::MmlsRow& row : testsupport::MmlsHFSPartitions(sImage)) sStarts.push_back(row.start);
    if (sStarts.size() != 2) return;
    const std::string fsstat = testsupport::Run({"fsstat", "-o", std::to_string(sStarts[0]), sImage}).out;
    auto number = [&](const std::string& text, const std::string& label) -> UInt64 {
      const size_t at = text.find(label);
      return at == std::string::npos ? 0 : std::stoull(text.substr(text.find_first_of("0123456789", at + label.size())));
    };
    const UInt64 blockSize = number(fsstat, "Allocation Block Size:");
    const size_t range = fsstat.find("Block Range: 0 - ");
    sPlusTotal = range == std::string::npos ? 0 : (number(fsstat, "Block Range: 0 - ") + 1) * blockSize;
    sPlusFree = number(fsstat, "Number of Free Blocks:") * blockSize;
    testsupport::TempDir home("qxbrowserhome");
    sHFSFree = number(testsupport::Run({"env", "HOME=" + home.path(), "sh", "-c",
                                        "hmount " + sImage + " 2 >/dev/null && hvol; humount"}).out, "Volume has ");
  }
  static void TearDownTestSuite() {
    delete sDir;
    sDir = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sMade);
    fRoot = std::make_unique<testsupport::ScopedPlatformRoot>();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterSectorWindowClasses();
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
    SetModalDialogShownHook([this](DialogRef d) { fShown.push_back(DialogText(d)); });
    Events().clear();
    AEInstallEventHandler(kQXFinderEventClass, typeWildCard, &Receive, 0, false);
    // A fresh copy for each test: the tests write on the volumes, and the
    // sizes measured once must hold whatever ran before.
    fImage = *sDir / "work.img";
    ASSERT_EQ(testsupport::Run({"cp", "--sparse=always", sImage, fImage}).exitCode, 0);
    const testsupport::RunResult attached = testsupport::Run({datatest::kHdiutil, "attach", fImage});
    ASSERT_EQ(attached.exitCode, 0) << attached.out << attached.err;
    fDisk = attached.out.substr(0, attached.out.find('\t'));
    std::istringstream lines(attached.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.rfind('\t');
      if (line.find("Apple_HFS") == std::string::npos || tab + 1 >= line.size()) continue;
      fVolumes.push_back(SInt16(hfstest::VolumeAt(line.substr(tab + 1))));
    }
    ASSERT_EQ(fVolumes.size(), 2u) << attached.out;
  }
  void TearDown() override {
    SetDialogHeadlessAnswers(true);
    scriptedanswers::LoadText("");
    SetModalDialogShownHook(nullptr);
    AERemoveEventHandler(kQXFinderEventClass, typeWildCard, &Receive, false);
    while (!QXWindow::AllWindows().empty()) delete QXWindow::AllWindows().back();
    if (!fDisk.empty()) testsupport::Run({datatest::kHdiutil, "detach", fDisk});
    // The private file system's state belongs to this test's root.
    PrivateFsUnload();
  }

  FSSpec Item(SInt32 parent, const std::string& name, int volume = 0) {
    FSSpec item{};
    item.vRefNum = fVolumes[size_t(volume)];
    item.parID = parent;
    item.name[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), item.name + 1);
    return item;
  }
  std::vector<FSSpec> MakeFiles(const std::string& prefix) {
    std::vector<FSSpec> files;
    for (int k = 1; k <= 3; ++k) {
      files.push_back(Item(fsRtDirID, prefix + std::to_string(k)));
      EXPECT_EQ(FSpCreate(&files.back(), FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
    }
    return files;
  }
  bool Exists(const FSSpec& item) {
    FSSpec found{};
    return FSMakeFSSpec(item.vRefNum, item.parID, item.name, &found) == noErr;
  }

  static testsupport::TempDir* sDir;
  static std::string sImage;
  static bool sMade;
  static std::vector<UInt64> sStarts;
  static UInt64 sPlusTotal, sPlusFree, sHFSFree;
  std::unique_ptr<testsupport::ScopedPlatformRoot> fRoot;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  std::string fImage;  // the copy this test attaches
  std::string fDisk;
  std::vector<SInt16> fVolumes;
  std::vector<std::string> fShown;
};

testsupport::TempDir* BrowserActionsTest::sDir = nullptr;
std::string BrowserActionsTest::sImage;
bool BrowserActionsTest::sMade = false;
std::vector<UInt64> BrowserActionsTest::sStarts;
UInt64 BrowserActionsTest::sPlusTotal = 0;
UInt64 BrowserActionsTest::sPlusFree = 0;
UInt64 BrowserActionsTest::sHFSFree = 0;

// Each volume's information through the extended call and through the
// classic one (sizes from block counts): the same sizes, equal to what the
// independent readers report, the format's signature, online, with its
// partition. A volume that is not there has none of it.
TEST_F(BrowserActionsTest, VolumeInfoBothWays) {
  ASSERT_NE(sPlusTotal, 0u);
  ASSERT_NE(sHFSFree, 0u);
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended);
    SetGestaltValue(FourCC("fs  "), extended ? (1L << gestaltFSSupports2TBVols) : 0);
    QXVolumeInfo::ForgetExtendedVolumeInfo();
    EXPECT_EQ(QXVolumeInfo::HasExtendedVolumeInfo(), extended);
    QXVolumeInfo plus(fVolumes[0]);
    QXVolumeInfo hfs(fVolumes[1]);
    for (QXVolumeInfo* info : {&plus, &hfs}) {
      EXPECT_TRUE(info->HasInfo());
      EXPECT_TRUE(info->IsOnline());
      EXPECT_NE(info->GetPartition(), nullptr);
    }
    EXPECT_TRUE(plus.IsHFSPlus());
    EXPECT_EQ(hfs.GetSignature(), 0x4244);  // 'BD'
    EXPECT_EQ(plus.GetTotalBytes(), sPlusTotal);
    EXPECT_EQ(plus.GetFreeBytes(), sPlusFree);
    EXPECT_EQ(hfs.GetFreeBytes(), sHFSFree);
    EXPECT_EQ(hfs.GetTotalBytes(), UInt64(hfs.GetInfo().ioVNmAlBlks) * hfs.GetInfo().ioVAlBlkSiz);
  }
  QXVolumeInfo none(SInt16(fVolumes[0] - 40));
  EXPECT_FALSE(none.HasInfo());
  EXPECT_FALSE(none.IsOnline());
  EXPECT_EQ(none.GetPartition(), nullptr);
  EXPECT_EQ(none.GetTotalBytes(), 0u);
  ResetGestaltTable();
  QXVolumeInfo::ForgetExtendedVolumeInfo();
}

// What the delete question shows while it is up: its text and whether No
// and All are there.
class QuestionPeek : public LPeriodical {
 public:
  QuestionPeek() { StartRepeating(); }
  void SpendTime(const EventRecord&) override {
    LWindow* window = LWindow::FetchWindowObject(GetWindowList());
    LPane* text = window != nullptr ? window->FindPaneByID(kQXDeleteTextPane) : nullptr;
    if (text == nullptr) return;
    Str255 shown;
    text->GetDescriptor(shown);
    std::string seen(reinterpret_cast<const char*>(shown + 1), shown[0]);
    for (PaneIDT id : {kQXDeleteNoPane, kQXDeleteAllPane})
      if (LPane* pane = window->FindPaneByID(id); pane != nullptr && pane->IsVisible()) seen += " +" + std::to_string(id);
    if (questions.empty() || questions.back() != seen) questions.push_back(seen);
  }
  std::vector<std::string> questions;
};

// The question names the item; No and All only when there are several.
TEST_F(BrowserActionsTest, DeleteQuestion) {
  const std::vector<FSSpec> files = MakeFiles("q");
  QuestionPeek peek;
  scriptedanswers::LoadText("135 '%%NO'\n135 '%CNL'\n135 '%CNL'\n");
  EXPECT_EQ(DeleteItems({files[0], files[1]}, nullptr), 0u);
  EXPECT_EQ(DeleteItems({files[2]}, nullptr), 0u);
  EXPECT_EQ(peek.questions,
            (std::vector<std::string>{"Delete \"q1\"? +4 +5", "Delete \"q2\"? +4 +5", "Delete \"q3\"?"}));
  for (const FSSpec& file : files) EXPECT_TRUE(Exists(file));
}

// Nobody can answer the question any more (the terminal went): it ends as
// Cancel and nothing is deleted.
TEST_F(BrowserActionsTest, DeleteQuestionNobodyAnswers) {
  const std::vector<FSSpec> files = MakeFiles("gone");
  SetDialogHeadlessAnswers(false);
  SetAnswererGone(true);
  const UInt32 deleted = DeleteItems(files, nullptr);
  SetAnswererGone(false);
  EXPECT_EQ(deleted, 0u);
  for (const FSSpec& file : files) EXPECT_TRUE(Exists(file));
}

// Three files each time, with the answers a person gives; volume rows are
// never deleted or asked about.
TEST_F(BrowserActionsTest, DeleteAnswers) {
  struct Case {
    const char* prefix;
    const char* answers;
    std::vector<bool> left;
    UInt32 deleted;
  };
  const Case cases[] = {
      // All: one question, no notice per item, one notice giving 3.
      {"all", "135 '%ALL'\n", {false, false, false}, 3},
      // Cancel on the second leaves the second and third.
      {"cnl", "135 '%YES'\n135 '%CNL'\n", {false, true, true}, 1},
      // No skips only its item.
      {"no", "135 '%%NO'\n135 '%YES'\n135 '%YES'\n", {true, false, false}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::vector<FSSpec> selection = MakeFiles(c.prefix);
    selection.insert(selection.begin() + 1, Item(fsRtParID, "Sample HFS+"));
    fShown.clear();
    scriptedanswers::LoadText(c.answers);
    std::vector<FSSpec> deleted;
    EXPECT_EQ(DeleteItems(selection, &deleted), c.deleted);
    EXPECT_EQ(deleted.size(), c.deleted);
    selection.erase(selection.begin() + 1);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(Exists(selection[k]), c.left[k]) << k;
    // A question more than answered would have been cancelled.
    const bool counted = std::any_of(fShown.begin(), fShown.end(), [](const std::string& text) {
      return text.find("3 items were deleted.") != std::string::npos;
    });
    EXPECT_EQ(counted, std::string(c.prefix) == "all");
    // Notices per item, except under All.
    const auto notices = std::count_if(fShown.begin(), fShown.end(), [](const std::string& text) {
      return text.find("\" was deleted.") != std::string::npos;
    });
    EXPECT_EQ(UInt32(notices), std::string(c.prefix) == "all" ? 0u : c.deleted);
    EXPECT_EQ(scriptedanswers::LinesLeft(), 0u);
    EXPECT_TRUE(Exists(Item(fsRtDirID, "Read Me")));
  }
}

// An open file gives 3207, a folder that still holds items 3206, a locked
// file 3202 with its error; all stay.
TEST_F(BrowserActionsTest, ItemsThatCannotBeDeleted) {
  const FSSpec file = Item(fsRtDirID, "Read Me");
  FSIORefNum ref = 0;
  ASSERT_EQ(FSpOpenDF(&file, 0, &ref), noErr);
  fShown.clear();
  EXPECT_EQ(DeleteItem(file, QXDeleteAnswer::kYes), fBsyErr);
  FSClose(ref);
  const FSSpec folder = Item(fsRtDirID, "Documents");
  EXPECT_EQ(DeleteItem(folder, QXDeleteAnswer::kYes), fBsyErr);
  const FSSpec locked = Item(fsRtDirID, "locked");
  ASSERT_EQ(FSpCreate(&locked, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
  HParamBlockRec pb{};
  Str255 name;
  std::copy(locked.name, locked.name + locked.name[0] + 1, name);
  pb.fileParam.ioVRefNum = locked.vRefNum;
  pb.fileParam.ioDirID = locked.parID;
  pb.fileParam.ioNamePtr = name;
  ASSERT_EQ(PBHSetFLockSync(&pb), noErr);
  EXPECT_EQ(DeleteItem(locked, QXDeleteAnswer::kYes), fLckdErr);
  ASSERT_EQ(fShown.size(), 3u);
  EXPECT_NE(fShown[0].find("The file is open"), std::string::npos) << fShown[0];
  EXPECT_NE(fShown[1].find("in use"), std::string::npos) << fShown[1];
  EXPECT_NE(fShown[2].find("could not be deleted: the file is locked (error -45)"), std::string::npos) << fShown[2];
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(folder));
  EXPECT_TRUE(Exists(locked));
}

TEST_F(BrowserActionsTest, FinderEvents) {
  const FSSpec letter = Item(fsRtDirID, "Read Me");
  const FSSpec volume = Item(fsRtParID, "Sample HFS+");
  ProcessSerialNumber psn{};
  // Nobody carries the Finder's signature: -600, nothing sent, the row stays.
  EXPECT_EQ(FindFinderProcess(&psn), procNotFound);
  bool removed = false;
  try {
    PutAwayVolume({volume}, [&](const FSSpec&) { removed = true; });
    ADD_FAILURE() << "put away without a Finder";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), procNotFound);
  }
  EXPECT_FALSE(removed);
  EXPECT_TRUE(Events().empty());

  ScopedProcessRegistration finder(kQXFinderSignature, FourCC("FNDR"), "Finder stand-in");
  ASSERT_EQ(finder.result(), noErr);
  ASSERT_EQ(FindFinderProcess(&psn), noErr);
  RevealInFinder({volume, letter});
  // The volume's root under its own name is sent as the volume.
  SendFinderEvent(Item(fsRtDirID, "Sample HFS+"), kQXFinderShowInfo);
  fShown.clear();
  PutAwayVolume({volume}, [&](const FSSpec&) { removed = true; });
  EXPECT_TRUE(removed);
  EXPECT_EQ(fShown.size(), 1u);
  ASSERT_EQ(Events().size(), 3u);
  const AEEventID ids[] = {kQXFinderReveal, kQXFinderShowInfo, kQXFinderPutAway};
  const FSSpec specs[] = {letter, volume, volume};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Arrived& a = Events()[k];
    EXPECT_EQ(a.eventClass, kQXFinderEventClass);
    EXPECT_EQ(a.eventID, ids[k]);
    EXPECT_EQ(a.type, typeFSS);
    EXPECT_EQ(a.size, 70);
    EXPECT_EQ(a.spec.vRefNum, specs[k].vRefNum);
    EXPECT_EQ(a.spec.parID, specs[k].parID);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.spec.name), a.spec.name[0] + 1),
              std::string(reinterpret_cast<const char*>(specs[k].name), specs[k].name[0] + 1));
  }
}

// The bytes of the image at a sector of a partition.
std::string ImageBytes(const std::string& image, UInt64 partitionStart, UInt64 sector, size_t count) {
  const std::vector<uint8_t> all = testsupport::ReadFile(image);
  const UInt64 at = (partitionStart + sector) * 512;
  if (at + count > all.size()) return {};
  return std::string(all.begin() + long(at), all.begin() + long(at + count));
}

// The first bytes of an item's fork, through the File Manager.
std::string ForkBytes(const FSSpec& item, bool resource, size_t count) {
  FSIORefNum ref = 0;
  if ((resource ? FSpOpenRF(&item, 0, &ref) : FSpOpenDF(&item, 0, &ref)) != noErr) return {};
  std::string bytes(count, '\0');
  SInt32 got = SInt32(count);
  FSRead(ref, &got, bytes.data());
  FSClose(ref);
  bytes.resize(size_t(std::max<SInt32>(got, 0)));
  return bytes;
}

// The editor opens at the first block of the data fork (of the resource
// fork when the data fork is empty): on HFS Plus the block istat lists,
// on both formats the sector whose bytes on the image are the fork's
// first bytes. An empty file says so and a folder opens nothing.
TEST_F(BrowserActionsTest, FirstBlockOfAFile) {
  const std::vector<UInt64>& starts = sStarts;
  ASSERT_EQ(starts.size(), 2u);
  const std::string offset = std::to_string(starts[0]);
  std::string inode;
  std::istringstream fls(testsupport::Run({"fls", "-o", offset, fImage}).out);
  for (std::string line; std::getline(fls, line);)
    if (line.find('\t') != std::string::npos && line.substr(line.find('\t') + 1) == "Read Me")
      inode = line.substr(line.find(' ') + 1, line.find(':') - line.find(' ') - 1);
  ASSERT_FALSE(inode.empty());
  const std::string istat = testsupport::Run({"istat", "-o", offset, fImage, inode}).out;
  const size_t blocks = istat.find("Data Fork Blocks:");
  ASSERT_NE(blocks, std::string::npos) << istat;
  const UInt64 firstBlock = std::stoull(istat.substr(istat.find_first_of("0123456789", blocks)));

  // A file with only a resource fork, on the HFS Plus volume.
  const FSSpec rsrcOnly = Item(fsRtDirID, "rsrc only");
  ASSERT_EQ(FSpCreate(&rsrcOnly, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
  FSIORefNum ref = 0;
  ASSERT_EQ(FSpOpenRF(&rsrcOnly, 3, &ref), noErr);
  const std::string text = "Only the resource fork holds bytes.";
  SInt32 count = SInt32(text.size());
  ASSERT_EQ(FSWrite(ref, &count, text.data()), noErr);
  FSClose(ref);

  struct Case {
    int volume;
    FSSpec item;
    bool resource;
  };
  const Case cases[] = {
      {0, Item(fsRtDirID, "Read Me", 0), false},
      {1, Item(fsRtDirID, "Read Me", 1), false},
      {0, rsrcOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.item.name + 1), c.item.name[0]) + " on " +
                 std::to_string(c.volume));
    const size_t before = QXWindow::AllWindows().size();
    ASSERT_EQ(GoToFirstBlockOfItem(c.item, nullptr), noErr);
    ASSERT_EQ(QXWindow::AllWindows().size(), before + 1);
    QXTemplateView* view = QXWindow::AllWindows().back()->GetContentView();
    ASSERT_NE(view, nullptr);
    const std::string expected = ForkBytes(c.item, c.resource, 16);
    ASSERT_EQ(expected.size(), 16u);
    EXPECT_EQ(ImageBytes(fImage, starts[size_t(c.volume)], view->Document().GetCurrentSector(), 16), expected);
    if (c.volume == 0 && !c.resource) {
      UInt64 block = 0;
      ASSERT_TRUE(view->SectorToBlock(view->Document().GetCurrentSector(), &block));
      EXPECT_EQ(block, firstBlock);
    }
  }

  const FSSpec empty = Item(fsRtDirID, "empty");
  ASSERT_EQ(FSpCreate(&empty, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
  fShown.clear();
  const size_t windows = QXWindow::AllWindows().size();
  EXPECT_EQ(GoToFirstBlockOfItem(empty, nullptr), noErr);
  ASSERT_EQ(fShown.size(), 1u);
  EXPECT_NE(fShown[0].find("Both forks of \"empty\" are empty."), std::string::npos) << fShown[0];
  EXPECT_EQ(GoToFirstBlockOfItem(Item(fsRtDirID, "Documents"), nullptr), noErr);
  EXPECT_EQ(GoToFirstBlockOfItem(Item(fsRtParID, "Sample HFS+"), nullptr), noErr);
  EXPECT_EQ(QXWindow::AllWindows().size(), windows);
}

// Clicks the OK button (item 1) of the next alert whose text holds `text`.
void ClickOKOf(DialogRef dialog, const std::string& text, const std::string& wanted) {
  if (text.find(wanted) == std::string::npos) return;
  DialogItemType type = 0;
  Handle handle = nullptr;
  Rect box{};
  GetDialogItem(dialog, 1, &type, &handle, &box);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetDialogPort(dialog));
  Point where{SInt16((box.top + box.bottom) / 2), SInt16((box.left + box.right) / 2)};
  LocalToGlobal(&where);
  SetPort(saved);
  PostMouseDown(where);
  PostMouseUp(where);
}

// Unmount asks first: nobody's answer (Cancel) keeps the volume; with a
// fork open on it the volume is busy (-47) and stays; OK unmounts it,
// tells the window, then the notice. A volume already gone ends the
// command with its error, unasked.
TEST_F(BrowserActionsTest, UnmountAsksAndTellsTheWindow) {
  const FSSpec volume = Item(fsRtParID, "Sample HFS", 1);
  std::vector<FSSpec> told;
  auto unmounted = [&](const FSSpec& item) { told.push_back(item); };
  auto mounted = [&] {
    HParamBlockRec pb{};
    pb.volumeParam.ioVRefNum = volume.vRefNum;
    return PBHGetVInfoSync(&pb) == noErr;
  };
  EXPECT_EQ(UnmountVolume({volume}, nullptr, unmounted), userCanceledErr);
  EXPECT_TRUE(mounted());

  SetDialogHeadlessAnswers(false);
  SetModalDialogShownHook([this](DialogRef d) {
    fShown.push_back(DialogText(d));
    ClickOKOf(d, fShown.back(), "Unmount the volume \"Sample HFS\"?");
  });
  const FSSpec open = Item(fsRtDirID, "open", 1);
  ASSERT_EQ(FSpCreate(&open, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
  FSIORefNum refNum = 0;
  ASSERT_EQ(FSpOpenDF(&open, fsRdWrPerm, &refNum), noErr);
  fShown.clear();
  EXPECT_EQ(UnmountVolume({volume}, nullptr, unmounted), fBsyErr);
  EXPECT_TRUE(mounted());
  EXPECT_TRUE(told.empty());
  ASSERT_EQ(fShown.size(), 2u);
  EXPECT_NE(fShown[1].find("could not be unmounted: the item is in use (error -47)"), std::string::npos) << fShown[1];
  ASSERT_EQ(FSClose(refNum), noErr);

  fShown.clear();
  EXPECT_EQ(UnmountVolume({volume}, nullptr, unmounted), noErr);
  SetDialogHeadlessAnswers(true);
  EXPECT_FALSE(mounted());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].vRefNum, volume.vRefNum);
  ASSERT_EQ(fShown.size(), 2u);
  EXPECT_NE(fShown[1].find("The volume \"Sample HFS\" was unmounted."), std::string::npos) << fShown[1];
  // The other volume stays.
  EXPECT_TRUE(Exists(Item(fsRtDirID, "Read Me", 0)));
  fShown.clear();
  EXPECT_EQ(UnmountVolume({volume}, nullptr, unmounted), nsvErr);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_TRUE(fShown.empty());
  EXPECT_THROW(UnmountVolume({volume, volume}, nullptr, unmounted), ToolboxException);
}

// Get info opens one window per item and brings an open one to the front;
// the browser listens to the windows it opens.
TEST_F(BrowserActionsTest, GetInfoReusesOpenWindows) {
  RegisterInfoWindowClasses();
  uitest::SpyListener browser;
  const FSSpec file = Item(fsRtDirID, "Read Me");
  const FSSpec folder = Item(fsRtDirID, "Documents");
  const FSSpec volume = Item(fsRtParID, "Sample HFS+");
  auto count = [] {
    int windows = 0;
    for (WindowRef ref = GetWindowList(); ref != nullptr; ref = GetNextWindow(ref))
      if (dynamic_cast<ZGenericGetInfo*>(LWindow::FetchWindowObject(ref)) != nullptr) ++windows;
    return windows;
  };
  GetInfoOnItems({file, folder, volume}, &browser, fApp, nullptr);
  EXPECT_EQ(count(), 3);
  for (WindowRef ref = GetWindowList(); ref != nullptr; ref = GetNextWindow(ref))
    if (auto* info = dynamic_cast<ZGenericGetInfo*>(LWindow::FetchWindowObject(ref))) {
      EXPECT_TRUE(info->HasListener(&browser));
    }
  OpenInfoWindowForItem(file, &browser, fApp, nullptr);
  auto* front = dynamic_cast<ZGenericGetInfo*>(LWindow::FetchWindowObject(GetWindowList()));
  ASSERT_NE(front, nullptr);
  FSSpec shown{};
  front->GetItemFSSpec(shown);
  EXPECT_EQ(shown.parID, file.parID);
  GetInfoOnItems({file, folder, volume}, &browser, fApp, nullptr);
  EXPECT_EQ(count(), 3);
  EXPECT_TRUE(dynamic_cast<ZDiskInfo*>(LWindow::FetchWindowObject(GetWindowList())) != nullptr);
  while (LWindow* window = LWindow::FetchWindowObject(GetWindowList())) delete window;
}

}  // namespace
}  // namespace browseractions
