// The number fields in a window, as a person types and pastes into them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXZHexIntegerField.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"

namespace {

// One window with three number fields and a caption, tied together by ID 700. The two 'D64s'
// fields share a class and differ in the last int8 of their extra data: 0 makes 'DECI' decimal, 1
// makes 'HEXA' hexadecimal. Their maxChars of 20 is just enough for 18446744073709551615, the
// largest 64-bit value in decimal, so a 21st digit finds no room.
const char kLayout[] = R"(
resource 'WIND' 700 { bounds { 64, 64, 224, 464 } procID 5 visible true goAway false refCon 0 title "Numbers" }
resource 'PPob' 700 {
  object 'wind' { windID 700 layer 0 }
  begin
    object 'D64s' base 'edit' { paneID 'DECI' width 200 height 16 left 16 top 16 maxChars 20 attributes 0x80
                                keyFilter 1 extra { int32 0 ostype 'DECI' int8 0 } }
    object 'D64s' base 'edit' { paneID 'HEXA' width 200 height 16 left 16 top 48 maxChars 20 attributes 0x80
                                keyFilter 1 extra { int32 0 ostype 'HEXA' int8 1 } }
    object 'D64c' base 'stxt' { paneID 'CAPT' width 200 height 16 left 16 top 80 text "" extra { int8 0 } }
    object 'DZHx' base 'edit' { paneID 'ZHEX' width 80 height 16 left 16 top 112 maxChars 8 attributes 0x80
                                keyFilter 1 extra { int32 0 int32 0 int32 0 } }
  end
}
)";

// The first byte of a Pascal string is its length, so the text starts at s + 1 and needs no
// closing zero.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Builds the window afresh for each test and keeps plain pointers to its panes. The window owns
// the panes, so those pointers hold good just as long as fWindow does.
class NumberFields : public ::testing::Test {
 protected:
  // The order matters: classes are registered and the layout is in the session's resources before
  // CreateWindow, which looks up resource 700 and makes its panes by class ID.
  void SetUp() override {
    RegisterToolkitClasses();
    URegistrar::RegisterClass<QX64SmartField>(QX64SmartField::class_ID);
    URegistrar::RegisterClass<QX64SmartCaption>(QX64SmartCaption::class_ID);
    URegistrar::RegisterClass<QXZHexIntegerField>(QXZHexIntegerField::class_ID);
    fSession.UseResources(editortest::ProgramResourceText() + kLayout);
    LApplication* app = fSession.MakeApplication();
    fWindow.reset(LWindow::CreateWindow(700, app));
    ASSERT_NE(fWindow, nullptr);
    // The cast gives null both for a pane that is missing and for one made as another class. The
    // assertion after the four lookups stops the test before such a pointer is used.
    fDecimal = dynamic_cast<QX64SmartField*>(fWindow->FindPaneByID(FourCC("DECI")));
    fHex = dynamic_cast<QX64SmartField*>(fWindow->FindPaneByID(FourCC("HEXA")));
    fCaption = dynamic_cast<QX64SmartCaption*>(fWindow->FindPaneByID(FourCC("CAPT")));
    fZHex = dynamic_cast<QXZHexIntegerField*>(fWindow->FindPaneByID(FourCC("ZHEX")));
    ASSERT_TRUE(fDecimal && fHex && fCaption && fZHex);
    // Both fields begin with the full unsigned 64-bit range, so a value is refused for its size
    // only where a test sets a narrower range.
    fDecimal->SetRange(0, ~0ull);
    fHex->SetRange(0, ~0ull);
  }
  // The window goes here, while fSession and the application it was created under are still there.
  void TearDown() override { fWindow.reset(); }

