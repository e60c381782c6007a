// The block range dialog driven by keys, its updater, the key trackers, the
// string-list alerts and the event yield.
#include <gtest/gtest.h>

#include <memory>

#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXKeyTrackers.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "platform/events/EventModifiers.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"

namespace {

constexpr UInt8 kBackspace = 8, kTab = 9, kReturn = 13, kEscape = 27;

class EditorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterToolkitClasses();
    URegistrar::RegisterClass<QX64SmartField>(QX64SmartField::class_ID);
    URegistrar::RegisterClass<QX64SmartCaption>(QX64SmartCaption::class_ID);
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) fSession.Key(UInt8(*c), 0);
  }

  uitest::Session fSession;
  LApplication* fApp = nullptr;
};

TEST_F(EditorDialogs, AFirstBlockAboveTheLastMovesTheLast) {
  UInt64 first = 10, last = 20;
  Type("30");
  fSession.Key(kTab, 0x30);     // the first field is taken: the last becomes 31
  fSession.Key(kReturn, 0x24);  // OK
  ASSERT_TRUE(QXMiscDialogs::AskBlockRange(fApp, first, last, 1000, false));
  EXPECT_EQ(first, 30u);
  EXPECT_EQ(last, 31u);
}

TEST_F(EditorDialogs, TheRangeStaysInsideTheMaximumAndCancelChangesNothing) {
  UInt64 first = 5, last = 6;
  // 999 fits; 1001 is past the maximum: the field shows 0 again with a beep.
  Type("999");
  fSession.Key(kTab, 0x30);
  Type("1001");
  fSession.Key(kReturn, 0x24);
  const UInt32 beeps = fSession.Beeps();
  ASSERT_TRUE(QXMiscDialogs::AskBlockRange(fApp, first, last, 1000, true));
  EXPECT_EQ(first, 999u);
  EXPECT_EQ(last, 1000u) << "moved to first + 1 when the first was taken";
  EXPECT_GT(fSession.Beeps(), beeps);

  first = 5;
  last = 6;
  Type("7");
  fSession.Key(kEscape, 0x35);
  EXPECT_FALSE(QXMiscDialogs::AskBlockRange(fApp, first, last, 1000, false));
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(last, 6u);
}

TEST_F(EditorDialogs, ALastBelowTheFirstKeepsTheDialogOpen) {
  UInt64 first = 0, last = 0;
  // The first block 31 moves the last to 32; the last then typed as 10
  // disables OK: Return leaves the dialog open, and Escape ends it with
  // nothing changed.
  Type("31");
  fSession.Key(kTab, 0x30);
  fSession.Key(kBackspace, 0x33);
  fSession.Key(kBackspace, 0x33);
  Type("10");
  fSession.Key(kReturn, 0x24);
  fSession.Key(kEscape, 0x35);
  EXPECT_FALSE(QXMiscDialogs::AskBlockRange(fApp, first, last, ~0ull, true));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 0u);

  // Blocks past 2^32, up to the last one of 64 bits.
  Type("4886718345");
  fSession.Key(kTab, 0x30);
  for (int i = 0; i < 10; ++i) fSession.Key(kBackspace, 0x33);  // the last shows 4886718346
  Type("18446744073709551615");
  fSession.Key(kReturn, 0x24);
  ASSERT_TRUE(QXMiscDialogs::AskBlockRange(fApp, first, last, ~0ull, true));
  EXPECT_EQ(first, 4886718345ull);
  EXPECT_EQ(last, ~0ull);
}

TEST_F(EditorDialogs, TheUpdaterKeepsOKForARangeInOrder) {
  std::unique_ptr<LWindow> dialog(LWindow::CreateWindow(kQXBlockRangeDialogID, fApp));
  ASSERT_NE(dialog, nullptr);
  auto* from = dynamic_cast<QX64SmartField*>(dialog->FindPaneByID(kQXRangeFirstPane));
  auto* to = dynamic_cast<QX64SmartField*>(dialog->FindPaneByID(kQXRangeLastPane));
  auto* ok = dynamic_cast<LControl*>(dialog->FindPaneByID(kQXRangeOKPane));
  ASSERT_TRUE(from && to && ok);
  QXMiscDialogs::QXSelectDialogUpdaterListener updater(dialog.get());
  from->SetRange(0, ~0ull);
  to->SetRange(0, 100);
  from->SetValue64(10);
  to->SetValue64(20);
  // A last block typed below the first.
  to->SetText(reinterpret_cast<ConstStr255Param>("\x01" "5"));
  updater.ListenToMessage(msg_QXKeyPressed, to);
  EXPECT_FALSE(ok->IsEnabled());
  to->SetText(reinterpret_cast<ConstStr255Param>("\x02" "10"));
  updater.ListenToMessage(kQXRangeLastPane, to);
  EXPECT_TRUE(ok->IsEnabled());
  // The first block at the last field's maximum: first + 1 does not fit, first does.
  from->SetValue64(100);
  updater.ListenToMessage(kQXRangeFirstPane, from);
  EXPECT_EQ(to->GetValue64(), 100u);
  EXPECT_TRUE(ok->IsEnabled());
  // And at the top of 64 bits first + 1 does not wrap to 0.
  to->SetRange(0, ~0ull);
  to->SetValue64(3);
  from->SetValue64(~0ull);
  updater.ListenToMessage(kQXRangeFirstPane, from);
  EXPECT_EQ(to->GetValue64(), ~0ull);
  // A layout without the fields is refused.
  std::unique_ptr<LWindow> other(LWindow::CreateWindow(141, fApp));
  ASSERT_NE(other, nullptr);
  EXPECT_THROW(QXMiscDialogs::QXSelectDialogUpdaterListener bad(other.get()), ToolboxException);
}

