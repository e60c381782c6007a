// Typed resources end to end: a source using every type is compiled by rez,
// read back through each type's reader field for field, printed and compiled
// again to the same bytes. rez refuses values that do not fit their fields,
// and the readers refuse damaged data with a reason.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources/CursorResources.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/PictureResource.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezPrinter.h"
#include "platform/resources/rez/RezToken.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// The macro is a string literal, so the compiler joins it with the rest of the path.
const char* const kEveryType = HALVIK_SOURCE_DIR "/platform/resources/tests/data/every-type.r";

// Compiles the big sample source once and lets the tests share the result. They must treat the
// compiler as read-only, because the order in which they run must not matter.
class EveryType : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sCompiler = new RezCompiler();
    sCompiler->AddFile(kEveryType);
  }
  static void TearDownTestSuite() {
    delete sCompiler;
    sCompiler = nullptr;
  }
  // Finds a resource by type and ID. The array parameter of 5 accepts just a literal of four
  // characters and its terminator. The reference points into the compiler's own list, so it holds
  // as long as the compiler is not changed or deleted.
  static const std::vector<uint8_t>& Bytes(const char (&type)[5], ResID id) {
    for (const RezResource& r : sCompiler->Resources())
      if (r.type == FourCC(type) && r.id == id) return r.data;
    // Records the failure but goes on with an empty vector, so the reader in the calling test sees
    // zero bytes and the test can report it.
    ADD_FAILURE() << type << " " << id << " missing";
    static std::vector<uint8_t> none;
    return none;
  }
  static RezCompiler* sCompiler;
};
RezCompiler* EveryType::sCompiler = nullptr;

// Returns the message of the RezError, or "" when the source compiles. The source is named t.r,
// which the messages then begin with.
std::string CompileError(const std::string& source) {
  RezCompiler compiler;
  try {
    compiler.AddSource("t.r", source);
  } catch (const RezError& e) {
    return e.what();
  }
  return std::string();
}

// Draws an image as text with a slash after each row, so a row takes width + 1 characters. The
// tests use that to compare just the first rows: four rows of a 16-pixel icon are 17 * 4
// characters.
std::string Rows(const BitImage& image) {
  std::string s;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) s += image.Pixel(x, y) ? 'X' : '.';
    s += '/';
  }
  return s;
}

}  // namespace

