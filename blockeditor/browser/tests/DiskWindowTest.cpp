// The volume browser without a terminal, on a volume attached by hdiutil
// under a private platform root and filled through the File Manager: the
// rows' order and expansion, the selection tests and command status, the
// re-reading after a resume, renames and rebuilds, reveal, copy and paste,
// the memory levels, and the windows' titles and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "appframework/FileUtilities.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/base/tests/HdiutilAttached.h"
#include "blockeditor/browser/QXDiskOutlineTable.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/browser/QXDiskWindowHeader.h"
#include "formats/HFSFormat.h"
#include "foundation/NumberFormatting.h"
#include "platform/ui/canvas/DrawLog.h"
#include "blockeditor/browser/QXVolumeTableItem.h"
#include "platform/events/EventModifiers.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

namespace diskwindow {
namespace {

// A Pascal string keeps its length in byte 0, so the characters start at s + 1 and the count comes
// from s[0], not from a terminator.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// One (list, item) pair for each alert, in the order they are told. It lives outside the fixture
// because the hooks are free functions, so SetUp has to clear it or a test would count the alerts
// of the one before.
std::vector<std::pair<SInt16, SInt16>> sAlerts;
void RecordAlert(SInt16 list, SInt16 item) { sAlerts.emplace_back(list, item); }
// Detaches this disk when the second alert is told.
editortest::HdiutilAttached* sDetachAtSecondAlert = nullptr;
// Records first, so that the size already counts the alert being told. The test for exactly 2
// makes the detach happen once: the first alert and those from the third on are only recorded.
void RecordAlertAndDetach(SInt16 list, SInt16 item) {
  RecordAlert(list, item);
  if (sAlerts.size() == 2 && sDetachAtSecondAlert != nullptr) {
    EXPECT_TRUE(sDetachAtSecondAlert->Detach());
  }
}

// Each test gets its own platform root, temporary folder and attached 16 MB HFS Plus volume named
// "Browsed", so the files a test makes are not seen by the next. The helpers find rows by volume
// or name, because row objects go away when a parent collapses.
class DiskWindowTest : public ::testing::Test {
 protected:
  // The image must exist before it is attached, and the resources and window classes must be in
  // place before a test opens a window. The resets matter because this state outlives a fixture:
  // the window counter decides the number in a title, and the memory levels decide whether a row
  // may expand.
  void SetUp() override {
    ASSERT_TRUE(hfstest::MakeImage(fImage, HFSVolumeKind::kHFSPlus, 16 << 20, "Browsed"));
    fVolume = std::make_unique<editortest::HdiutilAttached>(fImage);
    ASSERT_NE(fVolume->vRefNum, 0) << fVolume->output;
    fSession.UseResources(editortest::ProgramResourceText());
    RegisterDiskWindowClasses();
    fApp = fSession.MakeApplication();
    ResetDiskWindowCounter();
    ResetMemoryLevels();
    SetTempFreeMemOverride(-1);
    sAlerts.clear();
    // The hook that was in place is kept so that TearDown can put it back.
    fPreviousAlert = SetBrowserAlertHook(&RecordAlert);
  }
  void TearDown() override {
    // Walks a copy of the list, because deleting a window also takes it out of the open windows
    // and would upset a loop over the list itself.
    for (QXDiskWindow* window : std::vector<QXDiskWindow*>(QXDiskWindow::GetOpenWindows())) delete window;
    SetBrowserAlertHook(fPreviousAlert);
    SetCurrentEventModifiers(0);
    SetTempFreeMemOverride(-1);
    // Let go here, after the windows that show the volume are gone. Left to the destructor it
    // would outlive fSession, which is declared after it and so is destroyed first.
    fVolume.reset();
  }

  // Running until idle lets everything the new window has queued finish before a test looks at its
  // rows or drags in it.
  QXDiskWindow* Open() {
    QXDiskWindow* window = CreateDiskWindow(fApp);
    fSession.RunUntilIdle();
    return window;
  }
  // Matches by volume reference number and not by name, since the table may list other volumes and
  // a test renames this one. Null means the volume has no row, which the offline test relies on.
  // Ask again after anything that rebuilds the rows, instead of keeping the pointer.
  QXVolumeTableItem* VolumeRow(QXDiskWindow* window) {
    for (LOutlineItem* item = window->GetOutlineTable()->GetFirstLevelItem(); item; item = item->GetNextSibling())
      if (auto* row = dynamic_cast<QXVolumeTableItem*>(item); row && row->GetVRefNum() == fVolume->vRefNum)
        return row;
    return nullptr;
  }
  // Looks only at direct children and compares the whole name, case included. A collapsed parent
  // keeps no children, so the answer is then null even if the file is on the disk.
  static QXVolumeTableItem* Child(QXVolumeTableItem* parent, const std::string& name) {
    for (LOutlineItem* item = parent->GetFirstSubItem(); item; item = item->GetNextSibling()) {
      auto* row = dynamic_cast<QXVolumeTableItem*>(item);
      Str255 text;
      row->GetDisplayName(text);
      if (Text(text) == name) return row;
    }
    return nullptr;
  }
  // Gives the names in row order, so comparing the result checks the sorting as well as the
  // contents. A collapsed row gives an empty list.
  static std::vector<std::string> Names(const QXVolumeTableItem* parent) {
    std::vector<std::string> names;
    for (LOutlineItem* item = parent->GetFirstSubItem(); item; item = item->GetNextSibling()) {
      Str255 text;
      dynamic_cast<QXVolumeTableItem*>(item)->GetDisplayName(text);
      names.push_back(Text(text));
    }
    return names;
  }
  // Clears first because SelectCell adds to what is selected. The rows must be in the table at
  // this moment, since each is turned into its current row number. An empty list leaves nothing
  // selected.
  static void Select(QXDiskWindow* window, const std::vector<QXVolumeTableItem*>& rows) {
    QXDiskOutlineTable* table = window->GetOutlineTable();
    table->UnselectAllCells();
    for (QXVolumeTableItem* row : rows) table->SelectCell(STableCell(row->FindRowForItem(), 1));
  }
  struct Status {
    bool enabled;
    std::string name;
  };
  // The outputs start out as off and unnamed, so a command the window does not answer for reads as
  // disabled and not as leftover memory.
  static Status StatusOf(QXDiskWindow* window, CommandT command) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    window->FindCommandStatus(command, enabled, usesMark, mark, name);
    return {bool(enabled), Text(name)};
  }
  // Expected texts are read from the program's own string lists, so the tests check which string
  // is used and not its wording. Indexes count from 1.
  static std::string Item(SInt16 list, SInt16 index) {
    Str255 text = {0};
    GetIndString(text, list, index);
    return Text(text);
  }

