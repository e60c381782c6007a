// Edit fields, text-edit views and captions built from a layout: key
// filters, the maximum length, the editing commands and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/ModelTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using modeltest::TopViewTest;

// SetUp builds 'PPob' 1 for the tests that use the fixture, while 2 and 3 are read only by the
// tests that need them. The tests find panes by paneID and compare exact screen cells, so moving a
// pane or changing a text here changes expected values further down. The 'styl' splits "Hello
// world" at offset 6, which puts "world" in a run of its own with face 1.
const char* const kPanesSource = R"(
resource 'Txtr' 130 { size 12 }
resource 'TEXT' 128 { "Hello world" }
resource 'styl' 128 { run { start 0 height 16 ascent 12 size 12 } run { start 6 height 16 ascent 12 size 12 face 1 } }
resource 'TEXT' 129 { "Plain words" }
resource 'PPob' 2 {
  object 'txtv' { paneID 6 width 120 height 16 left 10 top 176 textAttributes 0x6000 textID 129 }
  object 'txtv' { paneID 7 width 120 height 16 left 160 top 176 textAttributes 0xF000 textID 129 }
}
resource 'PPob' 3 {
  object 'edit' { paneID 8 width 88 height 64 left 224 top 16 text "inside" maxChars 40 attributes 0xC0 }
}
resource 'PPob' 1 {
  object 'tabg' { }
  begin
    object 'edit' { paneID 2 width 100 height 22 left 10 top 10 text "123" textTraits 130 maxChars 5 attributes 0x80 keyFilter 1 }
    object 'edit' { paneID 3 width 100 height 22 left 10 top 40 text "abc" maxChars 40 keyFilter 3 }
    object 'txtv' { paneID 4 width 200 height 80 left 10 top 70 imageWidth 200 imageHeight 80 textAttributes 0xF000 textID 128 }
    object 'capt' { paneID 5 width 100 height 16 left 10 top 160 text "Name:" textTraits 130 }
  end
}
)";

std::string AsText(const std::vector<UInt8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Packs the character into the low byte of the message and the key code into the byte above it, so
// code 0x35 with character 27 gives 0x351B. The filters need both, because the Clear key is told
// from another key with character 27 by its code alone.
EventRecord KeyDownEvent(UInt8 ch, UInt16 modifiers = 0, UInt8 keyCode = 0) {
  EventRecord e{};
  e.what = keyDown;
  e.message = (UInt32(keyCode) << 8) | ch;
  e.modifiers = modifiers;
  return e;
}

std::string TextOnScrap() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr)
    return "<none>";
  std::string s(size_t(size), '\0');
  GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, s.data());
  return s;
}

void PutTextOnScrap(const std::string& s) {
  // Clearing comes before the reference is fetched, since a reference taken earlier does not stay
  // valid across the clear.
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(s.size()), s.data());
}

