#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"

namespace {

using namespace dialogs_test;

// Dialog 128 "Find": content (64, 96)-(224, 416), reference constant 7.
const char* const kFindSource =
    "data 'DLOG' 128 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0080 0446 696E 64\" }\n"
    "resource 'DITL' 128 {\n"
    "  button { bounds { 128, 232, 144, 296 } text \"OK\" }\n"
    "  button { bounds { 128, 152, 144, 216 } text \"Cancel\" }\n"
    "  checkBox { bounds { 96, 16, 112, 160 } text \"Whole words\" }\n"
    "  staticText disabled { bounds { 16, 16, 32, 200 } text \"Find ^0:\" }\n"
    "  editText { bounds { 48, 16, 64, 200 } text \"abc\" }\n"
    "  editText { bounds { 48, 216, 64, 300 } text \"\" }\n"
    "  userItem disabled { bounds { 80, 216, 96, 300 } }\n"
    "  icon disabled { bounds { 16, 260, 48, 292 } id 0 }\n"
    "}\n"
    // Damaged and dangling templates.
    "data 'DLOG' 129 { hex \"0040 0060\" }\n"
    "data 'DLOG' 130 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0080 0946 696E 64\" }\n"
    "data 'DLOG' 131 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 03E7 00\" }\n"
    "data 'DLOG' 132 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0084 00\" }\n"
    "data 'DITL' 132 { hex \"0005 0000 0000 0000 0000 0000 0000 0400\" }\n"
    // Inverted and outsized item bounds.
    "data 'DLOG' 133 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0085 00\" }\n"
    "resource 'DITL' 133 {\n"
    "  staticText { bounds { 100, 100, 0, 0 } text \"^0^1^2^3^\" }\n"
    "  editText { bounds { -32768, -32768, 32767, 32767 } text \"big\" }\n"
    "  button { bounds { 30000, 30000, -30000, -30000 } text \"far\" }\n"
    "}\n";

using DialogsItems = DialogsFixture;

std::vector<DialogItemIndex> gUserItemsDrawn;
void DrawUserItem(DialogRef, DialogItemIndex item) { gUserItemsDrawn.push_back(item); }

TEST_F(DialogsItems, ItemsComeFromTheList) {
  UseResources(kFindSource);
  DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, d);
  WindowRef w = GetDialogWindow(d);
  EXPECT_EQ(d, GetDialogFromWindow(w));
  EXPECT_EQ(dialogKind, GetWindowKind(w));
  EXPECT_EQ(7, GetWRefCon(w));
  EXPECT_EQ(GetWindowPort(w), GetDialogPort(d));
  Rect content{};
  GetWindowBounds(w, kWindowContentRgn, &content);
  EXPECT_EQ((Rect{64, 96, 224, 416}), content);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ("Find", Text(title));
  ASSERT_EQ(8, CountDITL(d));

