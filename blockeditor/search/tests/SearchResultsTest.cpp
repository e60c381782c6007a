// The results dialog over a real search of an hfsutils volume: the hit
// list, the path of the selected hit from the root, the file's details,
// the keys and type-select of the list, Open following the installed
// calls, and what the terminal shows of it.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/search/QXCatalogSearch.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/search/QXFileColumn.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/search/tests/SearchTestVolumes.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "devices/ZPartitionDriver.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

std::string Text(LPane* pane) {
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string Name(const QXFileColumnItem* item) {
  return item == nullptr ? "(none)"
                         : std::string(reinterpret_cast<const char*>(item->GetHit().name + 1), item->GetHit().name[0]);
}

std::vector<std::string> Rows(QXFileColumn* column) {
  TableIndexT rows = 0, cols = 0;
  column->GetTableSize(rows, cols);
  std::vector<std::string> names;
  for (TableIndexT row = 1; row <= rows; ++row) names.push_back(Name(column->GetItem(row)));
  return names;
}

EventRecord KeyEvent(UInt8 code) {
  EventRecord e{};
  e.what = keyDown;
  e.message = code;
  return e;
}

class QuietSearch : public QXCatalogSearch {
 public:
  using QXCatalogSearch::QXCatalogSearch;

 protected:
  void ShowSearchFailed() override {}
  void ShowNothingFound() override {}
};

class SearchResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "no hfsutils";
    fApp = searchtest::StartResultsSession(fSession);
    fVolume = fDir / "hfs.img";
    testsupport::WriteFile(fVolume, std::vector<uint8_t>(4u << 20, 0));
    // Letter in the root; Archive:Old Letter and Archive:Deep:Letters.
    const std::string f = fDir.path() + "/f";
    const std::string script = "hformat -l Sample " + fVolume + " >/dev/null && hmount " + fVolume +
                               " >/dev/null && printf 12345 > " + f + " && hcopy -r " + f + " :Letter && hmkdir :Archive && hcopy -r " + f +
                               " ':Archive:Old Letter' && hmkdir :Archive:Deep && hmkdir :Archive:Deep:Letters"
                               " && hattrib -t TEXT -c ttxt ':Archive:Old Letter'; humount";
    ASSERT_EQ(testsupport::Run({"env", "HOME=" + fDir.path(), "sh", "-c", script}).exitCode, 0);
    const int fd = ::open(fVolume.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fIO = new ZBSDFileIO(fd, true);
    fDialog = dynamic_cast<QXSearchResultsDialog*>(LWindow::CreateWindow(kQXSearchResultsLayoutID, fApp));
    ASSERT_NE(fDialog, nullptr);
  }
  void TearDown() override {
    fSearch.reset();
    delete fDialog;
    if (fIO) fIO->Release();
    SetSearchResultsHooks({});
  }
  void Find(const std::u16string& name) {
    fSearch = std::make_unique<QuietSearch>(
        fIO, nullptr,
        new QXCatComboStrategy(new QXCatFileNameStrategy(false, QXNameSearcher::kContains),
                               new QXCatDirNameStrategy(false, QXNameSearcher::kContains), false),
        fDialog);
    fSearch->Search(name.data(), UInt32(name.size()));
    fSearch->Report();
    fSession.RunUntilIdle();
  }
  std::string Shown(SInt32 rows, SInt32 cols) {
    std::string shown;
    for (SInt32 row = 0; row < rows; ++row) {
      for (SInt32 col = 0; col < cols; ++col) {
        const SampledCell c = cellsampler::Sample(fDialog->GetMacPort(), col, row);
        shown += c.glyph.empty() || c.glyph[0] > 0x7F ? ' ' : char(c.glyph[0]);
      }
      shown += '\n';
    }
    return shown;
  }

  uitest::Session fSession;
  LApplication* fApp = nullptr;
  testsupport::TempDir fDir{"qxresults"};
  std::string fVolume;
  ZIO* fIO = nullptr;
  QXSearchResultsDialog* fDialog = nullptr;
  std::unique_ptr<QXCatalogSearch> fSearch;
};

}  // namespace

