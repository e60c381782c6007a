// The ways into an item's catalog record, over the sample disk attached and
// mounted: record windows on files and folders of both volumes show the IDs
// the sleuthkit and hfsutils report, the catalog node of a volume's root
// holds its root folder's key, a missing item says so, and the record
// window unmounts and mounts its volume and follows its lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/records/tests/RecordTestSupport.h"
#include "blockeditor/records/QXRecordOpeners.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/files/Files.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "devices/ZPartitionDriver.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

// Named, so that the unity batch keeps it apart from the window tests.
namespace recordopeners {
namespace {

using recordtest::DataField;

const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

std::vector<SInt16>& Told() {
  static std::vector<SInt16> items;
  return items;
}

class TestRecWindow : public QXBTRecWindow {
 public:
  explicit TestRecWindow(LStream* stream) : QXBTRecWindow(stream) { sAll.push_back(this); }
  ~TestRecWindow() override { sAll.erase(std::remove(sAll.begin(), sAll.end(), this), sAll.end()); }
  static inline std::vector<TestRecWindow*> sAll;

 protected:
  void ShowRecordAlert(SInt16 item, ConstStr255Param, ConstStr255Param) override { Told().push_back(item); }
  void ShowWriteError(OSErr) override {}
  SInt16 RunSaveAlert() override { return 1; }
  void ShowMessage(SInt16 item) override { Told().push_back(item); }
  void Beep() override {}
};

std::string Text(LPane* pane) {
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string Output(const std::vector<std::string>& argv) { return testsupport::Run(argv).out; }

// The one-level listing of fls at the partition: name -> inode.
std::map<std::string, UInt32> FlsRoot(const std::string& image, UInt64 startSector) {
  std::map<std::string, UInt32> ids;
  std::istringstream lines(Output({"fls", "-o", std::to_string(startSector), image}));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':'), tab = line.find('\t');
    if (colon == std::string::npos || tab == std::string::npos) continue;
    ids[line.substr(tab + 1)] = UInt32(std::stoul(line.substr(4, colon - 4)));
  }
  return ids;
}

class RecordOpenersTest : public ::testing::Test {
 protected:
  // One platform root for the suite: its tests attach the image one after
  // another in one process, which the File Manager follows only under the
  // root it started with.
  static void SetUpTestSuite() {
    sRoot = new testsupport::ScopedPlatformRoot();
    sDir = new testsupport::TempDir("qxopeners");
    sImage = *sDir / "sample.img";
    sMade = testsupport::Run({kMakeSample, sImage}).exitCode == 0;
    // Where the two volumes start, from the map as mmls reads it.
    for (const testsupport::MmlsRow& row : testsupport::MmlsHFSPartitions(sImage)) sStarts.push_back(row.start);
  }
  static void TearDownTestSuite() {
    delete sDir;
    sDir = nullptr;
    delete sRoot;
    sRoot = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sMade);
    ASSERT_EQ(sStarts.size(), 2u) << "the HFS Plus and the HFS partition";
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterSectorWindowClasses();
    URegistrar::RegisterClass<TestRecWindow>(QXBTRecWindow::class_ID);
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
    Told().clear();
    fPreviousSink = SetSmartFieldAlertSink([](SInt16, SInt16 item, ConstStr255Param) { Told().push_back(item); });
    QXTemplateView::SetAutoTemplate(true);
  }
  void TearDown() override {
    while (!TestRecWindow::sAll.empty()) delete TestRecWindow::sAll.back();
    while (!QXWindow::AllWindows().empty()) delete QXWindow::AllWindows().back();
    SetSmartFieldAlertSink(fPreviousSink);
    if (!fDisk.empty()) testsupport::Run({datatest::kHdiutil, "detach", fDisk});
  }