// fWindow is a bare commander that stands above the panes in the chain of command and carries the
// undoer, so the edits made in the panes can be undone from there. A failed ASSERT in SetUp
// returns early and TearDown still runs; the null and zero initial values of the members are what
// let it cope with a half-built fixture.
class TextPanes : public TopViewTest {
 protected:
  void SetUp() override {
    TopViewTest::SetUp();
    RezCompiler rez;
    rez.AddSource("panes.r", kPanesSource);
    std::vector<uint8_t> fork;
    ASSERT_EQ(rez.BuildFork(&fork), noErr);
    testsupport::WriteFile(fDir / "panes.rsrc", fork);
    fRef = OpenResFileAtPath((fDir / "panes.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(fRef, 0);
    // The classes must be registered before ReadObjects, which makes each pane from the class ID
    // in the layout.
    RegisterModelClasses();
    RegisterTextPaneClasses();
    fWindow = new LCommander(nullptr);
    fUndoer = new LUndoer;
    fWindow->AddAttachment(fUndoer);
    UReanimator::ReadObjects(1, fTop, fWindow);
    fNumber = dynamic_cast<LEditField*>(fTop->FindPaneByID(2));
    fName = dynamic_cast<LEditField*>(fTop->FindPaneByID(3));
    fText = dynamic_cast<LTextEditView*>(fTop->FindPaneByID(4));
    // A null here means that the layout has no pane with that ID or that it was built as another
    // class. Stopping now spares the tests a null dereference.
    ASSERT_TRUE(fNumber && fName && fText);
  }
  void TearDown() override {
    TopViewTest::TearDown();
    delete fWindow;
    if (fRef > 0) CloseResFile(fRef);
    // The scrap is shared by the whole process, so text copied by one test would otherwise still
    // be there for the next.
    ClearCurrentScrap();
  }
  // Sends the characters one by one to whichever commander is the target at that moment. A target
  // must be set first, and a key that moves the target sends the rest of the string to the new
  // one.
  static void Type(const std::string& keys) {
    for (char c : keys) LCommander::GetTarget()->ProcessKeyPress(KeyDownEvent(UInt8(c)));
  }
  // The port as text, a line per cell row.
  std::string Screen() const {
    // The port is 320 by 200 pixels. With the newline a row takes one character more than it has
    // columns, so the cell at (col, row) is found at row * (columns + 1) + col. Empty cells and
    // glyphs above 127 become one space, which keeps that sum right.
    std::string out;
    for (SInt32 row = 0; row < 200 / cellsampler::kCellHeight; ++row) {
      for (SInt32 col = 0; col < 320 / cellsampler::kCellWidth; ++col) {
        const SampledCell c = cellsampler::Sample(fPort, col, row);
        out += c.glyph.empty() || c.glyph[0] > 127 ? ' ' : char(c.glyph[0]);
      }
      out += '\n';
    }
    return out;
  }
  static Boolean Enabled(LCommander* c, CommandT command) {
    // Starts as false, so a command that no commander in the chain answers counts as disabled.
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    c->ProcessCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
  }

  testsupport::TempDir fDir;
  SInt16 fRef = 0;
  LCommander* fWindow = nullptr;
  LUndoer* fUndoer = nullptr;
  LEditField* fNumber = nullptr;
  LEditField* fName = nullptr;
  LTextEditView* fText = nullptr;
};

// Calls the filter functions directly, with no field and no target. The same character can get
// different answers: 27 is an edit with the Clear key's code but not printing with 0x35, and '7'
// stops being input when the Command key is down. Kind 9 shows what a number outside the named
// kinds does with Return.
TEST(TextPanesFilters, EachFilterAnswersTheKeyStatus) {
  constexpr UInt8 kClearCode = kClearKeyCode;
  struct Case {
    UInt8 kind;
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    EKeyStatus want;
  } cases[] = {
      {1, '7', 0, 0, keyStatus_Input},         {1, 'a', 0, 0, keyStatus_Reject},
      {1, '-', 0, 0, keyStatus_Reject},        {1, 8, 0, 0, keyStatus_TEDelete},
      {1, 0x1C, 0, 0, keyStatus_TECursor},     {1, 0x1F, 0, 0, keyStatus_TECursor},
      {1, 1, 0, 0, keyStatus_ExtraEdit},       {1, 127, 0, 0, keyStatus_ExtraEdit},
      {1, 27, kClearCode, 0, keyStatus_ExtraEdit}, {1, 27, 0x35, 0, keyStatus_NotPrinting},
      {1, '7', 0, cmdKey, keyStatus_NotPrinting},  {1, 13, 0, 0, keyStatus_NotPrinting},
      {2, 'Q', 0, 0, keyStatus_Input},         {2, '0', 0, 0, keyStatus_Input},
      {2, ' ', 0, 0, keyStatus_Reject},        {2, 0xE9, 0, 0, keyStatus_Reject},
      {3, ' ', 0, 0, keyStatus_Input},         {3, 0xE9, 0, 0, keyStatus_Input},
      {3, 13, 0, 0, keyStatus_NotPrinting},    {3, 9, 0, 0, keyStatus_NotPrinting},
      {3, 0, 0, 0, keyStatus_NotPrinting},     {4, '-', 0, 0, keyStatus_Input},
      {4, '5', 0, 0, keyStatus_Input},         {4, '+', 0, 0, keyStatus_Reject},
      {5, 13, 0, 0, keyStatus_Input},          {5, 13, 0, cmdKey, keyStatus_NotPrinting},
      {5, 'x', 0, 0, keyStatus_Input},         {0, 'x', 0, 0, keyStatus_Input},
      {9, 13, 0, 0, keyStatus_NotPrinting},
  };
  for (const Case& c : cases) {
    // The filter takes a pointer to the character and the case is const, so it gets a copy.
    UInt8 ch = c.ch;
    EXPECT_EQ(UKeyFilters::ForKind(c.kind)(nullptr, UInt16(c.keyCode << 8 | c.ch), &ch, c.modifiers), c.want)
        << "kind " << int(c.kind) << " char " << int(c.ch);
  }
}

TEST_F(TextPanes, TheLayoutBuildsFieldsViewAndCaption) {
  EXPECT_EQ(AsText(fNumber->GetText()), "123");
  EXPECT_EQ(fNumber->GetMaxChars(), 5);
  EXPECT_TRUE(fNumber->HasBox());
  EXPECT_EQ(fNumber->GetTextTraitsID(), 130);
  EXPECT_EQ(fNumber->GetValue(), 123);
  EXPECT_FALSE(fName->HasBox());
  EXPECT_EQ(fName->GetKeyFilter(), &UKeyFilters::PrintingCharField);
  EXPECT_EQ(AsText(fText->GetText()), "Hello world");
  EXPECT_EQ(TENumStyleRuns(fText->GetTextHandle()), 2);
  EXPECT_TRUE(fText->IsEditable() && fText->IsSelectable());
  Str255 caption;
  auto* capt = dynamic_cast<LCaption*>(fTop->FindPaneByID(5));
  ASSERT_NE(capt, nullptr);
  capt->GetDescriptor(caption);
  // A Str255 keeps its length in byte 0 and its characters from byte 1 on, here 5 and then
  // "Name:".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(caption + 1), caption[0]), "Name:");
  // Every pane answers the tab group; Tab goes round the three.
  LCommander::SwitchTarget(fNumber);
  std::vector<LCommander*> visited;
  for (int i = 0; i < 3; ++i) {
    LCommander::GetTarget()->ProcessKeyPress(KeyDownEvent(9));
    visited.push_back(LCommander::GetTarget());
  }
  EXPECT_EQ(visited, (std::vector<LCommander*>{fName, fText, fNumber}));
  fTop->UpdatePort();
  const std::string screen = Screen();
  for (const char* shown : {"123", "abc", "Hello world", "Name:"})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << " in\n" << screen;
}

// A field of its own colours: what typing draws at once is on its
// background, as the same text drawn whole.
TEST_F(TextPanes, TypingDrawsInTheFieldsColours) {
  struct GreyField : LEditField {
    using LEditField::LEditField;
    void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const override {
      LEditField::GetForeAndBackColors(fore, back);
      // Either pointer may be null when the caller wants just one colour, hence the check before
      // writing.
      if (back) *back = RGBColor{0xDDDD, 0xDDDD, 0xDDDD};
    }
  };
  const UInt8 empty[1] = {0};
  auto* field =
      new GreyField(Info(9, 16, 160, 160, 16, fTop), empty, 0, 20, 0, &UKeyFilters::PrintingCharField, fWindow);
  fTop->UpdatePort();
  LCommander::SwitchTarget(field);
  // Another pane's colours in the port, as drawing something else leaves them.
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBBackColor(&white);
  Type("ab");
  auto backgrounds = [&] {
    std::vector<UInt32> out;
    // Cells are 8 by 16 pixels, so the field at left 16 and top 160 begins at column 2 of row 10.
    // Columns 2 and 3 are its first two cells.
    for (SInt32 col = 2; col < 4; ++col) out.push_back(cellsampler::Sample(fPort, col, 10).background);
    return out;
  };
  // Taken before the Refresh, while the cells still show what typing itself drew. The full redraw
  // afterwards must give the same colours.
  const std::vector<UInt32> typed = backgrounds();
  EXPECT_EQ(typed, (std::vector<UInt32>{0xDDDDDD, 0xDDDDDD}));
  field->Refresh();
  fTop->UpdatePort();
  EXPECT_EQ(backgrounds(), typed);
}

// A box of several rows draws its lines in cells of their own; its text
// starts below the top line and after the left one, not on them.
TEST_F(TextPanes, ABoxOfSeveralRowsHoldsItsTextInside) {
  UReanimator::ReadObjects(3, fTop, fWindow);
  fTop->UpdatePort();
  const std::string screen = Screen();
  // A row of Screen() is 40 cells and a newline, 41 characters. The box starts at left 224 and top
  // 16, which is column 28 of row 1, so text inside its lines begins at column 29 of row 2. Row 1
  // holds the top line and must be free of text.
  const size_t row = 320 / cellsampler::kCellWidth + 1;
  EXPECT_EQ(screen.substr(2 * row + 29, 6), "inside") << screen;
  EXPECT_EQ(screen.substr(row, row).find("inside"), std::string::npos) << screen;
}

// A 'TEXT' without a 'styl' fills a plain view and a styled one alike, in
// one style, and shows when the views draw.
TEST_F(TextPanes, TextWithoutStylesLoadsIntoPlainAndStyledViews) {
  UReanimator::ReadObjects(2, fTop, fWindow);
  for (PaneIDT id : {6, 7}) {
    auto* view = dynamic_cast<LTextEditView*>(fTop->FindPaneByID(id));
    ASSERT_NE(view, nullptr) << id;
    EXPECT_EQ(AsText(view->GetText()), "Plain words") << id;
    EXPECT_EQ(view->GetImageSize().height, 16) << id;
  }
  fTop->UpdatePort();
  // Top 176 is row 11, which begins at 11 * 41. Left 10 falls in column 1 and left 160 in column
  // 20, which fixes the spaces in the expected line.
  const std::string last = Screen().substr(11 * 41);
  EXPECT_EQ(last.substr(0, 40), " Plain words        Plain words         ");
}

TEST_F(TextPanes, MaximumLengthHoldsForTypingAndPaste) {
  LCommander::SwitchTarget(fNumber);
  TEHandle te = fNumber->GetTextHandle();
  // The beep count runs on across tests, so the checks compare with this start value. Four
  // refusals follow: a key when full, a rejected letter, a paste that is too long and a paste with
  // a bad character.
  const UInt32 beeps = SysBeepCount();
  Type("45");
  EXPECT_EQ(AsText(fNumber->GetText()), "12345");
  Type("6");  // full: a beep, nothing typed
  EXPECT_EQ(AsText(fNumber->GetText()), "12345");
  EXPECT_EQ(SysBeepCount(), beeps + 1);
  // Selects "23" of "12345", so the 9 makes "1945", one character shorter than the maximum.
  TESetSelect(1, 3, te);
  Type("9");  // replaces the selection: fits
  EXPECT_EQ(AsText(fNumber->GetText()), "1945");
  Type("x");  // rejected by the filter
  EXPECT_EQ(SysBeepCount(), beeps + 2);
  PutTextOnScrap("678");
  // A paste that does not fit is refused whole, not cut to the room left.
  fNumber->ProcessCommand(cmd_Paste);  // 4 + 3 > 5
  EXPECT_EQ(AsText(fNumber->GetText()), "1945");
  // Three selected characters go and three come, 4 - 3 + 3 = 4, so the same scrap now fits and
  // leaves "678" before the "5".
  TESetSelect(0, 3, te);
  fNumber->ProcessCommand(cmd_Paste);
  EXPECT_EQ(AsText(fNumber->GetText()), "6785");
  // With everything selected the three pasted characters would fit, so the refusal can come only
  // from the filter.
  TESetSelect(0, 4, te);
  PutTextOnScrap("1\r2");  // a return does not pass an integer filter
  fNumber->ProcessCommand(cmd_Paste);
  EXPECT_EQ(AsText(fNumber->GetText()), "6785");
  EXPECT_EQ(SysBeepCount(), beeps + 4);
  fNumber->SetText("1234567", 7);  // set text is cut at the maximum too
  EXPECT_EQ(AsText(fNumber->GetText()), "12345");
}

TEST_F(TextPanes, CutCopyPasteAndUndoInAField) {
  LCommander::SwitchTarget(fName);
  TEHandle te = fName->GetTextHandle();
  EXPECT_FALSE(Enabled(fName, cmd_Cut));
  EXPECT_FALSE(Enabled(fName, cmd_Undo));
  // Both keys join one action, which is why a single undo takes away "de" and the next one brings
  // both back.
  Type("de");  // one typing action
  EXPECT_EQ(AsText(fName->GetText()), "abcde");
  EXPECT_TRUE(Enabled(fName, cmd_Undo));
  fName->ProcessCommand(cmd_Undo);
  EXPECT_EQ(AsText(fName->GetText()), "abc");
  fName->ProcessCommand(cmd_Undo);  // redo
  EXPECT_EQ(AsText(fName->GetText()), "abcde");
  // Selects "bc". Copy leaves the text and the selection as they are, so the Cut after it works on
  // the same two characters and leaves the caret after "a", where both pastes go in.
  TESetSelect(1, 3, te);
  EXPECT_TRUE(Enabled(fName, cmd_Cut));
  fName->ProcessCommand(cmd_Copy);
  EXPECT_EQ(TextOnScrap(), "bc");
  fName->ProcessCommand(cmd_Cut);
  EXPECT_EQ(AsText(fName->GetText()), "ade");
  fName->ProcessCommand(cmd_Paste);
  fName->ProcessCommand(cmd_Paste);
  EXPECT_EQ(AsText(fName->GetText()), "abcbcde");
  fName->ProcessCommand(cmd_Undo);  // the second paste only
  EXPECT_EQ(AsText(fName->GetText()), "abcde");
  TESetSelect(0, 1, te);
  fName->ProcessKeyPress(KeyDownEvent(27, 0, kClearKeyCode));  // the Clear key clears
  EXPECT_EQ(AsText(fName->GetText()), "bcde");
  // Clearing took the "a" out without touching the scrap, which is how it differs from Cut.
  EXPECT_EQ(TextOnScrap(), "bc");
  fName->ProcessCommand(cmd_Undo);
  EXPECT_EQ(AsText(fName->GetText()), "abcde");
  // Backspace past the typing start and undo gives the text back whole.
  TESetSelect(5, 5, te);
  Type("\b\b\b");
  EXPECT_EQ(AsText(fName->GetText()), "ab");
  fName->ProcessCommand(cmd_Undo);
  EXPECT_EQ(AsText(fName->GetText()), "abcde");
  fName->ProcessCommand(cmd_SelectAll);
  EXPECT_EQ((**te).selStart, 0);
  EXPECT_EQ((**te).selEnd, 5);
}

TEST_F(TextPanes, StyledViewUndoesCutWithItsStyles) {
  LCommander::SwitchTarget(fText);
  TEHandle te = fText->GetTextHandle();
  // The range "o wo" runs across the style boundary at offset 6, so the undo has to restore both
  // runs and not just the characters. Offset 7 is then checked for the face of the second run.
  TESetSelect(4, 8, te);
  fText->ProcessCommand(cmd_Cut);
  EXPECT_EQ(AsText(fText->GetText()), "Hellrld");
  EXPECT_EQ(TextOnScrap(), "o wo");
  fText->ProcessCommand(cmd_Undo);
  EXPECT_EQ(AsText(fText->GetText()), "Hello world");
  EXPECT_EQ(TENumStyleRuns(te), 2);
  TextStyle style{};
  SInt16 height = 0, ascent = 0;
  TEGetStyle(7, &style, &height, &ascent, te);
  EXPECT_EQ(style.tsFace, 1);
  TESetSelect(11, 11, te);
  Type("\r!");
  EXPECT_EQ(AsText(fText->GetText()), "Hello world\r!");
  EXPECT_EQ(fText->GetImageSize().height, 32);  // the image follows the text
  fText->ProcessCommand(cmd_Undo);
  EXPECT_EQ(fText->GetImageSize().height, 16);
  // Typing below the frame (80 pixels: five lines) scrolls the caret in.
  TESetSelect(11, 11, te);
  // Six returns make seven lines of 16 pixels, 112 in all. The frame shows five, so bringing the
  // caret's line in takes a scroll of two lines, 32 pixels; the "!" is then visible and "Hello" on
  // the first line is not.
  Type("\r\r\r\r\r\r!");
  EXPECT_EQ(fText->GetImageSize().height, 7 * 16);
  EXPECT_EQ(fText->GetScrollPosition().v, 2 * 16);
  fTop->UpdatePort();
  EXPECT_NE(Screen().find("!"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("Hello"), std::string::npos) << Screen();
  fText->ProcessKeyPress(KeyDownEvent(kHomeCharCode, cmdKey));  // Command-Home: to the text's start
  EXPECT_EQ(fText->GetScrollPosition().v, 0);
  // A view that is not editable copies but never changes.
  LTextView view(TopViewTest::Info(9, 0, 0, 100, 50, fTop), SViewInfo{{100, 50}, {0, 0}, {1, 1}, false}, 128, 0,
                 fWindow);
  EXPECT_EQ(AsText(view.GetText()), "Hello world");
  LCommander::SwitchTarget(&view);
  view.ProcessCommand(cmd_SelectAll);
  view.ProcessCommand(cmd_Copy);
  EXPECT_EQ(TextOnScrap(), "Hello world");
  EXPECT_FALSE(Enabled(&view, cmd_Paste));
  // All the text is still selected, so if Clear or the typed "x" had any effect, it would show at
  // once.
  view.ProcessCommand(cmd_Clear);
  Type("x");
  EXPECT_EQ(AsText(view.GetText()), "Hello world");
  // The view lives on the stack, so it is taken out of fTop before the scope ends and destroys it.
  view.PutInside(nullptr);
}

TEST_F(TextPanes, ActionsOutliveTheirPaneAndNeedNoUndoer) {
  LCommander::SwitchTarget(fName);
  Type("x");
  ASSERT_NE(fUndoer->GetAction(), nullptr);
  // The target is dropped first so that it does not point to the field once that is deleted.
  LCommander::SwitchTarget(nullptr);
  delete fName;  // the undoer's action now undoes nothing
  EXPECT_FALSE(Enabled(fWindow, cmd_Undo));
  fWindow->ProcessCommand(cmd_Undo);
  // Without an undoer the actions are dropped as they are posted.
  fWindow->RemoveAttachment(fUndoer);
  // Once removed, the undoer is no longer in fWindow's care, so the test deletes it itself.
  delete fUndoer;
  LCommander::SwitchTarget(fNumber);
  Type("\b4");
  EXPECT_EQ(AsText(fNumber->GetText()), "124");
}

TEST_F(TextPanes, AnyBytesKeepLengthFiltersAndSelection) {
  // A field taking printing characters and Return, and the styled view:
  // every byte typed, pasted or deleted leaves a well-formed record.
  fName->SetKeyFilter(&UKeyFilters::PrintingCharAndCRField);
  // The fixed seed gives the same run of edits each time, so a failure can be repeated. The
  // arithmetic wraps at 32 bits, and the shift by 8 in the loop drops the low bits, which repeat
  // soonest in a generator of this kind.
  UInt32 seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (LCommander* pane : {static_cast<LCommander*>(fName), static_cast<LCommander*>(fText)}) {
    LCommander::SwitchTarget(pane);
    TEHandle te = pane == fName ? fName->GetTextHandle() : fText->GetTextHandle();
    const SInt32 max = pane == fName ? fName->GetMaxChars() : kTEMaxLength;
    for (int i = 0; i < 600; ++i) {
      const UInt32 r = next() >> 8;
      // The cases are tried in order, so a number divisible by both 17 and 23, such as 391,
      // pastes. What passes all three tests is a key press, by far the commonest step.
      if (r % 17 == 0) {
        // Between 0 and 8 copies of one byte, so empty pastes and control characters occur too.
        PutTextOnScrap(std::string(r % 9, char(r >> 8)));
        pane->ProcessCommand(cmd_Paste);
      } else if (r % 23 == 0) {
        pane->ProcessCommand(cmd_Undo);
      } else if (r % 29 == 0) {
        // The two offsets are independent: the start may lie after the end and both may lie beyond
        // the text. The check below expects the record to hold an ordered range within its length
        // all the same.
        TESetSelect(r % 50, (r >> 6) % 50, te);
      } else {
        pane->ProcessKeyPress(KeyDownEvent(UInt8(r >> 4), 0, UInt8(r >> 12)));
      }
      const TERec& rec = **te;
      ASSERT_LE(rec.teLength, max);
      ASSERT_TRUE(0 <= rec.selStart && rec.selStart <= rec.selEnd && rec.selEnd <= rec.teLength);
      if (pane == fName)
        for (SInt16 k = 0; k < rec.teLength; ++k) {
          // The cast to unsigned matters, because as signed characters the bytes from 128 up would
          // be negative and fail the comparison with 32.
          const UInt8 b = UInt8((*rec.hText)[k]);
          ASSERT_TRUE(b == 13 || (b >= 32 && b != 127)) << int(b);
        }
    }
  }
}

// Sets a size in the record behind the field's back, 9 where its traits 'Txtr' 130 say 12. A
// normal redraw leaves the 9 alone; a redraw with the flag up applies the traits again and brings
// back 12.
TEST_F(TextPanes, FieldsApplyTheirTraitsAgainWhenTheFlagIsUp) {
  TEHandle te = fNumber->GetTextHandle();
  (**te).txSize = 9;
  fNumber->Refresh();
  fTop->UpdatePort();
  EXPECT_EQ((**te).txSize, 9);
  LEditField::SetReapplyTextTraits(true);
  fNumber->Refresh();
  fTop->UpdatePort();
  // The flag belongs to the class and not to one field, so it is lowered again before other fields
  // draw.
  LEditField::SetReapplyTextTraits(false);
  EXPECT_EQ((**te).txSize, 12);
}

}  // namespace
