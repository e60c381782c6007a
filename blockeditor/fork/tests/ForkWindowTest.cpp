// The fork window without a terminal: forks of a volume the suite mounted
// (read at disk level, checked against istat, dd and icat) and files of the
// Linux file system (through the File Manager): sector counts and valid
// sizes at the edges of a sector, the lock of a fork the File Manager lets
// be read only, copies and pastes of sector ranges, the question before a
// changed sector is left, a search hit on a structure template, Find inside
// a fork, a write that changes the fork's bytes and nothing else on the
// disk, and a sector window's Paste Fork and Unmount minding the other
// windows of its disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXDiskSharers.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/fork/QXFSFileWindow.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXBlockSearch.h"
#include "blockeditor/search/QXSearchStrategy.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/templates/HQXTextView.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/privileged/PrivateFsClient.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LTabsControl.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/SleuthkitForks.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace forkwindow {
namespace {

constexpr UInt64 kVolumeStart = 64;  // sectors, as WriteInAppleMap places it

// The window with its questions answered by the test.
class TestForkWindow : public QXFSFileWindow {
 public:
  explicit TestForkWindow(LStream* stream) : QXFSFileWindow(stream) { sAll.push_back(this); }
  ~TestForkWindow() override { sAll.erase(std::remove(sAll.begin(), sAll.end(), this), sAll.end()); }
  static inline std::vector<TestForkWindow*> sAll;
  static inline SInt16 sSaveAnswer = 2;
  static inline std::vector<UInt64> sSaveAlerts;
  static inline std::vector<SInt16> sMessages;
  static inline UInt64 sFirst = 0, sLast = 0, sMaximum = 0;

 protected:
  SInt16 RunSaveAlert(UInt64 volumeSector) override {
    sSaveAlerts.push_back(volumeSector);
    return sSaveAnswer;
  }
  void ShowMessage(SInt16 item) override { sMessages.push_back(item); }
  Boolean AskRange(UInt64& first, UInt64& last, UInt64 maximum) override {
    sMaximum = maximum;
    first = sFirst;
    last = sLast;
    return true;
  }
  void Beep() override {}
};

// The page with its paste question answered yes.
class ConfirmingView : public QXTemplateView {
 public:
  using QXTemplateView::QXTemplateView;

 protected:
  Boolean ConfirmPaste() override { return true; }
};

void PutScrap(const std::string& bytes) {
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(bytes.size()), bytes.data());
}

std::string Text(LPane* pane) {
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::vector<UInt8> Scrap() {
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  Size size = 0;
  if (GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr) return {};
  std::vector<UInt8> bytes(size_t(size), 0);
  GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, bytes.data());
  return bytes;
}

// Bytes that differ from their offset, so that a misplaced read shows.
std::string Pattern(size_t length, char seed) {
  std::string bytes(length, 0);
  for (size_t i = 0; i < length; ++i) bytes[i] = char(UInt8(seed + i * 7 + i / 251));
  return bytes;
}

// The files' forks as sleuthkit lists them, all in one go.
std::map<uint32_t, testsupport::SleuthkitFile> SleuthkitFiles(const std::string& image, const std::vector<UInt32>& ids) {
  std::map<uint32_t, testsupport::SleuthkitFile> files;
  std::string problem;
  EXPECT_TRUE(testsupport::ListSleuthkitForks(image, kVolumeStart, ids, &files, &problem)) << problem;
  for (const auto& [id, file] : files) EXPECT_EQ(file.error, "") << id;
  return files;
}

// The allocation blocks of one of the file's forks, in fork order.
std::vector<UInt64> ForkBlocks(const testsupport::SleuthkitFile& file, bool resource) {
  const std::vector<uint64_t> blocks = testsupport::SleuthkitBlocks(resource ? file.rsrc : file.data);
  return {blocks.begin(), blocks.end()};
}

UInt32 BlockSize(const std::string& image) {
  const std::string out = testsupport::Run({"fsstat", "-o", std::to_string(kVolumeStart), image}).out;
  const size_t at = out.find("Block Size: ");
  return at == std::string::npos ? 0 : UInt32(std::stoul(out.substr(at + 12)));
}

class ForkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = std::make_unique<testsupport::ScopedPlatformRoot>();
    fDir = std::make_unique<testsupport::TempDir>("qxfork");
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterSectorWindowClasses();
    URegistrar::RegisterClass<TestForkWindow>(QXFSFileWindow::class_ID);
    URegistrar::RegisterClass<ConfirmingView>(QXTemplateView::class_ID);
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
    if (GetMenuHandle(kQXTemplatesMenuID) == nullptr)
      if (MenuRef menu = GetMenu(kQXTemplatesMenuID)) InsertMenu(menu, 0);
    if (MenuRef menu = GetMenuHandle(kQXTemplatesMenuID); menu != nullptr && CountMenuItems(menu) == 0)
      QXTemplateView::FillTemplatesMenu(20);
    fPreviousSink = SetSmartFieldAlertSink([](SInt16, SInt16, ConstStr255Param) {});
    QXTemplateView::SetAutoTemplate(true);
    TestForkWindow::sSaveAnswer = 2;
    TestForkWindow::sSaveAlerts.clear();
    TestForkWindow::sMessages.clear();
    SetModalDialogShownHook([this](DialogRef d) { fAlerts.push_back(DialogText(d)); });
  }
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    while (!TestForkWindow::sAll.empty()) delete TestForkWindow::sAll.back();
    while (!QXWindow::AllWindows().empty()) delete QXWindow::AllWindows().back();
    SetSmartFieldAlertSink(fPreviousSink);
    gQXPreferences = nullptr;
    Detach();
    // The private file system of this root goes with it: the next test's
    // root has its own.
    PrivateFsUnload();
  }

  // An HFS Plus volume of our formatter in an Apple map, attached and
  // mounted.
  void MakeVolume() {
    const std::string volume = *fDir / "vol.hfs";
    fImage = *fDir / "forks.img";
    ASSERT_TRUE(datatest::Newfs(volume, 8ull << 20, "Forks", false));
    datatest::WriteInAppleMap(volume, fImage);
    Attach();
  }
  void Attach() {
    const testsupport::RunResult attached = testsupport::Run({datatest::kHdiutil, "attach", fImage});
    ASSERT_EQ(attached.exitCode, 0) << attached.out << attached.err;
    fMounted.disk = attached.out.substr(0, attached.out.find('\t'));
    std::istringstream lines(attached.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.rfind('\t');
      if (line.find("Apple_HFS") == std::string::npos || tab + 1 >= line.size()) continue;
      fMounted.mountPoint = line.substr(tab + 1);
      fPartition = line.substr(0, line.find('\t'));
      if (fPartition.rfind("/dev/", 0) == 0) fPartition = fPartition.substr(5);
    }
    fVRefNum = SInt16(hfstest::VolumeAt(fMounted.mountPoint));
    ASSERT_NE(fVRefNum, 0) << attached.out;
  }
  void Detach() {
    if (fMounted.disk.empty()) return;
    EXPECT_TRUE(datatest::Detach(fMounted));
    fMounted = {};
  }
  FSRef Root() {
    FSRef root{};
    EXPECT_EQ(FSGetVolumeInfo(fVRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
    return root;
  }
  // A file of the mounted volume; its catalog node ID in *outID.
  FSSpec File(const std::string& name, const std::string& data, const std::string& rsrc, UInt32* outID = nullptr) {
    const FSRef ref = hfstest::MakeFile(Root(), hfstest::U(name), data, rsrc);
    return SpecOf(ref, outID);
  }
  static FSSpec SpecOf(const FSRef& ref, UInt32* outID = nullptr) {
    FSSpec spec{};
    FSCatalogInfo info{};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, &spec, nullptr), noErr);
    if (outID != nullptr) *outID = info.nodeID;
    return spec;
  }
  // A file of the root folder of the mounted volume, by name.
  FSSpec SpecNamed(const std::string& name) {
    Str255 pascal;
    pascal[0] = UInt8(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpec(fVRefNum, fsRtDirID, pascal, &spec), noErr) << name;
    return spec;
  }
  // A file of the Linux file system.
  FSSpec HostFile(const std::string& name, const std::string& data) {
    const std::string path = *fDir / name;
    testsupport::WriteFile(path, std::vector<uint8_t>(data.begin(), data.end()));
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    return SpecOf(ref);
  }
  TestForkWindow* Open(const FSSpec& file) {
    QXFSFileWindow* window = OpenForkWindow(file, fApp);
    return dynamic_cast<TestForkWindow*>(window);
  }
  static Boolean Enabled(QXFSFileWindow* window, CommandT command) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    name[0] = 0;
    window->FindCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
  }
  // Types over the page's working copy, as the hex view does.
  static void Type(QXFSFileWindow* window, UInt32 first, const std::string& bytes) {
    HQXByteRange range;
    range.first = first;
    range.last = first + bytes.size() - 1;
    range.bytes = reinterpret_cast<const UInt8*>(bytes.data());
    window->GetTemplateView()->ListenToMessage(msg_ReplaceBytes, &range);
  }
  static std::string Shown(QXFSFileWindow* window, UInt32 count) {
    const UInt8* buffer = window->GetTemplateView()->GetBuffer();
    return buffer != nullptr ? std::string(reinterpret_cast<const char*>(buffer), count) : std::string();
  }

  std::unique_ptr<testsupport::ScopedPlatformRoot> fRoot;
  std::unique_ptr<testsupport::TempDir> fDir;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  SmartFieldAlertSink fPreviousSink = nullptr;
  std::string fImage;
  datatest::MountedImage fMounted;
  std::string fPartition;  // the volume's BSD name
  SInt16 fVRefNum = 0;
  std::vector<std::string> fAlerts;
};

