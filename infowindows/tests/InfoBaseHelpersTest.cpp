// The helpers around the information windows: the name field's key filter
// and class, the modal event filter and the item chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "infowindows/InfoWindows.h"
#include "infowindows/tests/InfoBaseSupport.h"
#include "platform/events/EventModifiers.h"
#include "platform/files/Files.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Navigation.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZFileEditField.h"

namespace {

// Runs the filter alone, without a field or window. The table pairs keys that share a character:
// 0x1B is an edit key with key code 0x47 but not with 0x35, so the key code decides. A colon is
// passed up with or without Shift, but with Command it counts as not printing.
TEST(InfoBaseNameField, FilterDropsColonsAndSortsTheOtherKeys) {
  struct Case {
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    EKeyStatus status;
  };
  const Case cases[] = {
      {'a', 0, 0, keyStatus_Input},
      {0x8E, 0, 0, keyStatus_Input},  // a Mac Roman letter
      {'/', 0, 0, keyStatus_Input},
      {':', 0x29, 0, keyStatus_PassUp},
      {':', 0x29, shiftKey, keyStatus_PassUp},
      {':', 0x29, cmdKey, keyStatus_NotPrinting},
      {0x08, 0x33, 0, keyStatus_TEDelete},
      {0x1C, 0x7B, 0, keyStatus_TECursor},
      {0x1F, 0x7D, 0, keyStatus_TECursor},
      {0x01, 0x73, 0, keyStatus_ExtraEdit},
      {0x7F, 0x75, 0, keyStatus_ExtraEdit},
      {0x1B, 0x47, 0, keyStatus_ExtraEdit},  // Clear
      {0x1B, 0x35, 0, keyStatus_NotPrinting},  // Escape
      {'\r', 0x24, 0, keyStatus_NotPrinting},
      {'\t', 0x30, 0, keyStatus_NotPrinting},
  };
  for (const Case& c : cases) {
    // The filter takes the character through a writable pointer, while the cases are const, so
    // each call gets a copy of its own.
    UInt8 ch = c.ch;
    // The key message holds the key code in its high byte and the character in its low one: the
    // colon is 0x293A.
    EXPECT_EQ(c.status, ZFileEditField::FileNameFilter(nullptr, UInt16(c.keyCode << 8 | c.ch), &ch, c.modifiers))
        << int(c.ch) << " " << c.modifiers;
  }
}

class InfoBaseHelpers : public infotest::InfoBaseFixture {};

// Builds the field from a layout instead of calling the filter, so the class registration, the key
// filter number in the layout and the key handling are tested together.
TEST_F(InfoBaseHelpers, RegisteredNameFieldDropsColonsWithoutABeep) {
  session.UseResources(R"(
resource 'WIND' 710 { bounds { 64, 40, 160, 360 } procID 0 visible true goAway true refCon 0 title "Name" }
resource 'PPob' 710 {
  object 'Zdlg' { windID 710 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 0 } }
  begin
    dopl 'Zfed'
    object 'Zedt' { paneID 5 width 160 height 16 left 16 top 16 maxChars 31 attributes 0x80 keyFilter 3
                    extra { int32 0 } }
  end
}
)");
  std::unique_ptr<LWindow> w(LWindow::CreateWindow(710, app));
  w->Activate();
  auto* field = dynamic_cast<ZFileEditField*>(w->FindPaneByID(5));
  ASSERT_NE(nullptr, field);
  // Typed keys go to the current command target, so the field has to be made the target before any
  // key is sent.
  LCommander::SwitchTarget(field);
  const UInt32 beeps = SysBeepCount();
  // Types a, colon, b, colon. The colon is sent with its key code 0x29 and the letters with 0;
  // only "ab" may remain, and the beep count must not move.
  for (char c : std::string("a:b:")) session.Key(UInt8(c), c == ':' ? 0x29 : 0);
  session.RunUntilIdle();
  Str255 text;
  field->GetDescriptor(text);
  EXPECT_EQ("ab", std::string(reinterpret_cast<char*>(text + 1), text[0]));
  EXPECT_EQ(beeps, SysBeepCount());
}

