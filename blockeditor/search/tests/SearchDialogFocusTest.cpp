// The Find dialog opened again after a search: the keys go where the
// highlight is, the kind's field or the kind popup, and Shift-Tab moves
// them on from there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXSearchDialogBox.h"
#include "blockeditor/search/QXSearchSpec.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/search/tests/SearchHitWindow.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/io/ZHandleIO.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

// Every control of the view and its subviews that shows the focus mark.
void CollectFocused(const LView* view, std::vector<LControlPane*>& out) {
  for (LPane* pane : view->GetSubPanes()) {
    if (auto* control = dynamic_cast<LControlPane*>(pane); control && control->HasKeyFocus()) out.push_back(control);
    if (auto* sub = dynamic_cast<LView*>(pane)) CollectFocused(sub, out);
  }
}

constexpr UInt8 kNeedle[] = {6, 'n', 'e', 'e', 'd', 'l', 'e'};

class SearchDialogFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(editortest::ProgramResourceText());
    fSession.MakeApplication();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    InstallBlockIteratorMakers();
    SetModalDialogShownHook([this](DialogRef) { ++fAlerts; });
    // 64 sectors of zeros.
    fStore = new ZHandleIO(64 * 512);
    ASSERT_EQ(fStore->SetLength(64 * 512), noErr);
    fView = std::make_unique<QXLogicalDiskIO>(fStore);
    fWindow.SetIO(fView.get());
    fWindow.commander = LApplication::GetApplication();
  }
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    fWindow.ReleaseSearch();
    fView.reset();
    fStore->Release();
  }

  QXSearchDialogBox* Open() {
    fWindow.ObeyCommand(kQXCmdFind);
    fSession.RunUntilIdle();
    return fWindow.GetSearchDialog();
  }

  // Where the keys go: a field of the dialog, or its window with at most
  // one control marked, and the mark drawn only where the keys go.
  void ExpectKeysAt(QXSearchDialogBox* dialog, PaneIDT expected, const std::string& when) {
    LWindow* window = dialog->GetWindow();
    LPane* pane = window->FindPaneByID(expected);
    ASSERT_NE(pane, nullptr);
    std::vector<LControlPane*> focused;
    CollectFocused(window, focused);
    if (auto* field = dynamic_cast<LCommander*>(pane)) {
      EXPECT_EQ(LCommander::GetTarget(), field) << when << ": the field takes the keys";
      EXPECT_TRUE(focused.empty()) << when << ": no control shows the mark beside a field";
      return;
    }
    EXPECT_EQ(LCommander::GetTarget(), window) << when << ": the window takes the keys";
    ASSERT_EQ(focused.size(), 1u) << when << ": one control shows the mark";
    EXPECT_EQ(focused.front(), pane) << when;
    EXPECT_TRUE(focused.front()->TakesKeyFocus()) << when << ": the marked control takes keys";
  }

  // Shift-Tab moves the keys on from where they are, marked there only.
  void ExpectShiftTabMoves(LWindow* window) {
    LCommander* target = LCommander::GetTarget();
    LControlPane* before = window->GetKeyFocusControl();
    fSession.Key(kTabCharCode, 0x30, shiftKey);
    fSession.RunUntilIdle();
    std::vector<LControlPane*> focused;
    CollectFocused(window, focused);
    EXPECT_LE(focused.size(), 1u);
    EXPECT_TRUE(LCommander::GetTarget() != target || window->GetKeyFocusControl() != before)
        << "Shift-Tab acts on the focused control";
    if (focused.size() == 1) {
      EXPECT_EQ(LCommander::GetTarget(), window);
    }
  }

  uitest::Session fSession;
  ZHandleIO* fStore = nullptr;
  std::unique_ptr<QXLogicalDiskIO> fView;
  searchtest::HitWindow fWindow;
  int fAlerts = 0;
};