// Forks of 0, 1, 511, 512, 1000 (a resource fork alone) and 1500 bytes on
// a mounted volume: the tab, the count, the valid size of each sector, the
// volume sector beside it equal to istat's block, the bytes equal to dd of
// that sector, and zeros where the fork's last block goes on past its end
// (the image holds 0xEE there: nothing outside the fork is read).
TEST_F(ForkWindowTest, ForksAtTheEdgesOfASectorAtDiskLevel) {
  MakeVolume();
  struct Case {
    const char* name;
    size_t data, rsrc;
    SInt32 tab;
    UInt64 sectors;
    UInt32 lastValid;
  } cases[] = {
      {"Empty", 0, 0, 1, 0, 0},       {"One", 1, 0, 1, 1, 1},          {"Short", 511, 0, 1, 1, 511},
      {"Whole", 512, 0, 1, 1, 512},   {"Rsrc", 0, 1000, 2, 2, 488},    {"Longer", 1500, 0, 1, 3, 476},
  };
  std::vector<UInt32> ids;
  for (const Case& c : cases) {
    UInt32 id = 0;
    File(c.name, Pattern(c.data, 'a'), Pattern(c.rsrc, 'r'), &id);
    ids.push_back(id);
  }
  // The bytes after each fork's end in its last block become 0xEE.
  Detach();
  const UInt32 blockSize = BlockSize(fImage);
  ASSERT_GE(blockSize, 512u);
  std::vector<UInt8> image = testsupport::ReadFile(fImage);
  std::map<uint32_t, testsupport::SleuthkitFile> listed = SleuthkitFiles(fImage, ids);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const size_t length = c.rsrc != 0 ? c.rsrc : c.data;
    const std::vector<UInt64> blocks = ForkBlocks(listed[ids[i]], c.rsrc != 0);
    ASSERT_EQ(blocks.size(), (length + blockSize - 1) / blockSize) << c.name;
    if (length == 0) continue;
    const UInt64 last = (kVolumeStart * 512) + blocks.back() * blockSize;
    for (size_t b = length % blockSize; b != 0 && b < blockSize; ++b) image[last + b] = 0xEE;
  }
  testsupport::WriteFile(fImage, image);
  Attach();

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    TestForkWindow* window = Open(SpecNamed(c.name));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsDiskLevel());
    EXPECT_EQ(dynamic_cast<LControl*>(window->FindPaneByID(kQXForkTabsPaneID))->GetValue(), c.tab);
    EXPECT_EQ(window->GetSectorCount(), c.sectors);
    EXPECT_EQ(Text(window->FindPaneByID(kQXForkTotalPaneID)), std::to_string(c.sectors));
    EXPECT_FALSE(window->FindPaneByID(kQXForkFileManagerPaneID)->IsVisible());
    EXPECT_EQ(window->FindPaneByID(kQXForkDiskBlockPaneID)->IsVisible(), c.sectors != 0);
    EXPECT_EQ(Enabled(window, cmd_QXCopyBlocks), c.sectors > 1);
    Str255 title;
    window->GetDescriptor(title);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), c.name);
    const std::vector<UInt64> blocks = ForkBlocks(listed[ids[i]], c.rsrc != 0);
    const std::string fork = c.rsrc != 0 ? Pattern(c.rsrc, 'r') : Pattern(c.data, 'a');
    for (UInt64 s = 0; s < std::max<UInt64>(c.sectors, 1); ++s) {
      SCOPED_TRACE(s);
      window->GoToSector(s);
      ASSERT_EQ(window->GetCurrentSector(), s);
      const UInt32 valid = c.sectors == 0 ? 0 : s + 1 == c.sectors ? c.lastValid : 512;
      EXPECT_EQ(window->GetValidSize(), valid);
      EXPECT_EQ(window->GetTemplateView()->GetDataSize(), valid);
      EXPECT_EQ(Shown(window, valid), fork.substr(size_t(s) * 512, valid));
      EXPECT_EQ(Shown(window, 512).substr(valid), std::string(512 - valid, '\0')) << "read past the fork";
      if (c.sectors == 0) continue;
      UInt64 volumeSector = 0;
      ASSERT_TRUE(window->GetVolumeSector(&volumeSector));
      const UInt64 perBlock = blockSize / 512;
      EXPECT_EQ(volumeSector, blocks[size_t(s / perBlock)] * perBlock + s % perBlock) << "istat's block";
      EXPECT_EQ(Text(window->FindPaneByID(kQXForkDiskBlockPaneID)), std::to_string(volumeSector));
      const std::vector<UInt8> dd = datatest::Bytes(fImage, (kVolumeStart + volumeSector) * 512, valid);
      EXPECT_EQ(std::string(dd.begin(), dd.end()), fork.substr(size_t(s) * 512, valid)) << "dd of the volume sector";
    }
    // Past the last sector nothing moves, by field, key or command.
    const UInt64 last = c.sectors > 0 ? c.sectors - 1 : 0;
    window->GoToSector(c.sectors + 5);
    EXPECT_EQ(window->GetCurrentSector(), last);
    EventRecord key{};
    key.what = keyDown;
    key.message = 0x1D;
    key.modifiers = cmdKey;
    EXPECT_TRUE(window->HandleKeyPress(key));
    EXPECT_EQ(window->GetCurrentSector(), last);
    window->ObeyCommand(cmd_QXNextPage, nullptr);
    EXPECT_EQ(window->GetCurrentSector(), last);
    key.message = 0x1C;
    window->HandleKeyPress(key);
    EXPECT_EQ(window->GetCurrentSector(), last > 0 ? last - 1 : 0);
    delete window;
  }

  // The tabs of a file with both forks, from the menu as the keyboard
  // reaches them: each fork with its own sectors and volume sectors.
  UInt32 both = 0;
  File("Both", Pattern(700, 'd'), Pattern(300, 'e'), &both);
  TestForkWindow* window = Open(SpecNamed("Both"));
  ASSERT_NE(window, nullptr);
  const testsupport::SleuthkitFile bothListed = SleuthkitFiles(fImage, {both})[both];
  for (const bool resource : {false, true, false}) {
    SCOPED_TRACE(resource);
    window->ObeyCommand(resource ? cmd_QXShowResourceFork : cmd_QXShowDataFork, nullptr);
    EXPECT_EQ(window->IsResourceFork(), resource);
    EXPECT_EQ(dynamic_cast<LControl*>(window->FindPaneByID(kQXForkTabsPaneID))->GetValue(), resource ? 2 : 1);
    EXPECT_EQ(window->GetSectorCount(), resource ? 1u : 2u);
    UInt64 volumeSector = 0;
    ASSERT_TRUE(window->GetVolumeSector(&volumeSector));
    EXPECT_EQ(volumeSector, ForkBlocks(bothListed, resource).at(0) * (blockSize / 512));
    const UInt32 shown = resource ? 300 : 512;
    EXPECT_EQ(Shown(window, shown), (resource ? Pattern(300, 'e') : Pattern(700, 'd')).substr(0, shown));
  }
  delete window;
  EXPECT_TRUE(TestForkWindow::sMessages.empty());
  EXPECT_TRUE(fAlerts.empty()) << fAlerts.front();
}

