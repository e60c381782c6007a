// The sector editor window without a terminal: windows on the sample disk
// as a whole device, as its HFS Plus partition and as its volume; their
// command status, location captions and print text, typed locations, the
// leave alerts, and the caption attachments of the node and history
// buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXCaptionAttach.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/tests/SectorTestSupport.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXSearch.h"
#include "blockeditor/search/QXSearchDialogBox.h"
#include "blockeditor/search/QXSearchFactory.h"
#include "blockeditor/search/QXFileColumn.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "platform/ui/core/LTableView.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "ui/LMouseTracker.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

using sectortest::Text;

std::string Item(SInt16 list, SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, list, index);
  return Text(text);
}

// The window with its alerts answered by the test.
class TestWindow : public QXWindow {
 public:
  using QXWindow::QXWindow;
  std::vector<ResIDT> leaveAlerts;
  // The first two texts each question was given (^0 and ^1).
  std::vector<std::pair<std::string, std::string>> leaveTexts;
  SInt16 leaveAnswer = 2;
  std::vector<SInt16> listAlerts;
  Boolean mountedAllowed = false;

 protected:
  SInt16 RunLeaveAlert(ResIDT id) override {
    leaveAlerts.push_back(id);
    leaveTexts.emplace_back(ParamTextValue(0), ParamTextValue(1));
    return leaveAnswer;
  }
  void ShowListAlert(SInt16 item) override { listAlerts.push_back(item); }
  void Beep() override {}
  Boolean IsWritingMountedAllowed() override { return mountedAllowed; }
};

class SectorWindowTest : public sectortest::EditorSessionTest {
 protected:
  void SetUp() override {
    EditorSessionTest::SetUp();
    if (HasFatalFailure()) return;
    QXTemplateView::SetAutoTemplate(true);
  }
  void TearDown() override {
    delete fWindow;
    fWindow = nullptr;
    EditorSessionTest::TearDown();
  }

  // partition 0: the whole disk; n: its n-th HFS partition; -1: the HFS
  // Plus partition opened as a volume object.
  TestWindow* Open(SInt32 partition, bool writable = false) {
    delete fWindow;
    fWindow = nullptr;
    auto* device = new QXDevice;
    ZIO* store = datatest::FileStore(sImage, writable);
    device->OpenDeviceStore(store, 512, partition == -1 ? 1 : partition, false);
    fWindow = new TestWindow(fApp, device, partition == 0, partition != -1);
    fWindow->FinishCreate();
    return fWindow;
  }
  struct Status {
    Boolean enabled = false;
    Boolean usesMark = false;
    UInt16 mark = 0;
    std::string name;
  };
  Status StatusOf(CommandT command) {
    Status s;
    Str255 name;
    name[0] = 0;
    fWindow->FindCommandStatus(command, s.enabled, s.usesMark, s.mark, name);
    s.name = Text(name);
    return s;
  }
  std::string Title() {
    Str255 title;
    fWindow->GetWindow()->GetDescriptor(title);
    return Text(title);
  }
  std::string Caption() {
    Str255 caption;
    fWindow->GetLocationCaption(caption);
    return Text(caption);
  }

  // The windows see no disk that another test program attached meanwhile.
  testsupport::ScopedPlatformRoot fRoot;
  TestWindow* fWindow = nullptr;
};

// The command-status table as data, for a whole device, a partition and a
// volume window of the sample disk's HFS Plus volume: E enabled, - not.
TEST_F(SectorWindowTest, CommandStatusByWindowKind) {
  struct Row {
    CommandT command;
    const char* device;  // whole device, partition, volume
  } rows[] = {
      {3002, "E--"}, {3003, "E--"}, {3004, "---"}, {3005, "-EE"}, {3014, "-EE"}, {3008, "-EE"}, {3009, "-EE"},
      {3006, "-EE"}, {3013, "-EE"}, {3023, "EEE"}, {3024, "EEE"}, {3029, "EEE"}, {3030, "---"}, {5, "---"},
      {11, "---"},   {8, "---"},    {9, "---"},    {17, "---"},   {FourCC("GoTo"), "---"},   {FourCC("CpyS"), "EEE"},
      {FourCC("CpyF"), "EEE"},    {FourCC("PstF"), "EEE"},      {FourCC("UNmt"), "--E"},   {FourCC("NwWn"), "---"},
      {FourCC("BTrc"), "---"},    {4200, "EEE"},   {4220, "---"},
  };
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Open(kind == 0 ? 0 : kind == 1 ? 1 : -1);
    for (const Row& row : rows) EXPECT_EQ(StatusOf(row.command).enabled, row.device[kind] == 'E') << row.command;
    // Texts of the header items and the template marks.
    if (kind > 0) {
      EXPECT_EQ(StatusOf(3005).name, Item(kQXHeaderItemsID, 2));
      EXPECT_EQ(StatusOf(3014).name, Item(kQXHeaderItemsID, 4));
    }
    const SInt16 shown = fWindow->GetContentView()->GetCurrentTemplate();
    EXPECT_EQ(StatusOf(3999 + shown).mark, 18);
    EXPECT_EQ(StatusOf(shown == 1 ? 4001 : 4000).mark, 0);
    EXPECT_TRUE(StatusOf(4000).usesMark);
  }
  // The scrap's size decides the two pastes: exactly one block, or a
  // larger whole number of blocks.
  Open(-1);
  const UInt32 size = fWindow->GetContentView()->GetDataSize();
  ASSERT_GT(size, 0u);
  for (Size length : {Size(size), Size(size) * 3, Size(size) + 1, Size(0)}) {
    SCOPED_TRACE(length);
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    std::vector<UInt8> bytes(size_t(length), 0);
    if (length > 0) PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, length, bytes.data());
    EXPECT_EQ(StatusOf(FourCC("PstS")).enabled, length == Size(size));
    EXPECT_EQ(StatusOf(FourCC("Pmts")).enabled, length == Size(size) * 3);
  }
}

