// The toolkit's MLTE pane in a dialog of a scripted session: typed keys and
// inline input pass its key filter and maximum length, pastes are filtered
// and cut, Return reaches the default button, and damaged input (short
// streams and events) never leaves the text half a character.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZMLTEPane.h"

namespace {

// Panes: 1 digits, at most 5; 2 no filter, no limit, "Hello"; 3 letters and
// digits, at most 3, framed; 4 printing and Return.
const char kMLTEResources[] = R"(
resource 'Txtr' 130 { size 12 style 1 justification 1 mode 1 color { 0xFFFF, 0, 0 } fontNumber 0 fontName "" }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 0 visible true goAway true refCon 0 title "MLTE" }
resource 'PPob' 200 {
  object 'dlog' { windID 128 layer 2 defaultButton 9 cancelButton 0 }
  begin
    object 'zmlt' base 'mlte' { paneID 1 width 200 height 16 left 16 top 16
                                extra { pstring "" int16 0 int16 5 int8 0 int32 700 int8 1 } }
    object 'zmlt' base 'mlte' { paneID 2 width 200 height 16 left 16 top 48
                                extra { pstring "Hello" int16 0 int16 0 int8 0 int32 0 int8 0 } }
    object 'zmlt' base 'mlte' { paneID 3 width 200 height 16 left 16 top 80
                                extra { pstring "" int16 0 int16 3 int8 -128 int32 0 int8 2 } }
    object 'zmlt' base 'mlte' { paneID 4 width 200 height 32 left 16 top 112
                                extra { pstring "" int16 0 int16 0 int8 64 int32 0 int8 5 } }
    object 'push' { paneID 9 width 64 height 16 left 224 top 160 valueMessage 900 title "OK" }
  end
}
)";

class ToolkitMLTE : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kMLTEResources);
    app = session.MakeApplication();
    RegisterToolkitClasses();
    window = LWindow::CreateWindow(200, app);
    session.RunUntilIdle();
  }
  ZMLTEPane* Pane(PaneIDT id) { return dynamic_cast<ZMLTEPane*>(window->FindPaneByID(id)); }
  void Target(PaneIDT id) {
    Rect frame;
    Pane(id)->CalcPortFrameRect(frame);
    session.Click(Point{SInt16(frame.top + 40 + 4), SInt16(frame.right + 20 - 2)});
    session.RunUntilIdle();
    ASSERT_TRUE(Pane(id)->IsTarget());
  }
  void Type(const std::string& keys, UInt16 modifiers = 0) {
    for (char c : keys) session.Key(UInt8(c), c == '\r' ? 0x24 : 0, modifiers);
    session.RunUntilIdle();
  }
  // An input method commits `text`; `fixedBytes` says how much is fixed.
  OSStatus Commit(const std::u16string& text, SInt32 fixedBytes) {
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUpdateActiveInputArea, 0, kEventAttributeNone, &e);
    SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, UInt32(text.size() * 2), text.data());
    SetEventParameter(e, kEventParamTextInputSendFixLen, typeSInt32, sizeof fixedBytes, &fixedBytes);
    const OSStatus status = SendEventToEventTarget(e, GetUserFocusEventTarget());
    ReleaseEvent(e);
    session.RunUntilIdle();
    return status;
  }
  void Select(PaneIDT id, TXNOffset start, TXNOffset end) { TXNSetSelection(Pane(id)->GetTextObject(), start, end); }
  void PutScrap(const std::u16string* unicode, const std::string* text) {
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    if (unicode) PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, 0, Size(unicode->size() * 2), unicode->data());
    if (text) PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(text->size()), text->data());
  }

  uitest::Session session;
  LApplication* app = nullptr;
  LWindow* window = nullptr;
};