// The sample disk's two volumes: files of the HFS Plus and of the HFS
// volume open at disk level, on the tab the file's forks choose, and show
// what the File Manager reads of the fork, from the volume sector that dd
// reads at the partition's start (mmls) plus the sector shown.
TEST_F(ForkWindowTest, SampleDiskFilesOfBothFormats) {
  fImage = *fDir / "sample.img";
  ASSERT_EQ(testsupport::Run({std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk", fImage}).exitCode,
            0);
  const std::vector<testsupport::MmlsRow> partitions = testsupport::MmlsHFSPartitions(fImage);
  ASSERT_EQ(partitions.size(), 2u);
  const testsupport::RunResult attached = testsupport::Run({datatest::kHdiutil, "attach", fImage});
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  fMounted.disk = attached.out.substr(0, attached.out.find('\t'));
  std::vector<SInt16> volumes;
  std::istringstream lines(attached.out);
  for (std::string line; std::getline(lines, line);)
    if (const size_t tab = line.rfind('\t'); line.find("Apple_HFS") != std::string::npos && tab + 1 < line.size())
      volumes.push_back(SInt16(hfstest::VolumeAt(line.substr(tab + 1))));
  ASSERT_EQ(volumes.size(), 2u) << attached.out;
  struct Case {
    int volume;
    const char* path;  // from the root, ':' between names
    bool resource;
  } cases[] = {
      {0, ":Read Me", false},       {0, ":Documents:Notes", false},        {0, ":Applications:Sample Tool", true},
      {1, ":Read Me", false},       {1, ":Old Files:Resources Only", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fVRefNum = volumes[size_t(c.volume)];
    Str255 path;
    path[0] = UInt8(std::strlen(c.path));
    std::memcpy(path + 1, c.path, path[0]);
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(fVRefNum, fsRtDirID, path, &spec), noErr);
    FSRef ref{};
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    const std::string fork = hfstest::ReadFork(ref, c.resource);
    ASSERT_FALSE(fork.empty());
    TestForkWindow* window = Open(spec);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsDiskLevel());
    EXPECT_EQ(window->IsResourceFork(), c.resource);
    EXPECT_EQ(window->GetForkLength(), fork.size());
    const UInt32 valid = UInt32(std::min<size_t>(fork.size(), 512));
    EXPECT_EQ(Shown(window, valid), fork.substr(0, valid));
    UInt64 volumeSector = 0;
    ASSERT_TRUE(window->GetVolumeSector(&volumeSector));
    const std::vector<UInt8> dd = datatest::Bytes(fImage, (partitions[size_t(c.volume)].start + volumeSector) * 512, valid);
    EXPECT_EQ(std::string(dd.begin(), dd.end()), fork.substr(0, valid));
    delete window;
  }
  EXPECT_TRUE(TestForkWindow::sMessages.empty());
}

// A write through the window at disk level changes the fork's bytes and
// nothing else of the image (cmp -l), for forks of 1, 511 and 512 bytes
// typed over to the end of the sector; icat reads the new fork back. The
// volume is unmounted first: the disk layer writes no mounted volume.
TEST_F(ForkWindowTest, AWriteChangesOnlyTheForksBytes) {
  MakeVolume();
  struct Case {
    const char* name;
    size_t length;
  } cases[] = {{"One", 1}, {"Short", 511}, {"Whole", 512}};
  std::vector<UInt32> ids;
  for (const Case& c : cases) {
    UInt32 id = 0;
    File(c.name, Pattern(c.length, 'w'), "", &id);
    ids.push_back(id);
  }
  QXAppPrefs prefs;
  gQXPreferences = &prefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestForkWindow* window = Open(SpecNamed(c.name));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsDiskLevel());
    // A mounted volume is not written behind its file system's back.
    Type(window, 0, std::string(512, 'Z'));
    EXPECT_TRUE(window->IsModified());
    EXPECT_TRUE(Enabled(window, cmd_QXWriteBlock));
    window->ObeyCommand(cmd_QXWriteBlock, nullptr);
    EXPECT_TRUE(window->IsModified()) << "refused: the changes stay";
    ASSERT_FALSE(fAlerts.empty());
    fAlerts.clear();
    delete window;
  }
  Detach();
  const std::vector<UInt8> before = testsupport::ReadFile(fImage);
  const UInt32 blockSize = BlockSize(fImage);
  Attach();
  // Every window is open before the volume goes.
  std::vector<TestForkWindow*> windows;
  for (const Case& c : cases) {
    windows.push_back(Open(SpecNamed(c.name)));
    ASSERT_NE(windows.back(), nullptr);
    ASSERT_TRUE(windows.back()->IsDiskLevel());
  }
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(fPartition.c_str(), 0), 0);
  ASSERT_EQ(DiskArbMountPoint(fPartition), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    TestForkWindow* window = windows[i];
    Type(window, 0, std::string(512, 'Z'));
    window->ObeyCommand(cmd_QXWriteBlock, nullptr);
    EXPECT_FALSE(window->IsModified());
    EXPECT_TRUE(fAlerts.empty()) << fAlerts.front();
    delete window;
  }
  Detach();
  const std::vector<UInt8> after = testsupport::ReadFile(fImage);
  ASSERT_EQ(after.size(), before.size());
  // Every changed byte lies inside one of the forks, below its length.
  std::vector<std::pair<UInt64, UInt64>> allowed;
  std::map<uint32_t, testsupport::SleuthkitFile> listed = SleuthkitFiles(fImage, ids);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<UInt64> blocks = ForkBlocks(listed[ids[i]], false);
    ASSERT_EQ(blocks.size(), 1u);
    const UInt64 start = kVolumeStart * 512 + blocks[0] * blockSize;
    allowed.push_back({start, start + cases[i].length});
    EXPECT_EQ(testsupport::Run({"icat", "-o", std::to_string(kVolumeStart), fImage, std::to_string(ids[i])}).out,
              std::string(cases[i].length, 'Z'));
  }
  // The unmount marks the volume header and its alternate clean; every
  // other changed byte must be a fork's.
  const UInt64 volumeEnd = after.size() - 64 * 512;
  allowed.push_back({kVolumeStart * 512 + 1024, kVolumeStart * 512 + 1536});
  allowed.push_back({volumeEnd - 1024, volumeEnd - 512});
  size_t changed = 0;
  for (UInt64 b = 0; b < after.size(); ++b) {
    if (after[b] == before[b]) continue;
    ++changed;
    const bool inside = std::any_of(allowed.begin(), allowed.end(),
                                    [b](const auto& range) { return b >= range.first && b < range.second; });
    EXPECT_TRUE(inside) << "byte " << b << " outside the forks changed";
  }
  EXPECT_GT(changed, 900u);
}

