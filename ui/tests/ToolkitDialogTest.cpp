/*
 * A dialog built from text resources is driven by keystrokes, messages, focus changes and a
 * handler's loop, and the tests compare what was heard. TestDialog, TestField and Above all append
 * to the one log behind Events(), so a test clears it just before the step it measures and then
 * compares the whole log, which also catches extra calls. SetUp must register the two test classes
 * before a layout is built, as the layout names them. Window placements go to a map in memory,
 * where a later dialog can find them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/ZBusyCursor.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZDialogBox.h"
#include "ui/ZEditField.h"
#include "ui/ZStDialogHandler.h"

namespace {

using Log = std::vector<std::string>;

// A modal dialog: OK (1) and Cancel (2) push buttons, a bevel button (3)
// that also says OK, and two fields (10, 11) in a tab group.
const char kResources[] = R"(
resource 'WIND' 500 { bounds { 64, 40, 224, 360 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'PPob' 500 {
  dopl 'TDlg'
  object 'Zdlg' { windID 500 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 1 int32 2 } }
  begin
    object 'push' { paneID 1 width 64 height 16 left 16 top 128 valueMessage 900 title "OK" }
    object 'push' { paneID 2 width 64 height 16 left 96 top 128 valueMessage 901 title "Cancel" }
    object 'bbut' { paneID 3 width 64 height 16 left 176 top 128 valueMessage 900 title "Go" }
    object 'tabg' {}
    begin
      dopl 'TFld'
      object 'Zedt' { paneID 10 width 80 height 16 left 16 top 16 maxChars 10 extra { int32 0 } }
      dopl 'TFld'
      object 'Zedt' { paneID 11 width 80 height 16 left 16 top 48 maxChars 10 extra { int32 0 } }
    end
  end
}
resource 'acur' 128 { frames { 1000 } }
data 'CURS' 1000 { hex "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" }
)";

Log& Events() {
  static Log log;
  return log;
}

// Keyed by window ID and independent of any dialog, so a placement saved by one dialog is still
// there for the next one built from the same window.
std::map<ResIDT, std::vector<UInt8>>& Placements() {
  static std::map<ResIDT, std::vector<UInt8>> kept;
  return kept;
}

// The dialog tells its OK and Cancel (and, when passOn is set, closes as
// the base does), and keeps its placement in memory.
class TestDialog : public ZDialogBox {
 public:
  explicit TestDialog(LStream* stream) : ZDialogBox(stream) {}
  void OnOK() override {
    Events().push_back("ok");
    // While passOn is false the base does not hear of the OK, so the dialog stays open and can
    // take several messages in one test.
    if (passOn) ZDialogBox::OnOK();
  }
  void OnCancel() override {
    Events().push_back("cancel");
    if (passOn) ZDialogBox::OnCancel();
  }
  void DoClose() override {
    Events().push_back("close");
    ZDialogBox::DoClose();
  }
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    Placements()[windID].assign(block, block + size);
  }
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    auto kept = Placements().find(windID);
    // False tells the caller that nothing was stored for this window, and leaves outBlock and
    // ioSize as they were.
    if (kept == Placements().end()) return false;
    // ioSize comes in as the room in outBlock and goes out as the number of bytes copied; the
    // smaller of room and stored size keeps the copy inside both.
    ioSize = std::min<UInt32>(ioSize, UInt32(kept->second.size()));
    std::copy_n(kept->second.begin(), ioSize, outBlock);
    return true;
  }
  // Static, so that a test can set it before a handler builds the dialog. It outlasts the test,
  // which is why SetUp sets it back.
  static inline bool passOn = false;
};

// A field whose input is valid or not, as the test says.
class TestField : public ZEditField {
 public:
  explicit TestField(LStream* stream) : ZEditField(stream) {}
  Boolean ValidateInput() override {
    // Logged before the answer is given, so a refusal leaves a trace as well as an acceptance.
    Events().push_back("validate " + std::to_string(GetPaneID()));
    return valid;
  }
  bool valid = true;
};

// The commander above the dialog: it enables every command and keeps the
// keys that reach it.
class Above : public LCommander {
 public:
  Boolean HandleKeyPress(const EventRecord& key) override {
    // The mask keeps the low byte, the character, and drops the key code: Escape is logged as
    // "passed 27".
    Events().push_back("passed " + std::to_string(key.message & charCodeMask));
    return true;
  }
  // Since everything is enabled up here, a command that comes back disabled was disabled by the
  // dialog.
  void FindCommandStatus(CommandT, Boolean& outEnabled, Boolean&, UInt16&, StringPtr) override { outEnabled = true; }
};

EventRecord Keystroke(UInt8 ch, UInt8 keyCode, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = keyDown;
  // The character goes in the low byte and the key code in the byte above it: Return, 13 with key
  // code 0x24, gives 0x240D.
  e.message = (UInt32(keyCode) << 8) | ch;
  e.modifiers = modifiers;
  return e;
}

class ToolkitDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log, the placements and passOn are statics that survive from test to test, so each test
    // has to start by resetting them.
    Events().clear();
    Placements().clear();
    TestDialog::passOn = false;
    RegisterToolkitClasses();
    // The 'dopl' entries in the layout carry these IDs, and have the test classes built where the
    // plain dialog and fields would be.
    URegistrar::RegisterClass<TestDialog>(FourCC("TDlg"));
    URegistrar::RegisterClass<TestField>(FourCC("TFld"));
    fSession.UseResources(kResources);
  }
  void TearDown() override {
    // A test may end with fAbove as the target; it is let go here, before the fixture's members
    // are destroyed.
    LCommander::SwitchTarget(nullptr);
    Events().clear();
  }
  TestDialog* Make(LCommander* super) {
    auto* dialog = dynamic_cast<TestDialog*>(LWindow::CreateWindow(500, super));
    // An ASSERT needs a function returning void, so a failure is only recorded here and the null
    // pointer goes back to the caller.
    EXPECT_NE(nullptr, dialog);
    if (dialog) dialog->Activate();  // controls act only when active
    return dialog;
  }
  static TestField* Field(LView* dialog, PaneIDT id) { return dynamic_cast<TestField*>(dialog->FindPaneByID(id)); }
  static LPushButton* Push(LView* dialog, PaneIDT id) {
    return dynamic_cast<LPushButton*>(dialog->FindPaneByID(id));
  }

  uitest::Session fSession;
  Above fAbove;
};

TEST_F(ToolkitDialog, ReturnEnterEscapeAndCommandPeriodPressTheButtons) {
  enum class Buttons { present, missing, disabled };
  const EventRecord kReturn = Keystroke(13, 0x24), kEnter = Keystroke(3, 0x4C), kEscape = Keystroke(27, 0x35),
                    kShiftEscape = Keystroke(27, 0x35, shiftKey), kCommandPeriod = Keystroke('.', 0x2F, cmdKey);
  // heard is the complete log for the key: "ok" or "cancel" when a button acted, "passed" and the
  // character code when the key went up to fAbove, and nothing when it was swallowed. The period
  // is character 46. Shift-Escape goes up even though the Cancel button is there.
  struct Case {
    Buttons buttons;
    const char* name;
    EventRecord key;
    Log heard;
  } cases[] = {
      {Buttons::present, "Return", kReturn, {"ok"}},
      {Buttons::present, "Enter", kEnter, {"ok"}},
      {Buttons::present, "Escape", kEscape, {"cancel"}},
      {Buttons::present, "Shift-Escape", kShiftEscape, {"passed 27"}},
      {Buttons::present, "Command-period", kCommandPeriod, {"cancel"}},
      {Buttons::missing, "Return", kReturn, {"passed 13"}},
      {Buttons::missing, "Escape", kEscape, {"passed 27"}},
      {Buttons::missing, "Command-period", kCommandPeriod, {"passed 46"}},
      // A disabled button swallows its key without acting.
      {Buttons::disabled, "Return", kReturn, {}},
      {Buttons::disabled, "Enter", kEnter, {}},
      {Buttons::disabled, "Escape", kEscape, {}},
      {Buttons::disabled, "Command-period", kCommandPeriod, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with the buttons " +
                 (c.buttons == Buttons::present ? "present" : c.buttons == Buttons::missing ? "missing" : "disabled"));
    TestDialog* dialog = Make(&fAbove);
    if (c.buttons == Buttons::missing) {
      // No pane in the layout has the ID 98 or 99, so the dialog looks for its buttons and finds
      // none.
      dialog->SetDefaultButtonID(98);
      dialog->SetCancelButtonID(99);
    } else if (c.buttons == Buttons::disabled) {
      dialog->DisableDefaultButton();
      dialog->FindPaneByID(2)->Disable();
    }
    // Whatever was logged while building and preparing the dialog does not belong to the key.
    Events().clear();
    // True in every row: fAbove accepts any key it gets, and a disabled button still uses up its
    // key. Only the log tells these apart.
    EXPECT_TRUE(dialog->ProcessKeyPress(c.key));
    EXPECT_EQ(c.heard, Events());
    // The changed IDs and disabled buttons stay with the dialog, so each row builds its own.
    delete dialog;
  }
}

TEST_F(ToolkitDialog, TheDefaultMarkingFollowsTheDefaultButton) {
  TestDialog* dialog = Make(&fAbove);
  // 1 and 2 are the two int32 values at the end of the dialog's data in the layout.
  EXPECT_EQ(1, dialog->GetDefaultButtonID());
  EXPECT_EQ(2, dialog->GetCancelButtonID());
  EXPECT_TRUE(Push(dialog, 1)->IsDefaultButton()) << "marked when the dialog is built";
  EXPECT_FALSE(Push(dialog, 2)->IsDefaultButton());
  dialog->SetDefaultButtonID(1);
  EXPECT_TRUE(Push(dialog, 1)->IsDefaultButton()) << "the same ID changes nothing";
  // Button 2 is now both the default and the Cancel button, and the marking has to move with the
  // ID: off the old button, onto the new one.
  dialog->SetDefaultButtonID(2);
  EXPECT_FALSE(Push(dialog, 1)->IsDefaultButton());
  EXPECT_TRUE(Push(dialog, 2)->IsDefaultButton());
  // A bevel button is pressed by Return but shows no marking; the push
  // button before it loses its own.
  dialog->SetDefaultButtonID(3);
  EXPECT_FALSE(Push(dialog, 2)->IsDefaultButton());
  Events().clear();
  EXPECT_TRUE(dialog->ProcessKeyPress(Keystroke(13, 0x24)));
  // Button 3 sends 900 as its value message, the same as button 1, so "ok" shows that Return
  // pressed the bevel button.
  EXPECT_EQ(Log{"ok"}, Events());
  delete dialog;
}

TEST_F(ToolkitDialog, AModalDialogDisablesEveryCommandButTheFirst) {
  TestDialog* dialog = Make(&fAbove);
  struct Case {
    bool modal;
    CommandT command;
    bool enabled;
  } cases[] = {{true, 1, true}, {true, 2, false}, {true, 5000, false}, {false, 1, true}, {false, 5000, true}};
  // One dialog serves all rows, with the attribute switched between them. Command 5000 shows the
  // difference: off while modal, left to fAbove and so on while modeless.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + (c.modal ? " modal" : " modeless"));
    if (c.modal) dialog->SetAttribute(windAttr_Modal);
    else dialog->ClearAttribute(windAttr_Modal);
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
    // check.
    Boolean enabled = !c.enabled, usesMark = false;
    UInt16 mark = 0;
    dialog->ProcessCommandStatus(c.command, enabled, usesMark, mark, nullptr);
    EXPECT_EQ(c.enabled, enabled);
  }
  delete dialog;
}

TEST_F(ToolkitDialog, OKWaitsForTheCurrentFieldToValidate) {
  TestDialog* dialog = Make(&fAbove);
  TestField* first = Field(dialog, 10);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(LCommander::SwitchTarget(first));
  first->valid = false;
  Events().clear();
  // The message is handed straight to the dialog, with no button involved, so the log holds just
  // what the dialog does with an OK.
  dialog->ListenToMessage(msg_OK, nullptr);
  EXPECT_EQ(Log{"validate 10"}, Events()) << "refused: no OnOK";
  first->valid = true;
  Events().clear();
  dialog->ListenToMessage(msg_OK, nullptr);
  EXPECT_EQ((Log{"validate 10", "ok"}), Events());
  // Cancel asks no field; other messages do nothing.
  first->valid = false;
  Events().clear();
  dialog->ListenToMessage(msg_Cancel, nullptr);
  // 950 is not the value message of any button in the layout.
  dialog->ListenToMessage(950, nullptr);
  // The field is invalid at this point, so the missing "validate 10" shows that Cancel went
  // through without asking it.
  EXPECT_EQ(Log{"cancel"}, Events());
  delete dialog;
}

TEST_F(ToolkitDialog, TheFocusStaysInAFieldThatDoesNotValidate) {
  TestDialog* dialog = Make(&fAbove);
  TestField* first = Field(dialog, 10);
  TestField* second = Field(dialog, 11);
  ASSERT_TRUE(LCommander::SwitchTarget(first));
  first->valid = false;
  EXPECT_FALSE(LCommander::SwitchTarget(second)) << "within the dialog";
  // A refused switch must leave the target where it was, not at the dialog or at nothing.
  EXPECT_EQ(first, LCommander::GetTarget());
  Events().clear();
  EXPECT_TRUE(LCommander::SwitchTarget(&fAbove)) << "out of the dialog: not the dialog's to refuse";
  // The empty log shows that the invalid field was not even asked when the focus left the dialog.
  EXPECT_EQ(Log{}, Events());
  // Off duty, the dialog validates the end of its latent chain.
  EXPECT_FALSE(dialog->ValidateCurrentTarget());
  first->valid = true;
  EXPECT_TRUE(dialog->ValidateCurrentTarget());
  // The target is still outside the dialog; it has to return to the first field before a move
  // between the two fields can be tried.
  ASSERT_TRUE(LCommander::SwitchTarget(first));
  EXPECT_TRUE(LCommander::SwitchTarget(second));
  delete dialog;
}

TEST_F(ToolkitDialog, ReturnInAFieldReachesTheDefaultButton) {
  LApplication* app = fSession.MakeApplication();
  // The application is the dialog's supercommander here, so keys can come in through the event
  // loop instead of a direct call.
  TestDialog* dialog = Make(app);
  fSession.RunUntilIdle();
  TestField* first = Field(dialog, 10);
  ASSERT_TRUE(LCommander::SwitchTarget(first));
  // The refusal comes first because it leaves the dialog open and the focus in the field. With
  // passOn false the accepted OK does not close the dialog either, so it can be deleted below.
  for (bool valid : {false, true}) {
    first->valid = valid;
    Events().clear();
    fSession.Key(13, 0x24);
    fSession.RunUntilIdle();
    EXPECT_EQ(valid ? (Log{"validate 10", "ok"}) : Log{"validate 10"}, Events());
  }
  delete dialog;
}

TEST_F(ToolkitDialog, TheHandlerClosesItsDialogThroughDoClose) {
  LApplication* app = fSession.MakeApplication();
  // Declared outside the block but not to be followed after it, as the handler's end deletes the
  // dialog; from there on only the log and the target are read.
  TestDialog* dialog = nullptr;
  {
    ZStDialogHandler handler(500, app);
    dialog = dynamic_cast<TestDialog*>(handler.GetDialog());
    ASSERT_NE(nullptr, dialog);
    handler.ShowDialogNow();
    EXPECT_TRUE(dialog->IsVisible());
    // Clearing last leaves in the log only what the handler's destructor causes.
    Events().clear();
  }
  EXPECT_EQ(Log{"close"}, Events());
  EXPECT_EQ(app, LCommander::GetTarget()) << "the dialog is gone";
}

TEST_F(ToolkitDialog, ALayoutCutShortBuildsNoDialog) {
  // The dialog alone with its IDs, and with a page alias attached.
  const std::vector<UInt8> whole = uitest::CompileResource(R"(
resource 'PPob' 600 {
  object 'Zdlg' { windID 500 extra { int8 0 int8 0 int32 1 int32 2 } }
  begin
    object 'DPgA' { message 0x53506773 executeHost true ownedByHost true extra { int16 2001 } }
  end
})", FourCC("PPob"), 600);
  ASSERT_FALSE(whole.empty());
  std::unique_ptr<LWindow> built(LWindow::CreateWindow(whole.data(), whole.size(), &fAbove));
  auto* dialog = dynamic_cast<ZDialogBox*>(built.get());
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(1, dialog->GetDefaultButtonID());
  EXPECT_EQ(2, dialog->GetCancelButtonID());
  // The complete window is deleted before the short ones are tried.
  built.reset();
  // Cut anywhere before the closing record: an error, never a read past the data.
  for (size_t cut = 0; cut + 4 < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The part is copied into its own buffer of exactly that size. A read past the end would then
    // leave the allocation, and not quietly find the rest of the complete layout.
    std::vector<UInt8> part(whole.begin(), whole.begin() + cut);
    // The delete matters only when nothing is thrown: the window is then released and the check
    // fails.
    EXPECT_ANY_THROW(delete LWindow::CreateWindow(part.data(), part.size(), &fAbove));
  }
}

TEST_F(ToolkitDialog, AHandlersDialogReopensWhereItWasClosed) {
  LApplication* app = fSession.MakeApplication();
  // The base has to get the OK here, since it is the base that hides the dialog and lets the loop
  // hear msg_OK.
  TestDialog::passOn = true;
  // Top, left, bottom, right: 160 high and 320 wide, the size window 500 already has, so only the
  // position changes.
  const Rect moved{208, 296, 368, 616};
  {
    ZStDialogHandler handler(500, app);
    LWindow* dialog = handler.GetDialog();
    dialog->DoSetBounds(moved);
    StDeletionWatch watch(dialog);
    // OK inside the loop: the dialog's own close is refused (it hides), and
    // the loop hears OK.
    fSession.Key(13, 0x24);
    MessageT heard = msg_Nothing;
    // Ten steps at most, so an OK that never arrives fails the test and does not hang it.
    for (int step = 0; step < 10 && heard == msg_Nothing; ++step) heard = handler.DoDialog();
    EXPECT_EQ(MessageT(msg_OK), heard);
    ASSERT_FALSE(watch.Gone());
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_TRUE(Placements().empty()) << "nothing stored before the handler ends";
  }
  // Checked before the map is indexed, because operator[] would add an empty entry for a missing
  // ID.
  ASSERT_EQ(1u, Placements().count(500));
  // The four sides as big-endian 16-bit values: 296 is 1 * 256 + 40, 368 is 1 * 256 + 112 and 616
  // is 2 * 256 + 104.
  EXPECT_EQ((std::vector<UInt8>{0, 208, 1, 40, 1, 112, 2, 104}), Placements()[500]);
  ZStDialogHandler again(500, app);
  Rect bounds;
  again.GetDialog()->GetGlobalBounds(bounds);
  EXPECT_EQ(moved.top, bounds.top);
  EXPECT_EQ(moved.left, bounds.left);
  EXPECT_EQ(moved.bottom, bounds.bottom);
  EXPECT_EQ(moved.right, bounds.right);
}

TEST_F(ToolkitDialog, TheHandlerLeavesASpinningBusyCursorAlone) {
  LApplication* app = fSession.MakeApplication();
  ZStDialogHandler handler(500, app);
  EventRecord moved{};
  moved.what = osEvt;
  // For an osEvt the high byte of the message says which kind it is, hence the shift by 24.
  moved.message = UInt32(mouseMovedMessage) << 24;
  moved.where = Point{4, 4};  // in the menu bar: the arrow, when anything
  {
    ZBusyCursor busy(128, false, 5);
    ASSERT_TRUE(ZBusyCursor::IsSpinning());
    const Cursor* shown = ShownCursor();
    const UInt32 changes = CursorChangeCount();
    handler.AdjustCursor(moved);
    EXPECT_EQ(shown, ShownCursor());
    // An equal pointer alone would miss a cursor that was changed and put back; the unchanged
    // count rules that out.
    EXPECT_EQ(changes, CursorChangeCount());
  }
  CursHandle other = GetCursor(1000);
  ASSERT_NE(nullptr, other);
  // Another cursor is put up first, so that the arrow found afterwards must have been set by
  // AdjustCursor.
  SetCursor(*other);
  handler.AdjustCursor(moved);
  EXPECT_EQ(nullptr, ShownCursor()) << "without a busy cursor, the arrow";
}

}  // namespace