// Decodes windows, menus, alerts, dialog items and listener lists and compares them with the
// sample source. Some checks read the raw bytes as well, because a writer and a reader with the
// same wrong offset would otherwise agree.
TEST_F(EveryType, LayoutsReadBackFieldForField) {
  WindowTemplate w;
  const auto& wind = Bytes("WIND", 128);
  ASSERT_EQ(ReadWindowTemplate(wind.data(), wind.size(), &w), noErr);
  EXPECT_EQ(w.bounds.top, 40);
  EXPECT_EQ(w.bounds.right, 496);
  EXPECT_EQ(GetBES16(&wind[8]), 8);  // the definition ID at byte 8
  EXPECT_EQ(w.procID, 8);
  EXPECT_FALSE(w.visible);
  EXPECT_TRUE(w.goAway);
  EXPECT_EQ(w.refCon, 7);
  EXPECT_EQ(w.title, "Untitled");
  EXPECT_TRUE(w.hasPosition);
  EXPECT_EQ(w.position, 0x280A);

  MenuBarTemplate bar;
  ASSERT_EQ(ReadMenuBar(Bytes("MBAR", 128).data(), Bytes("MBAR", 128).size(), &bar), noErr);
  EXPECT_EQ(bar.menuIDs, (std::vector<SInt16>{128, 129}));

  MenuTemplate file, edit;
  ASSERT_EQ(ReadMenu(Bytes("MENU", 128).data(), Bytes("MENU", 128).size(), &file), noErr);
  EXPECT_EQ(file.menuID, 128);
  EXPECT_EQ(file.title, "File");
  ASSERT_EQ(file.items.size(), 3u);
  EXPECT_EQ(file.items[0].text, "New");
  EXPECT_EQ(file.items[0].key, 'N');
  // Number 0 stands for the menu as a whole and items count from 1, while the items vector starts
  // at 0. So ItemEnabled(2) speaks of items[1].
  EXPECT_TRUE(file.ItemEnabled(0));
  EXPECT_FALSE(file.ItemEnabled(2));
  EXPECT_TRUE(file.ItemEnabled(3));
  MenuCommands commands;
  ASSERT_EQ(ReadMenuCommands(Bytes("Mcmd", 128).data(), Bytes("Mcmd", 128).size(), &commands), noErr);
  // One entry per item, with 0 for an item that has no command.
  EXPECT_EQ(commands.commands, (std::vector<SInt32>{2, 0, 3}));
  EXPECT_EQ(MenuItemCommand(128, commands, 1), 2);
  // The synthetic command packs the menu ID above the item number and is negative, which keeps it
  // apart from the positive commands in the sample: -(128 * 65536 + 2) = -8388610.
  EXPECT_EQ(MenuItemCommand(128, commands, 2), -(128 << 16 | 2));  // no command: synthetic
  ASSERT_EQ(ReadMenu(Bytes("MENU", 129).data(), Bytes("MENU", 129).size(), &edit), noErr);
  EXPECT_FALSE(edit.ItemEnabled(0));
  EXPECT_EQ(edit.items[0].mark, 18);
  EXPECT_EQ(edit.items[0].icon, 1);
  EXPECT_EQ(edit.items[0].style, 1);
  for (const RezResource& r : sCompiler->Resources())
    EXPECT_FALSE(r.type == kMenuCommandsType && r.id == 129) << "a menu without commands has no 'Mcmd'";

  AlertTemplate alert;
  ASSERT_EQ(ReadAlertTemplate(Bytes("ALRT", 28940).data(), Bytes("ALRT", 28940).size(), &alert), noErr);
  EXPECT_EQ(alert.itemsID, 28940);
  EXPECT_EQ(alert.stages, 0x5555);
  EXPECT_EQ(alert.position, 0x300A);

  DialogItemList items;
  const auto& ditl = Bytes("DITL", 28940);
  ASSERT_EQ(ReadDialogItemList(ditl.data(), ditl.size(), &items), noErr);
  ASSERT_EQ(items.items.size(), 11u);
  // The reader takes the disable bit out of the type byte, so kind and disabled are checked
  // separately. The raw byte checked below still has both.
  EXPECT_EQ(items.items[0].kind, ctrlItem + btnCtrl);
  EXPECT_EQ(items.items[0].text, "Yes");
  EXPECT_FALSE(items.items[0].disabled);
  EXPECT_EQ(items.items[2].kind, statText);
  EXPECT_TRUE(items.items[2].disabled);
  // The two-byte count comes first. An item has 14 bytes before its text: "Yes" takes 3 more and a
  // pad byte, 18 in all, and "No" makes 16. The type byte is at offset 12 of an item, so this one
  // is at 2 + 18 + 16 + 12 = 48.
  EXPECT_EQ(ditl[2 + 18 + 16 + 12], statText | itemDisable);  // the third item's type byte, after "Yes" (padded) and "No"
  EXPECT_EQ(items.items[3].resourceID, 2);
  EXPECT_EQ(items.items[6].kind, ctrlItem + resCtrl);
  EXPECT_EQ(items.items[6].resourceID, 300);
  EXPECT_EQ(items.items[9].kind, userItem);
  EXPECT_EQ(items.items[10].bytes, (std::vector<uint8_t>{0, 1, 0, 0x80}));

  ListenerIDList listeners;
  ASSERT_EQ(ReadListenerIDList(Bytes("RidL", 128).data(), Bytes("RidL", 128).size(), &listeners), noErr);
  // Pane IDs have 32 bits, so a four-character code and -1 fit as well as small numbers.
  EXPECT_EQ(listeners.paneIDs, (std::vector<SInt32>{1, 2, SInt32(FourCC("Bord")), -1}));
}