// Captions of sectors 0, 1, 2, the alternate header, the trees' header
// nodes and other nodes, in the title after the volume's name.
TEST_F(SectorWindowTest, LocationCaptions) {
  Open(0);
  EXPECT_EQ(Caption(), Item(kQXCaptionsID, 12));
  fWindow->GoToBlock(1);
  EXPECT_EQ(Caption(), Item(kQXCaptionsID, 3));
  fWindow->GoToBlock(200);
  EXPECT_EQ(Caption(), Item(kQXCaptionsID, 13) + " 200");

  Open(-1);
  QXTemplateView* view = fWindow->GetContentView();
  const UInt64 last = fWindow->GetDevice()->GetIO()->GetLength() / 512;
  const std::map<UInt64, SInt16> expected = {
      {0, 0},
      {2, 5},
      {last - 2, 11},
      {view->GetCatalogHeaderBlock(), 8},
      {view->GetExtentsHeaderBlock(), 7},
      {view->GetCatalogHeaderBlock() + 8, 15},
  };
  for (const auto& [sector, item] : expected) {
    SCOPED_TRACE(sector);
    fWindow->GoToBlock(sector);
    const std::string caption = item == 0 ? Item(kQXCaptionsID, 13) + " " + std::to_string(sector) : Item(kQXCaptionsID, item);
    EXPECT_EQ(Caption(), caption);
    // A volume read through a store without a device has no name: the
    // title says so (the program's volumes are named; see the walk-through).
    EXPECT_EQ(Title(), Item(kQXNoNameID, 1) + " : " + caption);
  }
  fWindow->GoToBlock(view->GetCatalogHeaderBlock());
  Str255 text;
  fWindow->GetLocationText(text);
  EXPECT_EQ(Text(text), "\"\"\t" + std::to_string(view->GetCatalogHeaderBlock()) + "/" + std::to_string(last));
}

// Return in the node field of a block in no tree keeps the block field's
// value; in the catalog it goes to the node.
TEST_F(SectorWindowTest, TypedNodeNumbers) {
  Open(-1);
  QXTemplateView* view = fWindow->GetContentView();
  QX64SmartField* node = view->GetNodeField();
  ASSERT_NE(node, nullptr);
  fWindow->GoToBlock(2);
  LCommander::SwitchTarget(node);
  node->SetValue64(3);
  EventRecord ret{};
  ret.what = keyDown;
  ret.message = 13;
  fWindow->HandleKeyPress(ret);
  EXPECT_EQ(fWindow->GetCurrentBlock(), 2u);
  fWindow->GoToBlock(view->GetCatalogHeaderBlock());
  node->SetValue64(1);
  LCommander::SwitchTarget(node);
  fWindow->HandleKeyPress(ret);
  EXPECT_EQ(fWindow->GetCurrentBlock(), view->CatalogNodeToSector(1));
}

// A changed block: moving asks ALRT 3214, closing 3203; stay keeps the
// block and nothing is written, item 1 goes on without writing.
TEST_F(SectorWindowTest, LeavingAChangedBlockAsksFirst) {
  const std::string before = testsupport::Sha256(sImage);
  Open(-1, true);
  QXTemplateView* view = fWindow->GetContentView();
  fWindow->ObeyCommand(4000, nullptr);  // the hex page
  view->GetBuffer()[0] ^= 0xFF;
  fWindow->ListenToMessage(msg_BlockEdited, nullptr);
  ASSERT_TRUE(fWindow->IsModified());
  fWindow->leaveAnswer = 2;
  fWindow->ObeyCommand(cmd_QXNextPage, nullptr);
  ASSERT_EQ(fWindow->leaveAlerts, std::vector<ResIDT>{kQXLeaveOnMoveAlertID});
  EXPECT_EQ(fWindow->GetCurrentBlock(), 0u);
  EXPECT_FALSE(fWindow->AttemptQuitSelf(0));
  EXPECT_EQ(fWindow->leaveAlerts.back(), kQXLeaveOnCloseAlertID);
  fWindow->leaveAnswer = 1;
  fWindow->ObeyCommand(cmd_QXNextPage, nullptr);
  EXPECT_NE(fWindow->GetCurrentBlock(), 0u);
  EXPECT_EQ(testsupport::Sha256(sImage), before);
}