// Through the File Manager: a file of the Linux file system shows the
// File Manager's words and no volume sector; a locked file (-54) and a
// second window on a fork already open for writing (-49) open read-only,
// with Clear, Write and both pastes off and the title still the name.
TEST_F(ForkWindowTest, FileManagerRouteAndReadOnlyForks) {
  const FSSpec plain = HostFile("plain.bin", Pattern(1500, 'p'));
  TestForkWindow* window = Open(plain);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsDiskLevel());
  EXPECT_TRUE(window->FindPaneByID(kQXForkFileManagerPaneID)->IsVisible());
  EXPECT_FALSE(window->FindPaneByID(kQXForkDiskBlockPaneID)->IsVisible());
  EXPECT_FALSE(window->FindPaneByID(kQXForkDiskLabelPaneID)->IsVisible());
  EXPECT_FALSE(window->IsReadOnly());
  EXPECT_EQ(window->GetSectorCount(), 3u);
  EXPECT_EQ(Shown(window, 512), Pattern(1500, 'p').substr(0, 512));
  UInt64 volumeSector = 0;
  EXPECT_FALSE(window->GetVolumeSector(&volumeSector));

  // The second window finds the fork open for writing.
  TestForkWindow* second = Open(plain);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsReadOnly());

  const FSSpec locked = HostFile("locked.bin", Pattern(700, 'l'));
  HParamBlockRec pb{};
  pb.fileParam.ioVRefNum = locked.vRefNum;
  pb.fileParam.ioDirID = locked.parID;
  pb.fileParam.ioNamePtr = const_cast<StringPtr>(locked.name);
  ASSERT_EQ(PBHSetFLockSync(&pb), noErr);
  TestForkWindow* third = Open(locked);
  ASSERT_NE(third, nullptr);
  for (TestForkWindow* w : {second, third}) {
    SCOPED_TRACE(w == second ? "open for writing elsewhere" : "locked");
    EXPECT_TRUE(w->IsReadOnly());
    EXPECT_EQ(dynamic_cast<LControl*>(w->FindPaneByID(kQXForkLockPaneID))->GetValue(), 1);
    EXPECT_TRUE(w->FindPaneByID(kQXForkReadOnlyPaneID)->IsVisible());
    Type(w, 0, "xy");
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, 100, std::string(100, 'q').data());
    for (CommandT command : {cmd_QXClearBlock, cmd_QXWriteBlock, cmd_QXPasteBlock, cmd_QXPasteBlocks})
      EXPECT_FALSE(Enabled(w, command)) << command;
  }
  Str255 title;
  third->GetDescriptor(title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "locked.bin");
  EXPECT_TRUE(Enabled(window, cmd_QXPasteBlock));
  EXPECT_FALSE(Enabled(window, cmd_QXPasteBlocks));

  // The writable window writes through the File Manager at once.
  Type(window, 10, "written");
  window->ObeyCommand(cmd_QXWriteBlock, nullptr);
  std::string expected = Pattern(1500, 'p');
  expected.replace(10, 7, "written");
  const std::vector<UInt8> file = testsupport::ReadFile(*fDir / "plain.bin");
  EXPECT_EQ(std::string(file.begin(), file.end()), expected);

  // Commands that need the disk-level route say the fork has none.
  window->ObeyCommand(cmd_QXGoTo, nullptr);
  window->ObeyCommand(cmd_QXRecordWindow, nullptr);
  EXPECT_EQ(TestForkWindow::sMessages, (std::vector<SInt16>{kQXForkOpenFailedItem, kQXForkOpenFailedItem}));

  // A file that cannot be opened at all opens no window.
  TestForkWindow::sMessages.clear();
  FSSpec missing = plain;
  missing.name[0] = 7;
  std::memcpy(missing.name + 1, "nothere", 7);
  EXPECT_EQ(OpenForkWindow(missing, fApp), nullptr);
  EXPECT_EQ(TestForkWindow::sMessages, std::vector<SInt16>{kQXForkOpenFailedItem});
}