// Reads back text traits, styled text, cursors, icons and a picture. Pixel takes the column first
// and then the row, while a hot spot is stored with the vertical part first.
TEST_F(EveryType, TextsCursorsIconsAndPicturesReadBack) {
  TextTraitsRecord traits;
  const auto& txtr = Bytes("Txtr", 130);
  ASSERT_EQ(ReadTextTraits(txtr.data(), txtr.size(), &traits), noErr);
  EXPECT_EQ(traits.size, 10);
  EXPECT_EQ(traits.style, 1);
  EXPECT_EQ(traits.justification, -1);
  EXPECT_EQ(traits.mode, 1);
  EXPECT_EQ(traits.color.red, 0xDDDD);
  EXPECT_EQ(traits.color.blue, 0xAAAA);
  // Size, style, justification and mode take 2 bytes each and the colour takes 6, which puts the
  // font number at 14.
  EXPECT_EQ(GetBES16(&txtr[14]), 0);  // the font number after size, style, justification, mode and colour
  EXPECT_EQ(traits.fontName, "Geneva");

  StyledText styled;
  const auto& text = Bytes("TEXT", 1150);
  const auto& styl = Bytes("styl", 1150);
  // The text and its style runs are two resources with the same ID, and the reader needs both.
  ASSERT_EQ(ReadStyledText(text.data(), text.size(), styl.data(), styl.size(), &styled), noErr);
  EXPECT_EQ(styled.text, "About this program\rSecond line");
  ASSERT_EQ(styled.styles.runs.size(), 2u);
  // "About this program" has 18 characters and the return is number 18 counted from 0, so the
  // second line starts at 19.
  EXPECT_EQ(styled.styles.runs[1].start, 19);
  EXPECT_EQ(styled.styles.runs[1].font, 1);
  EXPECT_EQ(styled.styles.runs[1].color.red, 0xFFFF);
  EXPECT_EQ(styled.styles.runs[0].face, 1);

  CursorRecord cursor;
  ASSERT_EQ(ReadCursor(Bytes("CURS", 600).data(), Bytes("CURS", 600).size(), &cursor), noErr);
  EXPECT_TRUE(cursor.image.Pixel(6, 1));
  EXPECT_FALSE(cursor.image.Pixel(5, 1));
  EXPECT_TRUE(cursor.mask.Pixel(7, 4));
  EXPECT_EQ(cursor.hotSpot.v, 4);
  EXPECT_EQ(cursor.hotSpot.h, 8);
  AnimatedCursorRecord spinner;
  ASSERT_EQ(ReadAnimatedCursor(Bytes("acur", 129).data(), Bytes("acur", 129).size(), &spinner), noErr);
  EXPECT_EQ(spinner.frames, (std::vector<SInt16>{600, 601}));

  MonoIcon small, large;
  // A small icon is 16 by 16 bits, or 32 bytes, for the image and as much for the mask: 64. The
  // large one is 32 by 32, so 128 and 128 bytes.
  ASSERT_EQ(ReadMonoIcon(kSmallMonoIconType, Bytes("ics#", 128).data(), 64, &small), noErr);
  EXPECT_EQ(Rows(small.image).substr(0, 17 * 4), "XXXXXXXXXXXXXXXX/X..............X/X..............X/X....XXXXXX....X/");
  ASSERT_EQ(ReadMonoIcon(kLargeMonoIconType, Bytes("ICN#", 128).data(), 256, &large), noErr);
  EXPECT_TRUE(large.image.Pixel(2, 2));
  EXPECT_TRUE(large.image.Pixel(25, 24));
  EXPECT_FALSE(large.mask.Pixel(1, 5));
  EXPECT_TRUE(large.mask.Pixel(2, 5));
  IndexedIcon four, eight;
  ASSERT_EQ(ReadIndexedIcon(kSmall4IconType, Bytes("ics4", 128).data(), 128, &four), noErr);
  // The pixel at row 3, column 14. The sample's pattern is the sum of row and column modulo 16,
  // here 17 % 16 = 1. At 4 bits per pixel the whole icon takes 128 bytes.
  EXPECT_EQ(four.pixels[16 * 3 + 14], (3 + 14) % 16);
  ASSERT_EQ(ReadIndexedIcon(kSmall8IconType, Bytes("ics8", 128).data(), 256, &eight), noErr);
  // Row 5, column 7 of a pattern with the column in the high half and the row in the low half: 7 *
  // 16 + 5 = 117.
  EXPECT_EQ(eight.pixels[16 * 5 + 7], 7 * 16 + 5);

  ColorIcon color;
  const auto& cicn = Bytes("cicn", 128);
  ASSERT_EQ(ReadColorIcon(cicn.data(), cicn.size(), &color), noErr);
  EXPECT_EQ(color.width, 8);
  EXPECT_EQ(color.height, 6);
  EXPECT_EQ(color.depth, 2);
  // A depth of 2 bits allows four colours, so 3 is the highest pixel value.
  ASSERT_EQ(color.colors.size(), 4u);
  EXPECT_EQ(color.colors[3].rgb.red, 0xC443);
  EXPECT_EQ(Rows(color.mask).substr(0, 18), "..XXXX../.XXXXXX./");
  EXPECT_TRUE(color.bitmap.Pixel(2, 1));
  EXPECT_EQ(color.pixels[8 * 2 + 2], 3);

  IconFamily family;
  const auto& icns = Bytes("icns", 128);
  ASSERT_EQ(ReadIconFamily(icns.data(), icns.size(), &family), noErr);
  ASSERT_TRUE(family.hasSmall);
  EXPECT_FALSE(family.hasLarge);
  EXPECT_TRUE(family.small.image.Pixel(0, 7));
  EXPECT_FALSE(family.small.image.Pixel(1, 7));
  ASSERT_NE(family.Find(FourCC("is32")), nullptr);
  // A member of the family can be fetched by its type, with its bytes just as the source gave
  // them.
  EXPECT_EQ(family.Find(FourCC("is32"))->data, (std::vector<uint8_t>{1, 2, 3, 4}));

  Picture picture;
  const auto& pict = Bytes("PICT", 128);
  ASSERT_EQ(ReadPicture(pict.data(), pict.size(), &picture), noErr);
  EXPECT_TRUE(picture.otherContent.empty());
  EXPECT_EQ(picture.frame.right, 14);
  ASSERT_TRUE(picture.hasBitmap);
  // The picture is 14 pixels wide, so two rows with their slashes are 30 characters.
  EXPECT_EQ(Rows(picture.bitmap).substr(0, 30), "....XXXXXX..../...X......X.../");
  EXPECT_FALSE(picture.bitmap.Pixel(7, 5));
}