// Another sector typed in the location field after an edit: the question
// names the block that holds the change (a node of a tree by its node
// number), not the one typed, and staying keeps that block.
TEST_F(SectorWindowTest, TheLeaveQuestionNamesTheChangedBlock) {
  Open(-1);
  QXTemplateView* view = fWindow->GetContentView();
  auto* field = dynamic_cast<QX64SmartField*>(fWindow->GetWindow()->FindPaneByID(kQXSectorFieldPaneID));
  ASSERT_NE(field, nullptr);
  const struct Case {
    UInt64 sector;
    std::string number, word;
  } cases[] = {
      {0, "0", "block"},
      {5, "5", "block"},
      {view->CatalogNodeToSector(0), "0", "node"},
      {view->CatalogNodeToSector(1), "1", "node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    fWindow->leaveAnswer = 1;
    fWindow->GoToBlock(c.sector);
    ASSERT_EQ(fWindow->GetCurrentBlock(), c.sector);
    fWindow->ObeyCommand(4000, nullptr);  // the hex page
    view->GetBuffer()[0] ^= 0xFF;
    fWindow->ListenToMessage(msg_BlockEdited, nullptr);
    fWindow->leaveTexts.clear();
    fWindow->leaveAnswer = 2;
    LCommander::SwitchTarget(field);
    field->SelectAll();
    for (const UInt8 key : {UInt8('7'), UInt8('\r')}) {
      EventRecord typed{};
      typed.what = keyDown;
      typed.message = key;
      field->HandleKeyPress(typed);
    }
    ASSERT_EQ(fWindow->leaveTexts.size(), 1u) << testing::PrintToString(fWindow->leaveTexts);
    EXPECT_EQ(fWindow->leaveTexts[0], std::make_pair(c.number, c.word));
    EXPECT_EQ(view->Document().GetReadSector(), c.sector) << "the changed block stays";
  }
}

// The caption attachments as the captionable buttons drive them: entering
// an enabled pane shows its text and keeps the host from the message,
// leaving empties the caption; a hidden or disabled pane shows nothing;
// the history's Back caption with an empty history keeps its text.
TEST_F(SectorWindowTest, CaptionAttachments) {
  Open(-1);
  LWindow* window = fWindow->GetWindow();
  LPane* treeCaption = window->FindPaneByID(kQXTreeCaptionPaneID);
  LPane* historyCaption = window->FindPaneByID(kQXHistoryCaptionPane);
  ASSERT_NE(treeCaption, nullptr);
  ASSERT_NE(historyCaption, nullptr);
  auto text = [](LPane* pane) {
    Str255 t;
    pane->GetDescriptor(t);
    return Text(t);
  };
  QXTreeCaptionAttach tree(window, treeCaption);
  LPane* back = window->FindPaneByID(kQXNodeBackPaneID);
  LPane* forward = window->FindPaneByID(kQXNodeForwardPaneID);
  back->Enable();
  forward->Enable();
  EXPECT_FALSE(tree.Execute(msg_QXMouseEntered, back));
  EXPECT_EQ(text(treeCaption), Item(kQXTreeCaptionsID, 3));
  EXPECT_FALSE(tree.Execute(msg_QXMouseStateChanged, forward));
  EXPECT_EQ(text(treeCaption), Item(kQXTreeCaptionsID, 4));
  EXPECT_TRUE(tree.Execute(msg_QXMouseLeft, forward));
  EXPECT_EQ(text(treeCaption), "");
  forward->Disable();
  EXPECT_TRUE(tree.Execute(msg_QXMouseEntered, forward));
  EXPECT_EQ(text(treeCaption), "");
  back->Hide();
  EXPECT_TRUE(tree.Execute(msg_QXMouseEntered, back));
  EXPECT_EQ(text(treeCaption), "");

  QXHistoryCaptionAttach history(window, historyCaption, fWindow);
  LPane* historyBack = window->FindPaneByID(kQXHistoryBack);
  historyBack->Enable();
  historyCaption->SetDescriptor(reinterpret_cast<ConstStringPtr>("\004kept"));
  history.Execute(msg_QXMouseEntered, historyBack);
  EXPECT_EQ(text(historyCaption), "kept");
  fWindow->GoToBlock(2);
  fWindow->GoToBlock(5);
  ASSERT_NE(fWindow->PeekBack(), nullptr);
  historyBack->Enable();
  history.Execute(msg_QXMouseEntered, historyBack);
  EXPECT_EQ(text(historyCaption), Item(kQXHistoryCaptionsID, 1) + std::to_string(*fWindow->PeekBack()) + ".");
}

// The window's node and history buttons are the captionable ones: the
// pointer resting on one shows its caption in the window as the terminal
// draws it, and leaving clears it.
TEST_F(SectorWindowTest, HoverShowsCaptions) {
  Open(-1);
  LWindow* window = fWindow->GetWindow();
  for (PaneIDT id : std::initializer_list<PaneIDT>{kQXNodeBackPaneID, kQXNodeForwardPaneID, kQXNodeUpPaneID,
                                                  kQXNodeDownPaneID, kQXHistoryBack,
                                                  kQXHistoryForward, kQXHistoryMenu})
    EXPECT_NE(dynamic_cast<LMouseTracker*>(window->FindPaneByID(id)), nullptr) << id;
  // The row of the window where the captions are, as drawn.
  auto row = [&](SInt32 top) {
    fSession.RunUntilIdle();
    std::string shown;
    for (SInt32 col = 0; col < window->GetFrameSize().width / cellsampler::kCellWidth; ++col) {
      const SampledCell c = cellsampler::Sample(window->GetMacPort(), col, top / cellsampler::kCellHeight);
      shown += c.glyph.empty() || UInt8(c.glyph[0]) > 0x7F ? ' ' : c.glyph[0];
    }
    return shown;
  };
  auto hover = [&](LPane* pane) {
    EventRecord event{};
    event.what = nullEvent;
    Point at{0, 0};
    if (pane != nullptr) {
      Rect frame;
      pane->CalcPortFrameRect(frame);
      at = Point{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)};
    }
    LPane::TrackMouseOver(pane != nullptr ? window : nullptr, at, event);
  };
  // History: two moves, then the pointer on Back.
  fWindow->GoToBlock(2);
  fWindow->GoToBlock(5);
  LPane* back = window->FindPaneByID(kQXHistoryBack);
  ASSERT_TRUE(back->IsEnabled());
  const std::string backCaption = Item(kQXHistoryCaptionsID, 1) + std::to_string(*fWindow->PeekBack()) + ".";
  hover(back);
  Rect captionFrame;
  window->FindPaneByID(kQXHistoryCaptionPane)->CalcPortFrameRect(captionFrame);
  EXPECT_NE(row(captionFrame.top).find(backCaption.substr(0, 20)), std::string::npos) << row(captionFrame.top);
  hover(nullptr);
  EXPECT_EQ(row(captionFrame.top).find(backCaption.substr(0, 20)), std::string::npos);

  // A node button, enabled as on a node with a next one.
  fWindow->GetContentView()->GoToCatalogHeader();
  LPane* node = window->FindPaneByID(kQXNodeForwardPaneID);
  node->Enable();
  window->FindPaneByID(kQXTreeCaptionPaneID)->CalcPortFrameRect(captionFrame);
  const std::string before = row(captionFrame.top);
  hover(node);
  Str255 caption;
  window->FindPaneByID(kQXTreeCaptionPaneID)->GetDescriptor(caption);
  ASSERT_GT(caption[0], 0);
  EXPECT_NE(row(captionFrame.top).find(Text(caption).substr(0, 12)), std::string::npos) << row(captionFrame.top);
  hover(nullptr);
  EXPECT_EQ(row(captionFrame.top), before);
}

