// The record window over real catalogs: opened from the node view's rows,
// an edit written back into its node reaches the disk and hfsutils, other
// programs' changes to the node survive, and damaged nodes, failing stores
// and mounted volumes write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/records/tests/RecordTestSupport.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using recordtest::DataField;

// What the windows showed: STR# 263 items as 263xx... kept simple as
// (list, item, error).
struct Shown {
  std::vector<SInt16> recordItems;
  std::vector<OSErr> writeErrors;
  std::vector<SInt16> messages;
};
Shown& Alerts() {
  static Shown shown;
  return shown;
}

class TestRecWindow : public QXBTRecWindow {
 public:
  explicit TestRecWindow(LStream* stream) : QXBTRecWindow(stream) { sLast = this; }
  ~TestRecWindow() override {
    if (sLast == this) sLast = nullptr;
  }
  static inline TestRecWindow* sLast = nullptr;
  SInt16 saveAnswer = 2;

 protected:
  void ShowRecordAlert(SInt16 item, ConstStr255Param, ConstStr255Param) override {
    Alerts().recordItems.push_back(item);
  }
  void ShowWriteError(OSErr error) override { Alerts().writeErrors.push_back(error); }
  SInt16 RunSaveAlert() override { return saveAnswer; }
  void ShowMessage(SInt16 item) override { Alerts().messages.push_back(item); }
  Boolean IsWritingMountedAllowed() override { return false; }
  void Beep() override {}
};

// Lets the view move, as the editor window does for a clean block.
class MoveListener : public LListener {
 public:
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message == msg_OKToChangeSector) *static_cast<SInt32*>(ioParam) = 1;
  }
};

std::string GalleryLayout() {
  const std::vector<uint8_t> bytes =
      testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/gallery/structuretemplates.r");
  return std::string(bytes.begin(), bytes.end());
}

std::string Text(LPane* pane) {
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// An hformat volume in an Apple map (partition 1 at sector 64) holding the
// files `names` with type TEXT and creator ttxt.
std::string FilledHfs(const testsupport::TempDir& dir, const std::vector<std::string>& names) {
  const std::string volume = dir / "hfsvol";
  EXPECT_TRUE(datatest::Hformat(volume, 8ull << 20, "Records"));
  std::string script = "hmount " + volume + " >/dev/null && echo data > " + dir.path() + "/f";
  for (const std::string& name : names)
    script += " && hcopy " + dir.path() + "/f :" + name + " && hattrib -t TEXT -c ttxt :" + name;
  script += "; humount";
  EXPECT_EQ(testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c", script}).exitCode, 0);
  const std::string path = dir / "records.img";
  datatest::WriteInAppleMap(volume, path);
  return path;
}

std::string Hfs(const testsupport::TempDir& dir, const std::string& image, const std::string& command) {
  return testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c",
                           "hmount " + image + " 1 >/dev/null && " + command + "; humount"}).out;
}

class RecordWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterRecordWindowClasses();
    URegistrar::RegisterClass<TestRecWindow>(QXBTRecWindow::class_ID);
    fSession.UseResources(editortest::ProgramResourceText() + "\n" + GalleryLayout());
    fApp = fSession.MakeApplication();
    Alerts() = Shown();
    QXTemplateView::SetAutoTemplate(true);
  }
  void TearDown() override {
    delete TestRecWindow::sLast;
    fWindow.reset();
    if (fDevice) fDevice->RemoveUser(this);
    if (fIO) fIO->Release();
  }

  void OpenView(QXDevice* device, ZIO* io) {
    fDevice = device;
    fDevice->AddUser(this);
    fIO = io;
    fWindow.reset(LWindow::CreateWindow(4700, fApp));
    ASSERT_NE(fWindow, nullptr);
    fView = dynamic_cast<QXTemplateView*>(fWindow->FindPaneByID(kTemplateViewPaneID));
    ASSERT_NE(fView, nullptr);
    fView->AddListener(&fMoves);
    fView->SetDevice(fDevice);
    fView->SetIO(fIO);
    fView->SetBlockCount(fDevice->GetSectorCount());
    fView->SetWindowCommander(fWindow.get());
    fView->ListenToLocationFields();
    fView->LoadBlock(false, 0);
  }
  void Open(const std::string& path, bool writable) {
    auto* device = new QXDevice;
    device->OpenDeviceStore(datatest::FileStore(path, writable), 512, 1, false);
    OpenView(device, new QXLogicalDiskIO(device->GetIO()));
  }
  // The leaf row whose name field shows `name` and type `type`; the view
  // is left on its node.
  LView* FindRow(const std::string& name, const std::string& type) {
    fView->GoToBlock(fView->GetCatalogHeaderBlock(), true);
    const UInt32 firstLeaf = GetBE32(fView->GetBuffer() + 14 + 10);
    fView->GoToBlock(fView->CatalogNodeToSector(firstLeaf), true);
    for (int guard = 0; guard < 1000; ++guard) {
      for (LView* row : fView->GetNodeRows())
        if (Text(row->FindPaneByID(FourCC("CNNm"))) == name && Text(row->FindPaneByID(FourCC("RTyp"))) == type)
          return row;
      if (!fView->HasNextNode()) break;
      fView->GoToNextNode();
    }
    return nullptr;
  }
  TestRecWindow* OpenRecord(const std::string& name, const std::string& type) {
    LView* row = FindRow(name, type);
    if (row == nullptr) return nullptr;
    auto* button = dynamic_cast<QXJumpButton*>(row->FindPaneByID(FourCC("butn")));
    if (button == nullptr) return nullptr;
    button->BroadcastValueMessage();
    return TestRecWindow::sLast;
  }
  // Typed into the field, then collected as the window does before a
  // write or a close.
  static void Type(TestRecWindow* window, QXSmartField* field, const std::string& text) {
    Str255 p;
    p[0] = UInt8(text.size());
    std::copy(text.begin(), text.end(), p + 1);
    field->SetDescriptor(p);
    window->CollectFields();
  }

  uitest::Session fSession;
  LApplication* fApp = nullptr;
  QXDevice* fDevice = nullptr;
  ZIO* fIO = nullptr;
  std::unique_ptr<LWindow> fWindow;
  QXTemplateView* fView = nullptr;
  MoveListener fMoves;
};