// A layout stream is a row of tagged records that the reader turns into a tree of objects. The
// test checks the bytes of the first record, then the fields, defaults and kinds of class among
// the window's children, and last each window class in the table.
TEST_F(EveryType, LayoutStreamsReadBackAsATree) {
  PPobStream stream;
  const auto& ppob = Bytes("PPob", 1150);
  std::string why;
  ASSERT_EQ(ReadPPobStream(ppob.data(), ppob.size(), &stream, &why), noErr) << why;
  ASSERT_EQ(stream.objects.size(), 1u);
  const PPobObject& window = stream.objects[0];
  EXPECT_EQ(window.classID, FourCC("wind"));
  // The window record: version, 'objd', length >= 30, class ID, then the 'WIND' ID.
  EXPECT_EQ(GetBES16(&ppob[0]), 2);
  EXPECT_EQ(GetBE32(&ppob[2]), FourCC("objd"));
  EXPECT_GE(GetBE32(&ppob[6]), 30u);
  EXPECT_EQ(GetBE32(&ppob[10]), FourCC("wind"));
  EXPECT_EQ(GetBES16(&ppob[14]), 1150);
  ASSERT_EQ(window.fields.size(), 10u);
  // The expected value is positive: the attributes come back as an unsigned 32-bit number in a
  // wider field.
  EXPECT_EQ(window.fields[2].number, 0x80000000LL);  // attributes
  EXPECT_EQ(window.fields[9].number, 0);             // userCon
  ASSERT_EQ(window.subObjects.size(), 8u);

  const PPobObject& border = window.subObjects[0];
  EXPECT_EQ(border.fields[0].number, FourCC("Bord"));
  EXPECT_EQ(border.fields[3].number, 1);    // visible by default
  EXPECT_EQ(border.fields[12].number, -1);  // superView by default
  ASSERT_EQ(border.subObjects.size(), 1u);
  EXPECT_EQ(border.subObjects[0].classID, FourCC("brda"));
  EXPECT_EQ(border.subObjects[0].fields[0].number, 811);
  // The pattern fills all 64 bits, so the signed field is converted before it is compared.
  EXPECT_EQ(uint64_t(border.subObjects[0].fields[6].number), 0xAA55AA55AA55AA55ull);

  const PPobObject& text = window.subObjects[1];
  EXPECT_EQ(text.doppelganger, FourCC("CTeV"));
  EXPECT_EQ(text.fields.back().number, 1150);
  const PPobObject& help = window.subObjects[2];
  EXPECT_EQ(help.userBase, FourCC("bbut"));
  EXPECT_EQ(help.layout, FourCC("bbut"));
  EXPECT_EQ(help.extra, (std::vector<uint8_t>{1}));
  const PPobObject& label = window.subObjects[3];
  EXPECT_EQ(label.layout, FourCC("stxt"));  // a suite class through its known base
  EXPECT_EQ(label.fields[14].text, "Name:");
  EXPECT_EQ(window.subObjects[4].fields.back().list, (std::vector<int32_t>{25200, 25201}));
  EXPECT_EQ(window.subObjects[5].fields[0].list, (std::vector<int32_t>{1, 2, int32_t(FourCC("Rad3"))}));
  EXPECT_TRUE(window.subObjects[6].hasGroup);
  // No layout is known for this class, so its bytes stay together in data and are not split into
  // fields.
  EXPECT_EQ(window.subObjects[7].layout, 0u);
  EXPECT_EQ(window.subObjects[7].data, (std::vector<uint8_t>{0, 1, 2, 3}));

  // Every window class writes at least 30 bytes in its record, its
  // 'WIND' ID first.
  size_t count = 0;
  const StreamClass* classes = StreamClasses(&count);
  int windows = 0;
  for (size_t i = 0; i < count; ++i) {
    // Panes and other classes in the table have no window record and are passed over.
    if (!classes[i].isWindow) continue;
    ++windows;
    std::string id;
    // Turns the class ID into its four characters, highest byte first, so that it can be put into
    // a source text.
    for (int shift = 24; shift >= 0; shift -= 8) id += char(classes[i].id >> shift);
    RezCompiler c;
    // Sets nothing but the window ID, so the record length comes from the defaults of the other
    // fields.
    c.AddSource("w.r", "resource 'PPob' 1 { object '" + id + "' { windID 77 } }");
    const std::vector<uint8_t>& b = c.Resources()[0].data;
    // The length is at byte 6, after the version and the tag. It includes the class ID at byte 10,
    // and the first field follows at 14.
    EXPECT_GE(GetBE32(&b[6]), 30u) << id;
    EXPECT_EQ(GetBES16(&b[14]), 77) << id;
  }
  EXPECT_EQ(windows, 2);
}