TEST_F(ToolkitMLTE, KeyFiltersAnswerTheToolkitsKeyStatuses) {
  struct Case {
    UniChar ch;
    UInt8 keyCode;
    UInt16 modifiers;
    EKeyStatus integer, alphaNumeric, printing, printingOrReturn;
  };
  const Case cases[] = {
      {'7', 0, 0, keyStatus_Input, keyStatus_Input, keyStatus_Input, keyStatus_Input},
      {'q', 0, 0, keyStatus_Reject, keyStatus_Input, keyStatus_Input, keyStatus_Input},
      {u'é', 0, 0, keyStatus_Reject, keyStatus_Reject, keyStatus_Input, keyStatus_Input},
      {'-', 0, 0, keyStatus_Reject, keyStatus_Reject, keyStatus_Input, keyStatus_Input},
      {13, 0x24, 0, keyStatus_PassUp, keyStatus_PassUp, keyStatus_PassUp, keyStatus_Input},
      {8, 0, 0, keyStatus_TEDelete, keyStatus_TEDelete, keyStatus_TEDelete, keyStatus_TEDelete},
      {29, 0, 0, keyStatus_TECursor, keyStatus_TECursor, keyStatus_TECursor, keyStatus_TECursor},
      {127, 0, 0, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit},
      {1, 0, 0, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit},
      {27, 0x47, 0, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit, keyStatus_ExtraEdit},
      {27, 0x35, 0, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting},
      {9, 0x30, 0, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting},
      {'7', 0, cmdKey, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting, keyStatus_NotPrinting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ch));
    const UInt16 charCode = UInt16(c.keyCode << 8 | (c.ch & 0xFF));
    const EKeyStatus expected[] = {c.integer, c.alphaNumeric, c.printing, keyStatus_Input, c.printingOrReturn};
    for (UInt8 kind : {1, 2, 3, 5}) {
      UniChar ch = c.ch;
      EXPECT_EQ(expected[kind - 1], MLTEKeyFilterForKind(kind)(nullptr, charCode, &ch, c.modifiers)) << int(kind);
    }
  }
  for (UInt8 kind : {0, 4, 6, 255}) EXPECT_EQ(nullptr, MLTEKeyFilterForKind(kind));
}

TEST_F(ToolkitMLTE, TypingKeepsTheFilterAndTheLimit) {
  struct Case {
    PaneIDT pane;
    std::string keys;
    UInt16 modifiers;
    std::u16string text;
    UInt32 beeps;
  };
  const Case cases[] = {
      {1, "1a2-345", 0, u"12345", 2},      // letters and '-' beep
      {1, "6", 0, u"12345", 1},            // full: a sixth beeps
      {1, "\b9", 0, u"12349", 0},          // room again after Backspace
      {1, "\b\t\x10" "8", 0, u"12348", 0},   // keys that do not print never reach the text
      {2, " world\b\bLD", 0, u"Hello worLD", 0},  // no filter: everything but what it edits
      {2, "xc", cmdKey, u"Hello worLD", 2},       // Command keys are never inserted; no menu takes these: beeps
      {3, "ab\xE9" "c", 0, u"abc", 1},
      {4, "a\rb", 0, u"a\rb", 0},         // Return is text here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Target(c.pane);
    const UInt32 before = session.Beeps();
    Type(c.keys, c.modifiers);
    EXPECT_EQ(c.text, Pane(c.pane)->GetText());
    EXPECT_EQ(c.beeps, session.Beeps() - before);
  }
  // Replacing a selected character in a full pane is allowed.
  Target(1);
  Select(1, 1, 2);
  Type("0");
  EXPECT_EQ(u"10348", Pane(1)->GetText());
  EXPECT_EQ(10348, Pane(1)->GetValue());
}