TEST_F(EditorDialogs, KeyTrackersSeeTheKeyAsTheOutermostScopeBegan) {
  ClearKeyboardState();
  EXPECT_FALSE(StOptionKeyTracker::IsDown());
  SetKeyHeld(58, true);
  {
    StOptionKeyTracker outer;
    EXPECT_TRUE(StOptionKeyTracker::IsDown());
    SetKeyHeld(58, false);
    {
      StOptionKeyTracker inner;
      EXPECT_TRUE(StOptionKeyTracker::IsDown()) << "sampled when the outer scope began";
    }
    EXPECT_TRUE(StOptionKeyTracker::IsDown());
    StCommandKeyTracker command;
    EXPECT_FALSE(StCommandKeyTracker::IsDown());
  }
  EXPECT_FALSE(StOptionKeyTracker::IsDown());
  SetKeyHeld(55, true);
  EXPECT_TRUE(IsKeyPressed(55));
  EXPECT_FALSE(IsKeyPressed(58));
  EXPECT_FALSE(IsKeyPressed(200));
  ClearKeyboardState();
}

TEST_F(EditorDialogs, StringListAlertsAndTheLargePasteQuestion) {
  // Nobody answers: the cancel item, else the default.
  EXPECT_TRUE(ShowStringListAlert(0, 2001, 13, true));    // OK only
  EXPECT_FALSE(ShowStringListAlert(2, 2001, 13, false));  // OK and Cancel: Cancel
  EXPECT_FALSE(ShowStringListAlert(3, 2001, 13, true));   // no such kind: nothing shown
  std::string shown;
  SetModalDialogShownHook([&](DialogRef d) { shown = DialogText(d); });
  EXPECT_TRUE(ShowStringListAlert(1, 2001, 13, true));
  EXPECT_NE(shown.find("No disks were found."), std::string::npos) << shown;
  shown.clear();
  EXPECT_FALSE(ConfirmLargePaste()) << "an unanswered question pastes nothing";
  EXPECT_NE(shown.find("Paste all of it"), std::string::npos) << shown;
  SetModalDialogShownHook(nullptr);
}

TEST_F(EditorDialogs, TheYieldWaitsForItsDeadline) {
  ResetYieldDeadline();
  EXPECT_TRUE(YieldToEventsEvery(15));  // the first call yields
  EXPECT_FALSE(YieldToEventsEvery(15));
  fSession.AdvanceTicks(14);
  EXPECT_FALSE(YieldToEventsEvery(15));
  fSession.AdvanceTicks(2);
  EXPECT_TRUE(YieldToEventsEvery(60));
  fSession.AdvanceTicks(59);
  EXPECT_FALSE(YieldToEventsEvery(60));
}

}  // namespace

// A write that fails says what failed and why, in words, with the number
// beside them; an error without words of its own says its cause is not
// known rather than repeating the number.
TEST_F(EditorDialogs, AFailedWriteSaysWhyInWords) {
  struct Case {
    OSErr error;
    const char* text;
  } cases[] = {
      {-34, "The block could not be written: the disk is full (error -34)."},
      {-1302, "The block could not be written: the item is not a file (error -1302)."},
      {-9999, "The block could not be written: the cause is not known (error -9999)."},
  };
  std::string shown;
  SetModalDialogShownHook([&](DialogRef d) { shown = DialogText(d); });
  for (const Case& c : cases) {
    shown.clear();
    ShowWriteFailedAlert(reinterpret_cast<ConstStr255Param>("\x09The block"), c.error);
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
  }
  SetModalDialogShownHook(nullptr);
}