// The creator changed in the record window reaches the disk: hls shows it,
// a change hattrib made to another record of the node meanwhile survives,
// and only the record's bytes differ from the image as hattrib left it.
TEST_F(RecordWindowTest, CreatorChangeReachesHlsAndKeepsOtherChanges) {
  testsupport::TempDir dir("qxrecwrite");
  const std::string image = FilledHfs(dir, {"alpha", "beta", "gamma"});
  const std::string listingBefore = Hfs(dir, image, "hls -i -a");
  Open(image, true);
  TestRecWindow* window = OpenRecord("alpha", "File");
  ASSERT_NE(window, nullptr);
  Str255 title;
  window->GetDescriptor(title);
  const std::string titleText(reinterpret_cast<const char*>(title + 1), title[0]);
  EXPECT_EQ(titleText, "File record " + std::to_string(window->GetRecordIndex()) + " of node " +
                           std::to_string(window->GetNodeNumber()));
  EXPECT_NE(window->GetNodeNumber(), 0u);
  // What the terminal shows of it: the radix buttons and the key's fields.
  fSession.RunUntilIdle();
  std::string shown;
  for (SInt32 row = 0; row < 6; ++row)
    for (SInt32 col = 0; col < 60; ++col) {
      const SampledCell c = cellsampler::Sample(window->GetMacPort(), col, row);
      shown += c.glyph.empty() || c.glyph[0] > 0x7F ? ' ' : char(c.glyph[0]);
    }
  EXPECT_NE(shown.find("Decimal"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ckrCName"), std::string::npos) << shown;
  EXPECT_NE(shown.find("alpha"), std::string::npos) << shown;
  QXSmartField* creator = DataField(window, 8);
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(Text(creator), "ttxt");
  Type(window, creator, "abcd");
  EXPECT_TRUE(window->IsModified());
  // Another program changes another record of the node meanwhile.
  Hfs(dir, image, "hattrib -t BETA :beta");
  const std::string middle = dir / "middle.img";
  testsupport::WriteFile(middle, testsupport::ReadFile(image));
  ASSERT_EQ(window->WriteRecord(), noErr);
  EXPECT_FALSE(window->RecordDiffers());
  const std::string listing = Hfs(dir, image, "hls -l");
  EXPECT_NE(listing.find("TEXT/abcd"), std::string::npos) << listing;
  EXPECT_NE(listing.find("BETA/ttxt"), std::string::npos) << listing;
  EXPECT_EQ(Hfs(dir, image, "hls -i -a"), listingBefore);
  // cmp -l: only bytes of the record.
  const UInt64 nodeStart = (64 + fView->Document().GetCurrentSector()) * 512;
  const UInt64 first = nodeStart + window->GetPlace().offset, last = first + window->GetPlace().length;
  std::istringstream cmp(testsupport::Run({"cmp", "-l", middle, image}).out);
  UInt64 at = 0;
  std::string a, b;
  int changed = 0;
  while (cmp >> at >> a >> b) {
    ++changed;
    EXPECT_TRUE(at - 1 >= first && at - 1 < last) << at;
  }
  EXPECT_GT(changed, 0);
  // The view shows the written record without a reload.
  EXPECT_EQ(std::memcmp(fView->GetBuffer() + window->GetPlace().offset,
                        window->GetWorkingCopy().data() + window->GetPlace().offset, window->GetPlace().length),
            0);
  // Writing the same record again writes nothing.
  const std::string sha = testsupport::Sha256(image);
  EXPECT_EQ(window->WriteRecord(), noErr);
  EXPECT_EQ(testsupport::Sha256(image), sha);
}

// Damaged nodes and failing stores: an alert, nothing written, the record
// still changed in the window.
TEST_F(RecordWindowTest, DamagedNodesAndFailuresWriteNothing) {
  testsupport::TempDir dir("qxrecfail");
  const std::string image = FilledHfs(dir, {"alpha", "beta"});
  Open(image, true);
  LView* row = FindRow("alpha", "File");
  ASSERT_NE(row, nullptr);
  const UInt32 index = UInt32(std::stoul(Text(row->FindPaneByID(FourCC("Rec#")))));
  const UInt32 size = fView->GetBufferSize();
  const std::string sha = testsupport::Sha256(image);

  // A record whose table entry points into the table is not shown.
  const UInt16 offset = GetBE16(fView->GetBuffer() + size - 2 * (index + 1));
  PutBE16(fView->GetBuffer() + size - 2 * (index + 1), UInt16(size - 20));
  fView->OpenRecordWindow(7, index, 201);
  EXPECT_EQ(TestRecWindow::sLast, nullptr) << "no window";
  EXPECT_EQ(Alerts().recordItems, std::vector<SInt16>{kQXRecordDoesNotFitItem});
  PutBE16(fView->GetBuffer() + size - 2 * (index + 1), offset);

  struct Case {
    const char* name;
    // Damage done between opening and Write; answers what the window shows.
    void (*damage)(const std::string& image, UInt64 nodeByte, UInt32 size, UInt32 index);
    SInt16 recordItem;
    bool writeError;
  };
  const Case cases[] = {
      {"the record moved on the disk",
       [](const std::string& image, UInt64 nodeByte, UInt32 size, UInt32 index) {
         std::vector<uint8_t> bytes = testsupport::ReadFile(image);
         const UInt64 entry = nodeByte + size - 2 * (index + 1);
         PutBE16(&bytes[entry], UInt16(GetBE16(&bytes[entry]) + 2));
         testsupport::WriteFile(image, bytes);
       },
       kQXRecordMovedItem, false},
      {"the record count cut below it",
       [](const std::string& image, UInt64 nodeByte, UInt32, UInt32 index) {
         std::vector<uint8_t> bytes = testsupport::ReadFile(image);
         PutBE16(&bytes[nodeByte + 10], UInt16(index));
         testsupport::WriteFile(image, bytes);
       },
       kQXRecordMovedItem, false},
      {"the volume vanished (the node past the store's end)",
       [](const std::string& image, UInt64 nodeByte, UInt32, UInt32) {
         std::vector<uint8_t> bytes = testsupport::ReadFile(image);
         bytes.resize(nodeByte + 100);
         testsupport::WriteFile(image, bytes);
       },
       0, true},
  };
  const std::vector<uint8_t> sound = testsupport::ReadFile(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(image, sound);
    Alerts() = Shown();
    TestRecWindow* window = OpenRecord("alpha", "File");
    ASSERT_NE(window, nullptr);
    Type(window, DataField(window, 8), "zzzz");
    ASSERT_TRUE(window->RecordDiffers());
    const UInt64 nodeByte = (64 + fView->Document().GetCurrentSector()) * 512;
    c.damage(image, nodeByte, size, window->GetRecordIndex());
    const std::vector<uint8_t> before = testsupport::ReadFile(image);
    EXPECT_NE(window->WriteRecord(), noErr);
    EXPECT_EQ(testsupport::ReadFile(image), before) << "nothing written";
    EXPECT_TRUE(window->RecordDiffers()) << "the record stays changed";
    if (c.recordItem != 0) {
      EXPECT_EQ(Alerts().recordItems, std::vector<SInt16>{c.recordItem});
    }
    EXPECT_EQ(!Alerts().writeErrors.empty(), c.writeError);
    delete window;
  }
  testsupport::WriteFile(image, sound);
  EXPECT_EQ(testsupport::Sha256(image), sha);

  // A read-only store: the write fails with the alert.
  fWindow.reset();
  fDevice->RemoveUser(this);
  fIO->Release();
  fIO = nullptr;
  Alerts() = Shown();
  Open(image, false);
  TestRecWindow* window = OpenRecord("alpha", "File");
  ASSERT_NE(window, nullptr);
  Type(window, DataField(window, 8), "zzzz");
  EXPECT_NE(window->WriteRecord(), noErr);
  EXPECT_EQ(Alerts().writeErrors.size(), 1u);
  EXPECT_TRUE(window->RecordDiffers());
  EXPECT_EQ(testsupport::Sha256(image), sha);
  // Closing asks; Cancel keeps the window, Revert lets it go unchanged.
  window->saveAnswer = 2;
  EXPECT_FALSE(window->AllowClose());
  window->saveAnswer = 1;
  EXPECT_TRUE(window->AllowClose());
  EXPECT_FALSE(window->RecordDiffers());
}

// On a volume attached and mounted by hdiutil, with the preference clear,
// Write says item 14 and the image does not change.
TEST_F(RecordWindowTest, MountedVolumeRefused) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("qxrecmounted");
  const std::string image = dir / "mounted.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Mounted"));
  datatest::MountedImage mounted;
  ASSERT_TRUE(datatest::AttachMounted(image, &mounted)) << mounted.output;
  const std::string before = testsupport::Sha256(image);
  {
    auto* device = new QXDevice(mounted.volume, false);
    OpenView(device, new QXLogicalDiskIO(device->GetIO()));
    TestRecWindow* window = OpenRecord("Mounted", "Folder");
    ASSERT_NE(window, nullptr);
    // The folder's valence, one more.
    QXSmartField* valence = DataField(window, 4);
    ASSERT_NE(valence, nullptr);
    Type(window, valence, std::to_string(valence->GetValue64() + 1));
    ASSERT_TRUE(window->RecordDiffers());
    EXPECT_EQ(window->WriteRecord(), kQXErrWriteRefused);
    EXPECT_EQ(Alerts().messages, std::vector<SInt16>{kQXMountedVolumeItem});
    EXPECT_TRUE(window->RecordDiffers());
    window->saveAnswer = 1;
    delete window;
    fWindow.reset();
    fDevice->RemoveUser(this);
    fDevice = nullptr;
    fIO->Release();
    fIO = nullptr;
  }
  mounted.volume->Release();
  EXPECT_TRUE(datatest::Detach(mounted));
  EXPECT_EQ(testsupport::Sha256(image), before);
}