// Copy Sectors of a 1500-byte fork: 2-3 while sector 0 is shown gives the
// 476 bytes from 1024 and 548 zeros; 0-3 gives the 1500 bytes (the copy
// stops at the fork's length), with the unsaved edits of the shown sector.
TEST_F(ForkWindowTest, CopyingSectorRanges) {
  const std::string fork = Pattern(1500, 'c');
  TestForkWindow* window = Open(HostFile("copy.bin", fork));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Enabled(window, cmd_QXCopyBlocks));
  TestForkWindow::sFirst = 2;
  TestForkWindow::sLast = 3;
  window->ObeyCommand(cmd_QXCopyBlocks, nullptr);
  EXPECT_EQ(TestForkWindow::sMaximum, 2u) << "the last sector of the fork";
  std::vector<UInt8> expected(fork.begin() + 1024, fork.end());
  expected.resize(1024, 0);
  EXPECT_EQ(Scrap(), expected);

  Type(window, 0, "EDIT");
  TestForkWindow::sFirst = 0;
  window->ObeyCommand(cmd_QXCopyBlocks, nullptr);
  std::string edited = fork;
  edited.replace(0, 4, "EDIT");
  EXPECT_EQ(Scrap(), std::vector<UInt8>(edited.begin(), edited.end()));

  // Copy Sector: the fork's part of the last sector only.
  TestForkWindow::sSaveAnswer = 1;
  window->GoToSector(2);
  ASSERT_EQ(window->GetCurrentSector(), 2u);
  window->ObeyCommand(cmd_QXCopyBlock, nullptr);
  EXPECT_EQ(Scrap(), std::vector<UInt8>(fork.begin() + 1024, fork.end()));
  const std::vector<UInt8> file = testsupport::ReadFile(*fDir / "copy.bin");
  EXPECT_EQ(std::string(file.begin(), file.end()), fork) << "leaving without writing wrote nothing";
}

// Pastes through the fork: a run of sectors is written at once when it
// lies inside the fork, refused whole when it would reach past its end
// (the fork never grows); a short paste changes the page until Write.
TEST_F(ForkWindowTest, PastingSectorsStaysInsideTheFork) {
  const std::string fork = Pattern(1500, 'x');
  const std::string path = *fDir / "paste.bin";
  TestForkWindow* window = Open(HostFile("paste.bin", fork));
  ASSERT_NE(window, nullptr);
  auto file = [&] {
    const std::vector<UInt8> bytes = testsupport::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  };
  PutScrap(std::string(1024, 'P'));
  EXPECT_TRUE(Enabled(window, cmd_QXPasteBlocks));
  EXPECT_FALSE(Enabled(window, cmd_QXPasteBlock));
  window->ObeyCommand(cmd_QXPasteBlocks, nullptr);
  std::string expected = std::string(1024, 'P') + fork.substr(1024);
  EXPECT_EQ(file(), expected);
  EXPECT_TRUE(fAlerts.empty()) << fAlerts.front();

  window->GoToSector(2);
  ASSERT_EQ(window->GetCurrentSector(), 2u);
  window->ObeyCommand(cmd_QXPasteBlocks, nullptr);
  EXPECT_EQ(file(), expected) << "a run past the fork's end writes nothing";
  EXPECT_FALSE(fAlerts.empty()) << "and says so";
  // The page keeps what the disk did not take, until it is reverted.
  EXPECT_TRUE(window->IsModified());
  window->ObeyCommand(cmd_QXRevert, nullptr);
  EXPECT_FALSE(window->GetTemplateView()->Document().IsModified());

  PutScrap(std::string(100, 'q'));
  EXPECT_TRUE(Enabled(window, cmd_QXPasteBlock));
  window->ObeyCommand(cmd_QXPasteBlock, nullptr);
  EXPECT_TRUE(window->IsModified());
  EXPECT_EQ(file(), expected) << "nothing before Write";
  window->ObeyCommand(cmd_QXWriteBlock, nullptr);
  expected.replace(1024, 100, std::string(100, 'q'));
  EXPECT_EQ(file(), expected);
  EXPECT_EQ(file().size(), 1500u);
}

