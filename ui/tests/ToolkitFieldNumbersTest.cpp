// The toolkit's key filters and its integer, hexadecimal and four-character
// fields: the filter tables, range validation read in 64 bits, the filters
// a range switches, zero padding and four-character codes.
#include "platform/events/EventModifiers.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "ui/ZHexIntegerField.h"
#include "ui/ZKeyFilters.h"
#include "ui/ZOSTypeField.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::FieldFixture;
using fieldtest::Key;
using fieldtest::SelectionRange;
using fieldtest::Text;

// Each row goes through both forms of the filter, the one taking a packed character code and the
// one taking a key event, and both must give the same status. Rows that share a character differ
// in key code or modifiers: 27 is an editing key with kClearKeyCode but not printing with 0x35,
// and a letter with the command key held is no hexadecimal input.
TEST(ToolkitFieldKeys, HexFilterAnswersEachKeyStatus) {
  struct Case {
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    EKeyStatus want;
  } cases[] = {
      {'0', 0, 0, keyStatus_Input},        {'9', 0, 0, keyStatus_Input},
      {'A', 0, 0, keyStatus_Input},        {'f', 0, 0, keyStatus_Input},
      {'G', 0, 0, keyStatus_Reject},       {'g', 0, 0, keyStatus_Reject},
      {' ', 0, 0, keyStatus_Reject},       {'-', 0, 0, keyStatus_Reject},
      {0xC0, 0, 0, keyStatus_Reject},      {8, 0, 0, keyStatus_TEDelete},
      {0x1C, 0, 0, keyStatus_TECursor},    {0x1F, 0, 0, keyStatus_TECursor},
      {1, 0, 0, keyStatus_ExtraEdit},      {4, 0, 0, keyStatus_ExtraEdit},
      {11, 0, 0, keyStatus_ExtraEdit},     {12, 0, 0, keyStatus_ExtraEdit},
      {127, 0, 0, keyStatus_ExtraEdit},    {27, kClearKeyCode, 0, keyStatus_ExtraEdit},
      {27, 0x35, 0, keyStatus_NotPrinting}, {13, 0, 0, keyStatus_NotPrinting},
      {9, 0, 0, keyStatus_NotPrinting},    {'a', 0, cmdKey, keyStatus_NotPrinting},
  };
  for (const Case& c : cases) {
    UInt8 ch = c.ch;
    // The key code goes in the high byte and the character in the low one, so character 27 with
    // key code 0x35 becomes 0x351B. Without the high byte the two rows for 27 could not be told
    // apart.
    const UInt16 charCode = UInt16(c.keyCode << 8 | c.ch);
    // The first argument is null, so the answer has to come from the character, key code and
    // modifiers alone. The cast to int makes a failure print a number instead of a raw character.
    EXPECT_EQ(HexIntegerKeyFilter(nullptr, charCode, &ch, c.modifiers), c.want) << int(c.ch);
    EXPECT_EQ(HexIntegerEventKeyFilter(Key(c.ch, c.modifiers, c.keyCode)), c.want) << int(c.ch);
  }
}

// The rows sit on both sides of each boundary, such as '/' and '0', '9' and ':', or 'F' and 'G',
// so a limit that is off by one fails. Printing is not simply 32 and up: 127 is left out, while
// 128 and 255 count.
TEST(ToolkitFieldKeys, CharacterClasses) {
  struct Case {
    UInt16 c;
    bool printing, digit, letter, hexLetter;
  } cases[] = {
      {31, false, false, false, false}, {32, true, false, false, false},   {'/', true, false, false, false},
      {'0', true, true, false, false},  {'9', true, true, false, false},   {':', true, false, false, false},
      {'@', true, false, false, false}, {'A', true, false, true, true},    {'F', true, false, true, true},
      {'G', true, false, true, false},  {'Z', true, false, true, false},   {'[', true, false, false, false},
      {'`', true, false, false, false}, {'a', true, false, true, true},    {'f', true, false, true, true},
      {'g', true, false, true, false},  {'z', true, false, true, false},   {'{', true, false, false, false},
      {127, false, false, false, false}, {128, true, false, false, false}, {255, true, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPrintingChar(c.c), c.printing) << c.c;
    EXPECT_EQ(IsDigitChar(c.c), c.digit) << c.c;
    EXPECT_EQ(IsLetterChar(c.c), c.letter) << c.c;
    EXPECT_EQ(IsHexLetterChar(c.c), c.hexLetter) << c.c;
  }
}