// Return and Enter choose item 1, Escape and Command-period item 2. Return with Command, a bare
// period and a mouse event carrying Return's message are all left unhandled.
TEST_F(InfoBaseHelpers, EventFilterMapsKeysToTheFirstTwoItems) {
  struct Case {
    EventKind what;
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    bool handled;
    DialogItemIndex item;
  };
  const Case cases[] = {
      {keyDown, '\r', 0x24, 0, true, 1},     {keyDown, 0x03, 0x4C, 0, true, 1},
      {autoKey, '\r', 0x24, 0, true, 1},     {keyDown, 0x1B, 0x35, 0, true, 2},
      {keyDown, '.', 0x2F, cmdKey, true, 2}, {keyDown, '.', 0x2F, 0, false, 0},
      {keyDown, '\r', 0x24, cmdKey, false, 0}, {keyDown, 'a', 0, 0, false, 0},
      {mouseDown, '\r', 0x24, 0, false, 0},
  };
  for (const Case& c : cases) {
    EventRecord e{};
    e.what = c.what;
    e.message = UInt32(c.keyCode) << 8 | c.ch;
    e.modifiers = c.modifiers;
    // Starts at 0 so that the unhandled cases, which expect 0, also show that the filter left the
    // item alone.
    DialogItemIndex item = 0;
    EXPECT_EQ(c.handled, bool(InfoEventFilter(nullptr, &e, &item))) << int(c.what) << " " << int(c.ch);
    EXPECT_EQ(c.item, item) << int(c.what) << " " << int(c.ch);
  }
  DialogItemIndex item = 0;
  // A null event must be answered as not handled rather than read.
  EXPECT_FALSE(InfoEventFilter(nullptr, nullptr, &item));
}

TEST_F(InfoBaseHelpers, ChooserOffersInvisibleItemsAndAnswersTheChoice) {
  testsupport::ScopedPlatformRoot root;
  const std::string folder = root.MakeDir("/home/user/Stuff");
  testsupport::WriteFile(folder + "/Plain", std::vector<UInt8>{'x'});
  testsupport::WriteFile(folder + "/Hidden", std::vector<UInt8>{'y'});
  auto refOf = [](const std::string& path) {
    FSRef ref{};
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr));
    return ref;
  };
  FSSpec hidden{};
  const FSRef hiddenRef = refOf(folder + "/Hidden");
  // The Finder info calls below take an FSSpec, so the reference is converted first.
  ASSERT_EQ(noErr, FSGetCatalogInfo(&hiddenRef, kFSCatInfoNone, nullptr, nullptr, &hidden, nullptr));
  FInfo info{};
  ASSERT_EQ(noErr, FSpGetFInfo(&hidden, &info));
  // 0x4000 is the Finder's invisible flag; it is added to the flags just read, so the others
  // survive the write.
  info.fdFlags |= 0x4000;
  ASSERT_EQ(noErr, FSpSetFInfo(&hidden, &info));

  for (const char* name : {"Plain", "Hidden"}) {
    SCOPED_TRACE(name);
    NavScriptedAnswer answer;
    answer.items.push_back(refOf(folder + "/" + name));
    // Each scripted answer stands in for one run of the dialog, so it must be queued before the
    // chooser is called.
    NavPushScriptedAnswer(answer);
    FSSpec chosen{};
    ASSERT_EQ(noErr, ChooseInfoItem(chosen));
    EXPECT_EQ(std::string(name), std::string(reinterpret_cast<char*>(chosen.name + 1), chosen.name[0]));
  }
  NavScriptedAnswer cancel;
  cancel.cancel = true;
  NavPushScriptedAnswer(cancel);
  FSSpec chosen{};
  // A value that is not zero beforehand, so the check for 0 below proves that a cancelled choice
  // clears the result.
  chosen.parID = 99;
  EXPECT_EQ(userCanceledErr, ChooseInfoItem(chosen));
  EXPECT_EQ(0, chosen.parID);
  NavClearScriptedAnswers();
}

}  // namespace