// A changed sector is left only when the user says so: Cancel keeps the
// window on it (moves, tabs and closing alike), Write writes it first.
TEST_F(ForkWindowTest, LeavingAChangedSector) {
  const std::string fork = Pattern(1500, 'm');
  TestForkWindow* window = Open(HostFile("move.bin", fork));
  ASSERT_NE(window, nullptr);
  Type(window, 3, "abc");
  TestForkWindow::sSaveAnswer = 2;
  window->ObeyCommand(cmd_QXNextPage, nullptr);
  EXPECT_EQ(window->GetCurrentSector(), 0u);
  window->GoToSector(2);
  EXPECT_EQ(window->GetCurrentSector(), 0u);
  window->GetTemplateView()->GetBlockField()->SetValue64(1);
  window->ListenToMessage(msg_SectorFieldDone, nullptr);
  EXPECT_EQ(window->GetTemplateView()->Document().GetLastSector(), 0u);
  auto* tabs = dynamic_cast<LControl*>(window->FindPaneByID(kQXForkTabsPaneID));
  tabs->SetValue(2);
  EXPECT_EQ(tabs->GetValue(), 1);
  EXPECT_FALSE(window->IsResourceFork());
  window->AttemptClose();
  ASSERT_EQ(TestForkWindow::sAll.size(), 1u) << "Cancel keeps the window";
  EXPECT_EQ(Shown(window, 6).substr(3), "abc") << "and the changes";
  window->ObeyCommand(cmd_QXShowResourceFork, nullptr);
  EXPECT_FALSE(window->IsResourceFork()) << "the menu's way asks too";
  EXPECT_EQ(TestForkWindow::sSaveAlerts, std::vector<UInt64>(6, 0)) << "the File Manager route shows sector 0";

  TestForkWindow::sSaveAnswer = 3;
  window->ObeyCommand(cmd_QXNextPage, nullptr);
  EXPECT_EQ(window->GetCurrentSector(), 1u);
  std::string expected = fork;
  expected.replace(3, 3, "abc");
  std::vector<UInt8> file = testsupport::ReadFile(*fDir / "move.bin");
  EXPECT_EQ(std::string(file.begin(), file.end()), expected);

  // Don't Write leaves it and closes without writing.
  Type(window, 0, "zz");
  TestForkWindow::sSaveAnswer = 1;
  window->AttemptClose();
  EXPECT_TRUE(TestForkWindow::sAll.empty());
  file = testsupport::ReadFile(*fDir / "move.bin");
  EXPECT_EQ(std::string(file.begin(), file.end()), expected);
}

// A search hit: on the hex page the found bytes are selected; on a
// structure template the window moves to the sector and selects nothing.
// Find over the window's fork finds a marker in its third sector.
TEST_F(ForkWindowTest, SearchHitsAndFind) {
  std::string fork = Pattern(2048, 's');
  fork.replace(1300, 9, "MARKER-57");
  TestForkWindow* window = Open(HostFile("find.bin", fork));
  ASSERT_NE(window, nullptr);
  {
    std::unique_ptr<QXBlockSearch> search(new QXBlockSearch(window->GetSearchIO(), window,
                                                            new QXBoyerMooreSearchStrategy(true),
                                                            MakeIOBlockIterator(window->GetSearchIO(), 0), 0, 0,
                                                            nullptr));
    search->Search("MARKER-57", 9);
    search->Report();
    EXPECT_TRUE(search->HasResult());
  }
  EXPECT_EQ(window->GetCurrentSector(), 2u);
  EXPECT_EQ(window->GetCurrentBlock(), 2u);
  HQXTextView* hex = window->GetTemplateView()->GetSectorPage()->GetHexView();
  EXPECT_EQ(hex->FirstSelectedByte(), 1300u - 1024);
  EXPECT_EQ(hex->LastSelectedByte(), 1300u - 1024 + 8);
  EXPECT_EQ(Shown(window, 512).substr(1300 - 1024, 9), "MARKER-57");

  // A structure template stays (no automatic choice): the hit moves the
  // window and selects nothing.
  QXTemplateView::SetAutoTemplate(false);
  window->ObeyCommand(kQXFirstTemplateCommand + 2, nullptr);
  ASSERT_EQ(window->GetTemplateView()->GetCurrentTemplate(), 3);
  window->ShowFound(1, true, 20, 4);
  EXPECT_EQ(window->GetCurrentSector(), 1u);
  EXPECT_EQ(window->GetTemplateView()->GetCurrentTemplate(), 3);
  EXPECT_EQ(hex->FirstSelectedByte(), 1300u - 1024) << "the hidden page's selection is untouched";
  QXTemplateView::SetAutoTemplate(true);

  Str255 text;
  window->DescribeLocation(text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "\"find.bin\"\tsector 1/4");
}

// A sector window whose alerts are recorded and answered yes.
class PasteWindow : public QXWindow {
 public:
  using QXWindow::QXWindow;
  std::vector<SInt16> items;

 protected:
  DialogItemIndex ShowDumpAlert(SInt16, SInt16 item, ConstStr255Param, AlertLayout, AlertIcon) override {
    items.push_back(item);
    return 2;
  }
  void ShowListAlert(SInt16 item) override { items.push_back(item); }
  void Beep() override {}
};