TEST_F(ToolkitMLTE, UserChangesBroadcastTheValueMessage) {
  uitest::SpyListener spy;
  ZMLTEPane* pane = Pane(1);
  pane->AddListener(&spy);
  Target(1);
  Type("12");
  Type("x");          // rejected: no change
  Type("\x1C");       // left arrow: no change
  pane->SetValue(77);  // not the user's
  EXPECT_EQ(u"77", pane->GetText());
  pane->ObeyCommand(cmd_SelectAll, nullptr);
  pane->ObeyCommand(cmd_Cut, nullptr);
  ASSERT_EQ(3u, spy.GetHeard().size());
  for (const auto& heard : spy.GetHeard()) {
    EXPECT_EQ(700, SInt32(heard.message));
    EXPECT_EQ(static_cast<void*>(pane), heard.param);
  }
}

TEST_F(ToolkitMLTE, ReturnThatAFilterPassesUpPressesTheDefaultButton) {
  uitest::SpyListener spy;
  dynamic_cast<LControl*>(window->FindPaneByID(9))->AddListener(&spy);
  Target(1);
  Type("4\r");
  EXPECT_EQ(u"4", Pane(1)->GetText());
  EXPECT_EQ(std::vector<MessageT>{900}, spy.Messages());
  EXPECT_EQ(0u, session.Beeps());
}

TEST_F(ToolkitMLTE, InlineInputIsFilteredAndCut) {
  struct Case {
    PaneIDT pane;
    std::u16string before;
    std::u16string committed;
    SInt32 fixedBytes;
    std::u16string after;
    UInt32 beeps;
  };
  const Case cases[] = {
      {1, u"1234", u"567", 6, u"12345", 1},      // room for one: one kept, one beep
      {1, u"", u"1a2b", 8, u"12", 1},            // letters deleted, one beep
      {1, u"", u"123", 2, u"1", 0},              // only the fixed part goes in
      {1, u"", u"12", 40, u"12", 0},             // a length past the text: the text
      {1, u"", u"12", -6, u"", 0},               // a negative length: nothing
      {1, u"", u"123", 5, u"12", 0},             // an odd length: whole units
      {1, u"", u"x", 2, u"", 1},                 // first character rejected
      {2, u"Hello", u"\xD83D\xDE00", 4, u"Hello\xD83D\xDE00", 0},
      {2, u"Hello", u"\xD83D\xDE00", 2, u"Hello\xFFFD", 0},  // half a pair fixed: no half stays
      {3, u"ab", u"\xD83D\xDE00", 4, u"ab", 1},  // a pair where one unit is left: none of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.after.begin(), c.after.end()));
    Target(c.pane);
    Pane(c.pane)->SetText(c.before);
    Select(c.pane, TXNOffset(c.before.size()), TXNOffset(c.before.size()));
    const UInt32 beeps = session.Beeps();
    Commit(c.committed, c.fixedBytes);
    EXPECT_EQ(c.after, Pane(c.pane)->GetText());
    EXPECT_EQ(c.beeps, session.Beeps() - beeps);
  }
}

TEST_F(ToolkitMLTE, InlineReturnGoesToTheDialog) {
  uitest::SpyListener spy;
  dynamic_cast<LControl*>(window->FindPaneByID(9))->AddListener(&spy);
  Target(1);
  EXPECT_EQ(noErr, Commit(u"\r", 2));
  EXPECT_EQ(std::vector<MessageT>{900}, spy.Messages());
}

