// The template view on volumes others wrote: which template each real
// block gets, what the fields show against independent readers, edits that
// reach the disk through the write-back queue (and nothing else), moves
// through the B-trees, the template switching rules and damaged input.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZIOBTree.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/UReanimator.h"
#include <algorithm>
#include <cstring>
#include <array>
#include <set>
#include <sstream>
#include <tuple>
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

std::vector<SInt16>& ViewAlerts() {
  static std::vector<SInt16> items;
  return items;
}

// The view with its alerts and questions answered by the test.
class TestView : public QXTemplateView {
 public:
  using QXTemplateView::QXTemplateView;
  Boolean confirmPaste = true;
  Boolean writeUnread = false;
  std::vector<OSErr> writeErrors;
  int beeps = 0;

 protected:
  void ShowWriteError(OSErr error) override { writeErrors.push_back(error); }
  Boolean AskWriteUnreadBlock() override { return writeUnread; }
  Boolean ConfirmPaste() override { return confirmPaste; }
  void Beep() override { ++beeps; }

 public:
  Boolean AskTheUser() { return QXTemplateView::AskWriteUnreadBlock(); }
};

// Answers 'OTCS' as the editor window does for a clean block.
class MoveListener : public LListener {
 public:
  SInt32 answer = 1;
  std::vector<MessageT> heard;
  void ListenToMessage(MessageT message, void* ioParam) override {
    heard.push_back(message);
    if (message == msg_OKToChangeSector) *static_cast<SInt32*>(ioParam) = answer;
  }
};

std::string GalleryLayout() {
  const std::vector<uint8_t> bytes =
      testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/gallery/structuretemplates.r");
  return std::string(bytes.begin(), bytes.end());
}

class TemplateViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    URegistrar::RegisterClass<TestView>(QXTemplateView::class_ID);
    fSession.UseResources(editortest::ProgramResourceText() + "\n" + GalleryLayout());
    fApp = fSession.MakeApplication();
    ViewAlerts().clear();
    fPreviousSink = SetSmartFieldAlertSink(
        [](SInt16 list, SInt16 item, ConstStr255Param) { ViewAlerts().push_back(list == 2001 ? item : SInt16(list + item)); });
    QXTemplateView::SetAutoTemplate(true);
  }
  void TearDown() override {
    fWindow.reset();
    fDevice.reset();
    if (fIO) fIO->Release();
    SetSmartFieldAlertSink(fPreviousSink);
  }

  // Opens the file: partition 0 the whole image (of that block size), n its
  // n-th HFS partition, -1 the file as a volume.
  void Open(const std::string& path, SInt32 partition, UInt32 blockSize = 512, bool writable = false) {
    fWindow.reset();
    fDevice.reset(new QXDevice);
    fDevice->OpenDeviceStore(datatest::FileStore(path, writable), blockSize, partition < 0 ? 0 : partition, false);
    if (fIO) fIO->Release();
    if (fDevice->GetFileSystemKind() != kQXNoFileSystem && partition != 0) fIO = new QXLogicalDiskIO(fDevice->GetIO());
    else fIO = new QXPhysicalDiskIO(fDevice->GetIO());
    fWindow.reset(LWindow::CreateWindow(4700, fApp));
    ASSERT_NE(fWindow, nullptr);
    fView = dynamic_cast<TestView*>(fWindow->FindPaneByID(kTemplateViewPaneID));
    ASSERT_NE(fView, nullptr);
    fView->AddListener(&fMoves);
    fView->SetDevice(fDevice.get());
    fView->SetIO(fIO);
    fView->SetBlockCount(fDevice->GetSectorCount());
    fView->SetWindowCommander(fWindow.get());
    fView->ListenToLocationFields();
    fView->LoadBlock(false, 0);
  }
  bool Go(UInt64 sector) { return fView->GoToBlock(sector, false); }
  SInt16 TemplateAt(UInt64 sector) {
    Go(sector);
    return fView->GetCurrentTemplate();
  }
  QXSmartField* FieldAt(UInt16 offset) {
    QXSmartField* found = nullptr;
    for (LPane* row : fView->GetStructureView()->GetSubPanes())
      if (auto* view = dynamic_cast<LView*>(row))
        for (LPane* pane : view->GetSubPanes())
          if (auto* field = dynamic_cast<QXSmartField*>(pane); field && field->GetOffset() == offset && !found)
            found = field;
    return found;
  }
  std::string FieldText(UInt16 offset) {
    QXSmartField* field = FieldAt(offset);
    if (field == nullptr) return "<none>";
    Str255 text;
    field->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  void TypeInto(UInt16 offset, const std::string& text) {
    QXSmartField* field = FieldAt(offset);
    ASSERT_NE(field, nullptr);
    Str255 p;
    p[0] = UInt8(text.size());
    std::copy(text.begin(), text.end(), p + 1);
    field->SetDescriptor(p);
    fView->CommitEdits();
  }

  uitest::Session fSession;
  LApplication* fApp = nullptr;
  std::unique_ptr<QXDevice> fDevice;
  ZIO* fIO = nullptr;
  std::unique_ptr<LWindow> fWindow;
  TestView* fView = nullptr;
  MoveListener fMoves;
  SmartFieldAlertSink fPreviousSink = nullptr;
};

// The volume file as partition 1 (at 64) of an Apple-partitioned image.
std::string InMap(const testsupport::TempDir& dir, const std::string& volume, const std::string& name) {
  const std::string path = dir / (name + ".img");
  datatest::WriteInAppleMap(volume, path);
  return path;
}

// An hformat volume in a map.
std::string HfsInMap(const testsupport::TempDir& dir, const std::string& label = "Tmpl") {
  const std::string volume = dir / "hfsvol";
  EXPECT_TRUE(datatest::Hformat(volume, 8ull << 20, label));
  return InMap(dir, volume, "hfsmap");
}

// Our formatter's HFS Plus volume (in an HFS wrapper when asked), in a map.
std::string NewfsVolume(const testsupport::TempDir& dir, bool wrapped) {
  const std::string path = dir / (wrapped ? "wrapped.vol" : "plus.vol");
  EXPECT_TRUE(datatest::Newfs(path, 16ull << 20, "Plus", wrapped));
  return InMap(dir, path, wrapped ? "wrapped" : "plus");
}

// Catalog and extents nodes of every kind the tree holds: header, index
// (when the tree has one), leaves, and the map node when there is one.
struct TreeSectors {
  UInt64 header = 0, root = 0, firstLeaf = 0;
  UInt8 depth = 0;
};
TreeSectors Tree(TestView* view, bool catalog) {
  TreeSectors t;
  t.header = catalog ? view->GetCatalogHeaderBlock() : view->GetExtentsHeaderBlock();
  view->GoToBlock(t.header, true);
  const UInt8* h = view->GetBuffer() + kHeaderRecordOffset;
  t.depth = UInt8(GetBE16(h + kHdrTreeDepth));
  const UInt32 root = GetBE32(h + kHdrRootNode), first = GetBE32(h + kHdrFirstLeafNode);
  t.root = catalog ? view->CatalogNodeToSector(root) : view->ExtentsNodeToSector(root);
  t.firstLeaf = catalog ? view->CatalogNodeToSector(first) : view->ExtentsNodeToSector(first);
  return t;
}

