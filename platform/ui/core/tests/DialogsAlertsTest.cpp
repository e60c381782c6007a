/*
 * Puts up classic and standard alerts, feeds them scripted keys and clicks, and checks the
 * answering item, the drawn text and the layout. A classic call makes, runs and removes its alert
 * in one go, while a standard alert is created first and then run, which disposes of it. Either
 * way the shown hook is where a test reads the drawn alert or clicks in it while it is up. Looped
 * cases share one event queue, so each empties it before posting its own input. When the input
 * runs out, the cancel item answers, or the default if there is no cancel item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"

namespace {

using namespace dialogs_test;

// Bounds are top, left, bottom, right, so alert 200 is 320 wide. Bit 3 of a stage picks the bold
// button: 21845 is 0x5555, whose lowest four bits are 0101, bit 3 clear, so item 1 is bold; 8 is
// 1000, so item 2 is. The answer tables below depend on the item order here.
const char* const kAlertSource =
    // Placed where alerts go; OK, Cancel, a text ending in a lone ^ and a
    // check box.
    "resource 'ALRT' 200 { bounds { 0, 0, 112, 320 } items 200 stages 21845 position 12298 }\n"
    "resource 'DITL' 200 {\n"
    "  button { bounds { 80, 232, 96, 296 } text \"OK\" }\n"
    "  button { bounds { 80, 144, 96, 208 } text \"Cancel\" }\n"
    "  staticText disabled { bounds { 16, 64, 48, 304 } text \"Cannot open ^0.^\" }\n"
    "  checkBox { bounds { 56, 64, 72, 240 } text \"Don't ask again\" }\n"
    "}\n"
    // Its item list is missing.
    "resource 'ALRT' 201 { bounds { 40, 40, 140, 340 } items 999 stages 0 }\n"
    // Item 2 bold (stage bit 3): Erase is the default, Keep the cancel
    // item; bounds kept as they are.
    "resource 'ALRT' 202 { bounds { 48, 64, 144, 384 } items 202 stages 8 }\n"
    "resource 'DITL' 202 {\n"
    "  button { bounds { 64, 152, 80, 216 } text \"Keep\" }\n"
    "  button { bounds { 64, 232, 80, 296 } text \"Erase\" }\n"
    "  staticText { bounds { 16, 64, 48, 304 } text \"^9^\" }\n"
    "}\n"
    // Three buttons, item 2 bold: Return and Escape both stay.
    "resource 'ALRT' 205 { bounds { 48, 64, 144, 464 } items 205 stages 8 }\n"
    "resource 'DITL' 205 {\n"
    "  button { bounds { 64, 16, 80, 136 } text \"Don't Write\" }\n"
    "  button { bounds { 64, 248, 80, 344 } text \"Stay\" }\n"
    "  button { bounds { 64, 360, 80, 448 } text \"Write\" }\n"
    "  staticText { bounds { 16, 64, 48, 448 } text \"Write?\" }\n"
    "}\n"
    // A damaged item list.
    "resource 'ALRT' 203 { bounds { 40, 40, 140, 340 } items 203 stages 0 }\n"
    "data 'DITL' 203 { hex \"0003 0000\" }\n";

using DialogsAlerts = DialogsFixture;

// A classic alert: a window of the dialog kind, placed centred a third of
// the way down, its text in the glyph plane with the parameters in.
TEST_F(DialogsAlerts, ClassicAlertShowsItsText) {
  UseResources(kAlertSource);
  // The first byte is the Pascal string's length, 9 for "Macintosh"; it must be changed along with
  // the text.
  ParamText(reinterpret_cast<ConstStr255Param>("\x09" "Macintosh"), nullptr, nullptr, nullptr);
  // Filled in by the hook, since the alert and its port are gone once StopAlert returns.
  struct Seen {
    std::string text, box, ok;
    Rect content{};
    SInt16 kind = 0;
  } seen;
  SetModalDialogShownHook([&](DialogRef d) {
    seen.text = GlyphTextInRect(GetDialogPort(d), ItemRect(d, 3));
    seen.box = GlyphTextInRect(GetDialogPort(d), ItemRect(d, 4));
    seen.ok = GlyphTextInRect(GetDialogPort(d), ItemRect(d, 1));
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &seen.content);
    seen.kind = GetWindowKind(GetDialogWindow(d));
  });
  // With headless answers on, the alert answers by itself at once, so no key is queued here.
  SetDialogHeadlessAnswers(true);
  SetDialogsEchoToStandardError(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(2, StopAlert(200, nullptr)) << "nobody answers: Cancel";
  // The echo holds the static text only, not the titles of the buttons or the check box. ^0 is
  // replaced, while the ^ at the end, with no digit after it, stays.
  EXPECT_EQ("[stop alert 200] Cannot open Macintosh.^\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("Cannot open Macintosh.^", seen.text);
  EXPECT_NE(std::string::npos, seen.box.find("Don't ask again")) << seen.box;
  // These three bytes are the UTF-8 form of U+2610, the empty ballot box.
  EXPECT_NE(std::string::npos, seen.box.find("\xE2\x98\x90")) << "the unchecked box's glyph";
  EXPECT_EQ("OK", seen.ok);
  EXPECT_EQ(dialogKind, seen.kind);
  const Rect screen = (**GetMainDevice()).gdRect;
  EXPECT_EQ(320, seen.content.right - seen.content.left);
  // The left edge sits on a multiple of 8, so the centre may be a little off. On a screen 1000
  // wide, exact centring would put the left edge at 340; moving it to 336 shifts the centre by 4.
  EXPECT_LE(std::abs((screen.left + screen.right) / 2 - (seen.content.left + seen.content.right) / 2), 8);
  EXPECT_EQ(0, seen.content.left % 8);
  EXPECT_EQ(nullptr, GetWindowList()) << "the alert is gone after it answers";
}

// Classic alerts answered by script: keys, a click on the check box, and
// nobody; the bold item of the stage is the default.
TEST_F(DialogsAlerts, ClassicAlertAnswers) {
  UseResources(kAlertSource);
  using AlertCall = DialogItemIndex (*)(SInt16, ModalFilterUPP);
  // In keys, '.' is posted as Command-period and 'E' as Shift-Escape. A click of 0 means no click;
  // otherwise it is the item to click. An answer of -1 means that no alert could be shown.
  struct Case {
    const char* name;
    AlertCall call;
    SInt16 id;
    const char* keys;
    DialogItemIndex click;
    DialogItemIndex answer;
  } cases[] = {
      {"Return", StopAlert, 200, "\r", 0, 1},
      {"Escape", NoteAlert, 200, "\x1b", 0, 2},
      {"Command-period", CautionAlert, 200, ".", 0, 2},
      {"Shift-Escape is no cancel", Alert, 200, "E", 0, 2},  // then nobody: Cancel
      {"check box", Alert, 200, "", 4, 4},
      {"bold item 2: Return", Alert, 202, "\r", 0, 2},
      {"bold item 2: Escape", Alert, 202, "\x1b", 0, 1},
      {"bold item 2: nobody", Alert, 202, "", 0, 1},
      {"three buttons, item 2 bold: Return", CautionAlert, 205, "\r", 0, 2},
      {"three buttons, item 2 bold: Escape", CautionAlert, 205, "\x1b", 0, 2},
      {"three buttons, item 2 bold: Command-period", CautionAlert, 205, ".", 0, 2},
      {"three buttons: a click on item 1", CautionAlert, 205, "", 1, 1},
      {"missing item list: a plain alert", StopAlert, 201, "\r", 0, 1},
      {"damaged item list: a plain alert", StopAlert, 203, "\x1b", 0, 1},
      {"no such alert", StopAlert, 204, "", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys left over from one case would otherwise answer the next one.
    ResetEventQueue();
    PostKeys(c.keys);
    if (c.click) {
      // The click is posted from the hook because the item has no place on the screen until the
      // call has built the alert.
      SetModalDialogShownHook([&](DialogRef d) { Click(ItemCentre(d, c.click)); });
    } else {
      // Drops the hook of an earlier click case, which would click again in this alert.
      SetModalDialogShownHook(nullptr);
    }
    // Any enabled item ends a classic alert, so the check box answers 4 here, whereas in a
    // standard alert it only changes state.
    EXPECT_EQ(c.answer, c.call(c.id, nullptr));
    EXPECT_EQ(nullptr, GetWindowList());
  }
}

// Without a usable item list the alert shows the parameter texts.
TEST_F(DialogsAlerts, PlainAlertShowsTheParameters) {
  UseResources(kAlertSource);
  // Parameters 0 and 2 are set and 1 and 3 left out. The expected "one ^0!" shows the set ones
  // joined by one space, the empty ones leaving no gap, and the "^0" inside a parameter not
  // replaced in turn.
  ParamText(reinterpret_cast<ConstStr255Param>("\x03" "one"), nullptr, reinterpret_cast<ConstStr255Param>("\x03" "^0!"),
            nullptr);
  std::string text;
  SetModalDialogShownHook([&](DialogRef d) { text = DialogText(d); });
  EXPECT_EQ(1, StopAlert(201, nullptr));
  EXPECT_EQ("one ^0!", text);
}

// Standard alerts of one to three buttons answered by Return, Escape,
// Command-period, a click and nobody.
TEST_F(DialogsAlerts, StandardAlertAnswers) {
  CFStringRef save = CFStringCreateWithCString(nullptr, "Save", kCFStringEncodingMacRoman);
  // A cancelButton of 0 means there is none. In the one-button rows Escape and Command-period are
  // then ignored, and the 1 comes from the default answering once the queue is empty.
  struct Case {
    const char* name;
    int buttons;
    SInt16 defaultButton, cancelButton;
    const char* keys;
    DialogItemIndex click;
    DialogItemIndex answer;
  } cases[] = {
      {"one: Return", 1, 1, 0, "\r", 0, 1},
      {"one: Escape does nothing", 1, 1, 0, "\x1b", 0, 1},
      {"one: Command-period does nothing", 1, 1, 0, ".", 0, 1},
      {"two: Return", 2, 1, 2, "\r", 0, 1},
      {"two: Escape", 2, 1, 2, "\x1b", 0, 2},
      {"two: Command-period", 2, 1, 2, ".", 0, 2},
      {"two: nobody", 2, 1, 2, "", 0, 2},
      {"two, Cancel the default: Return", 2, 2, 1, "\r", 0, 2},
      {"two, Cancel the default: Escape", 2, 2, 1, "\x1b", 0, 1},
      {"three: Return", 3, 1, 2, "\r", 0, 1},
      {"three: Escape", 3, 1, 2, "\x1b", 0, 2},
      {"three: Command-period", 3, 1, 2, ".", 0, 2},
      {"three: the other button", 3, 1, 2, "", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventQueue();
    PostKeys(c.keys);
    AlertStdCFStringAlertParamRec param;
    // Fills the whole record, so it has to come before the fields set below; param is not
    // initialized by its declaration.
    ASSERT_EQ(noErr, GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne));
    param.defaultText = save;
    // Asks for the standard title of that button, expected below as "Cancel" here and "Don't Save"
    // for the other button. Left null, the button is not shown.
    if (c.buttons >= 2) param.cancelText = kAlertDefaultCFText;
    if (c.buttons >= 3) param.otherText = kAlertDefaultCFText;
    param.defaultButton = c.defaultButton;
    param.cancelButton = c.cancelButton;
    DialogRef alert = nullptr;
    CFStringRef message = CFStringCreateWithCString(nullptr, "Save changes?", kCFStringEncodingMacRoman);
    ASSERT_EQ(noErr, CreateStandardAlert(kAlertCautionAlert, message, nullptr, &param, &alert));
    // Released before the alert runs, so the alert may not depend on the caller's reference to the
    // message.
    CFRelease(message);
    std::vector<std::string> titles;
    std::vector<Rect> places;
    SetModalDialogShownHook([&](DialogRef d) {
      // Looks at items 1 to 3 whatever the number of buttons, so that a missing button can be
      // checked as drawing nothing: two buttons must give "Save", "Cancel" and "".
      for (DialogItemIndex i = 1; i <= 3; ++i) {
        places.push_back(ItemRect(d, i));
        titles.push_back(GlyphTextInRect(GetDialogPort(d), ItemRect(d, i)));
      }
      if (c.click) Click(ItemCentre(d, c.click));
    });
    DialogItemIndex item = 0;
    // Runs the alert and disposes of it, so the alert reference must not be used afterwards.
    ASSERT_EQ(noErr, RunStandardAlert(alert, nullptr, &item));
    EXPECT_EQ(c.answer, item);
    EXPECT_EQ(0, LiveDialogs()) << "run and disposed";
    const std::vector<std::string> all{"Save", "Cancel", "Don't Save"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i < c.buttons ? all[size_t(i)] : "", titles[size_t(i)]);
    // Places go by the button's role, not by which one is the default: in the rows with
    // defaultButton 2, Cancel still stands to the left.
    if (c.buttons >= 2) { EXPECT_LT(places[1].right, places[0].left) << "Cancel left of the default text's button"; }
    if (c.buttons >= 3) { EXPECT_LT(places[2].right, places[1].left) << "the other button at the left"; }
  }
  CFRelease(save);
}

// A check box under the texts: each click turns it on or off, the alert
// stays up, and the answer gives the button and the box's state.
TEST_F(DialogsAlerts, StandardAlertCheckBoxTurnsOnAndOff) {
  CFStringRef message = CFStringCreateWithCString(nullptr, "Newer system", kCFStringEncodingMacRoman);
  CFStringRef title = CFStringCreateWithCString(nullptr, "Don't show this alert again", kCFStringEncodingMacRoman);
  for (int clicks : {0, 1, 2, 3}) {
    SCOPED_TRACE(clicks);
    ResetEventQueue();
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlertWithCheckBox(kAlertCautionAlert, message, nullptr, title, nullptr, &alert));
    // The check box is the last item of the list, so the count is also its number.
    const DialogItemIndex box = CountDITL(alert);
    EXPECT_EQ("Don't show this alert again", ItemText(alert, box));
    EXPECT_GT(ItemRect(alert, 1).top, ItemRect(alert, box).bottom) << "the button below the box";
    int shown = 0;
    SetModalDialogShownHook([&](DialogRef d) {
      // The hook can run again for the same alert after the box is hit; only the first run may
      // post, or the clicks would be queued over again.
      if (shown++ > 0) return;
      Point at = ItemCentre(d, box);
      // Moves from the centre to 4 inside the left edge. For a box from 64 to 240 the centre is
      // 152, and 152 - 88 + 4 is 68.
      at.h = SInt16(at.h - (ItemRect(d, box).right - ItemRect(d, box).left) / 2 + 4);  // on the box itself
      for (int i = 0; i < clicks; ++i) Click(at);
      PostKeys("\r");
    });
    DialogItemIndex item = 0;
    // Starts as true so that the case of no clicks proves the call writes the state back.
    Boolean checked = true;
    ASSERT_EQ(noErr, RunStandardAlertWithCheckBox(alert, nullptr, &item, &checked));
    EXPECT_EQ(1, item);
    // The box starts off, so an odd number of clicks leaves it on: three clicks give on, off, on.
    EXPECT_EQ(clicks % 2 == 1, bool(checked));
    EXPECT_EQ(0, LiveDialogs());
  }
  CFRelease(message);
  CFRelease(title);
}

// The same by keyboard alone: Tab reaches the button, then the box; Space
// turns the box on or
// off; an alert of one button is dismissed by it with Return, Escape or
// Command-period.
TEST_F(DialogsAlerts, StandardAlertCheckBoxByKeyboard) {
  CFStringRef message = CFStringCreateWithCString(nullptr, "Newer system", kCFStringEncodingMacRoman);
  CFStringRef title = CFStringCreateWithCString(nullptr, "Don't show this alert again", kCFStringEncodingMacRoman);
  // Reading "\t\t  \r": the first Tab goes to the button, the second to the box, the two Spaces
  // turn it on and off again, and Return dismisses the alert.
  struct Case {
    const char* keys;
    bool checked;
  } cases[] = {
      {"\t\t \r", true}, {"\t\t  \r", false}, {"\t\t \x1b", true}, {"\t\t .", true},
      {"\t\t\t \r", false},  // the third Tab is back on the button: Space pushes it
      {" \r", false},  {"\x1b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    // In the case of three Tabs, Space already dismisses the alert and its Return is never read;
    // it must not reach the next case.
    ResetEventQueue();
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlertWithCheckBox(kAlertCautionAlert, message, nullptr, title, nullptr, &alert));
    int shown = 0;
    SetModalDialogShownHook([&](DialogRef) {
      if (shown++ == 0) PostKeys(c.keys);
    });
    DialogItemIndex item = 0;
    // Starts as the opposite of what is expected, so a call that leaves it alone fails.
    Boolean checked = !c.checked;
    ASSERT_EQ(noErr, RunStandardAlertWithCheckBox(alert, nullptr, &item, &checked));
    // The hook refers to locals of this pass of the loop, so it must not outlive them.
    SetModalDialogShownHook(nullptr);
    EXPECT_EQ(1, item);
    EXPECT_EQ(c.checked, bool(checked));
    EXPECT_EQ(0, LiveDialogs());
  }
  CFRelease(message);
  CFRelease(title);
}

// The defaults of version 1; the message and explanation drawn as they are,
// wrapped; movable alerts get the movable frame.
TEST_F(DialogsAlerts, StandardAlertLayoutAndParameters) {
  AlertStdCFStringAlertParamRec param{};
  // A version other than 1, or no record to fill, is refused.
  EXPECT_EQ(paramErr, GetStandardAlertDefaultParams(&param, 2));
  EXPECT_EQ(paramErr, GetStandardAlertDefaultParams(nullptr, 1));
  ASSERT_EQ(noErr, GetStandardAlertDefaultParams(&param, 1));
  EXPECT_FALSE(param.movable);
  EXPECT_FALSE(param.helpButton);
  EXPECT_EQ(kAlertDefaultCFText, param.defaultText);
  EXPECT_EQ(nullptr, param.cancelText);
  EXPECT_EQ(nullptr, param.otherText);
  EXPECT_EQ(kAlertStdAlertOKButton, param.defaultButton);
  EXPECT_EQ(0, param.cancelButton);

  // With ^0 set to X, an alert that put parameters in would show "Erase X?".
  ParamText(reinterpret_cast<ConstStr255Param>("\x01X"), nullptr, nullptr, nullptr);
  // One word with no spaces, so it can only wrap by being broken between letters.
  const std::string longText(100, 'w');
  CFStringRef message = CFStringCreateWithCString(nullptr, "Erase ^0?", kCFStringEncodingMacRoman);
  CFStringRef explanation = CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingMacRoman);
  for (bool movable : {false, true}) {
    SCOPED_TRACE(movable);
    param.movable = movable;
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlert(kAlertStopAlert, message, explanation, &param, &alert));
    EXPECT_FALSE(IsWindowVisible(GetDialogWindow(alert))) << "made hidden";
    EXPECT_EQ(movable ? kWindowMovableAlertProc : kWindowAlertProc, GetWindowDefinitionID(GetDialogWindow(alert)));
    std::string text;
    // Reads one fixed area of the port instead of an item's rectangle, so message and explanation
    // come back together, with a newline where a row ends.
    SetModalDialogShownHook([&](DialogRef d) { text = GlyphTextInRect(GetDialogPort(d), Rect{0, 0, 200, 416}); });
    DialogItemIndex item = 0;
    ASSERT_EQ(noErr, RunStandardAlert(alert, nullptr, &item));
    EXPECT_EQ(1, item);
    EXPECT_NE(std::string::npos, text.find("Erase ^0?")) << "no parameters in standard alerts";
    // Matches a row that ends after at least 40 letters, so the exact width of the text column is
    // left open.
    EXPECT_NE(std::string::npos, text.find(std::string(40, 'w') + "\n")) << "the explanation wraps";
  }
  CFRelease(message);
  CFRelease(explanation);
  DialogRef none = nullptr;
  // A record whose version is 0 is refused, and the alert reference passed in stays null.
  param.version = 0;
  EXPECT_EQ(paramErr, CreateStandardAlert(kAlertNoteAlert, nullptr, nullptr, &param, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(paramErr, RunStandardAlert(nullptr, nullptr, nullptr));
  EXPECT_EQ(noErr, AHGotoPage(nullptr, nullptr, nullptr));
  EXPECT_EQ(noErr, AHLookupAnchor(nullptr, nullptr));
}

}  // namespace