  // The order of these members matters: they are built downward and destroyed upward. The platform
  // root comes first so that it outlasts the rest, and fImage must follow fDir because its
  // initializer uses it.
  testsupport::ScopedPlatformRoot fRoot;
  testsupport::TempDir fDir{"browser"};
  std::string fImage = fDir / "browsed.img";
  std::unique_ptr<editortest::HdiutilAttached> fVolume;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  QXBrowserAlertHook fPreviousAlert = nullptr;
};

TEST_F(DiskWindowTest, VolumeAndFolderTexts) {
  // The first case is worked out in thousands: 61728 MB / 1000 = 61.73 GB, and 61728 / 123456 =
  // 50.00%. The 995 and 990 cases sit on either side of the rounding limit: 0.995 is above it and
  // reads 100%, while exactly 0.99 is not and keeps its two decimals.
  struct Case {
    UInt64 totalMB, freeMB;
    const char* text;
  } const cases[] = {
      {123456, 61728, "61.73 GB free of 123.46 GB (50.00%)"},
      {500, 500, "500 MB free of 500 MB (100%)"},
      {1000, 995, "995 MB free of 1000 MB (100%)"},  // above 0.99 reads as all
      {1000, 990, "990 MB free of 1000 MB (99.00%)"},
      {2000, 0, "No free space"},
      {0, 0, "No free space"},  // a damaged header's total: no division by zero
      {0, 12, "No free space"},
  };
  // The shift by 20 turns megabytes into bytes. It needs the 64-bit fields: 123456 << 20 is about
  // 129 billion, far beyond 32 bits.
  for (const Case& c : cases) EXPECT_EQ(VolumeSizeText(c.totalMB << 20, c.freeMB << 20), c.text) << c.totalMB;
  EXPECT_EQ(FolderCountText(0), "0 items");
  EXPECT_EQ(FolderCountText(1), "1 item");
  // 32768 is one more than a signed 16-bit number can hold, so a count squeezed into SInt16 would
  // show as negative here.
  EXPECT_EQ(FolderCountText(32768), "32768 items");
}

TEST_F(DiskWindowTest, ListsTheVolumeAndExpandsInNameOrder) {
  for (const char* name : {"File10", "file2", "apple", "Zebra"}) hfstest::MakeFile(fVolume->root, hfstest::U(name), "x");
  const FSRef sub = hfstest::MakeFolder(fVolume->root, hfstest::U("Sub"));
  const FSRef deep = hfstest::MakeFolder(sub, hfstest::U("Deep"));
  hfstest::MakeFile(deep, hfstest::U("inner"), "data", "rsrc!");
  QXDiskWindow* window = Open();
  EXPECT_EQ(window->GetVolumeList(), std::vector<SInt16>{SInt16(fVolume->vRefNum)});
  Str255 title;
  window->GetDescriptor(title);
  // The title is a string from list 260 followed by the window's number, which is 1 because SetUp
  // reset the counter.
  EXPECT_EQ(Text(title), Item(260, 23) + "1");
  QXVolumeTableItem* volume = VolumeRow(window);
  ASSERT_NE(volume, nullptr);
  Str255 name;
  volume->GetDisplayName(name);
  EXPECT_EQ(Text(name), "Browsed");
  EXPECT_TRUE(volume->IsExpandable());
  EXPECT_FALSE(volume->IsExpanded());

  volume->Expand();
  // The order ignores case and reads digits as numbers. Compared byte by byte, the capitals would
  // come before "apple", and "File10" would come before "file2" because '1' is less than '2'.
  EXPECT_EQ(Names(volume), (std::vector<std::string>{"apple", "file2", "File10", "Sub", "Zebra"}));
  EXPECT_FALSE(Child(volume, "Sub")->IsExpanded());
  EXPECT_EQ(Child(volume, "file2")->GetItemRecord().dataLogicalSize, 1u);
  volume->Collapse();
  EXPECT_EQ(volume->CountSubItems(), 0u) << "a collapsed row keeps no children";

  // Option expands every folder below.
  SetCurrentEventModifiers(optionKey);
  // The modifiers count while Expand runs, so they are cleared right after it. Left set, the plain
  // expansions further down would open every level too.
  volume->Expand();
  SetCurrentEventModifiers(0);
  QXVolumeTableItem* subRow = Child(volume, "Sub");
  ASSERT_NE(subRow, nullptr);
  ASSERT_TRUE(subRow->IsExpanded());
  QXVolumeTableItem* deepRow = Child(subRow, "Deep");
  ASSERT_NE(deepRow, nullptr);
  EXPECT_TRUE(deepRow->IsExpanded());
  QXVolumeTableItem* inner = Child(deepRow, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetItemRecord().rsrcLogicalSize, 5u);
  EXPECT_FALSE(inner->IsExpandable()) << "a file row never expands";
  TableIndexT rows = 0, cols = 0;
  window->GetOutlineTable()->GetTableSize(rows, cols);
  // One volume row, its five children, "Deep" below "Sub", and "inner" below "Deep": 8 rows.
  EXPECT_EQ(rows, 1u + 5 + 1 + 1);

  // Open on folder rows collapses the expanded and expands the others.
  Select(window, {subRow});
  // The same command is sent twice with the same selection: the first closes "Sub", the second
  // opens it again. Closing drops the rows below, so the old deepRow and inner must not be used
  // afterwards and are looked up anew.
  ASSERT_TRUE(window->ObeyCommand(cmd_QXOpenSelection, nullptr));
  EXPECT_FALSE(Child(volume, "Sub")->IsExpanded());
  ASSERT_TRUE(window->ObeyCommand(cmd_QXOpenSelection, nullptr));
  subRow = Child(volume, "Sub");
  ASSERT_TRUE(subRow->IsExpanded());
  deepRow = Child(subRow, "Deep");
  // Reopening "Sub" without Option shows one level only, so "Deep" has to be expanded by hand
  // before "inner" has a row again.
  deepRow->Expand();
  inner = Child(deepRow, "inner");
  ASSERT_NE(inner, nullptr);

  // The table's find-by-location and the collected selection.
  EXPECT_EQ(window->GetOutlineTable()->FindRowOfSpec(inner->GetSpec()), inner);
  Select(window, {volume, inner});
  std::vector<FSSpec> specs;
  window->GetOutlineTable()->CollectSelection(specs);
  ASSERT_EQ(specs.size(), 2u);
  // In the File Manager a volume's root folder is named by parent ID 1 and the volume's name,
  // which is what a volume row has to give.
  EXPECT_EQ(specs[0].parID, 1) << "a volume row is its volume's root";
  EXPECT_EQ(Text(specs[0].name), "Browsed");
  EXPECT_EQ(specs[1].parID, deepRow->GetFolderID());
}

// What the rows draw: the name column, the fork sizes, type and creator of
// a file, a folder's count, the volume's sizes and kind; a name with a
// control character or of 200 characters stays inside its column.
TEST_F(DiskWindowTest, RowsDrawTheirColumns) {
  // Four data bytes and two resource bytes, different on purpose: the two sizes looked for below
  // cannot then be mistaken for each other.
  const FSRef letter = hfstest::MakeFile(fVolume->root, hfstest::U("Letter"), "Dear", "RR");
  FSCatalogInfo info{};
  // Reads the Finder info before writing it back, so that only its first eight bytes, the type and
  // then the creator, change. They are set byte by byte, which keeps the result independent of the
  // processor's byte order.
  ASSERT_EQ(FSGetCatalogInfo(&letter, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
  const UInt8 typeCreator[8] = {'T', 'E', 'X', 'T', 't', 't', 'x', 't'};
  std::memcpy(info.finderInfo, typeCreator, 8);
  ASSERT_EQ(FSSetCatalogInfo(&letter, kFSCatInfoFinderInfo, &info), noErr);
  const FSRef folder = hfstest::MakeFolder(fVolume->root, hfstest::U("Folder"));
  hfstest::MakeFile(folder, hfstest::U("inside"));
  hfstest::MakeFile(fVolume->root, u"bad\u0001name");
  // 200 characters is a valid name, as HFS Plus allows 255, but at the 8 pixels a character
  // assumed below it would need 1600 pixels, so the row has to shorten it.
  hfstest::MakeFile(fVolume->root, std::u16string(200, u'w'));
  QXDiskWindow* window = Open();
  VolumeRow(window)->Expand();
  // Refresh only marks the window for redrawing; the drawing happens while the events run. Both
  // must be inside the logged call or the log would miss the rows.
  const std::vector<DrawLogEntry> log = uitest::Session::DrawLogOf([&] {
    window->Refresh();
    fSession.RunUntilIdle();
  });
  std::vector<std::string> texts;
  const QXDiskWindowHeader* header = window->GetHeader();
  for (const DrawLogEntry& entry : log) {
    if (entry.kind != DrawLogKind::kText || entry.port == nullptr) continue;
    texts.push_back(entry.text);
    if (entry.point.v < 16) continue;  // the header's titles
    // Every text ends inside the column it starts in.
    Point start = entry.point;
    if (start.h >= header->GetColumnEnd(5)) continue;  // past the columns: the scroll bars' arrows
    // Finds the column a text starts in. A start exactly on a column's end belongs to the next
    // one, hence the >=. The check before has ruled out starts beyond column 5, so stopping at 5
    // is always right.
    SInt16 column = 1;
    while (column < 5 && start.h >= header->GetColumnEnd(column)) ++column;
    SInt16 chars = 0;
    // Counts characters and not bytes: in UTF-8 every byte after a character's first has the form
    // 10xxxxxx and is skipped. An ellipsis, E2 80 A6, counts as one.
    for (unsigned char c : entry.text) chars += (c & 0xC0) != 0x80;
    // A volume's sizes run across the data and resource columns.
    if (entry.text.find(" free of ") != std::string::npos) column = 3;
    // Takes 8 pixels for each character: six characters starting at 60 end at 60 + 48 = 108, which
    // may touch the column's end but not pass it.
    EXPECT_LE(start.h + 8 * chars, header->GetColumnEnd(column)) << entry.text;
    EXPECT_EQ(entry.text.find('\x01'), std::string::npos) << "a control character was drawn";
  }
  auto drawn = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  Str255 size;
  // The expected size texts come from the program's own formatter, so this checks that the row
  // shows the right numbers whatever their format.
  FormatByteSize(UInt64(4), size);
  EXPECT_TRUE(drawn(Text(size))) << Text(size);
  FormatByteSize(UInt64(2), size);
  EXPECT_TRUE(drawn(Text(size))) << Text(size);
  for (const char* text : {"Browsed", "Letter", "TEXT", "ttxt", "Folder", "1 item", "Mac OS Extended"})
    EXPECT_TRUE(drawn(text)) << text;
  // Only a part of the text is looked for, because the amount of free space depends on what the
  // file system itself takes up.
  const bool sizes = std::any_of(texts.begin(), texts.end(),
                                 [](const std::string& t) { return t.find(" MB free of ") != std::string::npos; });
  EXPECT_TRUE(sizes);
}

TEST_F(DiskWindowTest, SelectionTestsAndCommandStatus) {
  hfstest::MakeFile(fVolume->root, hfstest::U("apple"), "x");
  hfstest::MakeFile(fVolume->root, hfstest::U("pear"), "y");
  hfstest::MakeFolder(fVolume->root, hfstest::U("Empty"));
  const FSRef full = hfstest::MakeFolder(fVolume->root, hfstest::U("Full"));
  hfstest::MakeFile(full, hfstest::U("inside"));
  QXDiskWindow* window = Open();
  QXVolumeTableItem* volume = VolumeRow(window);
  ASSERT_NE(volume, nullptr);
  volume->Expand();
  QXVolumeTableItem* apple = Child(volume, "apple");
  QXVolumeTableItem* pear = Child(volume, "pear");
  QXVolumeTableItem* empty = Child(volume, "Empty");
  QXVolumeTableItem* fullRow = Child(volume, "Full");
  ASSERT_TRUE(apple && pear && empty && fullRow);

  // The flags are what each command's status must be for the selection. Two serve twice: unmount
  // also stands for Put Away, and copy also for Get Info. openText is the index in list 279 of the
  // name that Open takes.
  struct Case {
    const char* label;
    std::vector<QXVolumeTableItem*> rows;
    bool remove, goTo, reveal, unmount, copy;
    SInt16 openText;
  };
  // The pairs differ in one respect each: an empty folder can be deleted but one with items
  // cannot, and two files allow delete, go to and reveal while a file with a folder allows none of
  // them.
  const Case cases[] = {
      {"nothing", {}, false, false, false, false, false, 1},
      {"one file", {apple}, true, true, true, false, true, 3},
      {"two files", {apple, pear}, true, true, true, false, true, 2},
      {"empty folder", {empty}, true, false, true, false, true, 5},
      {"folder with items", {fullRow}, false, false, true, false, true, 5},
      {"file and folder", {apple, empty}, false, false, false, false, true, 4},
      {"volume", {volume}, false, false, false, true, true, 8},  // expanded
      {"two folders", {empty, fullRow}, false, false, true, false, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Select(window, c.rows);
    EXPECT_EQ(StatusOf(window, cmd_QXDeleteItems).enabled, c.remove);
    EXPECT_EQ(StatusOf(window, cmd_QXGoToFirstBlock).enabled, c.goTo);
    EXPECT_EQ(StatusOf(window, cmd_QXRevealItems).enabled, c.reveal);
    EXPECT_EQ(StatusOf(window, cmd_QXUnmountItem).enabled, c.unmount);
    EXPECT_EQ(StatusOf(window, cmd_QXPutAway).enabled, c.unmount);
    EXPECT_EQ(StatusOf(window, cmd_QXCopyItems).enabled, c.copy);
    EXPECT_EQ(StatusOf(window, cmd_QXGetInfo).enabled, c.copy);
    EXPECT_EQ(StatusOf(window, cmd_QXOpenSelection).name, Item(279, c.openText));
    EXPECT_TRUE(StatusOf(window, cmd_QXSaveSnapshot).enabled);
    EXPECT_TRUE(StatusOf(window, cmd_QXCompareSnapshot).enabled);
    EXPECT_FALSE(StatusOf(window, 9).enabled);
    // Nothing copied yet: Paste is off whatever is selected.
    EXPECT_FALSE(StatusOf(window, cmd_QXPasteItems).enabled);
  }
  // Compare with nothing to compare (no preferences): the note, no dialog.
  sAlerts.clear();
  Select(window, {apple, pear});
  // The command counts as obeyed although it only tells an alert; the pair recorded is what shows
  // that the comparison did not start.
  EXPECT_TRUE(window->ObeyCommand(cmd_QXCompareSnapshot, nullptr));
  EXPECT_EQ(sAlerts, (std::vector<std::pair<SInt16, SInt16>>{{280, 1}}));
  // Without a fork window, Open is off for a selection holding a file.
  Select(window, {apple, empty});
  EXPECT_FALSE(StatusOf(window, cmd_QXOpenSelection).enabled);
  Select(window, {empty});
  EXPECT_TRUE(StatusOf(window, cmd_QXOpenSelection).enabled);
  // Copied: Paste is on for folders and mixed selections, not for files.
  Select(window, {apple});
  // The rows are still those fetched at the start. That works because nothing since then has
  // collapsed or rebuilt the volume's row.
  ASSERT_TRUE(window->ObeyCommand(cmd_QXCopyItems, nullptr));
  EXPECT_FALSE(StatusOf(window, cmd_QXPasteItems).enabled);
  Select(window, {empty});
  EXPECT_TRUE(StatusOf(window, cmd_QXPasteItems).enabled);
  Select(window, {volume});
  EXPECT_TRUE(StatusOf(window, cmd_QXPasteItems).enabled);
}

TEST_F(DiskWindowTest, CopyAndPasteIntoAFolder) {
  hfstest::MakeFile(fVolume->root, hfstest::U("Letter"), "Dear reader", "R");
  hfstest::MakeFolder(fVolume->root, hfstest::U("Empty Folder"));
  QXDiskWindow* window = Open();
  QXVolumeTableItem* volume = VolumeRow(window);
  volume->Expand();
  Select(window, {Child(volume, "Letter")});
  ASSERT_TRUE(window->ObeyCommand(cmd_QXCopyItems, nullptr));
  // The copied items belong to the class and not to one window, so they are asked for without a
  // window.
  ASSERT_EQ(QXDiskWindow::GetCopiedItems().size(), 1u);
  // Two rows: where to paste is unclear, nothing is copied.
  Select(window, {Child(volume, "Letter"), Child(volume, "Empty Folder")});
  // A refused paste still returns true, so the alert is the only sign of the refusal here; the
  // empty folder below confirms it.
  ASSERT_TRUE(window->ObeyCommand(cmd_QXPasteItems, nullptr));
  ASSERT_EQ(sAlerts.size(), 1u);
  EXPECT_EQ(sAlerts[0], std::make_pair(SInt16(2001), SInt16(27)));
  QXVolumeTableItem* folder = Child(volume, "Empty Folder");
  // Expanded before the real paste for two reasons: it shows that the refused one left nothing
  // behind, and it makes the paste bring an already open row up to date.
  folder->Expand();
  EXPECT_TRUE(Names(folder).empty());
  Select(window, {folder});
  ASSERT_TRUE(window->ObeyCommand(cmd_QXPasteItems, nullptr));
  // Still one alert, the one from the refused paste: this paste went through without a message.
  EXPECT_EQ(sAlerts.size(), 1u);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"Letter"}) << "the expanded folder shows its copy";
  FSRef folderRef, copy;
  // The name lengths are given in UniChars without a terminator: 12 for "Empty Folder" and 6 for
  // "Letter".
  ASSERT_EQ(FSMakeFSRefUnicode(&fVolume->root, 12, reinterpret_cast<const UniChar*>(u"Empty Folder"), 0, &folderRef),
            noErr);
  ASSERT_EQ(FSMakeFSRefUnicode(&folderRef, 6, reinterpret_cast<const UniChar*>(u"Letter"), 0, &copy), noErr);
  // Reads both forks back from the disk and not through the rows, so a copy that only appeared in
  // the table would fail.
  EXPECT_EQ(hfstest::ReadFork(copy, false), "Dear reader");
  EXPECT_EQ(hfstest::ReadFork(copy, true), "R");
  // Pasting into the folder the item is in copies nothing.
  Select(window, {volume});
  ASSERT_TRUE(window->ObeyCommand(cmd_QXPasteItems, nullptr));
  // The volume's root already holds "Letter", so neither a second file nor one under a changed
  // name may appear.
  EXPECT_EQ(Names(volume), (std::vector<std::string>{"Empty Folder", "Letter"}));
}

// Changes made behind the table's back show after the program resumes;
// a rename of the volume when the window comes to the front; a volume
// change message collapses everything.
// A selected file dragged by its name onto a folder's name moves there;
// dropped back onto the folder it is in, nothing happens.
TEST_F(DiskWindowTest, DragsAFileIntoAFolder) {
  hfstest::MakeFile(fVolume->root, hfstest::U("apple"), "x");
  const FSRef folder = hfstest::MakeFolder(fVolume->root, hfstest::U("Basket"));
  QXDiskWindow* window = Open();
  VolumeRow(window)->Expand();
  fSession.RunUntilIdle();
  QXDiskOutlineTable* table = window->GetOutlineTable();
  // Gives a point on a row's name in global coordinates. A row at depth 1 is hit 16 * 2 + 40 = 72
  // pixels right of its cell's left edge. It must be asked for while the row is in the table and
  // scrolled to its final place.
  auto nameAt = [&](const std::string& name) {
    QXVolumeTableItem* row = Child(VolumeRow(window), name);
    Rect cell;
    table->GetLocalCellRect(STableCell(row->FindRowForItem(), 1), cell);
    // The name starts after the indent, the triangle and the icon.
    Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 16 * SInt16(row->GetIndentDepth() + 1) + 40)};
    table->LocalToPortPoint(p);
    // Turning global (0, 0) into port coordinates gives the window's origin negated, so
    // subtracting it goes the other way. For a window at 64, port 100 becomes 100 - (-64) = 164.
    const Point origin = window->GlobalToPortPoint(Point{0, 0});
    return Point{SInt16(p.v - origin.v), SInt16(p.h - origin.h)};
  };
  const Point apple = nameAt("apple");
  fSession.Click(apple);
  fSession.RunUntilIdle();
  ASSERT_EQ(table->CountSelection(), 1u);
  const Point basket = nameAt("Basket");
  // The middle point gives the drag a move between press and release; the start is the point the
  // click has just selected.
  fSession.Drag({apple, Point{SInt16((apple.v + basket.v) / 2), apple.h}, basket});
  fSession.RunUntilIdle();
  FSRef moved;
  EXPECT_EQ(FSMakeFSRefUnicode(&folder, 5, reinterpret_cast<const UniChar*>(u"apple"), 0, &moved), noErr);
  // Both halves are needed: found in the folder and no longer found in the root means moved, while
  // the first alone would also accept a copy.
  EXPECT_NE(FSMakeFSRefUnicode(&fVolume->root, 5, reinterpret_cast<const UniChar*>(u"apple"), 0, &moved), noErr);
  // No resume comes before this, so the drop itself has to have updated the rows. "Basket" is
  // closed and shows nothing of its new file.
  EXPECT_EQ(Names(VolumeRow(window)), std::vector<std::string>{"Basket"});
}