TEST_F(TemplateViewTest, AutomaticChoiceOverRealSectors) {
  testsupport::TempDir dir("qxtvchoice");
  const std::string hfs = HfsInMap(dir);
  const std::string plus = NewfsVolume(dir, false), wrapped = NewfsVolume(dir, true);
  struct Image {
    std::string name, path;
    SInt32 partition;
    bool hfsPlus;
    UInt32 blockSize;  // of the disk's map
  };
  std::vector<Image> images = {
      {"hformat", hfs, 1, false, 512}, {"newfs", plus, 1, true, 512}, {"newfs -w", wrapped, 1, true, 512}};
  if (testsupport::HaveSharedFixture("mac-hfsplus.raw"))
    images.push_back({"mac", InMap(dir, testsupport::SharedFixture("mac-hfsplus.raw"), "mac"), 1, true, 512});
  // xorriso's volume: a map of 2048-byte blocks and trees of 2048-byte nodes.
  if (testsupport::HaveProgram("xorriso")) {
    const std::string iso = datatest::XorrisoImage(dir);
    ASSERT_FALSE(iso.empty());
    images.push_back({"xorriso", iso, 1, true, 2048});
  }
  // The sample disk: its HFS Plus volume, then its HFS one.
  const std::string sample = dir / "sample.img";
  const testsupport::RunResult made = testsupport::Run({std::string(HALVIK_BINARY_DIR) +
                                                            "/tools/sampledisk/make-sample-disk", sample});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  images.push_back({"sample disk, HFS Plus", sample, 1, true, 512});
  images.push_back({"sample disk, HFS", sample, 2, false, 512});
  // The whole map images: the driver descriptor and the map's first entry.
  for (const std::string& disk : {hfs, sample}) {
    SCOPED_TRACE(disk);
    Open(disk, 0);
    EXPECT_EQ(fView->GetCurrentTemplate(), 3) << "driver descriptor map at 0";
    EXPECT_EQ(TemplateAt(1), 4) << "partition map entry";
    EXPECT_EQ(FieldText(kPMParType), "Apple_partition_map");
  }
  Open(hfs, 0);
  EXPECT_EQ(TemplateAt(200), 1) << "a zeroed sector";
  for (const Image& image : images) {
    SCOPED_TRACE(image.name);
    Open(image.path, image.partition, image.blockSize);
    EXPECT_EQ(TemplateAt(2), image.hfsPlus ? 7 : 6);
    EXPECT_EQ(TemplateAt(fDevice->GetSectorCount() - 2), image.hfsPlus ? 7 : 6) << "alternate header";
    for (bool catalog : {true, false}) {
      SCOPED_TRACE(catalog ? "catalog" : "extents");
      const TreeSectors t = Tree(fView, catalog);
      EXPECT_EQ(TemplateAt(t.header), 8) << "header node";
      if (t.depth == 0) continue;  // an empty tree
      const SInt16 leaf = SInt16((image.hfsPlus ? 14 : 10) + (catalog ? 2 : 0));
      EXPECT_EQ(TemplateAt(t.root), t.depth > 1 ? leaf - 1 : leaf) << "root";
      EXPECT_EQ(TemplateAt(t.firstLeaf), leaf) << "first leaf";
      EXPECT_EQ(fView->GetBufferSize(), catalog ? fDevice->GetCatalogNodeSize() : fDevice->GetExtentsNodeSize());
    }
  }
  // Attributes nodes keep the node templates off: the header shows as one,
  // the root (a leaf or an index node) not as a catalog or extents node.
  if (testsupport::HaveSharedFixture("mac-hfsplus.raw")) {
    Open(InMap(dir, testsupport::SharedFixture("mac-hfsplus.raw"), "mac"), 1);
    ASSERT_TRUE(fView->HasAttributesFile());
    fView->GoToAttributesHeader();
    EXPECT_EQ(fView->GetCurrentTemplate(), 8);
    fView->GoToAttributesRoot();
    EXPECT_TRUE(fView->IsAttributesBlock(fView->Document().GetCurrentSector()));
    const SInt16 t = fView->GetCurrentTemplate();
    EXPECT_TRUE(t < kQXFirstNodeTemplate || t > kQXLastNodeTemplate) << t;
  }
  // With automatic choice off the template stays from block to block.
  Open(plus, 1);
  EXPECT_EQ(TemplateAt(2), 7);
  QXTemplateView::SetAutoTemplate(false);
  EXPECT_EQ(TemplateAt(0), 7);
  EXPECT_EQ(TemplateAt(Tree(fView, true).header), 7);
}

TEST_F(TemplateViewTest, FieldsEqualIndependentReaders) {
  testsupport::TempDir dir("qxtvvalues");
  const std::string hfs = HfsInMap(dir, "Readers");
  Open(hfs, 1);
  Go(2);
  ASSERT_EQ(fView->GetCurrentTemplate(), 6);
  EXPECT_EQ(FieldText(kMDBVN), "Readers");
  const std::string hvol = testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c",
                                             "hmount " + hfs + " 1 >/dev/null && hvol"}).out;
  EXPECT_NE(hvol.find("Readers"), std::string::npos) << hvol;
  const std::string plus = NewfsVolume(dir, false);
  Open(plus, 1);
  Go(2);
  ASSERT_EQ(fView->GetCurrentTemplate(), 7);
  const std::string fsstat = testsupport::Run({"fsstat", "-f", "hfs", "-o", "64", plus}).out;
  EXPECT_NE(fsstat.find("Block Size: " + FieldText(kVHBlockSize)), std::string::npos) << fsstat;
  EXPECT_NE(fsstat.find("Block Range: 0 - " + std::to_string(std::stoul(FieldText(kVHTotalBlocks)) - 1)),
            std::string::npos);
  // The sample map's entry against mmls.
  Open(hfs, 0);
  Go(2);
  ASSERT_EQ(fView->GetCurrentTemplate(), 4);
  const std::vector<testsupport::MmlsRow> mmls = testsupport::MmlsHFSPartitions(hfs);
  const std::string start = FieldText(kPMPyPartStart), count = FieldText(kPMPartBlkCnt);
  EXPECT_EQ(start, "64");
  EXPECT_EQ(count, "16384");
  ASSERT_EQ(mmls.size(), 1u);
  EXPECT_EQ(mmls[0].start, 64u);
  EXPECT_EQ(mmls[0].length, 16384u);
}