constexpr const char* kFoundText = "these bytes live";

// The first byte of the sample disk where grep finds the text (-1: none).
long long FirstGrepHit(const std::string& image) {
  const std::string out = testsupport::Run({"grep", "-obUaF", kFoundText, image}).out;
  return out.empty() ? -1 : std::stoll(out.substr(0, out.find(':')));
}

// Find in a volume window stops at the sector grep gives; Find Again is
// enabled by the search's result and, past the last hit, rings the bell.
TEST_F(SectorWindowTest, FindAndFindAgainInAVolumeWindow) {
  InstallBlockIteratorMakers();
  const std::string text = kFoundText;
  const long long hit = FirstGrepHit(sImage);
  ASSERT_GE(hit, 0) << "the sample disk holds the text";
  const UInt64 byte = UInt64(hit);
  TestWindow* window = Open(0);
  EXPECT_FALSE(StatusOf(4220).enabled) << "no search yet";
  QXSearchSpec spec;
  spec.text[0] = UInt8(text.size());
  std::memcpy(spec.text + 1, text.data(), text.size());
  auto* io = dynamic_cast<QXAbstractIO*>(window->GetSearchIO());
  ASSERT_NE(io, nullptr);
  QXBuiltSearch built = QXMakeSearch(spec, io, window, nullptr, nullptr, nullptr);
  window->SetSearch(built.search);
  built.search->Search(built.pattern.data(), UInt32(built.pattern.size()));
  built.search->Report();
  EXPECT_EQ(window->GetCurrentBlock(), byte / 512);
  EXPECT_TRUE(StatusOf(4220).enabled);
  const UInt32 beeps = fSession.Beeps();
  for (int i = 0; i < 10 && StatusOf(4220).enabled; ++i) window->ObeyCommand(4220, nullptr);
  EXPECT_FALSE(StatusOf(4220).enabled);
  EXPECT_EQ(fSession.Beeps(), beeps + 1) << "nothing more: one beep and the alert";
}

// Find through the dialog: Find opens it, the text and Find search, and
// the window shows the sector grep gives; Cancel puts back what the panes
// held at the last Find.
TEST_F(SectorWindowTest, TheFindDialog) {
  InstallBlockIteratorMakers();
  const std::string text = kFoundText;
  const long long hit = FirstGrepHit(sImage);
  ASSERT_GE(hit, 0) << "the sample disk holds the text";
  const UInt64 byte = UInt64(hit);
  TestWindow* window = Open(0);
  ASSERT_TRUE(StatusOf(4200).enabled);
  EXPECT_FALSE(StatusOf(4220).enabled);
  window->ObeyCommand(4200, nullptr);
  QXSearchDialogBox* dialog = window->GetSearchDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->GetWindow()->IsVisible());
  EXPECT_FALSE(StatusOf(4200).enabled) << "not while the dialog is up";
  LPane* field = dialog->GetWindow()->FindPaneByID(kQXPaneText);
  ASSERT_NE(field, nullptr);
  Str255 typed;
  typed[0] = UInt8(text.size());
  std::memcpy(typed + 1, text.data(), text.size());
  field->SetDescriptor(typed);
  dialog->ObeyCommand(900, nullptr);
  EXPECT_FALSE(dialog->GetWindow()->IsVisible());
  EXPECT_FALSE(dialog->GetProgressWindow()->IsVisible());
  EXPECT_EQ(window->GetCurrentBlock(), byte / 512);
  EXPECT_TRUE(StatusOf(4220).enabled);
  EXPECT_EQ(Text(dialog->GetStoredSpec().text), text);
  HQXSectorPage* page = window->GetContentView()->GetSectorPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetHexView()->FirstSelectedByte(), byte % 512) << "the found bytes are selected";
  EXPECT_EQ(page->GetHexView()->LastSelectedByte(), byte % 512 + text.size() - 1);
  // A hit 1540 bytes into an allocation block: the sector 3 sectors on
  // shows it at byte 4.
  window->ShowFound(10 + 3, true, 1540, 6);
  EXPECT_EQ(window->GetCurrentBlock(), 13u);
  EXPECT_EQ(page->GetHexView()->FirstSelectedByte(), 4u);
  EXPECT_EQ(page->GetHexView()->LastSelectedByte(), 9u);

  window->ObeyCommand(4200, nullptr);
  field->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x01x"));
  dialog->ObeyCommand(901, nullptr);
  EXPECT_FALSE(dialog->GetWindow()->IsVisible());
  Str255 shown;
  field->GetDescriptor(shown);
  EXPECT_EQ(Text(shown), text);
}

}  // namespace

namespace {

// The dialog as the terminal shows it: its rows from the top left.
std::string DialogScreen(LWindow* window, SInt32 rows, SInt32 cols) {
  std::string shown;
  for (SInt32 row = 0; row < rows; ++row) {
    for (SInt32 col = 0; col < cols; ++col) {
      const SampledCell c = cellsampler::Sample(window->GetMacPort(), col, row);
      shown += c.glyph.empty() || UInt8(c.glyph[0]) > 0x7F ? ' ' : char(c.glyph[0]);
    }
    shown += '\n';
  }
  return shown;
}

// The characters of the dialog drawn greyed, as an inactive window's are.
std::string GreyedText(LWindow* window, SInt32 rows, SInt32 cols) {
  std::string greyed;
  for (SInt32 row = 0; row < rows; ++row)
    for (SInt32 col = 0; col < cols; ++col) {
      const SampledCell c = cellsampler::Sample(window->GetMacPort(), col, row);
      if (!c.glyph.empty() && c.glyphMode == grayishTextOr && UInt8(c.glyph[0]) <= 0x7F) greyed += char(c.glyph[0]);
    }
  return greyed;
}

bool ItemEnabled(QXSearchDialogBox* dialog, PaneIDT popup, SInt16 item) {
  auto* pane = dynamic_cast<LPopupButton*>(dialog->GetWindow()->FindPaneByID(popup));
  return pane != nullptr && IsMenuItemEnabled(pane->GetMacMenuH(), MenuItemIndex(item));
}

std::string PaneText(QXSearchDialogBox* dialog, PaneIDT id) {
  Str255 text;
  dialog->GetWindow()->FindPaneByID(id)->GetDescriptor(text);
  return Text(text);
}

}  // namespace