// Filled by the openFileWindow hook of the next test. That lambda captures nothing, so what it
// collects has to live outside the test.
std::vector<FSSpec> sOpened;

// A contextual click selects the clicked row alone; a file row's menu has
// Open second, which goes to the window as command 3.
TEST_F(DiskWindowTest, ContextualMenuOnARow) {
  hfstest::MakeFile(fVolume->root, hfstest::U("apple"), "x");
  hfstest::MakeFolder(fVolume->root, hfstest::U("Sub"));
  QXDiskWindow* window = Open();
  VolumeRow(window)->Expand();
  fSession.RunUntilIdle();
  QXDiskOutlineTable* table = window->GetOutlineTable();
  auto rowAt = [&](const std::string& name) {
    QXVolumeTableItem* row = Child(VolumeRow(window), name);
    Rect cell;
    table->GetLocalCellRect(STableCell(row->FindRowForItem(), 1), cell);
    Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 60)};
    table->LocalToPortPoint(p);
    const Point origin = window->GlobalToPortPoint(Point{0, 0});
    return Point{SInt16(p.v - origin.v), SInt16(p.h - origin.h)};
  };
  // Starts with another row selected, so that the contextual click has a selection to replace and
  // not just one to make.
  Select(window, {VolumeRow(window)});
  const Point sub = rowAt("Sub");
  fSession.Drag({sub}, controlKey);  // released where the menu opened: no command
  fSession.RunUntilIdle();
  ASSERT_EQ(table->CountSelection(), 1u);
  EXPECT_EQ(table->SelectedRows().front(), Child(VolumeRow(window), "Sub"));
  // 120 ticks are two seconds, which keeps the next press well apart from this one.
  fSession.AdvanceTicks(120);

  sOpened.clear();
  // The hooks are shared by all tests, and others count on no file window being set, so the old
  // ones are put back. No ASSERT may stand between setting and restoring, because it would leave
  // the test early.
  const QXBrowserHooks previous = GetBrowserHooks();
  QXBrowserHooks hooks;
  hooks.openFileWindow = [](const FSSpec& file) { sOpened.push_back(file); };
  SetBrowserHooks(hooks);
  const Point apple = rowAt("apple");
  // The menu's items are rows of 16 pixels below the click.
  fSession.Drag({apple, Point{SInt16(apple.v + 16 * 2 + 8), SInt16(apple.h + 24)}}, controlKey);
  fSession.RunUntilIdle();
  SetBrowserHooks(previous);
  ASSERT_EQ(sOpened.size(), 1u);
  EXPECT_EQ(Text(sOpened[0].name), "apple");
  EXPECT_EQ(table->CountSelection(), 1u);
}

