// The dialog item routines on a live dialog, and the modal keyboard rules
// on both keyboard layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/DialogItems.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/Keyboard.h"
#include "platform/text/ScriptManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"

namespace {

using namespace dialogs_test;

// Runs the dialog item routines on a five-item dialog that is made anew for each test. Items are
// numbered from 1 in resource order (OK, Cancel, static text, check box, edit text), and the tests
// rely on those numbers. Redraw tests validate the whole window, call one routine and then ask
// whether a chosen point is back in the update region. Keyboard tests build event records by hand;
// the layout they are judged by is cached, so the cache must be reset whenever the setting
// changes.
const char* const kSource =
    "data 'DLOG' 128 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0080 00\" }\n"
    "resource 'DITL' 128 {\n"
    "  button { bounds { 120, 232, 140, 296 } text \"OK\" }\n"
    "  button { bounds { 120, 144, 140, 208 } text \"Cancel\" }\n"
    "  staticText { bounds { 16, 16, 48, 300 } text \"Hello\" }\n"
    "  checkBox { bounds { 56, 16, 72, 200 } text \"Verify\" }\n"
    "  editText { bounds { 80, 16, 96, 200 } text \"abc\" }\n"
    "}\n";

class FrameworkDialogItems : public DialogsFixture {
 protected:
  // The resources must be in place before GetNewDialog, which builds the window and its items from
  // 'DLOG' 128 and 'DITL' 128.
  void SetUp() override {
    DialogsFixture::SetUp();
    UseResources(kSource);
    dialog_ = GetNewDialog(128, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, dialog_);
  }
  // dialog_ is still null if SetUp failed, hence the test before disposing. The layout cache is
  // reset so that a layout chosen by one test does not reach the next.
  void TearDown() override {
    if (dialog_) DisposeDialog(dialog_);
    ResetKeyboardLayoutCache();
    DialogsFixture::TearDown();
  }
  // Empties the update region, so that whatever Invalid finds later was caused by the call under
  // test and not by the first drawing of the window.
  void ValidateAll() {
    Rect all{};
    GetWindowPortBounds(GetDialogWindow(dialog_), &all);
    ValidWindowRect(GetDialogWindow(dialog_), &all);
  }
  // Whether the local point lies in the window's update region.
  bool Invalid(SInt16 v, SInt16 h) {
    Rect content{};
    GetWindowBounds(GetDialogWindow(dialog_), kWindowContentRgn, &content);
    RgnHandle rgn = NewRgn();
    GetWindowRegion(GetDialogWindow(dialog_), kWindowUpdateRgn, rgn);
    // The update region is in global coordinates, so the local point is moved by the content's top
    // left corner: with content at v 50, h 20, local (2, 3) becomes (52, 23). The answer is kept
    // in a variable because the region is disposed before returning.
    const bool in = PtInRgn(Point{SInt16(content.top + v), SInt16(content.left + h)}, rgn);
    DisposeRgn(rgn);
    return in;
  }
  DialogRef dialog_ = nullptr;
};

EventRecord Key(UInt8 character, UInt8 keyCode, UInt16 modifiers = 0, EventKind what = keyDown) {
  EventRecord e{};
  e.what = what;
  // Packs the message as the Event Manager does, key code in the second byte and character in the
  // lowest: '.' on key 47 gives 0x2F2E.
  e.message = UInt32(keyCode) << 8 | character;
  e.modifiers = modifiers;
  return e;
}

TEST_F(FrameworkDialogItems, CancelKeyOnBothLayouts) {
  testsupport::ScopedPlatformRoot root;
  root.MakeDir("/etc/halvik");
  struct Case {
    const char* label;
    EventRecord event;
    bool usCancel, frenchCancel;
  };
  // Both Command-period rows carry the character '.', but each cancels on one layout only. The key
  // code and modifiers, read through the current layout, therefore decide. Escape cancels on both,
  // though only as a plain key-down.
  const std::vector<Case> cases = {
      {"Escape", Key(0x1B, 0x35), true, true},
      {"Shift-Escape", Key(0x1B, 0x35, shiftKey), false, false},
      {"Control-Escape", Key(0x1B, 0x35, controlKey), false, false},
      {"Escape going up", Key(0x1B, 0x35, 0, keyUp), false, false},
      {"Escape repeating", Key(0x1B, 0x35, 0, autoKey), false, false},
      {"plain period", Key('.', 47), false, false},
      {"Command-period, U.S. key", Key('.', 47, cmdKey), true, false},
      {"Command-Shift-; (French period)", Key('.', 43, cmdKey | shiftKey), false, true},
      {"Command-; without Shift", Key(';', 43, cmdKey), false, false},
      {"Option-period", Key('.', 47, optionKey), false, false},
      {"Command-Escape", Key(0x1B, 0x35, cmdKey), false, false},
  };
  for (const char* layout : {"U.S.", "French"}) {
    testsupport::WriteFile(root.path() + kKeyboardLayoutSettingPath, std::string(layout) + "\n");
    // Without this the second layout would be judged by what was cached for the first.
    ResetKeyboardLayoutCache();
    // Every row is asked right after the reset and again once the cache has been loaded
    // explicitly; both passes must give the same answers.
    for (bool cached : {false, true}) {
      if (cached) {
        ASSERT_TRUE(LoadKeyboardLayoutCache());
      }
      for (const Case& c : cases) {
        const bool want = std::string(layout) == "U.S." ? c.usCancel : c.frenchCancel;
        EXPECT_EQ(want, bool(IsCancelKey(&c.event))) << layout << (cached ? " cached: " : ": ") << c.label;
      }
    }
  }
  EventRecord null{};
  EXPECT_FALSE(IsCancelKey(&null));
  for (auto [event, want] : std::vector<std::pair<EventRecord, bool>>{
           {Key('\r', 0x24), true}, {Key(3, 0x4C), true}, {Key('\r', 0x24, 0, keyUp), false}, {Key('a', 0), false}})
    EXPECT_EQ(want, bool(IsDefaultButtonKey(&event))) << int(event.message & 0xFF);
}

TEST_F(FrameworkDialogItems, HandleDialogKeyFlashesOrAnswersZero) {
  struct Case {
    const char* label;
    EventRecord event;
    DialogItemIndex defaultItem, cancelItem;
    bool cancelInactive;
    Boolean handled;
    DialogItemIndex hit;
    UInt32 ticks;  // the flash waits on the clock
  };
  // A hit of -1 means the routine left the variable alone, while 0 means it took the key but no
  // item was hit. Escape on an inactive Cancel is such a case: the key is used up, without a flash
  // and without waiting.
  const std::vector<Case> cases = {
      {"Return", Key('\r', 0x24), 1, 2, false, true, 1, 4},
      {"Enter", Key(3, 0x4C), 1, 2, false, true, 1, 4},
      {"Escape", Key(0x1B, 0x35), 1, 2, false, true, 2, 4},
      {"Escape on an inactive Cancel", Key(0x1B, 0x35), 1, 2, true, true, 0, 0},
      {"Return with no default item", Key('\r', 0x24), 0, 2, false, false, -1, 0},
      {"a letter", Key('a', 0), 1, 2, false, false, -1, 0},
      {"default item not a control", Key('\r', 0x24), 3, 2, false, false, -1, 0},
      {"item outside the dialog", Key('\r', 0x24), 40, 2, false, false, -1, 0},
  };
  for (const Case& c : cases) {
    // The rows share one dialog, so the state of Cancel is set for each row and not inherited from
    // the one before.
    ActivateItem(dialog_, 2, !c.cancelInactive);
    DialogItemIndex hit = -1;
    const UInt32 before = TickCount();
    EXPECT_EQ(c.handled, HandleDialogKey(dialog_, &c.event, &hit, c.defaultItem, c.cancelItem)) << c.label;
    EXPECT_EQ(c.hit, hit) << c.label;
    EXPECT_EQ(c.ticks, TickCount() - before) << c.label;
    // 255 is the hilite value of an inactive control. Finding 0 on an active button after a hit
    // shows that the flash put its hilite back.
    EXPECT_EQ(c.cancelInactive ? 255 : 0, GetControlHilite(GetItemControlRef(dialog_, 2))) << c.label;
    EXPECT_EQ(0, GetControlHilite(GetItemControlRef(dialog_, 1))) << c.label;
  }
  EventRecord update{};
  update.what = updateEvt;
  DialogItemIndex hit = -1;
  // The filter is not told which items are the default and Cancel. It must let an update event
  // pass and answer Escape with item 2.
  EXPECT_FALSE(StandardDialogKeyFilter(dialog_, &update, &hit));
  EventRecord esc = Key(0x1B, 0x35);
  ActivateItem(dialog_, 2, true);
  EXPECT_TRUE(StandardDialogKeyFilter(dialog_, &esc, &hit));
  EXPECT_EQ(2, hit);
}

TEST_F(FrameworkDialogItems, SetItemTextRedrawsOnlyAChange) {
  struct Case {
    DialogItemIndex item;
    const char* text;  // null: none
    bool invalidates;
    std::string after;
  };
  // Rows build on each other: each starts from the text the last row for that item left. A change
  // of case alone counts as a change, and null empties the text, so the "" after it changes
  // nothing. The length bytes are separate literals because "\x04Done" would read the D as part of
  // the hex escape.
  const std::vector<Case> cases = {
      {3, "\x05" "Hello", false, "Hello"}, {3, "\x05" "hello", true, "hello"}, {1, "\x02" "OK", false, "OK"},
      {1, "\x04" "Done", true, "Done"},    {4, nullptr, true, ""},             {4, "", false, ""},
  };
  for (const Case& c : cases) {
    ValidateAll();
    SetItemText(dialog_, c.item, reinterpret_cast<ConstStr255Param>(c.text));
    const Rect r = ItemRect(dialog_, c.item);
    EXPECT_EQ(c.invalidates, Invalid(SInt16(r.top + 2), SInt16(r.left + 2))) << c.item << " " << c.after;
    Str255 text;
    GetItemText(dialog_, c.item, text);
    EXPECT_EQ(c.after, Text(text));
  }
}

TEST_F(FrameworkDialogItems, MovingItemOneClearsItsRing) {
  const Rect old = ItemRect(dialog_, 1);
  ValidateAll();
  // OK moves from left 232, right 296 to left 192, right 256. The points checked below lie 3
  // pixels outside the old and new rectangles, where only the ring draws, so invalidating the
  // item's rectangles alone would not be enough.
  OffsetItem(dialog_, 1, -40, 0);
  const Rect moved = ItemRect(dialog_, 1);
  EXPECT_EQ((Rect{old.top, SInt16(old.left - 40), old.bottom, SInt16(old.right - 40)}), moved);
  Rect bounds{};
  GetControlBounds(GetItemControlRef(dialog_, 1), &bounds);
  EXPECT_EQ(moved, bounds) << "the control follows its item";
  EXPECT_TRUE(Invalid(SInt16(old.top - 3), SInt16(old.right + 3))) << "the old ring";
  EXPECT_TRUE(Invalid(SInt16(moved.top - 3), SInt16(moved.left - 3))) << "the new ring";

  // Item 2 has no ring: only its own rectangles.
  const Rect cancel = ItemRect(dialog_, 2);
  ValidateAll();
  // The position is packed with the vertical part in the high word: top 100, left 16. Cancel keeps
  // its height of 20 and width of 64, giving {100, 16, 120, 80}.
  MoveItemTo(dialog_, 2, SInt32(100) << 16 | 16);
  EXPECT_EQ((Rect{100, 16, SInt16(100 + cancel.bottom - cancel.top), SInt16(16 + cancel.right - cancel.left)}),
            ItemRect(dialog_, 2));
  EXPECT_FALSE(Invalid(SInt16(cancel.top - 3), SInt16(cancel.right + 3)));
  EXPECT_TRUE(Invalid(SInt16(cancel.top + 1), SInt16(cancel.left + 1)));

  // The same rectangle again changes nothing.
  ValidateAll();
  const Rect same = ItemRect(dialog_, 3);
  SetItemRect(dialog_, 3, &same);
  EXPECT_FALSE(Invalid(SInt16(same.top + 1), SInt16(same.left + 1)));
}

// The ring around item 1: the current colour (red here) while the button is
// active, grey while it is not; the port's pen and colour are as before.
TEST_F(FrameworkDialogItems, DefaultButtonRing) {
  CGrafPtr port = GetDialogPort(dialog_);
  const Rect ok = ItemRect(dialog_, 1);
  for (auto [active, colour] : std::vector<std::pair<bool, UInt32>>{{true, 0xFF0000}, {false, 0xBBBBBB}}) {
    ActivateItem(dialog_, 1, active);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // RGBForeColor and PenSize act on the current port, so the dialog's port is made current
    // first. The earlier port is put back before the checks.
    SetPort(port);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PenSize(1, 1);
    DrawDefaultButtonRing(dialog_, 1);
    RGBColor after{};
    GetForeColor(&after);
    PenState pen{};
    GetPenState(&pen);
    SetPort(saved);
    EXPECT_EQ(red.red, after.red);
    EXPECT_EQ(0, after.green);
    EXPECT_EQ(1, pen.pnSize.h);
    const SInt16 middle = SInt16((ok.top + ok.bottom) / 2);
    // OK's left edge is 232, so the two points are at 228 and 230, the outer and inner columns of
    // a ring 3 pixels wide that leaves a gap of one pixel before the button.
    EXPECT_EQ(colour, GetPortPixel(port, SInt16(ok.left - 4), middle)) << active;
    EXPECT_EQ(colour, GetPortPixel(port, SInt16(ok.left - 2), middle)) << "3 pixels wide";
  }
}

TEST_F(FrameworkDialogItems, ItemStateRoundTrips) {
  EXPECT_TRUE(IsControlItem(dialog_, 4));
  EXPECT_FALSE(IsControlItem(dialog_, 3));
  EXPECT_FALSE(IsControlItem(dialog_, 0));
  EXPECT_EQ(1, ToggleCheckbox(dialog_, 4));
  EXPECT_EQ(1, GetControlItemValue(dialog_, 4));
  EXPECT_EQ(0, ToggleCheckbox(dialog_, 4));
  SetControlItemValue(dialog_, 4, 7);
  EXPECT_EQ(0, ToggleCheckbox(dialog_, 4)) << "any non-zero value toggles to 0";

  const DialogItemType type = GetItemType(dialog_, 3);
  EnableDialogItem(dialog_, 3, false);
  // Bit 0x80 of the type marks a disabled item. Enabling and disabling must change that bit and
  // keep the rest of the type. This is separate from ActivateItem, which works on the item's
  // control.
  EXPECT_EQ(type | 0x80, GetItemType(dialog_, 3));
  EnableDialogItem(dialog_, 3, true);
  EXPECT_EQ(type & ~0x80, GetItemType(dialog_, 3));

  ActivateItem(dialog_, 1, false);
  EXPECT_FALSE(IsItemActive(dialog_, 1));
  ActivateItem(dialog_, 1, true);
  EXPECT_TRUE(IsItemActive(dialog_, 1));
  EXPECT_FALSE(IsItemActive(dialog_, 3)) << "no control";
  EXPECT_EQ(nullptr, GetItemPopupMenu(dialog_, 3));

  // Equal offsets are an insertion point, not a selection; 0 to 2 selects "ab" of "abc".
  SelectDialogItemText(dialog_, 5, 1, 1);
  EXPECT_FALSE(HasTextSelection(dialog_));
  SelectDialogItemText(dialog_, 5, 0, 2);
  EXPECT_TRUE(HasTextSelection(dialog_));

  // Items outside the dialog: nothing read, nothing changed.
  Rect r{1, 1, 1, 1};
  // The rectangle starts as all ones so that the zeros show it was cleared, not merely left as it
  // was.
  GetItemRect(dialog_, 99, &r);
  EXPECT_EQ((Rect{0, 0, 0, 0}), r);
  OffsetItem(dialog_, 99, 5, 5);
  SetItemText(dialog_, 99, reinterpret_cast<ConstStr255Param>("\x01x"));
  EXPECT_EQ(0, GetControlItemValue(dialog_, 99));
}

}  // namespace