// Kinds 3-7 only where there is a catalog; on a volume a name search runs
// from the keys alone and lists what the sample disk holds.
TEST_F(SectorWindowTest, CatalogKindsFromTheKeyboard) {
  RegisterTableClasses();
  RegisterSearchResultsClasses();
  InstallBlockIteratorMakers();
  Open(0);
  fWindow->ObeyCommand(4200, nullptr);
  QXSearchDialogBox* dialog = fWindow->GetSearchDialog();
  ASSERT_NE(dialog, nullptr);
  for (SInt16 kind = 3; kind <= 7; ++kind) EXPECT_FALSE(ItemEnabled(dialog, kQXPaneKind, kind)) << kind;
  EXPECT_TRUE(ItemEnabled(dialog, kQXPaneKind, 2));
  EXPECT_TRUE(ItemEnabled(dialog, kQXPaneKind, 8));
  EXPECT_FALSE(ItemEnabled(dialog, kQXPaneUnit, 1)) << "a device has no allocation blocks";
  EXPECT_FALSE(ItemEnabled(dialog, kQXPaneScope, 1)) << "this file is for forks";
  dialog->ObeyCommand(901, nullptr);

  Open(-1);
  fWindow->ObeyCommand(4200, nullptr);
  dialog = fWindow->GetSearchDialog();
  LWindow* shown = dialog->GetWindow();
  // Fields of the hidden groups, filled while hidden, leave the shown
  // captions and popups black.
  EXPECT_EQ(GreyedText(shown, 21, 65), "") << DialogScreen(shown, 21, 65);
  for (SInt16 kind = 3; kind <= 7; ++kind) EXPECT_TRUE(ItemEnabled(dialog, kQXPaneKind, kind)) << kind;
  EXPECT_TRUE(ItemEnabled(dialog, kQXPaneUnit, 1));
  // The kind popup by its keys: Shift-Tab from the text field reaches it,
  // Down opens it, Down and Return choose Names.
  fSession.Key('\t', 0x30, shiftKey);
  fSession.RunUntilIdle();
  auto* kind = dynamic_cast<LControlPane*>(shown->FindPaneByID(kQXPaneKind));
  ASSERT_NE(kind, nullptr);
  for (int step = 0; step < 12 && shown->GetKeyFocusControl() != kind; ++step) {
    fSession.Key('\t', 0x30, shiftKey);
    fSession.RunUntilIdle();
  }
  ASSERT_EQ(shown->GetKeyFocusControl(), kind);
  // The open menu reads the keys queued after the one that opened it.
  fSession.Key(kDownArrowCharCode, 0x7D);
  fSession.Key(kDownArrowCharCode, 0x7D);
  fSession.Key(kDownArrowCharCode, 0x7D);
  fSession.Key('\r', 0x24);
  fSession.RunUntilIdle();
  ASSERT_EQ(kind->GetValue(), kQXFindName);
  EXPECT_EQ(LCommander::GetTarget(), dynamic_cast<LCommander*>(shown->FindPaneByID(kQXPaneName)))
      << "the name field takes the keys";
  EXPECT_FALSE(shown->FindPaneByID(kQXPaneFind)->IsEnabled()) << "no name yet";
  for (char c : std::string("letter")) fSession.Key(UInt8(c), 0);
  fSession.RunUntilIdle();
  EXPECT_TRUE(shown->FindPaneByID(kQXPaneFind)->IsEnabled());
  const std::string screen = DialogScreen(shown, 21, 65);
  EXPECT_NE(screen.find("Name:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("letter"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Files and folders"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Hex:"), std::string::npos) << "the bytes' group is hidden\n" << screen;
  EXPECT_EQ(screen.find("Direction:"), std::string::npos) << screen;
  for (const char* gone : {"As Unicode", "At offset", "Offset in:", "on:"})
    EXPECT_EQ(screen.find(gone), std::string::npos) << "the bytes' group is gone\n" << screen;

  // Return is Find: the results list both letters, the keys' name mode
  // being "contains" and case ignored.
  shown->FindPaneByID(kQXPaneNameIgnoreCase)->SetValue(1);
  fSession.Key('\r', 0x24);
  fSession.RunUntilIdle();
  EXPECT_FALSE(shown->IsVisible());
  QXSearchResultsDialog* results = dialog->GetResultsDialog();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->IsVisible());
  std::vector<std::string> names;
  TableIndexT rows = 0, cols = 0;
  results->GetHitColumn()->GetTableSize(rows, cols);
  for (TableIndexT row = 1; row <= rows; ++row) {
    const QXCatalogHit& hit = results->GetHitColumn()->GetItem(row)->GetHit();
    names.push_back(Text(hit.name));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Letter", "Old Letter"}));
  EXPECT_EQ(dialog->GetStoredSpec().kind, kQXFindName);
  EXPECT_TRUE(dialog->GetStoredSpec().IgnoresCase());
}

// Every field of what the dialog asks for goes to the panes and back; the
// type and creator popups: the lists' default, a typed code's item, a used
// code appended once after one separator; text and hex follow each other
// as they are typed; Cancel restores.
TEST_F(SectorWindowTest, TheDialogsFieldsAndPopups) {
  RegisterTableClasses();
  RegisterSearchResultsClasses();
  InstallBlockIteratorMakers();
  Open(-1);
  fWindow->ObeyCommand(4200, nullptr);
  QXSearchDialogBox* dialog = fWindow->GetSearchDialog();
  ASSERT_NE(dialog, nullptr);
  LWindow* shown = dialog->GetWindow();
  // The '*' items of the lists are chosen and fill the fields.
  EXPECT_EQ(PaneText(dialog, kQXPaneType), "TEXT");
  EXPECT_EQ(PaneText(dialog, kQXPaneCreator), "ttxt");
  EXPECT_EQ(shown->FindPaneByID(kQXPaneTypePopup)->GetValue(), 2);

  // Text and hex as typed.
  for (char c : std::string("Ab")) fSession.Key(UInt8(c), 0);
  fSession.RunUntilIdle();
  EXPECT_EQ(PaneText(dialog, kQXPaneHex), "4162");
  // Asked of the window while the dialog is up, the edit commands are the
  // text field's: Select All for its two characters.
  EXPECT_TRUE(StatusOf(16).enabled);
  // Every edit command: what the field leaves to its window comes back
  // to the window, and ends there.
  for (CommandT command = 11; command <= 16; ++command) StatusOf(command);
  shown->FindPaneByID(kQXPaneText)->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x00"));
  EXPECT_FALSE(StatusOf(16).enabled) << "an empty field has nothing to select";
  shown->FindPaneByID(kQXPaneText)->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x02" "Ab"));
  fSession.Key('\t', 0x30);
  fSession.RunUntilIdle();
  ASSERT_EQ(LCommander::GetTarget(), dynamic_cast<LCommander*>(shown->FindPaneByID(kQXPaneHex)));
  // Tab selected the hex; typing replaces it (a typed a is A).
  for (char c : std::string("417a")) fSession.Key(UInt8(c), 0);
  fSession.RunUntilIdle();
  EXPECT_EQ(PaneText(dialog, kQXPaneHex), "417A");
  EXPECT_EQ(PaneText(dialog, kQXPaneText), "Az");
  const std::string screen = DialogScreen(shown, 21, 65);
  EXPECT_NE(screen.find("Text: "), std::string::npos) << screen;
  EXPECT_NE(screen.find("417A"), std::string::npos) << screen;

  // Round trip of a catalog search through the panes.
  QXSearchSpec spec;
  spec.kind = kQXFindFinderFlags;
  spec.flags = kQXSpecIgnoreCase | kQXSpecAtOffset | kQXSpecFromCurrent;  // backwards from the current block
  spec.offset = 506;
  const std::u16string name = u"Old Letter";
  spec.nameLength = UInt16(name.size());
  std::copy(name.begin(), name.end(), spec.name);
  spec.nameKind = kQXNameFolders;
  spec.nameMode = kQXNameEnds;
  spec.finderFlags1 = 0x81;
  spec.finderFlags2 = 0x42;
  spec.extraFlags = 0x20 | kQXTypeComplete | kQXCreatorComplete;
  spec.type = 'APPL';
  spec.creator = 'MACS';
  spec.typeMenuItem = 3;
  spec.creatorMenuItem = 3;
  spec.fileID = 4000000000u;
  spec.folderID = 17;
  dialog->WriteSpec(spec);
  QXSearchSpec back;
  dialog->ReadSpec(back);
  EXPECT_EQ(back.kind, spec.kind);
  EXPECT_EQ(back.flags, spec.flags);
  EXPECT_EQ(back.offset, spec.offset);
  EXPECT_EQ(std::u16string(back.name, back.name + back.nameLength), name);
  EXPECT_EQ(back.nameKind, spec.nameKind);
  EXPECT_EQ(back.nameMode, spec.nameMode);
  EXPECT_EQ(back.finderFlags1, spec.finderFlags1);
  EXPECT_EQ(back.finderFlags2, spec.finderFlags2);
  EXPECT_EQ(back.extraFlags, spec.extraFlags);
  EXPECT_EQ(back.type, spec.type);
  EXPECT_EQ(back.creator, spec.creator);
  EXPECT_EQ(back.typeMenuItem, 3);
  EXPECT_EQ(back.fileID, spec.fileID);
  EXPECT_EQ(back.folderID, spec.folderID);
  EXPECT_TRUE(back.findEnabled);
  EXPECT_TRUE(shown->FindPaneByID(4305)->IsVisible()) << "the Finder flags' group";
  EXPECT_FALSE(shown->FindPaneByID(4303)->IsVisible());
  // Only an extended box ticked still gives a mask.
  spec.finderFlags1 = spec.finderFlags2 = 0;
  spec.extraFlags = 0x80;
  dialog->WriteSpec(spec);
  dialog->ReadSpec(back);
  EXPECT_EQ(back.extraFlags & kQXExtraFinderFlagsMask, 0x80);
  EXPECT_TRUE(back.findEnabled);

  // Kind 4: a typed code picks its item; a new one is appended on Find
  // after one separator and stays; Find runs a catalog search.
  shown->FindPaneByID(kQXPaneKind)->SetValue(kQXFindTypeCreator);
  EXPECT_EQ(LCommander::GetTarget(), dynamic_cast<LCommander*>(shown->FindPaneByID(kQXPaneType)));
  auto* typeField = dynamic_cast<LEditField*>(shown->FindPaneByID(kQXPaneType));
  typeField->SelectAll();
  for (char c : std::string("PICT")) fSession.Key(UInt8(c), 0);
  fSession.RunUntilIdle();
  auto* typePopup = dynamic_cast<LPopupButton*>(shown->FindPaneByID(kQXPaneTypePopup));
  Str255 item;
  GetMenuItemText(typePopup->GetMacMenuH(), MenuItemIndex(typePopup->GetValue()), item);
  EXPECT_EQ(Text(item), "Picture (PICT)");
  // The sample tool's creator is in no list: appended after a separator
  // on the first Find (which lists the tool), chosen again on the second.
  auto* creatorField = shown->FindPaneByID(kQXPaneCreator);
  auto* creatorPopup = dynamic_cast<LPopupButton*>(shown->FindPaneByID(kQXPaneCreatorPopup));
  const UInt16 before = CountMenuItems(creatorPopup->GetMacMenuH());
  for (int round = 0; round < 2; ++round) {
    fWindow->ObeyCommand(4200, nullptr);
    shown->FindPaneByID(kQXPaneKind)->SetValue(kQXFindTypeCreator);
    typeField->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x04" "APPL"));
    creatorField->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x04" "Smpl"));
    dialog->ListenToMessage(kQXPaneCreator, nullptr);
    ASSERT_TRUE(shown->FindPaneByID(kQXPaneFind)->IsEnabled());
    dialog->ObeyCommand(900, nullptr);
    GetMenuItemText(creatorPopup->GetMacMenuH(), MenuItemIndex(creatorPopup->GetValue()), item);
    EXPECT_EQ(Text(item), "Smpl") << round;
    ASSERT_NE(dialog->GetResultsDialog(), nullptr);
    QXFileColumn* hits = dialog->GetResultsDialog()->GetHitColumn();
    TableIndexT rows = 0, cols = 0;
    hits->GetTableSize(rows, cols);
    ASSERT_EQ(rows, 1u);
    EXPECT_EQ(Text(hits->GetItem(1)->GetHit().name), "Sample Tool");
  }
  EXPECT_EQ(CountMenuItems(creatorPopup->GetMacMenuH()), before + 2) << "one separator, one code";
  GetMenuItemText(creatorPopup->GetMacMenuH(), MenuItemIndex(before + 1), item);
  EXPECT_EQ(Text(item), "-");
  EXPECT_EQ(dialog->GetStoredSpec().creator, OSType('Smpl'));

  // Cancel puts back what the last Find read.
  fWindow->ObeyCommand(4200, nullptr);
  shown->FindPaneByID(kQXPaneKind)->SetValue(kQXFindFileID);
  shown->FindPaneByID(kQXPaneFileID)->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x02" "16"));
  dialog->ObeyCommand(901, nullptr);
  EXPECT_EQ(shown->FindPaneByID(kQXPaneKind)->GetValue(), kQXFindTypeCreator);
  EXPECT_EQ(PaneText(dialog, kQXPaneFileID), "4000000000") << "as written before, not the 16 typed";
}

// Return in the text field is Find; the next Find brings the dialog back
// active, its text field taking the keys and Shift-Tab reaching a control.
TEST_F(SectorWindowTest, TheDialogComesBackWithTheKeys) {
  InstallBlockIteratorMakers();
  Open(-1);
  fWindow->ObeyCommand(4200, nullptr);
  for (char c : std::string("these bytes live")) fSession.Key(UInt8(c), 0);
  fSession.Key('\r', 0x24);
  fSession.RunUntilIdle();
  LWindow* shown = fWindow->GetSearchDialog()->GetWindow();
  EXPECT_FALSE(shown->IsVisible());
  fWindow->ObeyCommand(4200, nullptr);
  fSession.RunUntilIdle();
  EXPECT_TRUE(shown->IsActive());
  EXPECT_EQ(LCommander::GetTarget(), dynamic_cast<LCommander*>(shown->FindPaneByID(kQXPaneText)));
  fSession.Key('\t', 0x30, shiftKey);
  fSession.RunUntilIdle();
  EXPECT_NE(shown->GetKeyFocusControl(), nullptr);
}

// What the window shows after the Find dialog comes and goes and after a
// command that turns on the node field is what a draw from nothing shows: the list
// frame's corner under the grow box and the field's frame take the grey of
// the new state.
TEST_F(SectorWindowTest, StatesChangedShowAsAFreshDraw) {
  InstallBlockIteratorMakers();
  TestWindow* window = Open(-1);
  LWindow* shown = window->GetWindow();
  shown->Show();
  shown->Select();
  fSession.RunUntilIdle();
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "");
  window->ObeyCommand(4200, nullptr);  // Find: the dialog in front
  fSession.RunUntilIdle();
  ASSERT_FALSE(shown->IsActive());
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "") << "deactivated";
  // Find on a text: the window shows where it is.
  QXSearchDialogBox* dialog = window->GetSearchDialog();
  const std::string text = kFoundText;
  Str255 typed;
  typed[0] = UInt8(text.size());
  std::memcpy(typed + 1, text.data(), text.size());
  dialog->GetWindow()->FindPaneByID(kQXPaneText)->SetDescriptor(typed);
  dialog->ObeyCommand(900, nullptr);
  fSession.RunUntilIdle();
  ASSERT_TRUE(shown->IsActive());
  ASSERT_NE(window->GetCurrentBlock(), 0u);
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "") << "activated";
  LPane* node = shown->FindPaneByID(1012);
  ASSERT_NE(node, nullptr);
  ASSERT_FALSE(node->IsEnabled()) << "no B-tree at the volume header";
  window->ObeyCommand(3008, nullptr);  // Catalog Header
  fSession.RunUntilIdle();
  ASSERT_TRUE(node->IsEnabled());
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "") << "the node field enabled";
}