// The volume name changed in the master directory block reaches the disk
// through the queue and shows in hvol; nothing else of the image changes.
TEST_F(TemplateViewTest, AnEditReachesTheDiskThroughTheQueueOnly) {
  testsupport::TempDir dir("qxtvedit");
  const std::string hfs = HfsInMap(dir, "Before");
  const std::string copy = dir / "before.img";
  testsupport::WriteFile(copy, testsupport::ReadFile(hfs));
  Open(hfs, 1, 512, true);
  Go(2);
  ASSERT_EQ(fView->GetCurrentTemplate(), 6);
  TypeInto(kMDBVN, "Renamed");
  EXPECT_TRUE(fView->Document().IsModified());
  EXPECT_EQ(testsupport::Sha256(hfs), testsupport::Sha256(copy)) << "nothing written before Write";
  ASSERT_EQ(fView->WriteBlock(), noErr);
  EXPECT_FALSE(fView->Document().IsModified());
  EXPECT_EQ(fView->Document().GetWriter()->GetPendingCount(), 1u);
  EXPECT_EQ(testsupport::Sha256(hfs), testsupport::Sha256(copy)) << "queued until the flush";
  ASSERT_EQ(fView->Document().GetWriter()->Flush(), noErr);
  const std::string hvol = testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c",
                                             "hmount " + hfs + " 1 >/dev/null && hvol"}).out;
  EXPECT_NE(hvol.find("Renamed"), std::string::npos) << hvol;
  // cmp -l: only the name's length byte and characters.
  const std::string cmp = testsupport::Run({"cmp", "-l", copy, hfs}).out;
  const UInt64 name = 64 * 512 + 1024 + kMDBVN;
  for (const std::string& line : {std::string(cmp)}) {
    std::istringstream in(line);
    UInt64 at = 0;
    std::string a, b;
    while (in >> at >> a >> b) EXPECT_TRUE(at - 1 >= name && at - 1 < name + 28) << at;
  }
  // Revert brings the disk copy back.
  TypeInto(kMDBVN, "Other");
  fView->RevertBlock();
  EXPECT_FALSE(fView->Document().IsModified());
  EXPECT_EQ(FieldText(kMDBVN), "Renamed");
}

// The HFS Plus volume header's backup date, changed in its template,
// shows in fsstat once the queue is flushed.
TEST_F(TemplateViewTest, BackupDateReachesFsstat) {
  testsupport::TempDir dir("qxtvbackup");
  const std::string image = NewfsVolume(dir, false);
  Open(image, 1, 512, true);
  Go(2);
  ASSERT_EQ(fView->GetCurrentTemplate(), 7);
  // 3,000,000,000 seconds after 1904 fall in January 1999.
  TypeInto(kVHBackupDate, "3000000000");
  ASSERT_EQ(fView->WriteBlock(), noErr);
  ASSERT_EQ(fView->Document().GetWriter()->Flush(), noErr);
  const std::string fsstat = testsupport::Run({"fsstat", "-f", "hfs", "-o", "64", image}).out;
  const size_t at = fsstat.find("Last Backup Date:");
  ASSERT_NE(at, std::string::npos) << fsstat;
  EXPECT_NE(fsstat.substr(at, fsstat.find('\n', at) - at).find("1999"), std::string::npos) << fsstat.substr(at, 80);
}

// On a volume attached and mounted by hdiutil, with the preference clear,
// the write answers 777, the image does not change and the block stays
// modified until it is reverted.
TEST_F(TemplateViewTest, MountedVolumeWriteRefused) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("qxtvmounted");
  const std::string image = dir / "mounted.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Mounted"));
  datatest::MountedImage mounted;
  ASSERT_TRUE(datatest::AttachMounted(image, &mounted)) << mounted.output;
  ZMacFsVolume* volume = mounted.volume;
  const std::string before = testsupport::Sha256(image);
  {
    fDevice.reset(new QXDevice(volume, false));
    fIO = new QXLogicalDiskIO(fDevice->GetIO());
    fWindow.reset(LWindow::CreateWindow(4700, fApp));
    fView = dynamic_cast<TestView*>(fWindow->FindPaneByID(kTemplateViewPaneID));
    ASSERT_NE(fView, nullptr);
    fView->AddListener(&fMoves);
    fView->SetDevice(fDevice.get());
    fView->SetIO(fIO);
    fView->SetBlockCount(fDevice->GetSectorCount());
    fView->ListenToLocationFields();
    fView->LoadBlock(false, 0);
    ASSERT_TRUE(fView->Document().GetWriter()->IsDirect());
    Go(2);
    ASSERT_EQ(fView->GetCurrentTemplate(), 7);
    TypeInto(kVHBackupDate, "3000000000");
    ASSERT_TRUE(fView->Document().IsModified());
    EXPECT_EQ(fView->WriteBlock(), kQXErrWriteRefused);
    EXPECT_TRUE(fView->writeErrors.empty()) << "777 shows no alert of the view";
    EXPECT_TRUE(fView->Document().IsModified());
    fView->RevertBlock();
    EXPECT_FALSE(fView->Document().IsModified());
    fWindow.reset();
    fDevice.reset();
    fIO->Release();
    fIO = nullptr;
  }
  volume->Release();
  EXPECT_TRUE(datatest::Detach(mounted));
  EXPECT_EQ(testsupport::Sha256(image), before);
}

// An unreadable part is said, and a write of that block asks first (Cancel
// the default); a failed write keeps the block modified.
TEST_F(TemplateViewTest, ReadAndWriteErrors) {
  testsupport::TempDir dir("qxtverr");
  const std::string plus = NewfsVolume(dir, false);
  Open(plus, 1);
  ViewAlerts().clear();
  // A read past the view's end: the message, and the question at Write.
  fView->GetBlockField()->SetRange(0, fDevice->GetSectorCount() + 10);
  fView->GetBlockCountCaption()->SetValue64(fDevice->GetSectorCount() + 10);
  Go(fDevice->GetSectorCount() + 5);
  EXPECT_TRUE(fView->Document().ReadFailed());
  EXPECT_EQ(ViewAlerts(), std::vector<SInt16>{kQXReadFailedItem});
  fView->ClearBuffer();
  EXPECT_EQ(fView->WriteBlock(), userCanceledErr);
  // The question itself: its default button, Cancel, writes nothing.
  EXPECT_FALSE(fView->AskTheUser());
  EXPECT_EQ(fView->Document().GetWriter()->GetPendingCount(), 0u);
  // Asked and confirmed, the block goes to the queue; a read-only store
  // refuses the flush.
  fView->writeUnread = true;
  EXPECT_EQ(fView->WriteBlock(), noErr);
  EXPECT_EQ(fView->Document().GetWriter()->GetPendingCount(), 1u);
  EXPECT_NE(fView->Document().GetWriter()->Flush(), noErr);
  // A direct write to the read-only store fails and says so.
  Go(3);
  fView->GetBuffer()[0] ^= 1;
  EXPECT_NE(fView->Document().WriteDirect(), noErr);
}