// Whether the pane lies whole in the view's frame.
bool Within(const LPane* pane, const LView* view) {
  const SPoint32 at = pane->GetFrameLocation(), frame = view->GetFrameLocation();
  const SDimension16 size = pane->GetFrameSize(), room = view->GetFrameSize();
  return at.h >= frame.h && at.v >= frame.v && at.h + size.width <= frame.h + room.width &&
         at.v + size.height <= frame.v + room.height;
}

// The pane the keys go to: the field that is the target, or the control
// with the window's focus.
LPane* Focused(LWindow* window) {
  if (auto* pane = dynamic_cast<LPane*>(LCommander::GetTarget()); pane != nullptr && pane != window) return pane;
  return window->GetKeyFocusControl();
}

// A record as tall as a file's takes the whole of it on a large screen; on
// one of 80 x 24 cells the window keeps to the screen, and Down reaches
// every field (each shown when it has the focus) and Page Down scrolls a
// page with the focus on a field the page shows.
TEST_F(RecordWindowTest, ScreenSizesTheWindowAndKeysReachEveryField) {
  testsupport::TempDir dir("qxrecfit");
  Open(FilledHfs(dir, {"alpha"}), false);
  TestRecWindow* window = OpenRecord("alpha", "File");
  ASSERT_NE(window, nullptr);
  auto* pane = dynamic_cast<LView*>(window->FindPaneByID(FourCC("pane")));
  ASSERT_NE(pane, nullptr);
  EXPECT_GE(pane->GetFrameSize().height, window->GetRecordLayout()->GetFrameSize().height);
  delete window;

  ScreenConfig small;
  small.bounds = Rect{0, 0, 23 * 16, 80 * 8};
  small.keepLeft = small.keepRight = 8;
  small.keepBottom = 16;
  fSession.SetScreens({small});
  window = OpenRecord("alpha", "File");
  ASSERT_NE(window, nullptr);
  fSession.RunUntilIdle();
  Rect bounds;
  window->GetGlobalBounds(bounds);
  EXPECT_LE(bounds.bottom, 22 * 16);
  EXPECT_LE(bounds.right, 79 * 8);
  pane = dynamic_cast<LView*>(window->FindPaneByID(FourCC("pane")));
  ASSERT_NE(pane, nullptr);
  ASSERT_LT(pane->GetFrameSize().height, window->GetRecordLayout()->GetFrameSize().height);
  // The record's last field, below the first page.
  QXSmartField* last = nullptr;
  for (LPane* row : window->GetRecordLayout()->GetSubPanes())
    if (auto* view = dynamic_cast<LView*>(row))
      for (LPane* sub : view->GetSubPanes())
        if (auto* field = dynamic_cast<QXSmartField*>(sub)) last = field;
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(Within(last, pane));

  bool reachedLast = false;
  for (int i = 0; i < 80 && !reachedLast; ++i) {
    fSession.Key(kDownArrowCharCode, kDownArrowKeyCode);
    fSession.RunUntilIdle();
    LPane* focused = Focused(window);
    ASSERT_NE(focused, nullptr) << i;
    if (focused->GetSuperView() != nullptr && focused->GetSuperView()->GetSuperView() != nullptr &&
        window->GetRecordLayout() == focused->GetSuperView()->GetSuperView()) {
      EXPECT_TRUE(Within(focused, pane)) << i << " at " << focused->GetFrameLocation().h << ","
                                          << focused->GetFrameLocation().v << " size " << focused->GetFrameSize().width
                                          << " in " << pane->GetFrameLocation().h << "," << pane->GetFrameLocation().v
                                          << " " << pane->GetFrameSize().width << "x" << pane->GetFrameSize().height << " image " << pane->GetImageSize().width << " scroll " << pane->GetScrollPosition().h;
    }
    reachedLast = focused == last;
  }
  ASSERT_TRUE(reachedLast);
  EXPECT_TRUE(Within(last, pane));
  EXPECT_GT(pane->GetScrollPosition().v, 0);
  EXPECT_EQ(pane->GetScrollPosition().v % 16, 0);

  // Up goes back past the first field to the radix buttons, the record
  // back at its top.
  for (int i = 0; i < 80 && Focused(window) != window->FindPaneByID(kQXDecimalPaneID); ++i) {
    fSession.Key(kUpArrowCharCode, kUpArrowKeyCode);
    fSession.RunUntilIdle();
  }
  EXPECT_EQ(Focused(window), window->FindPaneByID(kQXDecimalPaneID));
  fSession.Key(kDownArrowCharCode, kDownArrowKeyCode);
  fSession.RunUntilIdle();
  EXPECT_EQ(pane->GetScrollPosition().v, 0);

  const SInt32 page = pane->GetFrameSize().height / 16 - 1;
  fSession.Key(kPageDownCharCode, kPageDownKeyCode);
  fSession.RunUntilIdle();
  EXPECT_EQ(pane->GetScrollPosition().v, page * 16);
  ASSERT_NE(Focused(window), nullptr);
  EXPECT_TRUE(Within(Focused(window), pane));
  fSession.Key(kPageUpCharCode, kPageUpKeyCode);
  fSession.RunUntilIdle();
  EXPECT_EQ(pane->GetScrollPosition().v, 0);
  EXPECT_TRUE(Within(Focused(window), pane));
}

}  // namespace