// Zoomed on a terminal, as the front end zooms it when it opens, the window
// shows as many of a sector's 32 lines as the terminal has rows for below
// its location panes and above its scroll bar: all of them from 44 rows.
TEST_F(SectorWindowTest, ZoomedItShowsTheSectorLinesTheTerminalHasRoomFor) {
  struct Case {
    int columns, rows, lines;
  } cases[] = {{80, 24, 12}, {120, 40, 28}, {120, 44, 32}, {132, 60, 32}};
  QXTemplateView::SetAutoTemplate(false);  // the sector's page, not a structure's template
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    fSession.SetScreens({terminal::TerminalScreen(c.columns, c.rows)});
    TestWindow* window = Open(0);
    LWindow* shown = window->GetWindow();
    shown->Show();
    shown->Select();
    shown->DoSetZoom(true);
    fSession.RunUntilIdle();
    terminal::TerminalFrame frame;
    terminal::ForgetComposedScreen();
    terminal::ComposeScreen(c.columns, c.rows, &frame);
    // Each line of the page starts with its offset in the sector.
    std::string text;
    std::vector<std::string> starts;
    for (int row = 0; row < frame.rows; ++row) {
      std::string line;
      for (int col = 0; col < frame.columns; ++col) {
        const char32_t g = frame.at(col, row).glyph;
        line += g < 0x80 && g >= 0x20 ? char(g) : ' ';
      }
      text += line + "\n";
      const size_t first = line.find_first_not_of(" $");
      starts.push_back(first == std::string::npos ? "" : line.substr(first, 4));
    }
    int lines = 0;
    for (int line = 0; line < 32; ++line) {
      char offset[8];
      std::snprintf(offset, sizeof offset, "%03X ", line * 16);
      lines += int(std::count(starts.begin(), starts.end(), std::string(offset)));
    }
    EXPECT_EQ(lines, c.lines) << text;
    EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "");
  }
}