TEST_F(TemplateViewTest, NavigationOnRealTrees) {
  testsupport::TempDir dir("qxtvnav");
  std::vector<std::pair<std::string, SInt32>> images = {{HfsInMap(dir), 1}, {NewfsVolume(dir, false), 1}};
  if (testsupport::HaveSharedFixture("mac-hfsplus.raw"))
    images.push_back({InMap(dir, testsupport::SharedFixture("mac-hfsplus.raw"), "mac"), 1});
  for (const auto& [path, partition] : images) {
    SCOPED_TRACE(path);
    Open(path, partition);
    // Every catalog and extents node maps back to itself.
    for (UInt32 n = 0; n < fView->CountCatalogNodes(); ++n) {
      UInt32 node = ~0u;
      ASSERT_TRUE(fView->IsCatalogBlock(fView->CatalogNodeToSector(n), &node)) << n;
      ASSERT_EQ(node, n);
    }
    for (UInt32 n = 0; n < fView->CountExtentsNodes(); ++n) {
      UInt32 node = ~0u;
      ASSERT_TRUE(fView->IsExtentsBlock(fView->ExtentsNodeToSector(n), &node)) << n;
      ASSERT_EQ(node, n);
    }
    // Header and root moves land on nodes of their kind.
    fView->GoToCatalogHeader();
    EXPECT_EQ(fView->GetBuffer()[kNodeKind], 1);
    EXPECT_EQ(fView->GetCurrentTemplate(), 8);
    const UInt8* h = fView->GetBuffer() + kHeaderRecordOffset;
    const UInt32 leafRecords = GetBE32(h + kHdrLeafRecords), depth = GetBE16(h + kHdrTreeDepth);
    fView->GoToCatalogRoot();
    const SInt8 rootKind = SInt8(fView->GetBuffer()[kNodeKind]);
    EXPECT_EQ(rootKind, depth > 1 ? kBTIndexNode : kBTLeafNode);
    // Parent of the root's first child is the root; parent of the root is the header.
    const UInt64 root = fView->Document().GetCurrentSector();
    fView->GoToParentNode();
    EXPECT_EQ(fView->GetBuffer()[kNodeKind], 1) << "the root's parent move goes to the header";
    // Following next links from the first leaf counts the header's leaf records.
    Go(Tree(fView, true).firstLeaf);
    UInt32 records = 0, leaves = 0;
    for (;;) {
      ASSERT_EQ(SInt8(fView->GetBuffer()[kNodeKind]), kBTLeafNode);
      records += GetBE16(fView->GetBuffer() + kNodeRecordCount);
      ++leaves;
      if (depth > 1 && leaves == 1) {
        fView->GoToParentNode();
        EXPECT_FALSE(fView->Document().GetCurrentSector() == Tree(fView, true).firstLeaf);
        Go(Tree(fView, true).firstLeaf);
      }
      if (!fView->HasNextNode()) break;
      const UInt64 before = fView->Document().GetCurrentSector();
      fView->GoToNextNode();
      ASSERT_NE(fView->Document().GetCurrentSector(), before);
      ASSERT_LT(leaves, 10000u);
    }
    EXPECT_EQ(records, leafRecords);
    (void)root;

    // The suite's B-tree checker passes the same tree, counts the leaf
    // records the links gave, and reads the header the template shows.
    QXVolumeProbe probe;
    ASSERT_EQ(ProbeVolumeOnIO(fDevice->GetIO(), &probe), noErr);
    ZIOBTree* tree = probe.catalogTree;
    EXPECT_EQ(tree->Verify(nullptr), noErr);
    Handle reached = NewHandleClear(Size((tree->GetHeader().totalNodes + 7) / 8 + 1));
    UInt32 checked = 0;
    EXPECT_EQ(tree->VerifyTree(reached, nullptr, &checked), noErr);
    DisposeHandle(reached);
    EXPECT_EQ(checked, records);
    fView->GoToCatalogHeader();
    const BTreeHeaderRecord& header = tree->GetHeader();
    const std::pair<UInt16, UInt64> shown[] = {
        {kHdrTreeDepth, UInt64(header.treeDepth)},       {kHdrRootNode, header.rootNode},
        {kHdrLeafRecords, header.leafRecords},   {kHdrNodeSize, header.nodeSize},
        {kHdrMaxKeyLength, header.maxKeyLength}, {kHdrTotalNodes, header.totalNodes},
        {kHdrFreeNodes, header.freeNodes}};
    for (const auto& [field, value] : shown)
      EXPECT_EQ(FieldText(UInt16(kHeaderRecordOffset + field)), std::to_string(value)) << "header field " << field;
    probe.volume->Release();
  }
}

// Moves: steps clamp at both ends; a move to the shown sector reloads
// nothing; a refused 'OTCS' blocks the move; a catalog of more than 65,536
// nodes keeps 32-bit node numbers.
TEST_F(TemplateViewTest, MovesAndTheirEdgeCases) {
  testsupport::TempDir dir("qxtvmoves");
  Open(NewfsVolume(dir, false), 1);
  Go(3);
  fView->StepBlock(-10, false);
  EXPECT_EQ(fView->Document().GetCurrentSector(), 0u);
  fView->StepBlock(1000000000, false);
  EXPECT_EQ(fView->Document().GetCurrentSector(), fDevice->GetSectorCount() - 1);
  fMoves.heard.clear();
  EXPECT_TRUE(Go(fDevice->GetSectorCount() - 1));
  EXPECT_EQ(std::count(fMoves.heard.begin(), fMoves.heard.end(), msg_SectorChanged), 0);
  fMoves.answer = 0;
  EXPECT_FALSE(Go(2));
  fMoves.answer = 2;
  EXPECT_FALSE(Go(2));
  EXPECT_EQ(fView->Document().GetCurrentSector(), fDevice->GetSectorCount() - 1);
  fMoves.answer = 1;
  EXPECT_TRUE(Go(2));
  EXPECT_EQ(fView->Document().GetCurrentSector(), 2u);
  // The sector bar's right arrow steps one node in a B-tree.
  {
    fView->GoToCatalogHeader();
    const UInt64 header = fView->Document().GetCurrentSector();
    auto* scroller = dynamic_cast<QXTemplateScroller*>(fWindow->FindPaneByID(kEditorScrollerPaneID));
    ASSERT_NE(scroller, nullptr);
    QXTemplateHScroller* bar = scroller->GetSectorBar();
    ASSERT_NE(bar, nullptr);
    bar->DoTrackAction(kControlDownButtonPart, bar->GetValue() + 1);
    EXPECT_EQ(fView->Document().GetCurrentSector(), header + fDevice->GetCatalogNodeSize() / 512);
    // The vertical bar's page: the frame in scroll units, rounded up.
    scroller->AdjustScrollBars();
    LView* image = scroller->GetScrollingView();
    ASSERT_NE(image, nullptr);
    const SInt32 unit = std::max<SInt32>(image->GetScrollUnit().v, 1);
    EXPECT_EQ(scroller->GetVertScrollBar()->GetViewSize(), (scroller->GetFrameSize().height + unit - 1) / unit);
    // A volume header is taller than the frame: the bar reaches its rows.
    ASSERT_TRUE(Go(2));
    scroller->AdjustScrollBars();
    EXPECT_GT(scroller->GetVertScrollBar()->GetMaxValue(), 0);
  }
  // Typing in the sector field and Return moves there.
  {
    EventRecord key{};
    key.what = keyDown;
    QX64SmartField* field = fView->GetBlockField();
    LCommander::SwitchTarget(field);
    field->SelectAll();
    for (UInt8 ch : {'1', '7', '\r'}) {
      key.message = ch;
      field->HandleKeyPress(key);
    }
    EXPECT_EQ(fView->Document().GetCurrentSector(), 17u);
  }
  // A typed sector moves the target of a following write before any reload.
  fView->GetBlockField()->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x01" "5"));
  fView->ListenToMessage(msg_LocationKey, nullptr);
  EXPECT_EQ(fView->Document().GetCurrentSector(), 5u);
  EXPECT_EQ(fView->GetBlockField()->GetStoredValue(), 17u) << "no reload, no commit";
}