TEST_F(SearchResultsTest, PathInformationAndScreen) {
  Find(u"letter");
  ASSERT_TRUE(fDialog->IsVisible());
  QXFileColumn* hits = fDialog->GetHitColumn();
  QXFileColumn* path = fDialog->GetPathColumn();
  // Key order: Letter (root), Letters (in Deep), Old Letter (in Archive)
  // as the catalog keeps them.
  ASSERT_EQ(Rows(hits).size(), 3u);
  EXPECT_EQ(LCommander::GetTarget(), static_cast<LCommander*>(hits)) << "the list takes the keys";
  // The first hit is selected: a file right in the root.
  EXPECT_EQ(hits->GetSelectedRow(), 1u);
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Sample", "Letter"}));
  EXPECT_EQ(path->GetItem(1)->GetIconID(), 3997);

  // Old Letter: the path from the root through Archive, its type,
  // creator and size.
  TableIndexT oldLetter = 0;
  for (TableIndexT row = 1; row <= 3; ++row)
    if (Name(hits->GetItem(row)) == "Old Letter") oldLetter = row;
  ASSERT_NE(oldLetter, 0u);
  hits->SelectRow(oldLetter);
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Sample", "Archive", "Old Letter"}));
  EXPECT_EQ(path->GetItem(3)->GetNestingLevel(), 2);
  EXPECT_EQ(path->GetSelectedRow(), 0u) << "the path's rows cannot be selected";
  EXPECT_TRUE(fDialog->FindPaneByID(kQXResultsInfoPaneID)->IsVisible());
  EXPECT_EQ(Text(fDialog->FindPaneByID(kQXResultsTypePaneID)), "TEXT");
  EXPECT_EQ(Text(fDialog->FindPaneByID(kQXResultsCreatorPaneID)), "ttxt");
  EXPECT_EQ(Text(fDialog->FindPaneByID(kQXResultsDataSizePaneID)), "5");
  EXPECT_FALSE(Text(fDialog->FindPaneByID(kQXResultsCreatedDatePaneID)).empty());

  // What the terminal shows: both lists, indented path, the details.
  fSession.RunUntilIdle();
  const std::string screen = Shown(24, 80);
  EXPECT_NE(screen.find("Old Letter"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Archive"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TEXT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ttxt"), std::string::npos) << screen;
  // The path's rows step right by two cells a level (icon width 16 px).
  const size_t archiveAt = screen.find("Archive");
  const size_t sampleAt = screen.find("Sample");
  ASSERT_NE(sampleAt, std::string::npos);
  EXPECT_EQ((archiveAt % 81) - (sampleAt % 81), 2u) << screen;

  // A folder hit hides the details.
  TableIndexT letters = 0;
  for (TableIndexT row = 1; row <= 3; ++row)
    if (Name(hits->GetItem(row)) == "Letters") letters = row;
  hits->SelectRow(letters);
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Sample", "Archive", "Deep", "Letters"}));
  EXPECT_FALSE(fDialog->FindPaneByID(kQXResultsInfoPaneID)->IsVisible());
  // and nothing of the file's stays on the screen.
  fSession.RunUntilIdle();
  const std::string folderScreen = Shown(24, 80);
  for (const char* gone : {"TEXT", "ttxt", "Type:", "Created:"})
    EXPECT_EQ(folderScreen.find(gone), std::string::npos) << gone << "\n" << folderScreen;

  // Find is off while the results are the target; Close hides them and
  // hands the keys back.
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  Str255 name;
  fDialog->FindCommandStatus(4200, enabled, usesMark, mark, name);
  EXPECT_FALSE(enabled);
  fDialog->ObeyCommand(901, nullptr);
  EXPECT_FALSE(fDialog->IsVisible());
}