TEST_F(DiskWindowTest, KeepsInStepWithTheDisk) {
  const FSRef apple = hfstest::MakeFile(fVolume->root, hfstest::U("apple"), "x");
  const FSRef gone = hfstest::MakeFile(fVolume->root, hfstest::U("gone"));
  const FSRef sub = hfstest::MakeFolder(fVolume->root, hfstest::U("Sub"));
  hfstest::MakeFile(sub, hfstest::U("kept"));
  QXDiskWindow* window = Open();
  QXVolumeTableItem* volume = VolumeRow(window);
  volume->Expand();
  Child(volume, "Sub")->Expand();

  const std::u16string banana = u"banana";
  // These changes go straight to the File Manager, so the table hears nothing of them. Together
  // they cover a rename, a deletion, and additions both in the root and in an expanded folder
  // below it.
  ASSERT_EQ(FSRenameUnicode(&apple, banana.size(), reinterpret_cast<const UniChar*>(banana.data()), 0, nullptr), noErr);
  ASSERT_EQ(FSDeleteObject(&gone), noErr);
  hfstest::MakeFile(sub, hfstest::U("added"));
  hfstest::MakeFile(fVolume->root, hfstest::U("Zoo"));
  hfstest::MakeFile(fVolume->root, hfstest::U("Yak"));
  fSession.Resume();
  fSession.RunUntilIdle();
  // Fetched again because the re-reading may have replaced the row.
  volume = VolumeRow(window);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(Names(volume), (std::vector<std::string>{"banana", "Sub", "Yak", "Zoo"}));
  // "Sub" lists its children, so it has stayed expanded through the re-reading, which also reached
  // this second level.
  EXPECT_EQ(Names(Child(volume, "Sub")), (std::vector<std::string>{"added", "kept"}));

  // A rename alone (the folder may keep its date and count): the row
  // follows the file, by its creation date, to its new name.
  FSRef bananaRef;
  ASSERT_EQ(FSMakeFSRefUnicode(&fVolume->root, 6, reinterpret_cast<const UniChar*>(u"banana"), 0, &bananaRef), noErr);
  const std::u16string cherry = u"cherry";
  ASSERT_EQ(FSRenameUnicode(&bananaRef, cherry.size(), reinterpret_cast<const UniChar*>(cherry.data()), 0, nullptr),
            noErr);
  fSession.Resume();
  fSession.RunUntilIdle();
  EXPECT_EQ(Names(VolumeRow(window)), (std::vector<std::string>{"cherry", "Sub", "Yak", "Zoo"}));

  // The volume renamed: the row takes the name when the window is activated.
  const std::u16string renamed = u"Renamed";
  ASSERT_EQ(FSRenameUnicode(&fVolume->root, renamed.size(), reinterpret_cast<const UniChar*>(renamed.data()), 0,
                            nullptr),
            noErr);
  // Sends the name check itself, so no second window has to be brought to the front and back.
  window->BroadcastMessage(msg_QXCheckNames);
  Str255 name;
  VolumeRow(window)->GetDisplayName(name);
  EXPECT_EQ(Text(name), "Renamed");

  // Handed straight to the window as a listener would get it. The rows are rebuilt by this, so the
  // earlier volume pointer must not be used again.
  window->ListenToMessage(msg_QXVolumesChanged, nullptr);
  volume = VolumeRow(window);
  ASSERT_NE(volume, nullptr);
  EXPECT_FALSE(volume->IsExpanded());
  TableIndexT rows = 0, cols = 0;
  window->GetOutlineTable()->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 1u);
}