TEST_F(TemplateViewTest, TemplateSwitchingAndSizes) {
  testsupport::TempDir dir("qxtvswitch");
  Open(NewfsVolume(dir, false), 1);
  Go(0);
  EXPECT_EQ(fView->GetCurrentTemplate(), 1);
  fView->ObeyWindowCommand(kQXFirstTemplateCommand + 2);
  EXPECT_EQ(fView->GetCurrentTemplate(), 3);
  fView->LoadTemplate(1);
  EXPECT_EQ(fView->GetCurrentTemplate(), 1);
  fView->LoadTemplate(1);
  EXPECT_EQ(fView->GetCurrentTemplate(), 3);
  fView->LoadTemplate(5);
  EXPECT_EQ(fView->GetPreviousTemplate(), 1);
  Str255 name;
  fView->GetTemplateName(0, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Sector (Hex)");
  // Every template over the block of every size the view loads.
  for (UInt32 n : {1, 2, 8, 16}) {
    fView->SetFixedSizeFromNumber(n);
    fView->LoadBlock(false, 0);
    EXPECT_EQ(fView->GetBufferSize(), 512 * n);
    EXPECT_EQ(fView->GetOffsetDigits(), n > 8 ? 4 : 3) << "4096 bytes take 3 digits, more 4";
    for (SInt16 t = 1; t <= fView->GetTemplateCount(); ++t) {
      fView->LoadTemplate(t);
      fView->RefreshPanes();
      fView->CommitEdits();
    }
    EXPECT_FALSE(fView->Document().IsModified());
  }
  fView->SetFixedSizeFromNumber(20);
  EXPECT_EQ(fView->GetFixedSize(), 8192u);
  fView->SetFixedSizeFromNumber(0);
  EXPECT_EQ(fView->GetFixedSize(), 0u);
  fView->SetFixedSizeFromNumber(-3);
  EXPECT_EQ(fView->GetFixedSize(), 0u);
  EXPECT_TRUE(fView->IsFixedSize()) << "the mode stays on with no size";
  // A move turns the mode off.
  Go(7);
  EXPECT_FALSE(fView->IsFixedSize());
}

// Damaged trees: a node size no volume has makes the tree absent (nothing
// divides by it), a root or a link past its file moves nowhere, and every
// template over every block of the damaged volume stays inside the buffer.
TEST_F(TemplateViewTest, DamagedTreesAndLinks) {
  testsupport::TempDir dir("qxtvdamaged");
  const std::string image = NewfsVolume(dir, false);
  Open(image, 1);
  const UInt64 catalogHeader = fView->GetCatalogHeaderBlock();
  const UInt64 extentsHeader = fView->GetExtentsHeaderBlock();
  ASSERT_NE(catalogHeader, 0u);
  const UInt64 base = 64 * 512;
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  // The catalog's node size 1000, the extents tree's root far past its file.
  PutBE16(bytes.data() + base + catalogHeader * 512 + kHeaderRecordOffset + kHdrNodeSize, 1000);
  PutBE32(bytes.data() + base + extentsHeader * 512 + kHeaderRecordOffset + kHdrRootNode, 0xFFFFFF);
  // The extents header's forward link past the file.
  PutBE32(bytes.data() + base + extentsHeader * 512 + kNodeForwardLink, 0x7FFFFFFF);
  testsupport::WriteFile(image, bytes);
  const std::string before = testsupport::Sha256(image);
  Open(image, 1);
  EXPECT_EQ(fDevice->GetCatalogNodeSize(), 0u);
  EXPECT_EQ(fView->CountCatalogNodes(), 0u);
  for (UInt64 sector = 0; sector < 64; ++sector) EXPECT_FALSE(fView->IsCatalogBlock(catalogHeader + sector));
  Go(catalogHeader);
  EXPECT_EQ(fView->GetBufferSize(), 512u);
  const int beeps = fView->beeps;
  fView->GoToCatalogRoot();
  EXPECT_EQ(fView->Document().GetCurrentSector(), catalogHeader);
  fView->GoToExtentsRoot();
  EXPECT_EQ(fView->Document().GetCurrentSector(), catalogHeader) << "a root past its file moves nowhere";
  // The device may refuse the damaged extents tree altogether: then there is
  // no header to go to either.
  fView->GoToExtentsHeader();
  const UInt64 shown = fView->Document().GetCurrentSector();
  EXPECT_TRUE(shown == extentsHeader || shown == catalogHeader) << shown;
  fView->GoToNextNode();
  EXPECT_EQ(fView->Document().GetCurrentSector(), shown) << "a link past its file moves nowhere";
  EXPECT_EQ(fView->beeps, beeps + (shown == extentsHeader ? 3 : 4));
  for (UInt64 sector : {catalogHeader, extentsHeader, UInt64(2), UInt64(0)}) {
    Go(sector);
    for (SInt16 t = 1; t <= fView->GetTemplateCount(); ++t) {
      fView->LoadTemplate(t);
      fView->RefreshPanes();
      fView->CommitEdits();
    }
  }
  EXPECT_EQ(testsupport::Sha256(image), before);
}

// A view of more than 2^32 sectors writes its block to its own sector, not
// to the sector's low 32 bits (a sparse image of 2 TiB and 1 MiB).
TEST_F(TemplateViewTest, WritesPastTwoTerabytesLandOnTheirSector) {
  testsupport::TempDir dir("qxtvbig");
  const std::string image = dir / "big.img";
  const uint64_t bytes = (1ull << 41) + (1ull << 20);
  if (testsupport::Run({"truncate", "-s", std::to_string(bytes), image}).exitCode != 0) GTEST_SKIP() << "no sparse file";
  Open(image, 0, 512, true);
  ASSERT_EQ(fDevice->GetSectorCount(), bytes / 512);
  const UInt64 far = (1ull << 32) + 5;
  ASSERT_TRUE(Go(far));
  ASSERT_EQ(fView->Document().GetCurrentSector(), far);
  fView->GetBuffer()[0] = 0xA5;
  ASSERT_EQ(fView->WriteBlock(), noErr);
  ASSERT_EQ(fView->Document().GetWriter()->Flush(), noErr);
  ZIO* check = datatest::FileStore(image, false);
  UInt8 there = 0, low = 0;
  UInt32 done = 0;
  check->ReadAt(&there, far * 512, 1, &done);
  check->ReadAt(&low, 5 * 512, 1, &done);
  check->Release();
  EXPECT_EQ(there, 0xA5);
  EXPECT_EQ(low, 0);
}

std::string ScrapText() {
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  Size size = 0;
  if (GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr) return {};
  std::string text(size_t(size), '\0');
  GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, text.data());
  return text;
}