  // Attaches the image (mounted, or read-only) and notes each mounted
  // volume's reference number, HFS Plus first.
  void Attach(bool readOnly = false) {
    std::vector<std::string> argv{datatest::kHdiutil, "attach"};
    if (readOnly) argv.push_back("-readonly");
    argv.push_back(sImage);
    const testsupport::RunResult attached = testsupport::Run(argv);
    ASSERT_EQ(attached.exitCode, 0) << attached.out << attached.err;
    fDisk = attached.out.substr(0, attached.out.find('\t'));
    std::istringstream lines(attached.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.rfind('\t');
      if (line.find("Apple_HFS") == std::string::npos || tab + 1 >= line.size()) continue;
      const FSVolumeRefNum vRefNum = hfstest::VolumeAt(line.substr(tab + 1));
      ASSERT_NE(vRefNum, 0) << line;
      fVolumes.push_back(SInt16(vRefNum));
      fMountPoints.push_back(line.substr(tab + 1));
    }
    ASSERT_EQ(fVolumes.size(), 2u) << attached.out;
  }
  FSSpec Item(int volume, SInt32 parent, const std::string& name) {
    FSSpec item{};
    item.vRefNum = fVolumes[size_t(volume)];
    item.parID = parent;
    item.name[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), item.name + 1);
    return item;
  }
  static std::string Title(LWindow* window) {
    Str255 title;
    window->GetDescriptor(title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
  }

  static testsupport::ScopedPlatformRoot* sRoot;
  static testsupport::TempDir* sDir;
  static std::string sImage;
  static bool sMade;
  static std::vector<UInt64> sStarts;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  SmartFieldAlertSink fPreviousSink = nullptr;
  std::string fDisk;
  std::vector<SInt16> fVolumes;
  std::vector<std::string> fMountPoints;
};

testsupport::ScopedPlatformRoot* RecordOpenersTest::sRoot = nullptr;
testsupport::TempDir* RecordOpenersTest::sDir = nullptr;
std::string RecordOpenersTest::sImage;
bool RecordOpenersTest::sMade = false;
std::vector<UInt64> RecordOpenersTest::sStarts;

// A file and a folder of each volume: the template by format and kind, the
// record's ID as the field shows it equal to what fls (HFS Plus) and hls -i
// (HFS) report, and the title naming the record and its node.
TEST_F(RecordOpenersTest, RecordWindowsOnItemsOfBothFormats) {
  const std::map<std::string, UInt32> fls = FlsRoot(sImage, sStarts[0]);
  ASSERT_TRUE(fls.count("Read Me") && fls.count("Documents")) << Output({"fls", "-o", std::to_string(sStarts[0]), sImage});
  // hls -i over the HFS partition, the second Apple_HFS entry of the map.
  testsupport::TempDir home("qxopenershome");
  std::istringstream hls(testsupport::Run({"env", "HOME=" + home.path(), "sh", "-c",
                                           "hmount " + sImage + " 2 >/dev/null && hls -i -1; humount"}).out);
  std::map<std::string, UInt32> hfs;
  for (std::string line; std::getline(hls, line);) {
    std::istringstream row(line);
    UInt32 id = 0;
    std::string name;
    if (row >> id && std::getline(row >> std::ws, name)) hfs[name] = id;
  }
  ASSERT_TRUE(hfs.count("Read Me") && hfs.count("Old Files"));
  Attach();
  struct Case {
    int volume;
    SInt32 parent;
    const char* name;
    SInt16 recordTemplate;
    UInt32 idOffset;  // of the record's ID in its data
    UInt32 expected;
  };
  const Case cases[] = {
      {0, fsRtDirID, "Read Me", 301, 8, fls.at("Read Me")},
      {0, fsRtDirID, "Documents", 300, 8, fls.at("Documents")},
      {1, fsRtDirID, "Read Me", 201, 20, hfs.at("Read Me")},
      {1, fsRtDirID, "Old Files", 200, 6, hfs.at("Old Files")},
      // A volume's row: its root folder.
      {0, fsRtParID, "Sample HFS+", 300, 8, fsRtDirID},
      {1, fsRtParID, "Sample HFS", 200, 6, fsRtDirID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QXBTRecWindow* window = nullptr;
    ASSERT_EQ(OpenRecordWindowForItem(Item(c.volume, c.parent, c.name), nullptr, &window), noErr);
    ASSERT_NE(window, nullptr);
    TreePosition position = 0;
    ZPartitionDriver* partition = nullptr;
    ASSERT_EQ(GetPartitionOfMountedVolume(fVolumes[size_t(c.volume)], &partition), 0);
    EXPECT_EQ(FindCatalogPositionOfItem(Item(c.volume, c.parent, c.name), &position, partition), noErr);
    partition->Release();
    EXPECT_EQ(window->GetNodeNumber(), PositionNode(position).Value());
    EXPECT_EQ(window->GetRecordIndex(), PositionIndex(position));
    QXSmartField* id = DataField(window, c.idOffset);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Text(id), std::to_string(c.expected));
    EXPECT_EQ(window->GetTemplate(), c.recordTemplate);
    EXPECT_EQ(Title(window), std::string(c.recordTemplate % 100 == 0 ? "Folder" : "File") + " record " +
                                 std::to_string(window->GetRecordIndex()) + " of node " +
                                 std::to_string(window->GetNodeNumber()));
    delete window;
  }
  EXPECT_TRUE(Told().empty());
}