TEST_F(SearchResultsTest, KeysAndTypeSelect) {
  Find(u"e");  // Archive, Deep, Letter, Letters, Old Letter: every item but the root
  QXFileColumn* hits = fDialog->GetHitColumn();
  const TableIndexT count = TableIndexT(Rows(hits).size());
  ASSERT_EQ(count, 5u);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(4)));  // End
  EXPECT_EQ(hits->GetSelectedRow(), count);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(31)));  // down at the end stays
  EXPECT_EQ(hits->GetSelectedRow(), count);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(1)));  // Home
  EXPECT_EQ(hits->GetSelectedRow(), 1u);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(30)));  // up at the top stays
  EXPECT_EQ(hits->GetSelectedRow(), 1u);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(31)));
  EXPECT_EQ(hits->GetSelectedRow(), 2u);
  // The list is shorter than its frame: Page Down goes to the last row.
  EXPECT_TRUE(hits->HandleKey(KeyEvent(12)));
  EXPECT_EQ(hits->GetSelectedRow(), count);
  EXPECT_TRUE(hits->HandleKey(KeyEvent(11)));
  EXPECT_EQ(hits->GetSelectedRow(), 1u);
  EXPECT_FALSE(hits->HandleKey(KeyEvent('x')));

  // Type-select: the first row not below the text, else the last.
  hits->TypeSelect("ol", 2);
  EXPECT_EQ(Name(hits->GetItem(hits->GetSelectedRow())), "Old Letter");
  hits->TypeSelect("zz", 2);
  EXPECT_EQ(hits->GetSelectedRow(), count);
  // Typed keys reach it through the navigator.
  fSession.Key('o', 0);
  fSession.RunUntilIdle();
  fSession.AdvanceTicks(40);
  fSession.RunUntilIdle();
  EXPECT_EQ(Name(hits->GetItem(hits->GetSelectedRow())), "Old Letter");
}

TEST_F(SearchResultsTest, OpenNeedsTheInstalledCallAndADevice) {
  Find(u"letter");
  auto* open = dynamic_cast<LControl*>(fDialog->FindPaneByID(kQXResultsOpenPaneID));
  ASSERT_NE(open, nullptr);
  // No calls installed: Open stays off, and Return does nothing but beep.
  EXPECT_FALSE(open->IsEnabled());
  const UInt32 beeps = fSession.Beeps();
  fDialog->ObeyCommand(900, nullptr);
  EXPECT_TRUE(fDialog->IsVisible());
  EXPECT_GT(fSession.Beeps(), beeps);
  // A call installed, but a volume read from an image file has no
  // partition to open the record through: still off.
  static int called = 0;
  QXSearchResultsHooks hooks;
  hooks.openRecordWindowForCatalogHit = [](ZPartitionDriver*, TreePosition, Boolean) -> OSErr {
    ++called;
    return noErr;
  };
  SetSearchResultsHooks(hooks);
  fDialog->EnableOpen();
  EXPECT_FALSE(open->IsEnabled());
  EXPECT_EQ(called, 0);
}