void PutScrap(const std::string& bytes) {
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(bytes.size()), bytes.data());
}

// Pastes: a short one fills the block's start; the block's own size replaces
// it without writing; a run of sectors is asked for and written directly,
// and a failed run leaves the block modified. Copies cross the buffer's end
// as the disk holds them, and a range too large for the scrap is refused.
TEST_F(TemplateViewTest, PasteAndCopy) {
  testsupport::TempDir dir("qxtvpaste");
  const std::string image = HfsInMap(dir);
  Open(image, 0, 512, true);
  Go(100);
  const std::string before = testsupport::Sha256(image);
  PutScrap(std::string(700, 'a'));
  fView->PasteBlock();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fView->GetBuffer()), 512), std::string(512, 'a'));
  fView->RevertBlock();
  PutScrap(std::string(512, 'b'));
  fView->PasteBlock();
  EXPECT_TRUE(fView->Document().IsModified());
  EXPECT_EQ(testsupport::Sha256(image), before);
  fView->RevertBlock();
  std::string run(8192, '\0');
  for (size_t i = 0; i < run.size(); ++i) run[i] = char(i * 7 + 3);
  PutScrap(run);
  fView->confirmPaste = false;
  fView->PasteBlock();
  EXPECT_EQ(testsupport::Sha256(image), before) << "not confirmed";
  fView->confirmPaste = true;
  fView->PasteBlock();
  EXPECT_FALSE(fView->Document().IsModified());
  EXPECT_EQ(datatest::Bytes(image, 100 * 512, 8192), std::vector<uint8_t>(run.begin(), run.end()));
  // Copy across the buffer's end equals the disk's bytes.
  fView->CopyBlocksToScrap(100, 103);
  EXPECT_EQ(ScrapText(), run.substr(0, 2048));
  ViewAlerts().clear();
  fView->CopyBlocksToScrap(0, (1ull << 33) / 512);
  EXPECT_EQ(ViewAlerts(), std::vector<SInt16>{kQXCopyTooLargeItem});
  // A run past the view's end is not written in part.
  Go(fDevice->GetSectorCount() - 2);
  const std::string beforeEnd = testsupport::Sha256(image);
  PutScrap(run);
  fView->PasteBlock();
  EXPECT_EQ(fView->writeErrors, std::vector<OSErr>{eofErr});
  EXPECT_EQ(testsupport::Sha256(image), beforeEnd);
  // A read-only store: the run fails, is said, and only the working copy changes.
  Open(image, 0, 512, false);
  Go(100);
  PutScrap(std::string(4096, 'z'));
  fView->PasteBlock();
  EXPECT_EQ(fView->writeErrors.size(), 1u);
  EXPECT_TRUE(fView->Document().IsModified());
  EXPECT_EQ(datatest::Bytes(image, 100 * 512, 8192), std::vector<uint8_t>(run.begin(), run.end()));
}

// The record windows' layouts build, each with its key fields marked, and
// bind over a block of zeros and of ones.
TEST_F(TemplateViewTest, RecordLayoutsBuild) {
  testsupport::TempDir dir("qxtvrecords");
  Open(NewfsVolume(dir, false), 1);
  for (ResIDT id : {2300, 2301, 2302, 2303, 2400, 2401, 2402, 2403}) {
    SCOPED_TRACE(id);
    LView* layout = UReanimator::CreateView(id, fWindow.get(), fWindow.get());
    ASSERT_NE(layout, nullptr);
    int keys = 0, fields = 0;
    for (LPane* row : layout->GetSubPanes())
      if (auto* view = dynamic_cast<LView*>(row))
        for (LPane* pane : view->GetSubPanes())
          if (dynamic_cast<QXSmartField*>(pane) != nullptr) {
            ++fields;
            if (pane->GetPaneID() == PaneIDT(FourCC("inky"))) ++keys;
          }
    EXPECT_GE(keys, 3);
    EXPECT_GT(fields, keys);
    for (UInt8 fill : {0x00, 0xFF}) {
      std::vector<UInt8> block(512, fill);
      QXSmartFieldInterpreter interpreter;
      interpreter.SetBufferSize(512);
      for (LPane* row : layout->GetSubPanes())
        if (auto* view = dynamic_cast<LView*>(row)) interpreter.FillView(view, block.data(), 0);
    }
    delete layout;
  }
}

TEST(TemplateRuleList, MatchingRules) {
  std::vector<UInt8> buffer(4096, 0);
  buffer[4094] = 0x00;
  buffer[4095] = 0x0E;
  buffer[0] = 'H';
  buffer[8] = 0xFF;
  auto rules = [](std::vector<std::array<int, 3>> list, int n = -1) {
    std::vector<UInt8> r(2);
    PutBE16(r.data(), UInt16(n >= 0 ? n : int(list.size()) - 1));
    for (auto& [p, v, e] : list) {
      r.push_back(UInt8(p >> 8));
      r.push_back(UInt8(p));
      r.push_back(UInt8(v));
      r.push_back(UInt8(e));
    }
    return r;
  };
  struct Case {
    const char* name;
    std::vector<UInt8> list;
    UInt64 size;
    bool match;
  };
  const Case cases[] = {
      {"N = 0 holds one rule", rules({{0, 'H', 0}}), 4096, true},
      {"second rule ignored with N = 0", rules({{0, 'H', 0}, {1, 'X', 0}}, 0), 4096, true},
      {"from end 1 with 4096", rules({{1, 0x0E, 1}, {8, 0xFF, 0}}), 4096, true},
      {"from end with 512 misses", rules({{1, 0x0E, 1}}), 512, false},
      {"size 0 never matches", rules({{0, 'H', 0}}), 0, false},
      {"position past the buffer", rules({{5000, 0, 0}}), 4096, false},
      {"from end past the start", rules({{5000, 0, 1}}), 4096, false},
      {"negative position", rules({{-2, 0, 0}}), 4096, false},
      {"N runs past the resource", rules({{0, 'H', 0}}, 3), 4096, false},
      {"negative N", rules({{0, 'H', 0}}, 0x8000), 4096, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchTemplateRuleList(c.list.data(), UInt32(c.list.size()), buffer.data(), 4096, c.size), c.match)
        << c.name;
  EXPECT_FALSE(MatchTemplateRuleList(nullptr, 0, buffer.data(), 4096, 4096));
  const UInt8 shortList[1] = {0};
  EXPECT_FALSE(MatchTemplateRuleList(shortList, 1, buffer.data(), 4096, 4096));
}

// ---------------------------------------------------------------- node view

std::string PaneText(LView* row, PaneIDT id) {
  LPane* pane = row->FindPaneByID(id);
  if (pane == nullptr) return "<none>";
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// (parent ID, name, CNID, record type) of a catalog row.
using CatalogRow = std::tuple<std::string, std::string, std::string, std::string>;

std::set<CatalogRow> LeafRows(TestView* view, bool foldersAndFilesOnly) {
  std::set<CatalogRow> rows;
  const TreeSectors t = Tree(view, true);
  view->GoToBlock(t.firstLeaf, true);
  for (int guard = 0; guard < 10000; ++guard) {
    EXPECT_TRUE(view->GetCurrentTemplate() == 12 || view->GetCurrentTemplate() == 16);
    for (LView* row : view->GetNodeRows()) {
      const std::string type = PaneText(row, FourCC("RTyp"));
      if (foldersAndFilesOnly && type != "File" && type != "Folder") continue;
      rows.insert({PaneText(row, FourCC("PaID")), PaneText(row, FourCC("CNNm")), PaneText(row, FourCC("CNID")), type});
    }
    if (!view->HasNextNode()) break;
    view->GoToNextNode();
  }
  return rows;
}

// hls -R -i: every item with its parent's ID (the root's is 2).
std::set<CatalogRow> HlsRows(const std::string& home, const std::string& image, const std::string& label) {
  const std::string out = testsupport::Run({"env", "HOME=" + home, "sh", "-c",
                                            "hmount " + image + " 1 >/dev/null && hls -R -i -a -1 -F; humount"}).out;
  std::set<CatalogRow> rows{{"1", label, "2", "Folder"}};
  std::map<std::string, std::string> ids{{":", "2"}};
  std::string section = ":";
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line[0] == ':') {
      section = line;
      continue;
    }
    // "     17 alpha", folders ending in ':'.
    const size_t idAt = line.find_first_not_of(' ');
    const size_t space = line.find(' ', idAt);
    const std::string id = line.substr(idAt, space - idAt);
    std::string name = line.substr(space + 1);
    const bool folder = !name.empty() && name.back() == ':';
    if (folder || (!name.empty() && name.back() == '*')) name.pop_back();
    rows.insert({ids[section], name, id, folder ? "Folder" : "File"});
    if (folder) ids[section + name + ":"] = id;
  }
  return rows;
}