  struct Case {
    DialogItemIndex item;
    DialogItemType type;
    bool control;
    std::string text;
  } cases[] = {
      {1, ctrlItem + btnCtrl, true, "OK"},
      {2, ctrlItem + btnCtrl, true, "Cancel"},
      {3, ctrlItem + chkCtrl, true, "Whole words"},
      {4, statText + itemDisable, false, "Find ^0:"},
      {5, editText, false, "abc"},
      {6, editText, false, ""},
      {7, userItem + itemDisable, false, ""},
      {8, iconItem + itemDisable, false, ""},
      {0, 0, false, ""},  // outside the list
      {9, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    DialogItemType type = -1;
    Handle h = reinterpret_cast<Handle>(1);
    Rect r;
    GetDialogItem(d, c.item, &type, &h, &r);
    EXPECT_EQ(c.type, type);
    ControlRef control = nullptr;
    EXPECT_EQ(c.control ? OSErr(noErr) : OSErr(errUnknownControl), GetDialogItemAsControl(d, c.item, &control));
    if (c.control) { EXPECT_EQ(reinterpret_cast<Handle>(control), h) << "a control item's handle is its control"; }
    EXPECT_EQ(c.text, ItemText(d, c.item));
  }

  // The first edit item has the TextEdit record; Tab-free focus changes
  // carry the text over.
  ASSERT_NE(nullptr, GetDialogTextEditHandle(d));
  EXPECT_EQ(5, GetDialogKeyboardFocusItem(d));
  SelectDialogItemText(d, 6, 0, 0);
  EXPECT_EQ(6, GetDialogKeyboardFocusItem(d));
  EXPECT_EQ("abc", ItemText(d, 5));

  // Texts set through the handle: an edit item with or without the focus, a
  // button's title.
  Handle h = nullptr;
  DialogItemType type = 0;
  Rect r;
  for (DialogItemIndex item : {5, 6, 1}) {
    GetDialogItem(d, item, &type, &h, &r);
    SetDialogItemText(h, reinterpret_cast<ConstStr255Param>("\x05hello"));
    EXPECT_EQ("hello", ItemText(d, item));
  }
  // The longest text, on a button too.
  Str255 longest;
  longest[0] = 255;
  std::fill(longest + 1, longest + 256, UInt8('m'));
  GetDialogItem(d, 3, &type, &h, &r);
  SetDialogItemText(h, longest);
  EXPECT_EQ(std::string(255, 'm'), ItemText(d, 3));
  SetDialogItemText(h, reinterpret_cast<ConstStr255Param>("\x0bWhole words"));
  TEHandle te = GetDialogTextEditHandle(d);
  EXPECT_EQ(5, (*te)->teLength) << "the focused item's text is the record's";

  // ParamText reaches static text when it draws; "^0" inside a parameter
  // stays as it is.
  ParamText(reinterpret_cast<ConstStr255Param>("\x05^1 it"), reinterpret_cast<ConstStr255Param>("\x01x"), nullptr,
            nullptr);
  DrawDialog(d);
  EXPECT_EQ("Find ^1 it:", GlyphTextInRect(GetDialogPort(d), ItemRect(d, 4)));
  EXPECT_EQ("Cancel", GlyphTextInRect(GetDialogPort(d), ItemRect(d, 2)));

  // A user item draws through the procedure set as its handle.
  GetDialogItem(d, 7, &type, &h, &r);
  SetDialogItem(d, 7, type, reinterpret_cast<Handle>(&DrawUserItem), &r);
  gUserItemsDrawn.clear();
  DrawDialog(d);
  EXPECT_EQ(std::vector<DialogItemIndex>{7}, gUserItemsDrawn);

  // The standard filter: Return and Enter the default item, Escape and
  // Command-period the cancel item, nothing else.
  ModalFilterUPP standard = nullptr;
  ASSERT_EQ(noErr, GetStdFilterProc(&standard));
  SetDialogDefaultItem(d, 2);
  SetDialogCancelItem(d, 1);
  struct Key {
    UInt8 ch, code;
    UInt16 modifiers;
    Boolean handled;
    DialogItemIndex item;
  } keys[] = {{'\r', 0x24, 0, true, 2},     {0x03, 0x4C, 0, true, 2},       {0x1B, 0x35, 0, true, 1},
              {'.', 0x2F, cmdKey, true, 1}, {0x1B, 0x35, shiftKey, false, 0}, {'.', 0x2F, 0, false, 0},
              {'\r', 0x24, cmdKey, false, 0}};
  for (const Key& k : keys) {
    EventRecord e{};
    e.what = keyDown;
    e.message = UInt32(k.code) << 8 | k.ch;
    e.modifiers = k.modifiers;
    DialogItemIndex item = 0;
    EXPECT_EQ(k.handled, standard(d, &e, &item)) << int(k.ch);
    EXPECT_EQ(k.item, item) << int(k.ch);
  }

  // Hidden items are not drawn.
  HideDialogItem(d, 4);
  EXPECT_EQ("", GlyphTextInRect(GetDialogPort(d), ItemRect(d, 4)));
  DrawDialog(d);
  EXPECT_EQ("", GlyphTextInRect(GetDialogPort(d), ItemRect(d, 4)));
  ShowDialogItem(d, 4);
  EXPECT_EQ("Find ^1 it:", GlyphTextInRect(GetDialogPort(d), ItemRect(d, 4)));
  DisposeDialog(d);
  EXPECT_EQ(nullptr, GetDialogFromWindow(w));
}

// A template that is short, cut, names a missing or damaged list: no
// dialog, and no window left behind.
TEST_F(DialogsItems, BadTemplatesGiveNoDialog) {
  UseResources(kFindSource);
  for (SInt16 id : {127, 129, 130, 131, 132}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(nullptr, GetNewDialog(id, nullptr, kFirstWindowOfClass));
    EXPECT_EQ(nullptr, GetWindowList());
  }
  // Odd bounds: drawn, typed into and clicked without harm.
  DialogRef odd = GetNewDialog(133, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, odd);
  DrawDialog(odd);
  PostKeys("zz\t\t\r");
  Click(Point{100, 120});
  EventRecord e;
  while (GetNextEvent(everyEvent, &e)) {
    DialogRef hit = nullptr;
    DialogItemIndex item = 0;
    if (IsDialogEvent(&e)) DialogSelect(&e, &hit, &item);
  }
  EXPECT_EQ("\r", ItemText(odd, 2)) << "typed over the selection; Tab to the button and back selects it all";
  DisposeDialog(odd);
  // A handle that does not hold an item list.
  Handle junk = NewHandle(3);
  const Rect bounds{40, 40, 100, 200};
  EXPECT_EQ(nullptr, NewDialog(nullptr, &bounds, nullptr, true, dBoxProc, kFirstWindowOfClass, false, 0, junk));
  DisposeHandle(junk);
  // Calls on a dialog that is gone, or on nothing, do nothing.
  DialogRef d = NewDialog(nullptr, &bounds, nullptr, true, dBoxProc, kFirstWindowOfClass, false, 0, nullptr);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(0, CountDITL(d));
  DisposeWindow(GetDialogWindow(d));  // the window goes under the dialog
  EXPECT_EQ(0, CountDITL(d));
  EXPECT_EQ(nullptr, GetDialogWindow(d));
  Str255 text;
  GetDialogItemText(nullptr, text);
  EXPECT_EQ(0, text[0]);
  SetDialogItemText(nullptr, text);
  EXPECT_EQ(paramErr, SetDialogDefaultItem(d, 1));
}

using DialogsModal = DialogsFixture;

Boolean gFilterSawNull = false;

// 'y' answers item 2; null events are noted.
Boolean YesMeansCancel(DialogRef, EventRecord* e, DialogItemIndex* item) {
  if (e->what == nullEvent) gFilterSawNull = true;
  if (e->what == keyDown && (e->message & charCodeMask) == 'y') {
    *item = 2;
    return true;
  }
  if (e->what == keyDown && (e->message & charCodeMask) == 'n') {
    *item = 0;  // handled, no item
    return true;
  }
  return false;
}

// ModalDialog as callers run it: again and again until OK or Cancel,
// toggling the check box when it is hit.
TEST_F(DialogsModal, ScriptedAnswers) {
  UseResources(kFindSource);
  enum Input { kKeys, kClickItem, kClickDesk };
  struct Case {
    const char* name;
    DialogItemIndex defaultItem, cancelItem;
    Input input;
    const char* keys;
    DialogItemIndex clicked;
    ModalFilterUPP filter;
    std::vector<DialogItemIndex> answers;
    std::string edit5, edit6;
    SInt16 checkBox;
    unsigned beeps = 0;  // besides a click outside's
  } cases[] = {
      {"Return", 1, 2, kKeys, "\r", 0, nullptr, {1}, "abc", "", 0},
      {"Enter", 1, 2, kKeys, "\x03", 0, nullptr, {1}, "abc", "", 0},
      {"Escape", 1, 2, kKeys, "\x1b", 0, nullptr, {2}, "abc", "", 0},
      {"Command-period", 1, 2, kKeys, ".", 0, nullptr, {2}, "abc", "", 0},
      {"Shift-Escape is no text: it beeps", 1, 2, kKeys, "E\r", 0, nullptr, {5, 1}, "abc", "", 0, 1},
      {"Return, default 2", 2, 1, kKeys, "\r", 0, nullptr, {2}, "abc", "", 0},
      {"Return, no default set: item 1", 0, 0, kKeys, "\r", 0, nullptr, {1}, "abc", "", 0},
      {"typing replaces the selection", 1, 2, kKeys, "xy\r", 0, nullptr, {5, 5, 1}, "xy", "", 0},
      {"Tab to the next field", 1, 2, kKeys, "\tq\r", 0, nullptr, {6, 1}, "abc", "q", 0},
      {"filter", 1, 2, kKeys, "ay", 0, YesMeansCancel, {5, 2}, "a", "", 0},
      {"filter, then nobody", 1, 2, kKeys, "a", 0, YesMeansCancel, {5, 2}, "a", "", 0},
      {"filter handles a key with no item", 1, 2, kKeys, "n\r", 0, YesMeansCancel, {1}, "abc", "", 0},
      {"check box", 1, 2, kClickItem, "\r", 3, nullptr, {3, 1}, "abc", "", 1},
      {"the static text is disabled", 1, 2, kClickItem, "\r", 4, nullptr, {1}, "abc", "", 0},
      {"a click outside beeps; then nobody: Cancel", 1, 2, kClickDesk, "", 0, nullptr, {2}, "abc", "", 0},
      {"nobody, no cancel item: the default", 1, 0, kKeys, "", 0, nullptr, {1}, "abc", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventQueue();
    DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(noErr, SetDialogDefaultItem(d, c.defaultItem));
    ASSERT_EQ(noErr, SetDialogCancelItem(d, c.cancelItem));
    const UInt32 beeps = SysBeepCount();
    if (c.input == kClickItem) Click(ItemCentre(d, c.clicked));
    if (c.input == kClickDesk) Click(Point{700, 20});
    PostKeys(c.keys);
    std::vector<DialogItemIndex> answers;
    gFilterSawNull = false;
    for (int i = 0; i < 10; ++i) {
      DialogItemIndex item = 0;
      ModalDialog(c.filter, &item);
      answers.push_back(item);
      if (item == 3) {
        ControlRef box = nullptr;
        GetDialogItemAsControl(d, 3, &box);
        SetControlValue(box, !GetControlValue(box));
      }
      if (item == 1 || item == 2) break;
    }
    EXPECT_EQ(c.answers, answers);
    EXPECT_EQ(c.edit5, ItemText(d, 5));
    EXPECT_EQ(c.edit6, ItemText(d, 6));
    ControlRef box = nullptr;
    GetDialogItemAsControl(d, 3, &box);
    EXPECT_EQ(c.checkBox, GetControlValue(box));
    EXPECT_EQ((c.input == kClickDesk ? 1u : 0u) + c.beeps, SysBeepCount() - beeps);
    if (c.filter == YesMeansCancel) { EXPECT_EQ(std::string(c.keys) == "a", bool(gFilterSawNull)) << "the filter sees the null event before nobody's answer"; }
    DisposeDialog(d);
  }
}

// Dialog 140: OK, Cancel, a text field and a pop-up of menu 160 (a 'CNTL'
// of the pop-up definition, its menu ID as the minimum).
const char* const kPopupSource =
    "data 'DLOG' 140 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0000 008C 00\" }\n"
    "resource 'DITL' 140 {\n"
    "  button { bounds { 128, 232, 144, 296 } text \"OK\" }\n"
    "  button { bounds { 128, 152, 144, 216 } text \"Cancel\" }\n"
    "  editText { bounds { 48, 16, 64, 200 } text \"abc\" }\n"
    "  control { bounds { 80, 16, 96, 200 } id 140 }\n"
    "}\n"
    "data 'CNTL' 140 { hex \"0000 0000 0010 00C8 0000 0100 0000 00A0 03F0 0000 0000 00\" }\n";

// Keys go where the focus is: on a focused pop-up, Return (and the other
// keys that open it) opens its menu, and Down then Return inside chooses
// its second item, the dialog not answered; in the text field Return is
// the default button's.
TEST_F(DialogsModal, ReturnOpensAFocusedPopupAndAnswersFromTheField) {
  UseResources(kPopupSource);
  MenuRef menu = NewMenu(160, reinterpret_cast<ConstStr255Param>("\x03Pop"));
  AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x05" "A;B;C"));
  InsertMenu(menu, hierMenu);
  struct Key {
    UInt8 ch, code;
    UInt16 modifiers;
  };
  const Key kTab{'\t', 0x30, 0}, kBackTab{'\t', 0x30, shiftKey}, kReturn{'\r', 0x24, 0}, kEnter{0x03, 0x4C, 0},
      kSpace{' ', 0x31, 0}, kDown{kDownArrowCharCode, 0x7D, 0};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<DialogItemIndex> answers;  // Cancel when the keys run out
    SInt16 popup;
  } cases[] = {
      {"Return on the pop-up", {kTab, kReturn, kDown, kReturn}, {4, 2}, 2},
      {"Enter on the pop-up", {kTab, kEnter, kDown, kReturn}, {4, 2}, 2},
      {"Space on the pop-up", {kTab, kSpace, kDown, kReturn}, {4, 2}, 2},
      {"Down on the pop-up", {kTab, kDown, kDown, kReturn}, {4, 2}, 2},
      {"Return in the field", {kReturn}, {1}, 1},
      {"Return in the field, back from the pop-up", {kTab, kBackTab, kReturn}, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventQueue();
    DialogRef d = GetNewDialog(140, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(noErr, SetDialogDefaultItem(d, 1));
    ASSERT_EQ(noErr, SetDialogCancelItem(d, 2));
    ControlRef popup = nullptr;
    ASSERT_EQ(noErr, GetDialogItemAsControl(d, 4, &popup));
    ASSERT_EQ(menu, GetControlPopupMenuHandle(popup));
    for (const Key& k : c.keys) PostKeyDown(k.ch, k.code, k.modifiers);
    std::vector<DialogItemIndex> answers;
    for (int i = 0; i < 10; ++i) {
      DialogItemIndex item = 0;
      ModalDialog(nullptr, &item);
      answers.push_back(item);
      if (item == 1 || item == 2) break;
    }
    EXPECT_EQ(c.answers, answers);
    EXPECT_EQ(c.popup, GetControlValue(popup));
    EXPECT_EQ("abc", ItemText(d, 3));
    DisposeDialog(d);
  }
  DeleteMenu(160);
  DisposeMenu(menu);
}

// No front end: the dialog shows, writes its texts and answers at once,
// leaving the queued events alone; the cancel item, else the default.
TEST_F(DialogsModal, HeadlessAnswersAtOnce) {
  UseResources(kFindSource);
  SetDialogHeadlessAnswers(true);
  SetDialogsEchoToStandardError(true);
  // A parameter text may be a name read from a disk: echoed without its
  // control bytes.
  struct Case {
    DialogItemIndex cancelItem;
    const char* param;
    const char* echoed;
  };
  for (const Case& c : {Case{2, "\x04" "disk", "[dialog 128] Find disk:\nabc\n"},
                        Case{0, "\x05" "d\x1B[7m", "[dialog 128] Find d?[7m:\nabc\n"}}) {
    const DialogItemIndex cancelItem = c.cancelItem;
    SCOPED_TRACE(cancelItem);
    ResetEventQueue();
    PostKeys("\r");
    DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, d);
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, cancelItem);
    ParamText(reinterpret_cast<ConstStr255Param>(c.param), nullptr, nullptr, nullptr);
    std::string shown;
    SetModalDialogShownHook([&](DialogRef s) {
      shown = GlyphTextInRect(GetDialogPort(s), ItemRect(s, 4));
      EXPECT_TRUE(IsWindowVisible(GetDialogWindow(s)));
    });
    testing::internal::CaptureStderr();
    DialogItemIndex item = 0;
    ModalDialog(nullptr, &item);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cancelItem ? 2 : 1, item);
    if (cancelItem == 2) {
      EXPECT_EQ("Find disk:", shown);
    }
    EXPECT_EQ(c.echoed, err);
    EventRecord e;
    EXPECT_TRUE(EventAvail(keyDownMask, &e)) << "the queued key is left";
    DisposeDialog(d);
  }
}

}  // namespace