// A field that a suite class names again hides its base's: sources set the
// class's own; a layout whose hidden field is not at its default still
// prints to text that compiles back to the same bytes.
TEST(SuiteLayoutFields, AFieldNamedAgainIsTheClassOwn) {
  // Writes the same object in two ways: through the class's own field names, and through its base
  // with the class's fields spelled out as raw extra bytes. Both must give the same stream.
  RezCompiler named, based;
  named.AddSource("n.r", "resource 'PPob' 1 { object 'zmlt' { paneID 6 textTraits 130 maxChars 5 keyFilter 2 } }");
  // The extra items stand for the fields of the class in their order: 130 is its textTraits, 5 its
  // maxChars and the last int8 its keyFilter, with the unnamed ones at zero or empty.
  based.AddSource("b.r", "resource 'PPob' 1 { object 'zmlt' base 'mlte' { paneID 6 extra { pstring \"\" int16 130 "
                         "int16 5 int8 0 int32 0 int8 2 } } }");
  EXPECT_EQ(named.Resources()[0].data, based.Resources()[0].data);
  RezCompiler hidden;
  // Here the base's textTraits and maxChars are 7 and 9, not their defaults. The class has fields
  // with the same names, so a printout by those names alone could not express these two.
  hidden.AddSource("h.r", "resource 'PPob' 1 { object 'zmlt' base 'mlte' { paneID 6 textTraits 7 maxChars 9 "
                          "extra { pstring \"\" int16 130 int16 5 int8 0 int32 0 int8 2 } } }");
  RezCompiler again;
  again.AddSource("printed.r", PrintResources(hidden.Resources()));
  EXPECT_EQ(again.Resources()[0].data, hidden.Resources()[0].data);
}

// A program's class written with its base keeps that base in the stream
// (a 'user' record), so that tools read its fields; a class the suite's
// table knows needs none. Printed, both compile back to the same bytes.
TEST(SuiteLayoutFields, AProgramClassKeepsItsBaseForTools) {
  // Compiles a class that just the program knows and one from the suite's table, both written with
  // a base. The reader must find a field layout for each, but just the first needs the base in its
  // stream.
  RezCompiler compiler;
  compiler.AddSource("p.r",
                     "resource 'PPob' 1 { object 'Prog' base 'push' { paneID 3 width 80 title \"Go\" } }\n"
                     "resource 'PPob' 2 { object 'HlpB' base 'bbut' { paneID 4 } }");
  ASSERT_EQ(compiler.Resources().size(), 2u);
  // The expected base from the 'user' record, with 0 for none, and the class whose layout is used
  // to read the fields.
  struct Want {
    ClassIDT userBase, layout;
  } wants[] = {{FourCC("push"), FourCC("push")}, {0, FourCC("bbut")}};
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t>& data = compiler.Resources()[i].data;
    PPobStream stream;
    std::string why;
    ASSERT_EQ(ReadPPobStream(data.data(), data.size(), &stream, &why), noErr) << why;
    ASSERT_EQ(stream.objects.size(), 1u);
    EXPECT_EQ(stream.objects[0].userBase, wants[i].userBase) << i;
    EXPECT_EQ(stream.objects[0].layout, wants[i].layout) << i;
  }
  PPobStream program;
  ASSERT_EQ(ReadPPobStream(compiler.Resources()[0].data.data(), compiler.Resources()[0].data.size(), &program), noErr);
  // Finding the title by its field name shows that the data of 'Prog' was split up by the layout
  // of its base.
  bool titled = false;
  for (const StreamValue& v : program.objects[0].fields) titled |= std::string(v.field->name) == "title" && v.text == "Go";
  EXPECT_TRUE(titled);
  RezCompiler again;
  // The printed text has to carry enough about the base for both objects to compile back to equal
  // bytes.
  again.AddSource("printed.r", PrintResources(compiler.Resources()));
  ASSERT_EQ(again.Resources().size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(again.Resources()[i].data, compiler.Resources()[i].data) << i;
}