TEST_F(ToolkitMLTE, PasteIsFilteredAndKeptWithinTheLimit) {
  struct Case {
    PaneIDT pane;
    std::u16string before;
    bool unicode;  // else only a Mac Roman text flavour
    std::string scrap;
    std::u16string after;
    UInt32 beeps;
  };
  const Case cases[] = {
      {1, u"", true, "12ab3", u"123", 1},     // letters stripped, one beep
      {1, u"1234", true, "56", u"1234", 1},   // past the limit: nothing pasted
      {1, u"12", true, "345", u"12345", 0},
      {1, u"1234", false, "567", u"12345", 1},  // a text flavour alone still meets the limit
      {3, u"", false, "a-b", u"ab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrap);
    Target(c.pane);
    Pane(c.pane)->SetText(c.before);
    Select(c.pane, TXNOffset(c.before.size()), TXNOffset(c.before.size()));
    const std::u16string unicode(c.scrap.begin(), c.scrap.end());
    PutScrap(c.unicode ? &unicode : nullptr, c.unicode ? nullptr : &c.scrap);
    const UInt32 beeps = session.Beeps();
    EXPECT_TRUE(Pane(c.pane)->ObeyCommand(cmd_Paste, nullptr));
    EXPECT_EQ(c.after, Pane(c.pane)->GetText());
    EXPECT_EQ(c.beeps, session.Beeps() - beeps);
  }
}

TEST_F(ToolkitMLTE, DeleteBeforeInsertionTakesSurrogatePairsWhole) {
  struct Case {
    std::u16string text;
    TXNOffset at;
    UInt32 count;
    std::u16string after;
    TXNOffset caret;
  };
  const Case cases[] = {
      {u"abcd", 3, 2, u"ad", 1},
      {u"a\xD83D\xDE00z", 3, 1, u"az", 1},  // the cut falls inside the pair
      {u"a\xD83D\xDE00z", 3, 2, u"az", 1},
      {u"abc", 2, 9, u"c", 0},              // more than there is
  };
  ZMLTEPane* pane = Pane(2);
  for (const Case& c : cases) {
    pane->SetText(c.text);
    Select(2, c.at, c.at);
    pane->DeleteBeforeInsertion(c.count);
    EXPECT_EQ(c.after, pane->GetText());
    TXNOffset start = 99, end = 99;
    TXNGetSelection(pane->GetTextObject(), &start, &end);
    EXPECT_EQ(c.caret, start);
    EXPECT_EQ(c.caret, end);
  }
}

TEST_F(ToolkitMLTE, TooManyCharactersCountsTheSelectionOut) {
  ZMLTEPane* pane = Pane(1);
  pane->SetText(u"1234");
  struct Case {
    TXNOffset start, end;
    UInt32 added;
    bool tooMany;
  };
  const Case cases[] = {{4, 4, 1, false}, {4, 4, 2, true}, {0, 4, 5, false}, {0, 4, 6, true}, {1, 3, 3, false}};
  for (const Case& c : cases) {
    Select(1, c.start, c.end);
    EXPECT_EQ(c.tooMany, pane->TooManyCharacters(c.added)) << c.start << ".." << c.end << " +" << c.added;
  }
  pane->SetMaxChars(0);
  EXPECT_FALSE(pane->TooManyCharacters(40000));
}

TEST_F(ToolkitMLTE, ValuesPastThirtyTwoBitsNeverWrap) {
  struct Case {
    std::u16string text;
    SInt32 value;
  };
  const Case cases[] = {
      {u"", 0},
      {u"12345", 12345},
      {u"-42", -42},
      {u"2147483647", INT_MAX},
      {u"2147483648", INT_MAX},
      {u"4294967297", INT_MAX},  // would wrap to 1
      {u"99999999999", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    Pane(2)->SetText(c.text);
    EXPECT_EQ(c.value, Pane(2)->GetValue()) << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(ToolkitMLTE, SelectionDescriptorHoldsTheWholeSelection) {
  ZMLTEPane* pane = Pane(2);
  std::u16string text(300, u'x');
  text[0] = u'\x263A';
  pane->SetText(text);
  Select(2, 0, 300);
  AEDesc desc{};
  ASSERT_EQ(noErr, pane->GetSelection(desc));
  EXPECT_EQ(FourCC("TEXT"), desc.descriptorType);
  ASSERT_EQ(600, AEGetDescDataSize(&desc));
  std::u16string back(300, u'\0');
  AEGetDescData(&desc, back.data(), 600);
  EXPECT_EQ(text, back);
  AEDisposeDesc(&desc);
}

TEST_F(ToolkitMLTE, InactiveTextIsGreyAndTheSelectionStays) {
  ZMLTEPane* pane = Pane(2);
  Target(2);
  Select(2, 1, 3);
  // The colour of the drawn 'H' (the only one in the window).
  auto colorOfH = [&] {
    pane->FocusDraw();
    pane->DrawSelf();
    for (const Glyph& g : pane->GetMacPort()->canvas.glyphs.In(-30000, -30000, 30000, 30000))
      if (g.text == U"H") return g.color;
    return RGBColor{1, 1, 1};
  };
  window->Deactivate();
  EXPECT_FALSE(pane->IsActive());
  const RGBColor grey = colorOfH();
  EXPECT_EQ(0x8000, grey.red);
  window->Activate();
  const RGBColor black = colorOfH();
  EXPECT_EQ(0, black.red);
  TXNOffset start = 0, end = 0;
  TXNGetSelection(pane->GetTextObject(), &start, &end);
  EXPECT_EQ(1u, start);
  EXPECT_EQ(3u, end);
}

TEST_F(ToolkitMLTE, AFramedTargetShowsItsRing) {
  const auto entries = uitest::Session::DrawLogOf([&] { Target(3); });
  int drawn = 0;
  for (const DrawLogEntry& e : entries)
    if (e.kind == DrawLogKind::kFocusRing && e.value == 1) ++drawn;
  EXPECT_GE(drawn, 1);
  const auto leaving = uitest::Session::DrawLogOf([&] { Target(1); });
  int erased = 0, frames = 0;
  for (const DrawLogEntry& e : leaving) {
    if (e.kind == DrawLogKind::kFocusRing && e.value == 0) ++erased;
    if (e.kind == DrawLogKind::kThemeFrame) ++frames;
  }
  EXPECT_EQ(1, erased);
  EXPECT_GE(frames, 1);
}

TEST_F(ToolkitMLTE, StreamsCutShortFailCleanly) {
  const std::vector<UInt8> ppob = uitest::CompileResource(kMLTEResources, FourCC("PPob"), 200);
  ASSERT_FALSE(ppob.empty());
  // Every cut of the whole layout: an error or a window, never a read past the data.
  for (size_t cut = 0; cut < ppob.size(); cut += 3) {
    try {
      LWindow* w = LWindow::CreateWindow(ppob.data(), cut, app);
      delete w;
    } catch (const std::exception&) {
    }
  }
  SUCCEED();
}

}  // namespace

namespace {

// A pane made in code: its text starts selected, it types like one from a
// layout, and a pane made without a window has no handlers to leave behind.
TEST_F(ToolkitMLTE, APaneFromParametersTypesOverItsText) {
  SPaneInfo info;
  info.paneID = 20;
  info.width = 160;
  info.height = 16;
  info.left = 16;
  info.top = 160;
  info.superView = window;
  const UInt8 text[] = {2, '4', '2'};
  auto* pane = new ZMLTEPane(info, window, 0, text, 0, 4, true, false, 701, 1);
  EXPECT_EQ(u"42", pane->GetText());
  EXPECT_TRUE(pane->HasSelection());
  EXPECT_TRUE(pane->HasBox());
  EXPECT_FALSE(pane->GetWordWrap());
  EXPECT_EQ(701u, pane->GetValueMessage());
  Target(20);
  Select(20, 0, 2);
  Type("7x");
  EXPECT_EQ(u"7", pane->GetText());
  delete new ZMLTEPane();
}

}  // namespace

namespace {

// Tab selects the whole text of an enabled pane and passes over a disabled
// one; Select All is offered only for some text.
TEST_F(ToolkitMLTE, TabSelectionAndSelectAllStatus) {
  ZMLTEPane* pane = Pane(2);
  Select(2, 0, 0);
  Boolean canSelect = true;
  EXPECT_TRUE(pane->ObeyCommand(msg_TabSelect, &canSelect));
  TXNOffset start = 9, end = 9;
  TXNGetSelection(pane->GetTextObject(), &start, &end);
  EXPECT_EQ(0u, start);
  EXPECT_EQ(5u, end);
  pane->Disable();
  EXPECT_FALSE(pane->ObeyCommand(msg_TabSelect, &canSelect));
  pane->Enable();

  for (const std::u16string& text : {std::u16string(u"Hello"), std::u16string()}) {
    pane->SetText(text);
    Boolean enabled = !text.empty() ? false : true, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    pane->FindCommandStatus(cmd_SelectAll, enabled, usesMark, mark, name);
    EXPECT_EQ(!text.empty(), bool(enabled));
  }
}

}  // namespace

namespace {

// Moving a framed pane refreshes its ring's area at both places: outset 4
// while it is the target, else 2; an unframed pane only its frame.
TEST_F(ToolkitMLTE, MovesRefreshTheRingArea) {
  struct Case {
    PaneIDT pane;
    bool target;
    SInt16 outset;
  };
  const Case cases[] = {{3, false, 2}, {3, true, 4}, {2, false, 0}};
  WindowRef mac = window->GetMacWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pane << " target " << c.target);
    if (c.target) Target(c.pane);
    else LCommander::SwitchTarget(window);
    session.RunUntilIdle();
    Rect before{0, 0, 0, 0};
    Pane(c.pane)->CalcPortFrameRect(before);
    Rect all{-2000, -2000, 2000, 2000};
    ValidWindowRect(mac, &all);
    Pane(c.pane)->MoveBy(8, 0, true);
    RgnHandle update = NewRgn();
    GetWindowRegion(mac, kWindowUpdateRgn, update);
    Rect got{0, 0, 0, 0};
    GetRegionBounds(update, &got);
    DisposeRgn(update);
    // In global coordinates: the window's content starts at (20, 40).
    EXPECT_EQ(before.left - c.outset + 20, got.left);
    EXPECT_EQ(before.right + 8 + c.outset + 20, got.right);
    EXPECT_EQ(before.top - c.outset + 40, got.top);
    EXPECT_EQ(before.bottom + c.outset + 40, got.bottom);
    Pane(c.pane)->MoveBy(-8, 0, false);
  }
}

}  // namespace

namespace {

// Text traits colour, size and face the selected text and set the
// justification; an inactive pane's text is all selected and grey.
TEST_F(ToolkitMLTE, TextTraitsApplyAndInactivePanesStayGrey) {
  ZMLTEPane* pane = Pane(2);
  auto glyphH = [&] {
    pane->FocusDraw();
    pane->DrawSelf();
    for (const Glyph& g : pane->GetMacPort()->canvas.glyphs.In(-30000, -30000, 30000, 30000))
      if (g.text == U"H") return g;
    return Glyph{};
  };
  auto justification = [&] {
    const TXNControlTag tag = kTXNJustificationTag;
    TXNControlData data{};
    TXNGetTXNObjectControls(pane->GetTextObject(), 1, &tag, &data);
    return data.uValue;
  };
  Select(2, 0, 5);
  pane->SetTextTraitsID(130);
  EXPECT_EQ(130, pane->GetTextTraitsID());
  Glyph g = glyphH();
  EXPECT_EQ(0xFFFF, g.color.red);
  EXPECT_EQ(12, g.size);
  EXPECT_EQ(1, g.face);
  EXPECT_EQ(kTXNCenter, justification());

  window->Deactivate();
  Select(2, 1, 1);
  pane->SetTextTraitsID(130);
  EXPECT_EQ(0x8000, glyphH().color.red);
  EXPECT_TRUE(pane->HasSelection());
  // An empty pane only records the traits.
  pane->SetText(u"");
  pane->SetTextTraitsID(0);
  EXPECT_EQ(0, pane->GetTextTraitsID());
}

}  // namespace