// Paste Fork onto the disk while other windows of the disk are open: a
// fork window's typed bytes or another sector window's queued block there
// refuse it (they would land over the fork later) and nothing is written;
// once they are reverted or written it goes, and both windows show the
// pasted bytes.
TEST_F(ForkWindowTest, PasteForkMindsTheDisksOtherWindows) {
  MakeVolume();
  File("Target", Pattern(1500, 't'), "");
  TestForkWindow* fork = Open(SpecNamed("Target"));
  ASSERT_NE(fork, nullptr);
  ASSERT_TRUE(fork->IsDiskLevel());
  UInt64 volumeSector = 0;
  ASSERT_TRUE(fork->GetVolumeSector(&volumeSector));
  const UInt64 at = kVolumeStart + volumeSector;
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(fPartition.c_str(), 0), 0);

  ZBasicDeviceList* list = nullptr;
  ASSERT_EQ(CollectAllDevices(&list), noErr);
  std::unique_ptr<ZBasicDeviceList> owned(list);
  ZBasicDevice* device = nullptr;
  ZBasicDeviceList::Iterator devices(list);
  while (ZBasicDevice* d = devices.NextValue())
    if (d->GetBSDName() != nullptr && fMounted.disk.ends_with(std::string("/") + d->GetBSDName())) device = d;
  ASSERT_NE(device, nullptr) << fMounted.disk;
  auto* paster = new PasteWindow(fApp, device, 0, false);
  paster->FinishCreate();
  paster->GoToBlock(at);
  auto* partition = new QXWindow(fApp, device, 1, false);
  partition->FinishCreate();
  partition->GoToBlock(volumeSector);
  ASSERT_EQ(partition->GetContentView()->Document().GetLastSector(), volumeSector);

  const std::string pasted(512, 'P');
  const FSSpec spec = HostFile("paste", pasted);
  const std::string before = testsupport::Run({"dd", "if=" + fImage, "bs=512", "skip=" + std::to_string(at),
                                               "count=1", "status=none"}).out;
  auto onDisk = [&] {
    return testsupport::Run({"dd", "if=" + fImage, "bs=512", "skip=" + std::to_string(at), "count=1", "status=none"})
        .out;
  };

  Type(fork, 0, "ZZ");
  paster->PasteFork(spec);
  EXPECT_EQ(paster->items, std::vector<SInt16>{kQXOtherWindowChangesItem});
  fork->ObeyCommand(cmd_QXRevert, nullptr);

  // The partition window's block, queued.
  partition->ObeyCommand(4000, nullptr);
  partition->GetContentView()->GetBuffer()[7] ^= 0xFF;
  partition->ListenToMessage(msg_BlockEdited, nullptr);
  partition->ObeyCommand(cmd_QXWriteBlock, nullptr);
  ASSERT_EQ(partition->GetContentView()->Document().GetWriter()->GetPendingCount(), 1u);
  paster->items.clear();
  paster->PasteFork(spec);
  EXPECT_EQ(paster->items, std::vector<SInt16>{kQXOtherWindowChangesItem});
  EXPECT_EQ(onDisk(), before) << "refused: nothing written";

  partition->ObeyCommand(cmd_QXSaveQueue, nullptr);
  paster->items.clear();
  paster->PasteFork(spec);
  EXPECT_EQ(paster->items, (std::vector<SInt16>{36, 40}));
  EXPECT_EQ(onDisk(), pasted);
  EXPECT_EQ(Shown(fork, 512), pasted) << "the fork window reads its sector again";
  const UInt8* shown = partition->GetContentView()->GetBuffer();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown), 512), pasted) << "and the partition window its block";
  delete fork;
}

// Unmount from a sector window on the mounted volume: a fork window's bytes
// typed and not yet written, or a fork open through the File Manager, keep
// it mounted (the caution alert says it may be in use); the browser's
// unmount asks the same question. With neither the volume goes, and the
// command mounts it again.
TEST_F(ForkWindowTest, UnmountMindsTheVolumesForks) {
  MakeVolume();
  File("Target", Pattern(1500, 't'), "");
  TestForkWindow* fork = Open(SpecNamed("Target"));
  ASSERT_NE(fork, nullptr);
  ASSERT_TRUE(fork->IsDiskLevel());
  auto* sector = dynamic_cast<QXWindow*>(NewEditorForApplication(fApp, fVRefNum));
  ASSERT_NE(sector, nullptr);
  const std::string busy = "The volume could not be unmounted. It may be in use.";
  FSIORefNum refNum = 0;
  struct Case {
    const char* what;
    std::function<void()> hold, release;
  } cases[] = {
      {"typed bytes", [&] { Type(fork, 0, "ZZ"); }, [&] { fork->ObeyCommand(cmd_QXRevert, nullptr); }},
      {"an open fork", [&] { ASSERT_EQ(FSpOpenDF(&fork->GetFile(), fsRdPerm, &refNum), noErr); },
       [&] { ASSERT_EQ(FSClose(refNum), noErr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.hold();
    EXPECT_TRUE(QXVolumeIsBusy(fVRefNum, nullptr));
    fAlerts.clear();
    sector->ObeyCommand(cmd_QXUnmount, nullptr);
    EXPECT_NE(DiskArbMountPoint(fPartition), "");
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find(busy), std::string::npos) << fAlerts[0];
    c.release();
  }
  // The sector window's own changes go to the disk whether it is mounted or not.
  sector->GetContentView()->GetBuffer()[7] ^= 0xFF;
  sector->ListenToMessage(msg_BlockEdited, nullptr);
  EXPECT_FALSE(QXVolumeIsBusy(fVRefNum, sector));
  sector->ObeyCommand(cmd_QXRevert, nullptr);

  fAlerts.clear();
  sector->ObeyCommand(cmd_QXUnmount, nullptr);
  EXPECT_EQ(DiskArbMountPoint(fPartition), "");
  EXPECT_TRUE(fAlerts.empty()) << fAlerts[0];
  sector->ObeyCommand(cmd_QXUnmount, nullptr);
  EXPECT_NE(DiskArbMountPoint(fPartition), "");
  delete fork;
}

}  // namespace
}  // namespace forkwindow