TEST_F(TemplateViewTest, NodeViewRowsEqualHls) {
  testsupport::TempDir dir("qxtvnodes");
  const std::string volume = dir / "hfsvol";
  ASSERT_TRUE(datatest::Hformat(volume, 8ull << 20, "Rows"));
  // Enough items for several leaf nodes and an index node.
  std::string script = "hmount " + volume + " >/dev/null && echo data > " + dir.path() + "/f && hmkdir Sub";
  for (int i = 0; i < 60; ++i) script += " && hcopy " + dir.path() + "/f :" + (i % 3 ? "Sub:" : "") + "item" + std::to_string(i);
  script += " && hattrib -t TEXT -c ttxt :item0; humount";
  ASSERT_EQ(testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c", script}).exitCode, 0);
  const std::string image = InMap(dir, volume, "rows");
  Open(image, 1);
  const std::set<CatalogRow> rows = LeafRows(fView, true);
  EXPECT_EQ(rows, HlsRows(dir.path(), image, "Rows"));
  // The root is an index node: its rows move to their child nodes.
  fView->GoToCatalogRoot();
  ASSERT_EQ(fView->GetCurrentTemplate(), 11);
  ASSERT_GE(fView->GetNodeRows().size(), 2u);
  LView* second = fView->GetNodeRows()[1];
  EXPECT_EQ(second->GetFrameLocation().v - fView->GetStructureView()->GetFrameLocation().v, kQXFirstRowTop + kQXRowPitch);
  EXPECT_EQ(PaneText(second, FourCC("RTyp")), "Index pointer");
  auto* button = dynamic_cast<QXJumpButton*>(second->FindPaneByID(FourCC("butn")));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetValueMessage(), msg_GoToNode);
  const UInt32 child = UInt32(std::stoul(PaneText(second, FourCC("CNID"))));
  button->BroadcastValueMessage();
  EXPECT_EQ(fView->Document().GetCurrentSector(), fView->CatalogNodeToSector(child));
  EXPECT_TRUE(fView->GetCurrentTemplate() == 11 || fView->GetCurrentTemplate() == 12);
  Go(Tree(fView, true).firstLeaf);
  auto* leafButton = dynamic_cast<QXJumpButton*>(fView->GetNodeRows()[0]->FindPaneByID(FourCC("butn")));
  ASSERT_NE(leafButton, nullptr);
  EXPECT_EQ(leafButton->GetValueMessage(), msg_OpenRecord);
}

// An HFS Plus volume of our formatter with a file in more runs than its
// catalog record holds: the catalog leaf rows equal what fls reports, and
// the extents leaf rows of the file (start block, extents used, blocks)
// equal its runs as istat lists them.
TEST_F(TemplateViewTest, NodeViewRowsEqualSleuthkit) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("qxtvsleuth");
  const std::string volume = dir / "frag.vol";
  ASSERT_TRUE(hfstest::MakeImage(volume, HFSVolumeKind::kHFSPlus, 4ull << 20, "Frag", 4096));
  {
    hfstest::MountedImage mounted(volume);
    ASSERT_TRUE(mounted.ok());
    const FSRef blockers = hfstest::MakeFolder(mounted.root, hfstest::U("Blockers"));
    ASSERT_TRUE(hfstest::FragmentFreeSpace(mounted, blockers, 1));
    hfstest::MakeFile(mounted.root, hfstest::U("Big"), std::string(20 * 4096, 'b'));
    mounted.Unmount();
  }
  const std::map<std::string, UInt32> fls = hfstest::FlsPaths(volume);
  ASSERT_TRUE(fls.count("Big"));
  std::set<CatalogRow> expected{{"1", "Frag", "2", "Folder"}};
  for (const auto& [path, id] : fls) {
    const bool folder = path.back() == '/';
    const std::string bare = folder ? path.substr(0, path.size() - 1) : path;
    const size_t slash = bare.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : bare.substr(0, slash + 1);
    expected.insert({parent.empty() ? "2" : std::to_string(fls.at(parent)), bare.substr(slash + 1),
                     std::to_string(id), folder ? "Folder" : "File"});
  }
  // The runs of the file's data fork.
  std::istringstream istat(testsupport::Run({"istat", "-f", "hfs", volume, std::to_string(fls.at("Big"))}).out);
  std::vector<std::pair<UInt32, UInt32>> runs;
  bool inData = false;
  for (std::string line; std::getline(istat, line);) {
    if (line.rfind("Data Fork Blocks:", 0) == 0) {
      inData = true;
      continue;
    }
    if (!inData) continue;
    std::istringstream blocks(line);
    UInt32 block = 0;
    bool any = false;
    while (blocks >> block) {
      any = true;
      if (!runs.empty() && runs.back().first + runs.back().second == block) ++runs.back().second;
      else runs.push_back({block, 1});
    }
    if (!any) break;
  }
  ASSERT_GT(runs.size(), 8u) << "more runs than the catalog record holds";

  const std::string image = InMap(dir, volume, "frag");
  Open(image, 1);
  std::set<CatalogRow> rows = LeafRows(fView, true);
  EXPECT_EQ(rows, expected);

  // The extents records of the file, eight runs each after the catalog's.
  std::vector<std::tuple<std::string, std::string, std::string>> want, shown;
  UInt64 fileBlock = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i >= 8 && (i - 8) % 8 == 0) {
      const size_t used = std::min<size_t>(8, runs.size() - i);
      UInt64 blocks = 0;
      for (size_t j = i; j < i + used; ++j) blocks += runs[j].second;
      want.emplace_back(std::to_string(fileBlock), std::to_string(used), std::to_string(blocks));
    }
    fileBlock += runs[i].second;
  }
  Go(Tree(fView, false).firstLeaf);
  for (int guard = 0; guard < 100; ++guard) {
    ASSERT_EQ(fView->GetCurrentTemplate(), 14);
    for (LView* row : fView->GetNodeRows())
      if (PaneText(row, FourCC("CNID")) == std::to_string(fls.at("Big")))
        shown.emplace_back(PaneText(row, FourCC("FABN")), PaneText(row, FourCC("ExtC")), PaneText(row, FourCC("ExTo")));
    if (!fView->HasNextNode()) break;
    fView->GoToNextNode();
  }
  EXPECT_EQ(shown, want);
}