TEST_F(DiskWindowTest, RevealExpandsTheChainAndSelects) {
  const FSRef a = hfstest::MakeFolder(fVolume->root, hfstest::U("A"));
  const FSRef b = hfstest::MakeFolder(a, hfstest::U("B"));
  const FSRef file = hfstest::MakeFile(b, hfstest::U("target"));
  hfstest::MakeFile(fVolume->root, hfstest::U("other"));
  FSSpec spec;
  // kFSCatInfoNone asks for no catalog fields; only the FSSpec is wanted.
  ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  // No window has been opened before this, so the call has to supply the one it returns.
  QXDiskWindow* window = RevealInDiskWindow(spec, true);
  fSession.RunUntilIdle();
  QXDiskOutlineTable* table = window->GetOutlineTable();
  // A collapsed row keeps no children, so finding this row at all proves that the volume, "A" and
  // "B" have been expanded.
  QXVolumeTableItem* row = table->FindRowOfSpec(spec);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(table->CellIsSelected(STableCell(row->FindRowForItem(), 1)));
  EXPECT_EQ(table->CountSelection(), 1u);
  // Shown already: nothing changes, not even the selection.
  Select(window, {Child(VolumeRow(window), "other")});
  // Returns true because the item is in sight, yet "other" stays the one selected row.
  EXPECT_TRUE(window->RevealItem(spec, true));
  EXPECT_FALSE(table->CellIsSelected(STableCell(row->FindRowForItem(), 1)));
  EXPECT_EQ(table->CountSelection(), 1u);
}