// Prints the whole sample, compiles the text and compares the complete forks, which covers names,
// IDs, attributes and order besides the data.
TEST_F(EveryType, PrintsAndCompilesBackToTheSameBytes) {
  const std::string printed = PrintResources(sCompiler->Resources());
  // A raw data block would compile back to the same bytes too, so the comparison of the forks
  // alone would not notice a resource that failed to decode.
  EXPECT_EQ(printed.find("data '"), std::string::npos) << "every resource decodes:\n" << printed;
  // The suite's classes with fields of their own print them by name.
  for (const char* field : {"optionText \"Save All\"", "commandText \"Cmd\"", "target 1", "title \"Options\"",
                            "valueMessage 700"})
    EXPECT_NE(printed.find(field), std::string::npos) << field;
  RezCompiler again;
  again.AddSource("printed.r", printed);
  ASSERT_EQ(again.Resources().size(), sCompiler->Resources().size());
  std::vector<uint8_t> a, b;
  ASSERT_EQ(sCompiler->BuildFork(&a), noErr);
  ASSERT_EQ(again.BuildFork(&b), noErr);
  EXPECT_EQ(a, b);
  // Compiling twice gives identical bytes.
  RezCompiler twice;
  // A new compiler on the same source must give an equal fork, so nothing that varies from run to
  // run, such as uninitialized bytes, may get into the output.
  twice.AddFile(kEveryType);
  std::vector<uint8_t> c;
  ASSERT_EQ(twice.BuildFork(&c), noErr);
  EXPECT_EQ(a, c);
}

// Printing must not fail on data it cannot decode. It writes the bytes as a data block with the
// reader's reason in a comment, and that text still compiles to the same bytes.
TEST_F(EveryType, DamagedDataPrintsAsHexWithTheReason) {
  RezResource bad;
  bad.type = kWindowTemplateType;
  bad.id = 5;
  // The bounds of a window take the first 8 bytes, so three bytes end inside them and the reader
  // names that field.
  bad.data = {0, 1, 2};
  std::string text = PrintResource(bad);
  EXPECT_NE(text.find("# not a valid 'WIND': bounds"), std::string::npos) << text;
  EXPECT_NE(text.find("data 'WIND' 5 {"), std::string::npos) << text;
  RezCompiler back;
  back.AddSource("bad.r", text);
  EXPECT_EQ(back.Resources()[0].data, bad.data);
}

// Each source breaks one rule of its type, and rez must refuse it with a message that has a
// position and names the rule.
TEST(RezTypes, ValuesThatDoNotFitAreErrors) {
  struct Case {
    const char* source;
    const char* says;
  };
  // Many values lie just past a limit: 32768 for a signed 16-bit width, 65536 for a colour part,
  // 2147483648 for a 32-bit ID, and four times 64 = 256 characters for a button text. A menu item
  // with a command produces an 'Mcmd' of the menu's ID itself, which is why writing one by hand
  // counts as a duplicate.
  const Case cases[] = {
      {"resource 'WIND' 1 { bounds { 0, 0, 40000, 10 } }", "out of range"},
      {"resource 'WIND' 1 { bounds { 0, 0, 10 } }", "4 numbers"},
      {"resource 'WIND' 1 { procID 1 procID 2 }", "given twice"},
      {"resource 'WIND' 1 { colour 1 }", "unknown 'WIND' field"},
      {"resource 'WIND' 1 { visible yes }", "true or false"},
      {"resource 'MENU' 1 { item \"\" }", "cannot be empty"},
      {"resource 'MENU' 1 { item \"a\" { key \"ab\" } }", "one character"},
      {"resource 'MENU' 1 { item \"a\" { command 2 } }\nresource 'Mcmd' 1 { 2 }", "duplicate"},
      {"resource 'ALRT' 1 { stages 70000 }", "out of range"},
      {"resource 'DITL' 1 { slider { } }", "unknown dialog item"},
      {"resource 'DITL' 1 { icon { text \"x\" } }", "unknown icon field"},
      {"resource 'DITL' 1 { button { text \"" "0123456789012345678901234567890123456789012345678901234567890123"
       "0123456789012345678901234567890123456789012345678901234567890123"
       "0123456789012345678901234567890123456789012345678901234567890123"
       "0123456789012345678901234567890123456789012345678901234567890123\" } }",
       "255"},
      {"resource 'Txtr' 1 { color { 0, 0, 65536 } }", "out of range"},
      {"resource 'styl' 1 { run { start 4 } }", "start at 0"},
      {"resource 'CURS' 1 { image { \"X\" } mask { } }", "16 rows"},
      {"resource 'CURS' 1 { hotSpot { 16, 0 } }", "hot spot"},
      {"resource 'ics#' 1 { image { \"XO\" } }", "rows use only"},
      {"resource 'ics4' 1 { pixels { \"0G\" } }", "rows use only"},
      {"resource 'cicn' 1 { depth 3 }", "depth 1, 2, 4 or 8"},
      {"resource 'cicn' 1 { depth 1 mask { \"X\" } pixels { \"2\" } }", "does not fit"},
      {"resource 'PICT' 1 { frame { 0, 0, 2, 2 } bitmap { \"XXX\" } }", "differs from the frame"},
      {"resource 'RidL' 1 { 2147483648 }", "out of range"},
      {"resource 'PPob' 1 { object 'pane' { width 32768 } }", "out of range"},
      {"resource 'PPob' 1 { object 'pane' { color 1 } }", "has no field 'color'"},
      {"resource 'PPob' 1 { object 'wind' { windID 1 } begin }", "without its 'end'"},
      {"resource 'PPob' 1 { end }", "without its 'begin'"},
      {"resource 'PPob' 1 { begin }", "needs an object"},
      {"resource 'PPob' 1 { object 'Quux' { width 3 } }", "no known layout"},
      {"resource 'PPob' 1 { object 'HlpB' base 'Quux' { } }", "unknown base"},
      {"resource 'PPob' 1 { user 'Quux' object 'pane' { } }", "class library class"},
      {"resource 'PPob' 1 { dopl 'Quux' }", "right before an object"},
      {"resource 'PPob' 1 { object 'pane' { extra { hex \"01\" } width 3 } }", "after the fields"},
      {"resource 'PPob' 1 { object 'brda' { pattern \"AA55\" } }", "16 hex digits"},
      {"resource 'PPob' 1 { object 'mpvw' { panels { 1, 40000 } } }", "out of range"},
  };
  for (const Case& c : cases) {
    std::string message = CompileError(c.source);
    // Just the file name is compared here; the exact line and column are covered by the tests of
    // the compiler's messages.
    EXPECT_EQ(message.rfind("t.r:", 0), 0u) << c.source << " -> " << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.source << " -> " << message;
  }
}