  // Takes the common base, so the same helper reads the fields and the caption.
  static std::string Shown(QX64SmartBase* field) {
    Str255 text;
    field->GetText(text);
    return Text(text);
  }
  // Puts the text in whole, with no key presses. Text that the key filter would stop, such as "-1"
  // in the decimal field, can thus reach CommitText.
  static void Type(LEditField* field, const std::string& text) { field->SetText(text.data(), SInt32(text.size())); }
  // The scrap reference is fetched after the clearing, because clearing makes an earlier one
  // stale. Empty text puts no flavor at all, which stands for a scrap without text.
  static void Scrap(const std::string& text) {
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    if (!text.empty()) PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(text.size()), text.data());
  }
  // Just the character code is set, in the low byte of the message; the key code and the modifiers
  // stay 0.
  static EventRecord Key(UInt8 ch) {
    EventRecord e{};
    e.what = keyDown;
    e.message = ch;
    return e;
  }

  uitest::Session fSession;
  std::unique_ptr<LWindow> fWindow;
  QX64SmartField* fDecimal = nullptr;
  QX64SmartField* fHex = nullptr;
  QX64SmartCaption* fCaption = nullptr;
  QXZHexIntegerField* fZHex = nullptr;
};

TEST_F(NumberFields, RangeAndShownValues) {
  // A range of one value leaves nothing to choose, so the field turns itself off; a wider range
  // turns it on again.
  fDecimal->SetRange(5, 5);
  EXPECT_FALSE(fDecimal->IsEnabled());
  fDecimal->SetRange(0, 99);
  EXPECT_TRUE(fDecimal->IsEnabled());
  fDecimal->SetValue64(42);
  EXPECT_EQ(Shown(fDecimal), "42");
  fDecimal->SetValue64(150);  // outside: nothing changes
  EXPECT_EQ(Shown(fDecimal), "42");
  EXPECT_EQ(fDecimal->GetStoredValue(), 42u);

  fDecimal->SetRange(0, ~0ull);
  // The same number shows in two ways: the 32-bit setter groups the digits with commas, the 64-bit
  // setter does not.
  fDecimal->SetValue32(1234567);
  EXPECT_EQ(Shown(fDecimal), "1,234,567");
  fDecimal->SetValue64(1234567);
  EXPECT_EQ(Shown(fDecimal), "1234567");

  // 4886718345 is 0x123456789, nine digits and so more than 32 bits hold. Reading it back shows
  // that the top digit is kept in the value as well as in the text.
  fHex->SetValue64(4886718345ull);
  EXPECT_EQ(Shown(fHex), "$123456789");
  EXPECT_EQ(fHex->GetValue64(), 4886718345ull);
  fHex->SetValue32(-1);  // its 8 digits, sign-extended into the range
  EXPECT_EQ(Shown(fHex), "$FFFFFFFF");
  EXPECT_EQ(fHex->GetStoredValue(), ~0ull);

  // The radix switches keep the value; the caption has no range.
  fHex->SetValue64(255);
  // Going back to hexadecimal pads 255 to eight digits, so the text is made anew from the value
  // and not restored.
  fHex->SetHex(false);
  EXPECT_EQ(Shown(fHex), "255");
  fHex->SetHex(true);
  EXPECT_EQ(Shown(fHex), "$000000FF");
  fCaption->SetValue64(~0ull);
  EXPECT_EQ(Shown(fCaption), "18446744073709551615");
  fCaption->SetHex(true);
  EXPECT_EQ(Shown(fCaption), "$FFFFFFFFFFFFFFFF");
}

// Text as committed: what the field then holds and shows, and whether it beeped.
TEST_F(NumberFields, CommitsKeepTheValueInsideTheRange) {
  // One commit: the text put into a field holding 7, then what must be stored and shown. A refused
  // text brings back 7 in both, with a beep.
  struct Case {
    bool hex;
    UInt64 maximum;
    const char* typed;
    UInt64 stored;
    const char* shown;
    bool beep;
  } cases[] = {
      {true, ~0ull, "$FFFFFFFF", 0xFFFFFFFFull, "$FFFFFFFF", false},
      {true, ~0ull, "$80000000", 0x80000000ull, "$80000000", false},
      {true, ~0ull, "123456789", 0x123456789ull, "$123456789", false},
      {true, 0xFFFFFFFFFull, "$FFFFFFFFFF", 7, "$00000007", true},  // past the maximum
      {true, ~0ull, "$10000000000000000", 7, "$00000007", true},    // 17 digits
      {false, ~0ull, "0x1F", 31, "31", false},
      {false, ~0ull, "$1G", 7, "7", true},
      {false, ~0ull, "12a", 7, "7", true},
      {false, 99, "150", 7, "7", true},
      {false, ~0ull, "18446744073709551616", 7, "7", true},
      {false, ~0ull, "-1", 7, "7", true},
  };
  for (const Case& c : cases) {
    QX64SmartField* field = c.hex ? fHex : fDecimal;
    // The range comes before the value, since SetValue64 ignores a value outside the current
    // range. 7 lies inside each maximum used here.
    field->SetRange(0, c.maximum);
    field->SetValue64(7);
    Type(field, c.typed);
    // Counted after the text is in, so that just the beeps of CommitText are compared.
    const UInt32 beeps = fSession.Beeps();
    field->CommitText();
    EXPECT_EQ(field->GetStoredValue(), c.stored) << c.typed;
    EXPECT_EQ(Shown(field), c.shown) << c.typed;
    EXPECT_EQ(fSession.Beeps() > beeps, c.beep) << c.typed;
    // A prefix such as "0x1F" changes how that one text is read; the field itself stays decimal
    // and shows 31.
    EXPECT_EQ(field->IsHex(), c.hex) << c.typed;
  }
}