// At 80 x 24 a leaf node's record rows are wider than the page: Tab reaches
// a record's Go button and scrolls it whole into sight, and Space on it
// asks for the record's window.
TEST_F(SectorWindowTest, TabReachesARecordsGoButton) {
  TestWindow* window = Open(-1);
  LWindow* shown = window->GetWindow();
  Rect bounds;
  shown->GetGlobalBounds(bounds);
  bounds.right = SInt16(bounds.left + 624);  // as it opens at 80 x 24
  shown->DoSetBounds(bounds);
  shown->Show();
  shown->Select();
  QXTemplateView* view = window->GetContentView();
  window->GoToBlock(view->CatalogNodeToSector(1));
  fSession.RunUntilIdle();
  LView* page = dynamic_cast<LView*>(shown->FindPaneByID(kQXPageFramePaneID));
  ASSERT_NE(page, nullptr);
  EventRecord key{};
  key.what = keyDown;
  key.message = kTabCharCode;
  LControlPane* go = nullptr;
  for (int i = 0; i < 60 && go == nullptr; ++i) {
    LCommander::GetTarget()->ProcessKeyPress(key);
    fSession.RunUntilIdle();
    LControlPane* focused = shown->GetKeyFocusControl();
    if (focused != nullptr && focused->GetPaneID() == FourCC("butn")) go = focused;
  }
  ASSERT_NE(go, nullptr) << "Tab never reached a record's Go button";
  Rect button, inSight, both;
  ASSERT_TRUE(go->CalcPortFrameRect(button));
  page->GetRevealedRect(inSight);
  ASSERT_TRUE(SectRect(&button, &inSight, &both)) << "the Go button is out of sight";
  EXPECT_TRUE(EqualRect(&both, &button)) << "the Go button is cut";
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "");

  struct Heard : LListener {
    std::vector<MessageT> messages;
    void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
  } heard;
  dynamic_cast<LBroadcaster*>(go)->AddListener(&heard);
  key.message = ' ';
  LCommander::GetTarget()->ProcessKeyPress(key);
  EXPECT_EQ(heard.messages, std::vector<MessageT>{msg_OpenRecord});
  dynamic_cast<LBroadcaster*>(go)->RemoveListener(&heard);
}