// HFS Plus hits carry a short form of long names; the list shows the whole
// name, read again from the catalog.
TEST(SearchResultsPlus, LongNamesShowInFull) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "no xorriso";
  uitest::Session session;
  LApplication* app = searchtest::StartResultsSession(session);
  testsupport::TempDir dir("qxresultsplus");
  testsupport::MakeDirs(dir / "tree");
  const std::string longName = "A rather long name for a letter.txt";
  testsupport::WriteFile(dir / "tree" + "/" + longName, std::string("x"));
  const std::string volume = dir / "plus.vol";
  ASSERT_TRUE(searchtest::XorrisoVolume(dir, dir / "tree", volume));
  const int fd = ::open(volume.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ZIORef io(new ZBSDFileIO(fd, true), false);
  std::unique_ptr<QXSearchResultsDialog> dialog(
      dynamic_cast<QXSearchResultsDialog*>(LWindow::CreateWindow(kQXSearchResultsLayoutID, app)));
  ASSERT_NE(dialog, nullptr);
  const std::u16string text = u"letter";
  QuietSearch search(io.Get(), nullptr, new QXCatFileNameStrategy(false, QXNameSearcher::kContains), dialog.get());
  search.Search(text.data(), UInt32(text.size()));
  search.Report();
  session.RunUntilIdle();
  ASSERT_EQ(Rows(dialog->GetHitColumn()).size(), 1u);
  EXPECT_LT(Name(dialog->GetHitColumn()->GetItem(1)).size(), longName.size()) << "the hit keeps the short form";
  std::string shown;
  for (SInt32 row = 0; row < 6; ++row)
    for (SInt32 col = 0; col < 40; ++col) {
      const SampledCell c = cellsampler::Sample(dialog->GetMacPort(), col, row);
      shown += c.glyph.empty() || c.glyph[0] > 0x7F ? ' ' : char(c.glyph[0]);
    }
  EXPECT_NE(shown.find("A rather long name for a lett"), std::string::npos) << shown;
}

namespace {

// A window's part as the search sees it: its device, whose volume sits on
// a partition that is not mounted.
class DeviceWithVolume : public QXDevice {
 public:
  explicit DeviceWithVolume(ZMacFsVolume* volume) : fOwn(volume) {}
  ZMacFsVolume* GetVolume() override { return fOwn; }

 private:
  ZMacFsVolume* fOwn;
};

class WindowPart : public QXSearchable {
 public:
  void ShowFound(UInt64, Boolean, UInt32, UInt16) override {}
  UInt64 GetCurrentBlock() override { return 0; }
};

struct Opened {
  ZPartitionDriver* partition = nullptr;
  TreePosition position = 0;
  Boolean isFile = false;
  int count = 0;
};
Opened sOpened;

}  // namespace

// The volume opened on the I/O knows no partition: Open goes through the
// window's own volume's, to the record window's call with the hit's place.
TEST_F(SearchResultsTest, OpenGoesThroughTheWindowsPartition) {
  QXVolumeProbe probe;
  ASSERT_EQ(ProbeVolumeOnIO(fIO, &probe), noErr);
  ZMacFsVolume* own = probe.volume;
  auto* partition = new ZPartitionDriver();
  own->SetDevice(partition);
  partition->Release();
  DeviceWithVolume device(own);
  WindowPart window;
  window.SetDevice(&device);
  QXSearchResultsHooks hooks;
  hooks.openRecordWindowForCatalogHit = [](ZPartitionDriver* p, TreePosition at, Boolean isFile) -> OSErr {
    sOpened = {p, at, isFile, sOpened.count + 1};
    return noErr;
  };
  SetSearchResultsHooks(hooks);

  const std::u16string name = u"Old Letter";
  fSearch = std::make_unique<QuietSearch>(fIO, &window,
                                          new QXCatFileNameStrategy(true, QXNameSearcher::kIs), fDialog);
  fSearch->Search(name.data(), UInt32(name.size()));
  fSearch->Report();
  fSession.RunUntilIdle();
  auto* open = dynamic_cast<LControl*>(fDialog->FindPaneByID(kQXResultsOpenPaneID));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->IsEnabled());
  const QXCatalogPosition at = fDialog->GetHitColumn()->GetItem(1)->GetPosition();
  fDialog->ObeyCommand(900, nullptr);
  EXPECT_EQ(sOpened.count, 1);
  EXPECT_EQ(sOpened.partition, partition);
  EXPECT_EQ(sOpened.position, MakeTreePosition(BTreeNodeNumber(UInt16(at.node)), at.record));
  EXPECT_TRUE(sOpened.isFile);
  EXPECT_FALSE(fDialog->IsVisible()) << "the results close once the hit is open";
  fSearch.reset();
  window.SetDevice(nullptr);
  own->Release();
}