// Gives the readers short, overlong and contradictory data. Each must return badExtResource with a
// reason that fits, so that a refusal for some other cause does not pass.
TEST(RezTypes, ReadersRefuseDamagedData) {
  using Reader = std::function<OSErr(const std::vector<uint8_t>&, std::string*)>;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Reader read;
    const char* says;
  };
  // This lambda and those after it bring the readers to one signature, so that one table can hold
  // cases for all of them. The decoded record is thrown away, since just the error and its reason
  // matter.
  auto wind = [](const std::vector<uint8_t>& b, std::string* why) {
    WindowTemplate w;
    return ReadWindowTemplate(b.data(), b.size(), &w, why);
  };
  auto menu = [](const std::vector<uint8_t>& b, std::string* why) {
    MenuTemplate m;
    return ReadMenu(b.data(), b.size(), &m, why);
  };
  auto ditl = [](const std::vector<uint8_t>& b, std::string* why) {
    DialogItemList d;
    return ReadDialogItemList(b.data(), b.size(), &d, why);
  };
  auto styl = [](const std::vector<uint8_t>& b, std::string* why) {
    StyleRuns s;
    return ReadStyleRuns(b.data(), b.size(), &s, why);
  };
  auto ppob = [](const std::vector<uint8_t>& b, std::string* why) {
    PPobStream s;
    return ReadPPobStream(b.data(), b.size(), &s, why);
  };
  auto strs = [](const std::vector<uint8_t>& b, std::string* why) {
    StringList s;
    return ReadStringList(b.data(), b.size(), &s, why);
  };
  auto acur = [](const std::vector<uint8_t>& b, std::string* why) {
    AnimatedCursorRecord a;
    return ReadAnimatedCursor(b.data(), b.size(), &a, why);
  };
  auto vers = [](const std::vector<uint8_t>& b, std::string* why) {
    VersionRecord v;
    return ReadVersion(b.data(), b.size(), &v, why);
  };
  // Puts the valid version 2 in front, so a case fails because of its records and not because of
  // its header.
  auto ppobWith = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> b = {0, 2};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // The lengths and counts contradict the bytes that follow. The first title claims 9 characters
  // and has one. A dialog list stores its count less one, so 5 announces six items where one is
  // present. An object length includes the class ID: 8 leaves the pane 4 bytes, enough for its ID
  // but not for its width, and 2 cannot even hold the class ID.
  const Case cases[] = {
      {"WIND title past the end", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 9, 'a'}, wind, "title"},
      {"WIND trailing bytes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, wind, "more than"},
      {"MENU without its terminator", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'F', 1, 'a', 0, 0, 0, 0}, menu, "zero byte"},
      {"DITL count beyond the data", {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0}, ditl, "beyond"},
      {"DITL unknown item type", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, ditl, "unknown item type"},
      {"DITL icon data of 3 bytes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 3, 0, 1, 2, 0}, ditl, "2 bytes"},
      {"styl runs short", {0, 2, 0, 0, 0, 0}, styl, "runs need"},
      {"STR# count beyond", {0, 9, 1, 'a'}, strs, "beyond"},
      {"acur frames beyond", {0, 3, 0, 0, 0, 1, 0, 0}, acur, "frames need"},
      {"vers bad BCD", {0x1A, 0, 0x80, 0, 0, 0, 0, 0}, vers, "decimal digits"},
      {"PPob version 1", {0, 1, 'e', 'n', 'd', '.'}, ppob, "version 1"},
      {"PPob without end.", ppobWith({}), ppob, "record tag"},
      {"PPob object length beyond", ppobWith({'o', 'b', 'j', 'd', 0, 0, 1, 0, 'v', 'i', 'e', 'w'}), ppob, "beyond"},
      {"PPob object length below 4", ppobWith({'o', 'b', 'j', 'd', 0, 0, 0, 2, 'e', 'n', 'd', '.'}), ppob, "no class ID"},
      {"PPob pane data short", ppobWith({'o', 'b', 'j', 'd', 0, 0, 0, 8, 'p', 'a', 'n', 'e', 0, 0, 0, 1, 'e', 'n', 'd', '.'}),
       ppob, "width"},
      {"PPob ends without begs", ppobWith({'e', 'n', 'd', 's', 'e', 'n', 'd', '.'}), ppob, "without its 'begs'"},
      {"PPob begs first", ppobWith({'b', 'e', 'g', 's', 'e', 'n', 'd', 's', 'e', 'n', 'd', '.'}), ppob, "no object before"},
      {"PPob unknown tag", ppobWith({'w', 'h', 'a', 't'}), ppob, "unknown record tag"},
      {"PPob bytes after end.", ppobWith({'e', 'n', 'd', '.', 0}), ppob, "more than"},
      {"PPob dopl at the end", ppobWith({'d', 'o', 'p', 'l', 'Q', 'E', 'B', 'x', 'e', 'n', 'd', '.'}), ppob, "not followed"},
      {"PPob tabg with data", ppobWith({'o', 'b', 'j', 'd', 0, 0, 0, 5, 't', 'a', 'b', 'g', 9, 'e', 'n', 'd', '.'}), ppob,
       "more than its fields"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(c.read(c.bytes, &why), badExtResource) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }

  // Nesting deeper than the limit is refused, not recursed into.
  std::vector<uint8_t> deep = {0, 2};
  // Runs kMaxPPobDepth + 2 times, which is past the limit. Each round adds a 'tabg' object, whose
  // length 4 covers just its class ID, and a 'begs' that opens the next level.
  for (size_t i = 0; i <= kMaxPPobDepth + 1; ++i) {
    const uint8_t record[] = {'o', 'b', 'j', 'd', 0, 0, 0, 4, 't', 'a', 'b', 'g', 'b', 'e', 'g', 's'};
    deep.insert(deep.end(), record, record + sizeof record);
  }
  std::string why;
  EXPECT_EQ(ppob(deep, &why), badExtResource);
  // The stream also lacks its closing records and would be refused for that in the end. The reason
  // shows that the depth limit stopped it first.
  EXPECT_NE(why.find("deeper"), std::string::npos) << why;
}

