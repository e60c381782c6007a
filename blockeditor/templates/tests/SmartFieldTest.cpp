// Template fields as a person types into them, and the bytes the
// interpreter reads and writes for them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXSmartFieldInterpreter.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/tests/TemplateTestSupport.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/UModelTypes.h"

namespace {

using templatetest::Alerts;

// Drives template fields with key events, pastes and commands, and checks the text they show, the
// alert items they raise and the bytes the interpreter writes for them. The usual path is to make
// a field in the fixture's window, bind it to a byte buffer, edit it, commit the text and store it
// into the same buffer. Commit comes before store, because the commit settles the text that the
// store turns into bytes. The alert list, the edited flag, the scrap and the target are shared
// process state, so the tests clear or set them before relying on them.
std::string Hex(const UInt8* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

class SmartFields : public templatetest::WindowFixture {
 protected:
  // Places the field in the fixture's window with an empty Pascal string as its text. The tests
  // pass top only where several fields stand in the window at once. The caller deletes the field.
  QXSmartField* MakeField(UInt8 format, UInt8 kind, UInt16 width, UInt16 offset, SInt32 top = 16) {
    auto* field = new QXSmartField(Info(16, top, 320, 16), reinterpret_cast<ConstStringPtr>("\0"), 0, fWindow.get(),
                                   0, format, kind, width, offset);
    field->FinishCreate();
    return field;
  }
  // Replaces the text the way a person does: all selected, then keys.
  void Type(QXSmartField* field, const std::string& text) {
    // The field becomes the target first, and everything is selected so that the first key
    // replaces the old text.
    LCommander::SwitchTarget(field);
    field->SelectAll();
    // An empty text sends no character key, so Backspace has to delete the selection; without it
    // the old text would stay.
    if (text.empty()) field->HandleKeyPress(Key(kBackspaceCharCode));
    for (char c : text) field->HandleKeyPress(Key(UInt8(c)));
  }
  static std::string Shown(QXSmartField* field) {
    Str255 text;
    field->GetDescriptor(text);
    return Text(text);
  }

  UInt8 fBuffer[64]{};
  QXSmartFieldInterpreter fInterpreter;
};

// Each row gives the keys typed, the text shown after commit and store, the stored bytes as hex,
// and the alert items in order. A number above the width's maximum is brought down to it: 70000 in
// two bytes becomes 65535, FFFF, with item 2. In a Pascal field the length byte uses up one byte
// of the width, so width 3 keeps two characters of ABC and stores 02 41 42.
TEST_F(SmartFields, CommitRulesByFormatKindAndWidth) {
  struct Case {
    UInt8 format, kind;
    UInt16 width;
    bool hexFlag;
    std::string typed, committed, stored;
    std::vector<SInt16> alerts;
  };
  // Backslashes are doubled for C++. The person types \101, which is octal for 65, the letter A,
  // and the field stores 01 41: a length of one, then the character.
  const Case cases[] = {
      {kSmartDecimal, kSmartInteger, 2, false, "65535", "65535", "FFFF", {}},
      {kSmartDecimal, kSmartInteger, 2, false, "70000", "65535", "FFFF", {2}},
      {kSmartDecimal, kSmartInteger, 2, false, "$1f", "31", "001F", {}},
      {kSmartDefault, kSmartInteger, 2, true, "$1f", "$001F", "001F", {}},
      {kSmartDefault, kSmartInteger, 2, false, "0x1F", "31", "001F", {}},
      {kSmartHex, kSmartInteger, 2, false, "1f", "$001F", "001F", {}},
      {kSmartHex, kSmartInteger, 1, false, "fff", "$FF", "FF", {}},  // a third digit does not go in
      {kSmartDecimal, kSmartInteger, 8, false, "99999999999999999999", "18446744073709551615", "FFFFFFFFFFFFFFFF", {2}},
      {kSmartDecimal, kSmartInteger, 8, false, "000000000000000000012", "12", "000000000000000C", {}},
      {kSmartDecimal, kSmartInteger, 1, false, "256", "255", "FF", {2}},
      {kSmartDecimal, kSmartInteger, 4, false, "", "0", "00000000", {}},
      {kSmartDecimal, kSmartInteger, 2, false, "12ab", "12", "000C", {}},  // letters are refused as typed
      {kSmartCharacters, kSmartInteger, 4, false, "AB", "AB\\0\\0", "41420000", {}},
      {kSmartCharacters, kSmartPascal, 8, false, "\\101", "A", "0141", {}},
      {kSmartCharacters, kSmartPascal, 8, false, "x\\ny", "x\\ny", "03780A79", {}},
      {kSmartCharacters, kSmartBare, 4, false, "ABCDE", "ABCD", "41424344", {8, 9}},
      {kSmartCharacters, kSmartPascal, 3, false, "ABC", "AB", "024142", {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " format " + std::to_string(c.format) + " width " + std::to_string(c.width));
    // Every case starts from zeros, because the last check of the loop expects zeros behind the
    // stored bytes.
    std::memset(fBuffer, 0, sizeof fBuffer);
    fInterpreter.SetBufferSize(sizeof fBuffer);
    QXSmartField* field = MakeField(c.format, c.kind, c.width, 0);
    if (c.hexFlag) field->SetHexDisplay(1);
    fInterpreter.BindSmartField(field, fBuffer, 0);
    // Cleared before the typing, not before the commit, so an alert raised by a single key would
    // also show up in the comparison.
    Alerts().clear();
    Type(field, c.typed);
    EXPECT_TRUE(field->CommitText());
    fInterpreter.StoreSmartField(field, fBuffer, 0);
    EXPECT_EQ(Shown(field), c.committed);
    // Two hex digits stand for one byte, so half the length of the expected text is the number of
    // bytes to compare.
    EXPECT_EQ(Hex(fBuffer, c.stored.size() / 2), c.stored);
    EXPECT_EQ(Alerts(), c.alerts);
    EXPECT_EQ(Hex(fBuffer + c.stored.size() / 2, 8), "0000000000000000") << "nothing past the field";
    delete field;
  }
}

// Follows one field through a refused commit, an accepted one and a commit by the Return key, with
// a spy listening for its messages.
TEST_F(SmartFields, RefusedNumbersAndTheMessages) {
  QXSmartField* field = MakeField(kSmartDecimal, kSmartInteger, 2, 0);
  fInterpreter.SetBufferSize(sizeof fBuffer);
  // The field is two bytes wide with the high byte first, so 00 07 at offset 0 reads as 7.
  fBuffer[1] = 7;
  fInterpreter.BindSmartField(field, fBuffer, 0);
  EXPECT_EQ(Shown(field), "7");
  uitest::SpyListener spy;
  field->AddListener(&spy);
  // The flag belongs to no single field, so an earlier test may have left it set. It has to be
  // clear here to show that a refused commit does not set it.
  SetSmartFieldEdited(false);
  // Text that is no number (put in past the key filter): the old text and
  // item 1, refused.
  field->SetText("1-2", 3);
  field->ObeyCommand(cmd_Cut, nullptr);  // an empty cut marks it edited
  EXPECT_FALSE(field->CommitText());
  EXPECT_EQ(Shown(field), "7");
  EXPECT_EQ(Alerts(), std::vector<SInt16>{1});
  EXPECT_FALSE(GetSmartFieldEdited());
  // A change: 'teCG' with the field and the edited flag; keys told 'smkP'.
  spy.Clear();
  Type(field, "9");
  EXPECT_TRUE(field->CommitText());
  EXPECT_TRUE(GetSmartFieldEdited());
  ASSERT_FALSE(spy.GetHeard().empty());
  // The first message comes from the key and the last from the commit, whose parameter is the
  // field itself.
  EXPECT_EQ(spy.GetHeard().front().message, msg_SmartKeyPressed);
  EXPECT_EQ(spy.GetHeard().back().message, msg_SmartTextChanged);
  EXPECT_EQ(spy.GetHeard().back().param, field);
  // Return commits too.
  Type(field, "70000");
  // The range is applied at the commit and not while typing, so 70000 may stand in a two-byte
  // field until Return is pressed.
  EXPECT_EQ(Shown(field), "70000");
  Alerts().clear();
  field->HandleKeyPress(Key(kReturnCharCode));
  EXPECT_EQ(Shown(field), "65535");
  EXPECT_EQ(Alerts(), std::vector<SInt16>{2});
  delete field;
}

TEST_F(SmartFields, HexFlagRangesAndBitBoxes) {
  // The hex flag changes only a field of format 2, and keeps its value.
  QXSmartField* fixed = MakeField(kSmartDecimal, kSmartInteger, 2, 0);
  fixed->SetValue64(300);
  fixed->SetHexDisplay(1);
  EXPECT_EQ(Shown(fixed), "300");
  QXSmartField* either = MakeField(kSmartDefault, kSmartInteger, 2, 0, 48);
  either->SetValue64(300);
  either->SetHexDisplay(1);
  // 300 is 0x012C, and a width of two bytes always shows four hex digits.
  EXPECT_EQ(Shown(either), "$012C");
  either->SetHexDisplay(0);
  EXPECT_EQ(Shown(either), "300");
  // With no limit set, the maximum comes from the width: two bytes give 0xFFFF. A limit of 1000
  // lowers it, and the range 0 to 0 further down brings the width's own maximum back.
  EXPECT_EQ(either->GetMaximum(), 0xFFFFu);
  either->SetMaximumLimit(1000);
  EXPECT_EQ(either->GetMaximum(), 1000u);
  either->SetValue64(1001);  // above: nothing changes
  EXPECT_EQ(Shown(either), "300");
  either->SetRange(0, 0);
  EXPECT_EQ(either->GetMaximum(), 0xFFFFu);

  // A box for bit 40 of a width-8 field: bit 8 of the high word.
  QXSmartField* wide = MakeField(kSmartHex, kSmartInteger, 8, 0, 80);
  wide->SetValue64(1ull << 40);
  auto* box = new QXCheckBox(Info(16, 112, 100, 16), FourCC("dcbx"), reinterpret_cast<ConstStringPtr>("\0"), 40);
  box->FinishCreate();
  // The two listen to each other: the field's messages make the box read its bit again, and a
  // click on the box changes that bit in the field.
  box->AddListener(wide);
  wide->AddListener(box);
  // SetValue64 is not a key press, so the test hands the box the key message itself to make it
  // read bit 40.
  box->ListenToMessage(msg_SmartKeyPressed, wide);
  EXPECT_EQ(box->GetValue(), 1);
  box->HotSpotResult(0);  // the person unticks it
  EXPECT_EQ(box->GetValue(), 0);
  EXPECT_EQ(wide->GetValue64(), 0u);
  // Bit 40 was the only one set, so clearing it leaves zero, shown as 16 digits for eight bytes.
  EXPECT_EQ(Shown(wide), "$0000000000000000");
  delete box;
  delete fixed;
  delete either;
  delete wide;
}

// A field that was only looked at must not alter the block, even where its bytes are no tidy text.
// Ten field layouts, each with the full Unicode flag off and on, are bound, committed and stored
// over 40 random buffers.
TEST_F(SmartFields, BindingThenStoringWithoutAnEditKeepsEveryByte) {
  // A fixed seed gives the same buffers in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    for (UInt8& b : fBuffer) b = UInt8(random());
    fBuffer[8] = 0;  // a kind 3 length of at most 255
    // Byte 20 is the length byte of the Pascal fields. At most 39, it ends the text at byte 59,
    // inside the buffer, yet it can still claim more than the field of width 16 holds.
    fBuffer[20] = UInt8(random() % 40);
    // Taken after the two length bytes are adjusted, since those changes are part of the input.
    const std::vector<UInt8> before(fBuffer, fBuffer + sizeof fBuffer);
    fInterpreter.SetBufferSize(sizeof fBuffer);
    struct Spec {
      UInt8 format, kind;
      UInt16 width, offset;
    };
    // Several offsets are odd, so numbers of two, four and eight bytes are also read and written
    // where they are not aligned.
    const Spec specs[] = {{kSmartDecimal, kSmartInteger, 1, 0}, {kSmartHex, kSmartInteger, 2, 1},
                          {kSmartDecimal, kSmartInteger, 4, 3}, {kSmartHex, kSmartInteger, 8, 7},
                          {kSmartCharacters, kSmartInteger, 4, 12}, {kSmartCharacters, kSmartPascal, 0, 20},
                          {kSmartCharacters, kSmartPascal, 16, 20}, {kSmartCharacters, kSmartBare, 6, 40},
                          {kSmartCharacters, kSmartUnicode, 0, 8}, {kSmartCharacters, kSmartUnicode, 20, 8}};
    for (const Spec& s : specs) {
      for (UInt8 full : {0, 1}) {
        QXSmartField* field = MakeField(s.format, s.kind, s.width, s.offset);
        field->SetStoreFullUnicode(full);
        fInterpreter.BindSmartField(field, fBuffer, 0);
        field->CommitText();
        fInterpreter.StoreSmartField(field, fBuffer, 0);
        // The whole buffer is compared, not only the field, so a write outside the field's bytes
        // fails too.
        EXPECT_EQ(std::vector<UInt8>(fBuffer, fBuffer + sizeof fBuffer), before)
            << "format " << int(s.format) << " kind " << int(s.kind) << " width " << s.width;
        delete field;
      }
    }
  }
}

TEST_F(SmartFields, FieldsPastTheBufferShowNothingAndStoreNothing) {
  std::memset(fBuffer, 0xAB, sizeof fBuffer);
  // The array really has 64 bytes, so a write past the 16 declared ones lands in the 0xAB fill and
  // shows in the comparison.
  fInterpreter.SetBufferSize(16);  // a template for a larger block over 16 bytes
  const std::vector<UInt8> before(fBuffer, fBuffer + sizeof fBuffer);
  struct Spec {
    UInt8 format, kind;
    UInt16 width, offset;
  };
  // Some of these begin inside the 16 bytes and run over: four bytes at 14 would end at 18, and
  // the two-byte length word at 15 has its second byte outside. The Pascal field at 16 has its
  // length byte just past the end.
  for (const Spec& s : {Spec{kSmartDecimal, kSmartInteger, 4, 14}, Spec{kSmartHex, kSmartInteger, 8, 200},
                        Spec{kSmartCharacters, kSmartInteger, 4, 13}, Spec{kSmartCharacters, kSmartPascal, 0, 16},
                        Spec{kSmartCharacters, kSmartUnicode, 0, 15}}) {
    QXSmartField* field = MakeField(s.format, s.kind, s.width, s.offset);
    fInterpreter.BindSmartField(field, fBuffer, 0);
    EXPECT_EQ(Shown(field), "");
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_FALSE(field->IsInBuffer());
    // Text is forced in and marked as edited, so the store has something it could write; without
    // that the unchanged buffer would prove little.
    field->SetText("12", 2);
    field->ObeyCommand(cmd_Cut, nullptr);
    field->CommitText();
    fInterpreter.StoreSmartField(field, fBuffer, 0);
    EXPECT_EQ(std::vector<UInt8>(fBuffer, fBuffer + sizeof fBuffer), before);
    delete field;
  }
  // A length byte that claims more than the buffer holds: cut at its end.
  fBuffer[12] = 200;
  QXSmartField* pascal = MakeField(kSmartCharacters, kSmartPascal, 0, 12);
  fInterpreter.BindSmartField(pascal, fBuffer, 0);
  // Only bytes 13, 14 and 15 follow the length byte at 12 within the 16-byte buffer, so three
  // characters are left of the claimed 200.
  EXPECT_EQ(Shown(pascal), "\xAB\xAB\xAB");
  delete pascal;
}

// FillView walks a row's panes: the first smart field is bound to the buffer, and the date, bit
// box and jump button in the row take their values from it. The caption standing before the field
// gets nothing.
TEST_F(SmartFields, FillViewBindsARowsFirstFieldAndItsCompanions) {
  auto* row = new LView(Info(0, 200, 600, 16), SViewInfo{});
  row->FinishCreate();
  // Positions are relative to the row, and the panes are created in the order in which they should
  // be visited.
  auto child = [&](SInt32 left, SInt16 width, PaneIDT id = 0) {
    SPaneInfo info = Info(left, 0, width, 16, id);
    info.superView = row;
    return info;
  };
  auto* offsetCaption = new LStaticText(child(0, 40), reinterpret_cast<ConstStringPtr>("\0"));
  auto* first = new QXSmartField(child(48, 120), reinterpret_cast<ConstStringPtr>("\0"), 0, fWindow.get(), 0,
                                 kSmartDefault, kSmartInteger, 4, 4);
  auto* second = new QXSmartField(child(176, 80), reinterpret_cast<ConstStringPtr>("\x04keep"), 0, fWindow.get(), 0,
                                  kSmartDecimal, kSmartInteger, 2, 0);
  auto* date = new LStaticText(child(264, 200, FourCC("date")), reinterpret_cast<ConstStringPtr>("\0"));
  auto* box = new QXCheckBox(child(472, 40), FourCC("dcbx"), reinterpret_cast<ConstStringPtr>("\0"), 33);
  auto* jump = new QXJumpButton(child(520, 40), FourCC("jump"), reinterpret_cast<ConstStringPtr>("\x02go"));
  for (LPane* pane : row->GetSubPanes()) pane->FinishCreate();
  // 0xBA37E100: a time in 2003 since 1904; bit 33 is not set in 32 bits.
  fBuffer[4] = 0xBA;
  fBuffer[5] = 0x37;
  fBuffer[6] = 0xE1;
  fBuffer[7] = 0x00;
  fInterpreter.SetBufferSize(sizeof fBuffer);
  // These settings have to be made before FillView, which applies them: the first field has the
  // default format and so shows hex.
  fInterpreter.SetHexDisplay(true);
  fInterpreter.SetOffsetDigits(3);
  uitest::SpyListener listener;
  fInterpreter.SetFieldListener(&listener);
  fInterpreter.SetFieldCommander(fWindow.get());
  fInterpreter.FillView(row, fBuffer, 0);
  EXPECT_EQ(Shown(first), "$BA37E100");
  EXPECT_EQ(Shown(second), "keep") << "only the first field is bound";
  Str255 text;
  offsetCaption->GetDescriptor(text);
  EXPECT_EQ(Text(text), "") << "a caption before any bound field stays";
  date->GetDescriptor(text);
  // The value is 36160 days and 256 seconds, which after the start of 1904 falls on 1 January
  // 2003.
  EXPECT_NE(Text(text).find("2003"), std::string::npos) << Text(text);
  EXPECT_NE(Text(text).find(", "), std::string::npos) << Text(text);
  EXPECT_EQ(box->GetValue(), 0);
  EXPECT_EQ(jump->GetTarget().first, 0u);
  EXPECT_EQ(jump->GetTarget().second, 0xBA37E100u);
  // The test never connects the button to the listener itself, so the message arrives only if
  // FillView did so.
  jump->BroadcastValueMessage();
  ASSERT_FALSE(listener.GetHeard().empty());
  EXPECT_EQ(listener.GetHeard().back().message, FourCC("jump"));
  EXPECT_EQ(static_cast<QXJumpTarget*>(listener.GetHeard().back().param)->second, 0xBA37E100u);
  EXPECT_EQ(first->GetValueMessage(), msg_SmartKeyPressed);

  // An offset caption after the bound field shows its offset.
  auto* row2 = new LView(Info(0, 240, 600, 16), SViewInfo{});
  SPaneInfo fi = Info(0, 0, 120, 16);
  fi.superView = row2;
  new QXSmartField(fi, reinterpret_cast<ConstStringPtr>("\0"), 0, fWindow.get(), 0, kSmartDecimal, kSmartInteger, 2,
                   0x1E);
  SPaneInfo ci = Info(128, 0, 40, 16);
  ci.superView = row2;
  auto* caption = new LStaticText(ci, reinterpret_cast<ConstStringPtr>("\0"));
  fInterpreter.FillView(row2, fBuffer, 0);
  caption->GetDescriptor(text);
  // The offset 0x1E is padded to the three digits set above.
  EXPECT_EQ(Text(text), "01E");
}

// A name is a big-endian count of units followed by two-byte units. The test binds one, stores it
// unchanged, then stores one that is too long and tries one outside the buffer.
TEST_F(SmartFields, NameFieldsBindStoreAndCut) {
  fInterpreter.SetBufferSize(32);
  std::memset(fBuffer, 0, sizeof fBuffer);
  const UniChar name[] = {'a', 10, 'b'};
  fBuffer[4] = 0;
  fBuffer[5] = 3;
  // The units start at byte 6, so their low bytes are at 7, 9 and 11; the high bytes are still
  // zero from the fill.
  for (int i = 0; i < 3; ++i) fBuffer[7 + 2 * i] = UInt8(name[i]);
  // Ten bytes hold the two-byte count and four units, which is why five units are cut later.
  auto* field = new QXMLTENameField(Info(16, 300, 200, 16), fWindow.get(), 10, 4);
  field->FinishCreate();
  fInterpreter.BindNameField(field, fBuffer);
  EXPECT_EQ(field->GetText(), u"a\\nb");
  const std::vector<UInt8> before(fBuffer, fBuffer + sizeof fBuffer);
  fInterpreter.StoreNameField(field, fBuffer);
  EXPECT_EQ(std::vector<UInt8>(fBuffer, fBuffer + sizeof fBuffer), before);
  // Five units in a width of 10 bytes: cut to four with item 9.
  field->SetText(u"vwxyz");
  Alerts().clear();
  fInterpreter.StoreNameField(field, fBuffer);
  EXPECT_EQ(Alerts(), std::vector<SInt16>{9});
  EXPECT_EQ(fBuffer[5], 4);
  EXPECT_EQ(fBuffer[7], 'v');
  // The fourth unit takes bytes 12 and 13, the last two of the field, which began at byte 4.
  EXPECT_EQ(fBuffer[13], 'y');
  EXPECT_EQ(field->GetText(), u"vwxy");
  // A name field whose length word lies past the buffer.
  auto* outside = new QXMLTENameField(Info(16, 340, 200, 16), fWindow.get(), 0, 31);
  fInterpreter.BindNameField(outside, fBuffer);
  EXPECT_FALSE(outside->IsInBuffer());
  outside->SetText(u"zz");
  const std::vector<UInt8> now(fBuffer, fBuffer + sizeof fBuffer);
  fInterpreter.StoreNameField(outside, fBuffer);
  EXPECT_EQ(std::vector<UInt8>(fBuffer, fBuffer + sizeof fBuffer), now);
}

// A name of 40 characters committed in a field of width 64 (2 x 41 bytes
// would be needed) is cut to 31 units with item 8.
TEST_F(SmartFields, CommittedNameCutToTheWidth) {
  auto* field = new QXMLTENameField(Info(16, 380, 400, 16), fWindow.get(), 64, 0);
  field->FinishCreate();
  field->SetNameText(u"");
  // The 40 characters go in as plain field text, so the cut and its alert come from CommitName.
  // Two of the 64 bytes hold the count, which leaves 62 bytes, or 31 units.
  field->SetText(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
  Alerts().clear();
  field->CommitName();
  EXPECT_EQ(Alerts(), std::vector<SInt16>{8});
  EXPECT_EQ(field->GetName(), u"abcdefghijklmnopqrstuvwxyzABCDE");
}

// Pasting into a name field meets the typing test: escapes count as the
// one character they stand for, a paste past the limit is refused whole.
TEST_F(SmartFields, NamePastesMeetTheLimitWithTheirEscapes) {
  auto* field = new QXMLTENameField(Info(16, 420, 400, 16), fWindow.get(), 0, 0);
  field->FinishCreate();
  field->SetMaxChars(6);
  LCommander::SwitchTarget(field);
  // Replaces the scrap with Unicode text alone and pastes over the whole selection, so each paste
  // is judged by its own length and not added to the old text. The scrap counts bytes, two for
  // each unit.
  const auto paste = [&](const std::u16string& text) {
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, 0, Size(text.size() * 2), text.data());
    field->SelectAll();
    field->ObeyCommand(cmd_Paste, nullptr);
  };
  paste(u"a\\001\\nbcd");  // 11 characters, six once unescaped
  EXPECT_EQ(field->GetText(), u"a\\001\\nbcd");
  field->CommitName();
  EXPECT_EQ(field->GetName(), u"a\\1\\nbcd") << "shown again in the short escape form";
  paste(u"abcdefghijkl");  // twelve: past six and the slack of an escape
  EXPECT_EQ(field->GetText(), u"a\\1\\nbcd");
  paste(u"abcdefghi");  // within the slack while typing, cut at the commit
  Alerts().clear();
  field->CommitName();
  // Item 3 also proves that the nine characters went in: had the paste been refused, the old text,
  // already within the limit, would have been committed.
  EXPECT_EQ(Alerts(), std::vector<SInt16>{3});
  EXPECT_EQ(field->GetName(), u"abcdef");
}

}  // namespace