// The node of a volume's root holds the key (1, volume name); a missing
// item answers -43 after item 17 and opens nothing; a search hit's
// position opens the same record as the item.
TEST_F(RecordOpenersTest, CatalogNodesPositionsAndMissingItems) {
  Attach();
  for (int volume : {0, 1}) {
    const std::string name = volume == 0 ? "Sample HFS+" : "Sample HFS";
    SCOPED_TRACE(name);
    const size_t before = QXWindow::AllWindows().size();
    ASSERT_EQ(ShowCatalogNodeOfItem(Item(volume, fsRtParID, name), nullptr), noErr);
    ASSERT_EQ(QXWindow::AllWindows().size(), before + 1);
    QXTemplateView* view = QXWindow::AllWindows().back()->GetContentView();
    ASSERT_NE(view, nullptr);
    bool found = false;
    for (LView* row : view->GetNodeRows())
      found = found || (Text(row->FindPaneByID(FourCC("PaID"))) == "1" &&
                        Text(row->FindPaneByID(FourCC("CNNm"))) == name);
    EXPECT_TRUE(found) << "the root folder's key in the node shown";

    ZPartitionDriver* partition = nullptr;
    ASSERT_EQ(GetPartitionOfMountedVolume(fVolumes[size_t(volume)], &partition), 0);
    TreePosition position = 1;
    Told().clear();
    EXPECT_EQ(FindCatalogPositionOfItem(Item(volume, fsRtDirID, "Nothing Here"), &position, partition), fnfErr);
    EXPECT_EQ(Told(), std::vector<SInt16>{kQXNoSuchItemItem});
    EXPECT_EQ(position, 0u);
    Told().clear();
    QXBTRecWindow* window = nullptr;
    EXPECT_EQ(OpenRecordWindowForItem(Item(volume, fsRtDirID, "Nothing Here"), nullptr, &window), fnfErr);
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(TestRecWindow::sAll.empty());
    EXPECT_EQ(Told(), std::vector<SInt16>{kQXNoSuchItemItem});

    // The hit of a catalog search: the folder at its position.
    const std::string folder = volume == 0 ? "Documents" : "Old Files";
    ASSERT_EQ(FindCatalogPositionOfItem(Item(volume, fsRtDirID, folder), &position, partition), noErr);
    ASSERT_EQ(OpenRecordWindowForCatalogHit(partition, position, false, &window), noErr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTemplate(), volume == 0 ? 300 : 200);
    EXPECT_EQ(window->GetNodeNumber(), PositionNode(position).Value());
    EXPECT_EQ(window->GetRecordIndex(), PositionIndex(position));
    delete window;
    // A position holding no record: item 17, no window.
    Told().clear();
    EXPECT_EQ(OpenRecordWindowForCatalogHit(partition, MakeTreePosition(PositionNode(position), 400), true, &window),
              fnfErr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(Told(), std::vector<SInt16>{kQXNoSuchItemItem});
    partition->Release();
  }
}

// The sector openers against the sleuthkit: the sector istat names as a
// file's first data block shows the bytes icat reads; the catalog's root
// node shows its node template; a sector past the end throws -1 and
// leaves no window.
TEST_F(RecordOpenersTest, EditorOpenersAgainstIcat) {
  const std::string offset = std::to_string(sStarts[0]);
  const std::map<std::string, UInt32> fls = FlsRoot(sImage, sStarts[0]);
  ASSERT_TRUE(fls.count("Read Me"));
  const std::string readMe = std::to_string(fls.at("Read Me"));
  const std::string icat = Output({"icat", "-o", offset, sImage, readMe});
  ASSERT_EQ(icat, "This is the suite's sample disk.\n");
  std::istringstream istat(Output({"istat", "-o", offset, sImage, readMe}));
  UInt64 firstBlock = 0;
  for (std::string line; std::getline(istat, line);)
    if (line.rfind("Data Fork Blocks:", 0) == 0) istat >> firstBlock;
  std::istringstream fsstat(Output({"fsstat", "-o", offset, sImage}));
  UInt64 blockSize = 0;
  for (std::string line; std::getline(fsstat, line);)
    if (line.rfind("Allocation Block Size:", 0) == 0) blockSize = std::stoull(line.substr(22));
  ASSERT_GT(firstBlock, 0u);
  ASSERT_GE(blockSize, 512u);
  Attach();

  QXWindow* editor = OpenEditorAtBlock(fVolumes[0], firstBlock * blockSize / 512);
  ASSERT_NE(editor, nullptr);
  QXTemplateView* view = editor->GetContentView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Document().GetCurrentSector(), firstBlock * blockSize / 512);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->GetBuffer()), icat.size()), icat);

  // The catalog's root node, from its header node.
  view->GoToBlock(view->GetCatalogHeaderBlock(), true);
  const UInt32 root = GetBE32(view->GetBuffer() + 14 + 2);
  ASSERT_NE(root, 0u);
  ZMacFsVolume* volume = editor->GetDevice()->GetVolume();
  QXWindow* atNode = OpenEditorAtCatalogNode(volume, root << 16);
  ASSERT_NE(atNode, nullptr);
  EXPECT_EQ(atNode->GetContentView()->Document().GetCurrentSector(), view->CatalogNodeToSector(root));
  const SInt8 kind = SInt8(atNode->GetContentView()->GetBuffer()[8]);
  EXPECT_TRUE(kind == 0 || kind == -1) << int(kind);
  EXPECT_FALSE(atNode->GetContentView()->GetNodeRows().empty()) << "the node template's rows";

  const size_t windows = QXWindow::AllWindows().size();
  const UInt64 sectors = editor->GetDevice()->GetSectorCount();
  try {
    OpenEditorAtBlock(fVolumes[0], sectors);
    ADD_FAILURE() << "no -1";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), -1);
  }
  EXPECT_EQ(QXWindow::AllWindows().size(), windows);
}