// A chain of folders deeper than a call per level could go (16,384): it
// expands to the bottom, keeps in step when a file appears there, collapses
// again and goes with its window.
TEST(DiskWindowDeep, AChainOfFoldersDeeperThanAStackHolds) {
  // The walks over the rows must not call themselves once for each level, or a chain this long
  // would use up the stack.
  constexpr UInt32 kDepth = 16384;
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("browser-deep");
  const std::string image = dir / "chain.img";
  std::string problem;
  ASSERT_TRUE(hfstest::MakeFolderChainImage(image, kDepth, 64 << 20, &problem)) << problem;
  editortest::HdiutilAttached attached(image);
  ASSERT_NE(attached.vRefNum, 0) << attached.output;
  uitest::Session session;
  session.UseResources(editortest::ProgramResourceText());
  RegisterDiskWindowClasses();
  LApplication* app = session.MakeApplication();
  ResetMemoryLevels();
  QXDiskWindow* window = CreateDiskWindow(app);
  session.RunUntilIdle();
  QXVolumeTableItem* volume = nullptr;
  for (LOutlineItem* item = window->GetOutlineTable()->GetFirstLevelItem(); item; item = item->GetNextSibling())
    if (auto* row = dynamic_cast<QXVolumeTableItem*>(item); row && row->GetVRefNum() == attached.vRefNum) volume = row;
  ASSERT_NE(volume, nullptr);
  volume->Expand();
  auto* top = dynamic_cast<QXVolumeTableItem*>(volume->GetFirstSubItem());
  ASSERT_NE(top, nullptr);

  top->DeepExpand();
  UInt32 depth = 1;
  QXVolumeTableItem* bottom = top;
  // Counts from 1 for the top folder. At the deepest folder GetFirstSubItem gives null, the cast
  // of null is null, and the loop ends with bottom on the last folder.
  while (auto* below = dynamic_cast<QXVolumeTableItem*>(bottom->GetFirstSubItem())) {
    bottom = below;
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  TableIndexT rows = 0, cols = 0;
  window->GetOutlineTable()->GetTableSize(rows, cols);
  // The folders of the chain plus the volume's own row.
  EXPECT_EQ(rows, kDepth + 1);
  EXPECT_FALSE(top->HasChanged());

  FSSpec last{};
  const unsigned char kLast[] = {4, 'L', 'a', 's', 't'};
  // Folder IDs run on from the first user ID, 16, so the deepest folder is 16 + 16384 - 1 = 16399.
  // fnfErr is the answer wanted: the folder exists, the file does not yet, and the FSSpec is
  // filled in and ready for creating it.
  ASSERT_EQ(FSMakeFSSpec(attached.vRefNum, SInt32(kHFSFirstUserCatalogNodeID + kDepth - 1), kLast, &last), fnfErr);
  ASSERT_EQ(FSpCreate(&last, FourCC("Smpl"), FourCC("TEXT"), 0), noErr);
  // Asked of the top row, so the check has to reach all the way down to notice the new file.
  EXPECT_TRUE(top->HasChanged());
  top->Resynchronize();
  // Uses the pointer from before Resynchronize, so bringing the rows in step must keep the rows of
  // unchanged folders and not build new ones.
  ASSERT_NE(bottom->GetFirstSubItem(), nullptr);
  Str255 name;
  dynamic_cast<QXVolumeTableItem*>(bottom->GetFirstSubItem())->GetDisplayName(name);
  EXPECT_EQ(Text(name), "Last");

  top->Collapse();
  window->GetOutlineTable()->GetTableSize(rows, cols);
  // The volume and the closed top folder.
  EXPECT_EQ(rows, 2u);
  // Deleted by hand while the session, the attached volume and the root still exist; they go at
  // the end of the scope, in reverse order.
  delete window;
}

// Folder chains as a catalog gives them: whole, cut by an error, and those
// of a damaged catalog whose folders point at each other or run deep.
TEST(FolderChain, EndsAtTheRootAnErrorALoopOrAHundredFolders) {
  struct Case {
    const char* label;
    // Maps a folder to its parent and so plays the catalog. In "whole", 20 leads to 16, 2 and then
    // 1, where the chain ends. In "a loop", the parent of 17 is 20, which is in the chain already,
    // so it is not added again.
    std::map<SInt32, SInt32> parents;  // missing: dirNFErr
    SInt32 start;
    std::vector<SInt32> chain;
  } const cases[] = {
      {"whole", {{20, 16}, {16, 2}, {2, 1}}, 20, {20, 16, 2, 1}},
      {"the root", {{2, 1}}, 2, {2, 1}},
      {"an error", {{20, 16}}, 20, {20, 16}},
      {"a loop", {{20, 16}, {16, 17}, {17, 20}}, 20, {20, 16, 17}},
      {"its own parent", {{20, 20}}, 20, {20}},
  };
  for (const Case& c : cases) {
    const std::vector<SInt32> chain = FolderChainOf(c.start, [&](SInt32 folder, SInt32* parent) {
      const auto it = c.parents.find(folder);
      // An error ends the chain but keeps what was found: with only 20 known, the chain is 20 and
      // its parent 16, whose own parent cannot be read.
      if (it == c.parents.end()) return OSErr(dirNFErr);
      *parent = it->second;
      return OSErr(noErr);
    });
    EXPECT_EQ(chain, c.chain) << c.label;
  }
  int asked = 0;
  // Each folder's parent is the next number, so from 1000 upward the chain neither repeats nor
  // reaches the root; only the limit can end it. The start needs no question, so 100 folders take
  // 99.
  const std::vector<SInt32> deep = FolderChainOf(1000, [&](SInt32 folder, SInt32* parent) {
    ++asked;
    *parent = folder + 1;
    return OSErr(noErr);
  });
  EXPECT_EQ(deep.size(), 100u);
  EXPECT_EQ(asked, 99);
}

TEST_F(DiskWindowTest, MemoryLevelsGateExpansion) {
  hfstest::MakeFile(fVolume->root, hfstest::U("one"));
  QXDiskWindow* window = Open();
  QXVolumeTableItem* volume = VolumeRow(window);
  // The shipped levels: warning 4 MB, minimum 1 MB.
  EXPECT_EQ(GetMemoryLevels().warning, 4u << 20);
  EXPECT_EQ(GetMemoryLevels().minimum, 1u << 20);
  // One byte below the minimum: the row refuses to expand and no alert is told.
  SetTempFreeMemOverride((1 << 20) - 1);
  EXPECT_FALSE(volume->IsExpandable());
  volume->Expand();
  EXPECT_FALSE(volume->IsExpanded());
  EXPECT_TRUE(sAlerts.empty());
  // 2 MB lies between the minimum of 1 MB and the warning level of 4 MB, so the row expands after
  // a single warning.
  SetTempFreeMemOverride(2 << 20);
  volume->Expand();
  EXPECT_TRUE(volume->IsExpanded());
  ASSERT_EQ(sAlerts.size(), 1u);
  EXPECT_EQ(sAlerts[0], std::make_pair(SInt16(274), SInt16(1)));
  EXPECT_EQ(Names(volume), std::vector<std::string>{"one"});
}

// The volume goes offline half-way through an expansion of everything
// below it (detached while the memory warning of its first folder is told):
// the walk stops before the next folder, whose row it holds, and the
// volume's rows go only once the walk is over.
TEST_F(DiskWindowTest, AVolumeGoingOfflineStopsAnExpansionOfEverything) {
  // Each top folder holds a folder of its own, so when the volume goes there are still rows left
  // to expand both below "A" and beside it.
  for (const char* top : {"A", "B", "C"}) {
    const FSRef folder = hfstest::MakeFolder(fVolume->root, hfstest::U(top));
    hfstest::MakeFolder(folder, hfstest::U(std::string(top) + "1"));
  }
  QXDiskWindow* window = Open();
  ASSERT_NE(VolumeRow(window), nullptr);
  UInt32 otherRows = 0;  // other volumes' rows stay
  for (LOutlineItem* item = window->GetOutlineTable()->GetFirstLevelItem(); item; item = item->GetNextSibling())
    otherRows += item != VolumeRow(window);
  SetTempFreeMemOverride(2 << 20);  // each expansion tells the memory warning
  SetBrowserAlertHook(&RecordAlertAndDetach);
  sDetachAtSecondAlert = fVolume.get();
  SetCurrentEventModifiers(optionKey);
  VolumeRow(window)->Expand();
  SetCurrentEventModifiers(0);
  // Cleared because this pointer outlives the fixture's volume it refers to.
  sDetachAtSecondAlert = nullptr;
  // Each expansion tells one warning, so the two are the volume and its first folder; a third
  // would mean the walk went on after the detach.
  EXPECT_EQ(sAlerts.size(), 2u) << "a folder of the offline volume was expanded";
  EXPECT_EQ(VolumeRow(window), nullptr) << "the offline volume's rows stayed";
  TableIndexT rows = 0, cols = 0;
  window->GetOutlineTable()->GetTableSize(rows, cols);
  EXPECT_EQ(rows, otherRows);
}

TEST_F(DiskWindowTest, WindowsAreNumberedAndStaggered) {
  std::vector<QXDiskWindow*> windows;
  std::vector<Rect> bounds;
  for (int i = 0; i < 6; ++i) {
    windows.push_back(Open());
    Rect r;
    windows.back()->GetGlobalBounds(r);
    bounds.push_back(r);
  }
  // Each window opens 20 pixels further right and down than the one before, and after five places
  // the sixth starts over at the first: 5 mod 5 = 0. Only differences from the first window are
  // checked, so its own position does not matter.
  const SInt16 offsets[] = {0, 20, 40, 60, 80, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bounds[i].left - bounds[0].left, offsets[i]);
    EXPECT_EQ(bounds[i].top - bounds[0].top, offsets[i]);
    Str255 title;
    windows[i]->GetDescriptor(title);
    EXPECT_EQ(Text(title), Item(260, 23) + std::to_string(i + 1));
  }
  // These two pointers in the list are dead from here on. TearDown deletes the windows still open
  // and goes by the class's own list, not by this one.
  delete windows[5];
  delete windows[2];
  EXPECT_EQ(QXDiskWindow::GetOpenWindows().size(), 4u);
  QXDiskWindow* seventh = Open();
  Str255 title;
  seventh->GetDescriptor(title);
  EXPECT_EQ(Text(title), Item(260, 23) + "7") << "numbers go on after windows closed";
}

}  // namespace
}  // namespace diskwindow