class ToolkitFieldNumbers : public FieldFixture {
 protected:
  // The field becomes a subpane of the fixture's top view through Info, and the tests here delete
  // it themselves. The filter passed in is only the starting one, since the range may replace it.
  ZIntegerField* Integer(SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc filter = &UKeyFilters::IntegerField) {
    return new ZIntegerField(Info(2), 0, 0, true, fCommander, minValue, maxValue, filter, 0);
  }
  // The range 0 to 0 leaves the value unlimited, and the byte count sets the width at two digits a
  // byte.
  ZHexIntegerField* Hex(SInt16 bytes) {
    return new ZHexIntegerField(Info(3), 0, 0, false, fCommander, 0, 0, &HexIntegerKeyFilter, 0, bytes);
  }
};

TEST_F(ToolkitFieldNumbers, IntegerValidationClampsAndSelects) {
  // A range of 0 to 0 stands for all 32-bit values. 4294967296 is 2 to the 32nd, which would wrap
  // to 0 and pass as valid if read in 32 bits. Empty text reads as 0, which is below the minimum
  // of 10 and so becomes "10".
  struct Case {
    SInt32 min, max;
    const char* typed;
    bool valid;
    const char* shown;
  } cases[] = {
      {0, 9999, "42", true, "42"},
      {0, 9999, "9999", true, "9999"},
      {0, 9999, "12345", false, "9999"},
      // Eleven digits wrap in 32 bits; read in 64 they are above the maximum.
      {0, 9999, "99999999999", false, "9999"},
      {0, 9999, "4294967296", false, "9999"},
      {0, 0, "2147483647", true, "2147483647"},
      {0, 0, "-2147483648", true, "-2147483648"},
      {0, 0, "2147483648", false, "2147483647"},
      {0, 0, "99999999999", false, "2147483647"},
      {0, 0, "-99999999999", false, "-2147483648"},
      {-5, 5, "-6", false, "-5"},
      {10, 20, "", false, "10"},
  };
  for (const Case& c : cases) {
    ZIntegerField* field = Integer(c.min, c.max);
    fieldtest::SetText(field, c.typed);
    EXPECT_EQ(field->ValidateInput(), c.valid) << c.typed;
    EXPECT_EQ(Text(field), c.shown) << c.typed;
    // A refused entry is replaced by the nearer limit and selected whole, for example 0-4 for
    // "9999", so the next key typed replaces it.
    if (!c.valid) {
      EXPECT_EQ(SelectionRange(field), "0-" + std::to_string(std::string(c.shown).size())) << c.typed;
    }
    delete field;
  }
}

TEST_F(ToolkitFieldNumbers, RangeSwitchesTheMinusFilter) {
  ZIntegerField* field = Integer(0, 100);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::IntegerField);
  EXPECT_EQ(field->GetMaxChars(), ZIntegerField::kMaxIntegerChars);
  LCommander::SwitchTarget(field);
  const UInt32 beeps = fSession.Beeps();
  // IntegerField refuses the minus: one beep, and the text stays as it was.
  field->ProcessKeyPress(Key('-'));
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  EXPECT_EQ(Text(field), "0");

  field->SetRange(-10, 10);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::NegativeIntegerField);
  // The field is emptied so that the text checked next comes from the two keys alone.
  fieldtest::SetText(field, "");
  field->ProcessKeyPress(Key('-'));
  field->ProcessKeyPress(Key('7'));
  EXPECT_EQ(Text(field), "-7");
  EXPECT_TRUE(field->ValidateInput());

  field->SetRange(0, 0);  // the full range takes negative numbers
  // The range 0 to 0 is stored as the 32-bit limits, so the getters do not give back the zeros
  // passed in.
  EXPECT_EQ(field->GetMinValue(), INT32_MIN);
  EXPECT_EQ(field->GetMaxValue(), INT32_MAX);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::NegativeIntegerField);

  // A minimum above zero takes the minus filter away again, so the switch works in both
  // directions.
  field->SetRange(1, 5);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::IntegerField);
  delete field;

  // Any other filter stays whatever the range.
  field = Integer(-3, 3, &UKeyFilters::PrintingCharField);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::PrintingCharField);
  field->SetRange(0, 3);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::PrintingCharField);
  delete field;
}