// Looks up strings by list and index through the open files. A missing list, a wrong index and a
// damaged list must give an empty string, and a missing 'STR ' a null handle.
TEST(RezTypes, StringCallsAnswerFromTheChain) {
  RezCompiler c;
  // List 702 is written as raw data because it is wrong on purpose: it announces three strings and
  // holds one.
  c.AddSource("s.r", "resource 'STR#' 700 { \"one\" \"two\" }\nresource 'STR ' 701 { \"solo\" }\n"
                     "data 'STR#' 702 { int16 3 pstring \"a\" }\n");
  std::vector<uint8_t> fork;
  ASSERT_EQ(c.BuildFork(&fork), noErr);
  testsupport::TempDir dir;
  const std::string path = dir.path() + "/strings.rsrc";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened below.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(fork.data()), std::streamsize(fork.size()));
  SInt16 ref = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0);
  Str255 s;
  GetIndString(s, 700, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "two");
  // Index 0, one past the end, a negative index, a list that does not exist, and a string that
  // list 702 announces but does not hold.
  const SInt16 missing[][2] = {{700, 0}, {700, 3}, {700, -1}, {799, 1}, {702, 2}};
  for (const auto& m : missing) {
    // Starts with a wrong length, so a call that returns without touching the buffer is noticed.
    s[0] = 9;
    GetIndString(s, m[0], m[1]);
    EXPECT_EQ(s[0], 0) << m[0] << " " << m[1];
  }
  GetIndString(s, 702, 1);  // the list is damaged after its first string
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "a");
  StringHandle solo = GetString(701);
  ASSERT_NE(solo, nullptr);
  // The handle leads to a length byte followed by the text. It belongs to the resource file, so it
  // is read before the close and not disposed of here.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(*solo + 1), (*solo)[0]), "solo");
  EXPECT_EQ(GetString(799), nullptr);
  CloseResFile(ref);
}