TEST_F(NumberFields, TypedKeysPassTheRadixFilter) {
  LCommander::SwitchTarget(fDecimal);
  fDecimal->SetValue64(0);
  // With the old "0" selected, the first key replaces it; otherwise the digits would join it.
  fDecimal->SelectAll();
  uitest::SpyListener spy;
  fDecimal->AddListener(&spy);
  UInt32 beeps = fSession.Beeps();
  for (UInt8 ch : {'4', '2', '-'}) fDecimal->HandleKeyPress(Key(ch));
  EXPECT_EQ(fSession.Beeps(), beeps + 1) << "'-' is in no number";
  EXPECT_EQ(Shown(fDecimal), "42");
  // Three keys but two messages: the refused '-' broadcasts nothing.
  EXPECT_EQ(spy.Messages(), (std::vector<MessageT>{FourCC("keyP"), FourCC("keyP")}));
  spy.Clear();
  // Return takes the edit and broadcasts the value message first.
  fDecimal->HandleKeyPress(Key(13));
  EXPECT_EQ(fDecimal->GetStoredValue(), 42u);
  ASSERT_FALSE(spy.Messages().empty());
  // Other messages may come with Return; what is checked is that the last one is the field's value
  // message.
  EXPECT_EQ(spy.Messages().back(), FourCC("DECI"));

  LCommander::SwitchTarget(fHex);
  fHex->SelectAll();
  beeps = fSession.Beeps();
  for (UInt8 ch : {'$', 'a', 'F', 'g'}) fHex->HandleKeyPress(Key(ch));
  // Two of the four keys are refused. The prefix is left to the field, which writes '$' itself
  // when it takes the edit.
  EXPECT_EQ(fSession.Beeps(), beeps + 2) << "'$' is typed in no hexadecimal field, 'g' in none";
  // Typed text stays as typed until it is taken: no prefix, no padding and no change of case.
  EXPECT_EQ(Shown(fHex), "aF");
  // Leaving the field takes the edit.
  LCommander::SwitchTarget(fDecimal);
  EXPECT_EQ(fHex->GetStoredValue(), 0xAFu);
  EXPECT_EQ(Shown(fHex), "$000000AF");
}