// The Sector, Block and Node fields: each focused in turn, the focus ring
// (four pixels round the field) shares a cell with no other control or
// caption, and the window shows what a fresh drawing shows.
TEST_F(SectorWindowTest, AFieldsRingCoversNoOtherPane) {
  TestWindow* window = Open(-1);
  LWindow* shown = window->GetWindow();
  shown->Show();
  shown->Select();
  window->ObeyCommand(3008, nullptr);  // Catalog Header: the node field on
  fSession.RunUntilIdle();
  struct Cells {
    SInt32 left, top, right, bottom;
  };
  auto floorDiv = [](SInt32 a, SInt32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  auto cellsOf = [&](Rect r, SInt16 outset) {
    InsetRect(&r, SInt16(-outset), SInt16(-outset));
    return Cells{floorDiv(r.left, 8), floorDiv(r.top, 16), floorDiv(r.right + 7, 8), floorDiv(r.bottom + 15, 16)};
  };
  std::vector<LPane*> panes;
  auto collect = [&](auto&& self, LView* view) -> void {
    for (LPane* pane : view->GetSubPanes()) {
      if (!pane->IsVisible()) continue;
      if (auto* sub = dynamic_cast<LView*>(pane)) self(self, sub);
      else panes.push_back(pane);
    }
  };
  collect(collect, shown);
  for (PaneIDT id : {1004, 1009, 1012}) {
    auto* field = dynamic_cast<LCommander*>(shown->FindPaneByID(id));
    ASSERT_NE(field, nullptr) << id;
    LCommander::SwitchTarget(field);
    fSession.RunUntilIdle();
    EXPECT_EQ(uitest::StaleAgainstFreshDraw(shown), "") << id;
    Rect frame;
    ASSERT_TRUE(shown->FindPaneByID(id)->CalcPortFrameRect(frame));
    const Cells ring = cellsOf(frame, 4);
    for (LPane* other : panes) {
      Rect r;
      if (other->GetPaneID() == id || !other->CalcPortFrameRect(r)) continue;
      const Cells c = cellsOf(r, 0);
      const bool apart = c.right <= ring.left || ring.right <= c.left || c.bottom <= ring.top || ring.bottom <= c.top;
      EXPECT_TRUE(apart) << "field " << id << "'s ring covers pane " << other->GetPaneID() << " at " << r.left << ","
                         << r.top;
    }
  }
}