TEST_F(ToolkitFieldNumbers, HexFieldPadsAndRefuses) {
  ZHexIntegerField* field = Hex(2);
  EXPECT_EQ(field->GetDigitCount(), 4);
  EXPECT_EQ(Text(field), "0000");
  fieldtest::SetText(field, "");
  EXPECT_EQ(field->GetValue(), 0);
  LCommander::SwitchTarget(field);
  const UInt32 beeps = fSession.Beeps();
  // Typing neither pads nor changes case. Validation adds the leading zeros but keeps the
  // lower-case f, whereas SetValue writes upper case.
  Type(field, "1f");
  field->ProcessKeyPress(Key('G'));
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  EXPECT_EQ(Text(field), "1f");
  EXPECT_EQ(field->GetValue(), 0x1F);
  EXPECT_TRUE(field->ValidateInput());
  EXPECT_EQ(Text(field), "001f");

  // A value shows as the low bytes the field holds, upper case.
  field->SetValue(0x12ABCDEF);
  EXPECT_EQ(Text(field), "CDEF");
  field->SetByteCount(4);
  field->SetValue(0x1F);
  EXPECT_EQ(Text(field), "0000001F");
  EXPECT_EQ(field->GetValue(), 0x1F);

  // A range applies to the hexadecimal value.
  field->SetByteCount(1);
  field->SetRange(0, 0x7F);
  // Hexadecimal 80 is 128, one above 0x7F, so the limit is shown instead. Read as decimal, 80
  // would be within 127 and pass.
  fieldtest::SetText(field, "80");
  EXPECT_FALSE(field->ValidateInput());
  EXPECT_EQ(Text(field), "7F");
  fieldtest::SetText(field, "7");
  EXPECT_TRUE(field->ValidateInput());
  EXPECT_EQ(Text(field), "07");
  delete field;
}

TEST_F(ToolkitFieldNumbers, UnframedHexFieldsDrawOnGrey) {
  const UInt32 grey = PixelOf(RGBColor{0xDDDD, 0xDDDD, 0xDDDD}), white = PixelOf(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  for (Boolean hasBox : {false, true}) {
    auto* field = new ZHexIntegerField(Info(3), 0x1F, 0, hasBox, fCommander, 0, 0, &HexIntegerKeyFilter, 0, 2);
    // A field built in code has to be finished by hand, because the grey background is set at that
    // step.
    field->FinishCreate();
    ASSERT_TRUE(field->FocusDraw());
    field->Draw(nullptr);
    // Inside the frame, clear of the text and of a box.
    EXPECT_EQ(GetPortPixel(fPort, 10 + 3, 10 + 20), hasBox ? white : grey) << hasBox;
    // The rectangle is the field's own frame: top and left 10, bottom 10 + 22 = 32, right 10 + 100
    // = 110.
    EXPECT_EQ(GlyphTextInRect(fPort, Rect{10, 10, 32, 110}), "001F") << hasBox;
    // The port's background is as it was.
    RGBColor back;
    GetBackColor(&back);
    EXPECT_EQ(PixelOf(back), white);
    delete field;
  }
}

TEST_F(ToolkitFieldNumbers, FourCharacterCodes) {
  // This is a Pascal string, a length byte of 3 and then the text. The literal is split because a,
  // b and c are hexadecimal digits and would otherwise be taken into the \x escape.
  auto* field = new ZOSTypeField(Info(4), reinterpret_cast<ConstStringPtr>("\x03" "abc"), 0, true, fCommander, 0);
  EXPECT_EQ(field->GetMaxChars(), 4);
  EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::PrintingCharField);
  // A short code is filled up with spaces on the right to four characters.
  EXPECT_EQ(UInt32(field->GetValue()), FourCC("abc "));
  const UInt32 beeps = fSession.Beeps();
  EXPECT_FALSE(field->ValidateInput());
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  EXPECT_EQ(SelectionRange(field), "0-3");

  field->SetValue(SInt32(FourCC("TEXT")));
  EXPECT_EQ(Text(field), "TEXT");
  EXPECT_TRUE(field->ValidateInput());
  // The count has not moved since the refusal above, so a valid code passes without a beep.
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  fieldtest::SetText(field, "");
  EXPECT_EQ(UInt32(field->GetValue()), FourCC("    "));
  delete field;

  // The attribute form never wraps.
  field = new ZOSTypeField(Info(5), nullptr, 0, UInt8(editAttr_Box | editAttr_WordWrap), fCommander, 0);
  // A negative crOnly makes TextEdit break lines only at returns, so the word wrap bit asked for
  // was dropped.
  EXPECT_LT((**field->GetTextHandle()).crOnly, 0);
  delete field;
}

}  // namespace