// The record window's Unmount and Mount: the item's text follows the
// volume, the volume goes and comes back (hdiutil info sees it), closing
// the window mounts what it unmounted; a volume mounted read-only locks
// the window's Write.
TEST_F(RecordOpenersTest, UnmountMountAndLock) {
  Attach();
  auto mountedPoints = [] {
    std::vector<std::string> points;
    std::istringstream lines(Output({datatest::kHdiutil, "info"}));
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.rfind('\t');
      if (line.find("Apple_HFS") != std::string::npos && tab + 1 < line.size()) points.push_back(line.substr(tab + 1));
    }
    return points;
  };
  auto status = [](QXBTRecWindow* w, CommandT command, std::string* name = nullptr) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 text;
    text[0] = 0;
    w->FindCommandStatus(command, enabled, usesMark, mark, text);
    if (name != nullptr) name->assign(reinterpret_cast<const char*>(text + 1), text[0]);
    return enabled;
  };
  ASSERT_EQ(mountedPoints().size(), 2u);
  QXBTRecWindow* window = nullptr;
  ASSERT_EQ(OpenRecordWindowForItem(Item(0, fsRtDirID, "Read Me"), nullptr, &window), noErr);
  ASSERT_NE(window, nullptr);
  std::string name;
  EXPECT_TRUE(status(window, FourCC("UNmt"), &name));
  EXPECT_EQ(name, "Unmount Volume");
  EXPECT_TRUE(status(window, LCommander::SyntheticCommandForMenuItem(136, 0)));
  EXPECT_FALSE(window->IsLocked());
  window->ObeyCommand(FourCC("UNmt"), nullptr);
  EXPECT_EQ(mountedPoints().size(), 1u) << "the HFS Plus volume unmounted";
  EXPECT_TRUE(status(window, FourCC("UNmt"), &name));
  EXPECT_EQ(name, "Mount Volume");
  window->ObeyCommand(FourCC("UNmt"), nullptr);
  EXPECT_EQ(mountedPoints().size(), 2u);
  window->ObeyCommand(FourCC("UNmt"), nullptr);
  EXPECT_EQ(mountedPoints().size(), 1u);
  delete window;
  EXPECT_EQ(mountedPoints().size(), 2u) << "mounted again at close";
  EXPECT_TRUE(Told().empty()) << testing::PrintToString(Told());

  // Read-only: Write stays disabled with the record changed.
  ASSERT_EQ(testsupport::Run({datatest::kHdiutil, "detach", fDisk}).exitCode, 0);
  fDisk.clear();
  fVolumes.clear();
  fMountPoints.clear();
  Attach(true);
  ASSERT_EQ(OpenRecordWindowForItem(Item(0, fsRtDirID, "Read Me"), nullptr, &window), noErr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsLocked());
  QXSmartField* creator = DataField(window, 52);
  ASSERT_NE(creator, nullptr);
  const Str255 typed = {4, 'a', 'b', 'c', 'd'};
  creator->SetDescriptor(typed);
  window->CollectFields();
  EXPECT_TRUE(window->RecordDiffers());
  EXPECT_FALSE(status(window, 3030));
  delete window;
}

}  // namespace
}  // namespace recordopeners