// Every refused key and edit beeps and says in words what was wrong and
// what the field takes; a hexadecimal prefix makes decimal text
// hexadecimal, and nothing typed is dropped unsaid.
TEST_F(NumberFields, RefusalsAreSaidInWords) {
  // Static because the sink is a lambda without captures, which can reach a static variable but
  // not a local one. It outlives the test, so it is cleared before use.
  static std::vector<std::pair<SInt16, std::string>> said;
  said.clear();
  // The sink belongs to the class, not to one field, so the previous one is kept and put back at
  // the end; otherwise later tests would still report into this one.
  const QX64SmartField::RefusalSink previous = QX64SmartField::SetRefusalSink(
      [](SInt16 item, ConstStr255Param text) { said.emplace_back(item, Text(text)); });
  // One typed entry ended by Return. The items are the refusals in the order they come: 48 and 49
  // for a key in a decimal or hexadecimal field, 50 for a key past the field's length, 46 for text
  // that is no number and 47 for a number outside the range. For "-5" the dash is refused with 48,
  // the 5 goes in, and 5 is stored.
  const struct Case {
    bool hex;
    const char* typed;
    UInt64 stored;  // after Return
    std::vector<SInt16> items;
    const char* words;  // in the last refusal
  } cases[] = {
      {false, "0x10", 16, {}, ""},
      {false, "$1F", 31, {}, ""},
      {false, "-5", 5, {48}, "\"-\" cannot be typed here. Type a number from 0 to 40959"},
      {false, "zz12", 12, {48, 48}, "\"z\" cannot be typed here."},
      {false, "12ab", 7, {46}, "\"12ab\" is not a number. Type a number from 0 to 40959"},
      {false, "40960", 7, {47}, "40960 is outside the range. Type a number from 0 to 40959."},
      {false, "99999999999999999999", 7, {47}, "99999999999999999999 is outside the range."},
      {false, "999999999999999999999", 7, {50, 47}, "outside the range"},
      {true, "x1", 1, {49}, "\"x\" cannot be typed here. Type a hexadecimal number from $00000000 to $00009FFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QX64SmartField* field = c.hex ? fHex : fDecimal;
    field->SetRange(0, 40959);
    field->SetValue64(7);
    LCommander::SwitchTarget(field);
    field->SelectAll();
    said.clear();
    const UInt32 beeps = fSession.Beeps();
    // Keys go in one by one, so each passes the filter. The 21 nines show both stages: the last
    // key is refused with 50, then Return refuses the remaining 20 digits with 47.
    for (const char* ch = c.typed; *ch != 0; ++ch) field->HandleKeyPress(Key(UInt8(*ch)));
    field->HandleKeyPress(Key(13));
    EXPECT_EQ(field->GetStoredValue(), c.stored);
    std::vector<SInt16> items;
    for (const auto& [item, text] : said) items.push_back(item);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(fSession.Beeps() - beeps, UInt32(c.items.size())) << "one beep for each refusal";
    if (!said.empty()) {
      EXPECT_NE(said.back().second.find(c.words), std::string::npos) << said.back().second;
    }
  }
  QX64SmartField::SetRefusalSink(previous);
}

TEST_F(NumberFields, PastesGoInOnlyAsNumbers) {
  LCommander::SwitchTarget(fDecimal);
  struct Case {
    std::string scrap;
    bool pasted;
  } cases[] = {
      {"1,234", true},  // passes the test; taking it then refuses the comma
      {"12a", false},
      {"$1A", true},
      {"", false},
      {std::string(255, '9'), false},  // longer than the field
      {"1\r2", false},
  };
  for (const Case& c : cases) {
    fDecimal->SetValue64(5);
    // The selection lets an accepted paste replace the "5", so the shown text then equals the
    // scrap exactly.
    fDecimal->SelectAll();
    Scrap(c.scrap);
    const UInt32 beeps = fSession.Beeps();
    // The command counts as handled even when the paste is refused; the refusal shows in the beep
    // and the unchanged text.
    EXPECT_TRUE(fDecimal->ObeyCommand(cmd_Paste, nullptr));
    EXPECT_EQ(Shown(fDecimal) == c.scrap, c.pasted) << c.scrap;
    EXPECT_EQ(fSession.Beeps() > beeps, !c.pasted) << c.scrap;
  }
  Scrap("$1A");
  fDecimal->SelectAll();
  fDecimal->ObeyCommand(cmd_Paste, nullptr);
  // The pasted "$1A" is still mere text until it is committed; then it reads as 26 and the field
  // stays decimal.
  fDecimal->CommitText();
  EXPECT_EQ(fDecimal->GetStoredValue(), 26u);
  EXPECT_FALSE(fDecimal->IsHex());

  // The toolkit's hexadecimal field takes hexadecimal text only.
  LCommander::SwitchTarget(fZHex);
  fZHex->SelectAll();
  // The comma that the decimal field lets through in "1,234" is refused here.
  Scrap("12,3");
  UInt32 beeps = fSession.Beeps();
  fZHex->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_GT(fSession.Beeps(), beeps);
  Scrap("1A2B");
  fZHex->SelectAll();
  beeps = fSession.Beeps();
  fZHex->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fSession.Beeps(), beeps);
  EXPECT_EQ(fZHex->GetValue(), 0x1A2B);
}

}  // namespace