// Opened again after a Find (nothing found) or a Cancel, the dialog has
// the keys where its kind puts them, the mark only there, and Shift-Tab
// moves them on.
TEST_F(SearchDialogFocus, ReopenedDialogKeepsKeysWhereTheMarkIs) {
  QXSearchDialogBox* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  LWindow* window = dialog->GetWindow();
  window->FindPaneByID(kQXPaneText)->SetDescriptor(kNeedle);
  ExpectKeysAt(dialog, kQXPaneText, "first opening");
  dialog->ObeyCommand(900, nullptr);
  fSession.RunUntilIdle();
  ASSERT_FALSE(window->IsVisible());
  EXPECT_EQ(fAlerts, 1) << "nothing found";

  ASSERT_EQ(Open(), dialog) << "the window keeps its dialog";
  ExpectKeysAt(dialog, kQXPaneText, "after Find");
  // The kind without a field gives the keys to its popup.
  window->FindPaneByID(kQXPaneKind)->SetValue(kQXFindSnapshotFiles);
  fSession.RunUntilIdle();
  ExpectKeysAt(dialog, kQXPaneKind, "kind chosen");
  dialog->ObeyCommand(901, nullptr);
  fSession.RunUntilIdle();

  // Cancel put the bytes back: their field has the keys, the popup's mark
  // from before is gone.
  ASSERT_EQ(Open(), dialog);
  ExpectKeysAt(dialog, kQXPaneText, "after Cancel");
  ExpectShiftTabMoves(window);
  window->FindPaneByID(kQXPaneKind)->SetValue(kQXFindSnapshotFiles);
  fSession.RunUntilIdle();
  ExpectKeysAt(dialog, kQXPaneKind, "kind chosen again");
  ExpectShiftTabMoves(window);
  window->FindPaneByID(kQXPaneKind)->SetValue(kQXFindBytes);
  fSession.RunUntilIdle();
  ExpectKeysAt(dialog, kQXPaneText, "bytes again");
  dialog->ObeyCommand(900, nullptr);
  fSession.RunUntilIdle();

  ASSERT_EQ(Open(), dialog);
  ExpectKeysAt(dialog, kQXPaneText, "after the second Find");
  ExpectShiftTabMoves(window);
}

// Find twice by keys: the dialog comes back with the last text selected,
// so the text typed the second time replaces it instead of being added;
// the insertion point (where a terminal shows its cursor) follows it.
TEST_F(SearchDialogFocus, TheLastTextComesBackSelected) {
  QXSearchDialogBox* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  LWindow* window = dialog->GetWindow();
  auto* field = dynamic_cast<LEditField*>(window->FindPaneByID(kQXPaneText));
  ASSERT_NE(field, nullptr);
  auto shown = [&] {
    Str255 text;
    field->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(LCommander::GetTarget(), field);
    const TERec& te = **field->GetTextHandle();
    EXPECT_EQ(te.selStart, 0);
    EXPECT_EQ(te.selEnd, te.teLength) << "the whole text selected";
    for (const char c : std::string("NEEDLE-4242")) fSession.Key(UInt8(c), 0);
    fSession.RunUntilIdle();
    EXPECT_EQ(shown(), "NEEDLE-4242");
    // The insertion point a terminal's cursor stands on: in the field's
    // row, after the text typed (the field's box takes 2 pixels).
    Point at{0, 0};
    SInt16 height = 0;
    ASSERT_TRUE(FindFocusedTextCaret(&at, &height));
    const Point inPort = window->GlobalToPortPoint(at);
    Rect frame{};
    ASSERT_TRUE(field->CalcPortFrameRect(frame));
    EXPECT_TRUE(inPort.v >= frame.top && inPort.v < frame.bottom) << inPort.v << " in " << frame.top << ".." << frame.bottom;
    EXPECT_EQ(inPort.h, frame.left + 2 + 11 * 8);
    fSession.Key(kReturnCharCode, 0x24);
    fSession.RunUntilIdle();
    ASSERT_FALSE(window->IsVisible());
    EXPECT_EQ(fAlerts, round) << "nothing found";
    ASSERT_EQ(Open(), dialog);
  }
}

// Return acts where the keys are: on the focused kind popup it opens the
// popup's menu and the dialog stays, nothing searched; in the text field
// it presses Find.
TEST_F(SearchDialogFocus, ReturnOpensAFocusedPopupAndFindsFromTheField) {
  QXSearchDialogBox* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  LWindow* window = dialog->GetWindow();
  window->FindPaneByID(kQXPaneText)->SetDescriptor(kNeedle);
  window->FindPaneByID(kQXPaneKind)->SetValue(kQXFindSnapshotFiles);
  fSession.RunUntilIdle();
  ExpectKeysAt(dialog, kQXPaneKind, "kind chosen");
  int opened = 0;
  SetMenuTrackingHook([&] {
    if (!GetOpenMenus().empty()) ++opened;
  });
  fSession.Key(kReturnCharCode, 0x24);
  fSession.RunUntilIdle();
  SetMenuTrackingHook(nullptr);
  EXPECT_GT(opened, 0) << "Return opens the popup's menu";
  EXPECT_TRUE(window->IsVisible()) << "the dialog stays";
  EXPECT_EQ(fAlerts, 0) << "nothing searched";

  window->FindPaneByID(kQXPaneKind)->SetValue(kQXFindBytes);
  fSession.RunUntilIdle();
  ExpectKeysAt(dialog, kQXPaneText, "bytes again");
  fSession.Key(kReturnCharCode, 0x24);
  fSession.RunUntilIdle();
  EXPECT_FALSE(window->IsVisible()) << "Return in the field finds";
  EXPECT_EQ(fAlerts, 1) << "nothing found";
}

}  // namespace