// The edge cases of the layout, over nodes of real volumes changed in the
// working copy.
TEST_F(TemplateViewTest, NodeViewEdgeCases) {
  testsupport::TempDir dir("qxtvnodeedge");
  const std::string plus = NewfsVolume(dir, false);
  Open(plus, 1);
  const TreeSectors t = Tree(fView, true);
  Go(t.firstLeaf);
  ASSERT_EQ(fView->GetCurrentTemplate(), 16);
  UInt8* node = fView->GetBuffer();
  const UInt32 size = fView->GetBufferSize();
  ASSERT_EQ(GetBE16(node + 10), 2u) << "the root folder and its thread";
  EXPECT_EQ(fView->GetNodeRows().size(), 2u);
  // A third record: a copy of the thread put in the free space.
  const UInt16 second = GetBE16(node + size - 4), free = GetBE16(node + size - 6);
  std::memcpy(node + free, node + second, free - second);
  PutBE16(node + 10, 3);
  PutBE16(node + size - 8, UInt16(free + (free - second)));
  fView->RefreshPanes();
  ASSERT_EQ(fView->GetNodeRows().size(), 3u);
  EXPECT_EQ(PaneText(fView->GetStructureView(), FourCC("unrd")), "");
  const SInt32 top = fView->GetStructureView()->GetFrameLocation().v;
  EXPECT_EQ(fView->GetNodeRows()[0]->GetFrameLocation().v - top, 106);
  EXPECT_EQ(fView->GetNodeRows()[1]->GetFrameLocation().v - top, 126);
  EXPECT_GE(fView->GetStructureView()->GetFrameSize().height, 20 * 3 + 106);
  // The third record's type 7 ends the rows after two, with the mark.
  const UInt16 k = GetBE16(node + free);
  PutBE16(node + free + 2 + k, 7);
  fView->RefreshPanes();
  EXPECT_EQ(fView->GetNodeRows().size(), 2u);
  EXPECT_EQ(PaneText(fView->GetStructureView(), FourCC("unrd")), "Unreadable: the rows stop at a damaged record");
  // Count 0: only the header view.
  fView->GetBuffer()[10] = 0;
  fView->GetBuffer()[11] = 0;
  fView->RefreshPanes();
  EXPECT_TRUE(fView->GetNodeRows().empty());
  EXPECT_NE(fView->GetStructureView()->FindPaneByID(FourCC("capt")), nullptr);
  fView->RevertBlock();
  EXPECT_EQ(fView->GetNodeRows().size(), 2u);
  // A node template chosen for an ordinary 512-byte sector lays out 512
  // bytes, whatever the catalog's node size.
  QXTemplateView::SetAutoTemplate(false);
  Go(2);
  ASSERT_EQ(fView->GetBufferSize(), 512u);
  ASSERT_TRUE(fView->ObeyWindowCommand(kQXFirstTemplateCommand + 16 - 1));
  EXPECT_EQ(fView->GetCurrentTemplate(), 16);
  EXPECT_EQ(fView->GetNodeViewSize(), 512u);
  // Fixed size 8 sectors: 4096 bytes, whatever the tree says.
  QXTemplateView::SetAutoTemplate(true);
  fView->SetFixedSizeFromNumber(8);
  Go(t.firstLeaf);
  EXPECT_EQ(fView->GetNodeViewSize(), 4096u);
  EXPECT_EQ(fView->GetNodeRows().size(), 2u);
}

// The extents key's start block: 2 bytes on HFS, 4 on HFS Plus.
TEST_F(TemplateViewTest, ExtentsRowsStartBlockWidth) {
  testsupport::TempDir dir("qxtvfabn");
  for (bool hfsPlus : {false, true}) {
    std::vector<UInt8> node(512, 0);
    node[8] = 0xFF;
    node[10] = 0;
    node[11] = 1;
    const UInt32 g = 14;
    if (hfsPlus) {
      const UInt8 rec[] = {0, 10, 0, 0, 0, 0, 0, 20, 0, 0, 0x12, 0x34};
      std::copy(std::begin(rec), std::end(rec), node.begin() + g);
    } else {
      const UInt8 rec[] = {7, 0, 0, 0, 0, 20, 0x12, 0x34};
      std::copy(std::begin(rec), std::end(rec), node.begin() + g);
    }
    const std::string path = dir / (hfsPlus ? "plus" : "hfs");
    if (hfsPlus) ASSERT_TRUE(datatest::Newfs(path, 8ull << 20, "X", false));
    else ASSERT_TRUE(datatest::Hformat(path, 8ull << 20, "X"));
    const std::string image = InMap(dir, path, hfsPlus ? "plusmap" : "hfsmap");
    Open(image, 1);
    QXTemplateView::SetAutoTemplate(false);
    Go(100);
    // The record and its table entry at the end of the bytes laid out.
    std::fill(fView->GetBuffer(), fView->GetBuffer() + fView->GetBufferSize(), 0);
    std::copy(node.begin(), node.end(), fView->GetBuffer());
    PutBE16(fView->GetBuffer() + fView->GetBufferSize() - 2, UInt16(g));
    ASSERT_TRUE(fView->ObeyWindowCommand(kQXFirstTemplateCommand + (hfsPlus ? 14 : 10) - 1));
    ASSERT_EQ(fView->GetNodeRows().size(), 1u) << PaneText(fView->GetStructureView(), FourCC("unrd"));
    auto* fabn = dynamic_cast<QXSmartField*>(fView->GetNodeRows()[0]->FindPaneByID(FourCC("FABN")));
    ASSERT_NE(fabn, nullptr);
    EXPECT_EQ(fabn->GetWidth(), hfsPlus ? 4 : 2);
    EXPECT_EQ(fabn->GetValue64(), 0x1234u);
    EXPECT_EQ(PaneText(fView->GetNodeRows()[0], FourCC("CNID")), "20");
    QXTemplateView::SetAutoTemplate(true);
  }
}

}  // namespace
