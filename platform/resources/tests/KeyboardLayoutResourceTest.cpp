// 'KCHR': the system's layouts compile, read back and print back to the
// same bytes; rez checks table numbers; the reader refuses a layout whose
// tables, counts or dead keys reach outside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/resources/KeyboardLayoutResource.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezPrinter.h"
#include "platform/resources/rez/RezToken.h"

namespace {

// HALVIK_SOURCE_DIR has to expand to a string literal, because the path is formed by joining
// adjacent literals.
const char* const kKeyboards = HALVIK_SOURCE_DIR "/resources/system/Keyboards.r";

// Returns a copy of the first resource's bytes, which outlives the compiler. at(0) throws when the
// source yields no resource, so the test fails there.
std::vector<uint8_t> Compile(const std::string& source) {
  RezCompiler compiler;
  compiler.AddSource("k.r", source);
  return compiler.Resources().at(0).data;
}

// A layout small enough to count by hand: two tables of 128 characters (3 letters, 0x0D and 124
// fillers) and one dead key with two completions. The second table writes 0x0D as 13 and the
// second completion is two strings, so both spellings get compiled.
const std::string kSmall =
    "resource 'KCHR' 9 { version 2 modifiers { " + [] {
      std::string list;
      // Bit 1 of the modifier byte picks the table: 2, 3, 6 and 7 get table 1, while 0, 1, 4 and 5
      // get table 0.
      for (int m = 0; m < 256; ++m) list += std::string(m ? ", " : "") + ((m & 2) ? "1" : "0");
      return list;
    }() + " }\n"
          "table { \"abc\" 0x0D \"" + std::string(124, 'x') + "\" }\n"
          "table { \"ABC\" 13 \"" + std::string(124, 'X') + "\" }\n"
          "deadKey { table 0 key 2 noMatch \"^\" completions { \"a\" 0x89, \"x\" \"y\" } } }";

TEST(KeyboardLayoutResource, SystemLayoutsReadAndPrintBack) {
  RezCompiler compiler;
  compiler.AddFile(kKeyboards);
  ASSERT_EQ(compiler.Resources().size(), 2u);
  for (const RezResource& r : compiler.Resources()) {
    KeyboardLayout layout;
    std::string why;
    ASSERT_EQ(ReadKeyboardLayout(r.data.data(), r.data.size(), &layout, &why), noErr) << why;
    EXPECT_EQ(layout.tables.size(), 6u);
    EXPECT_FALSE(layout.deadKeys.empty());
    const std::string printed = PrintResource(r);
    // rfind from position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    ASSERT_EQ(printed.rfind("resource 'KCHR'", 0), 0u) << printed;
    EXPECT_EQ(Compile(printed), r.data);
  }
}

TEST(KeyboardLayoutResource, FieldsLandWhereTheFormatSays) {
  const std::vector<uint8_t> bytes = Compile(kSmall);
  // 528 bytes: version 2, modifiers 256, table count 2, tables 256, dead-key count 2, and a
  // 10-byte record holding table, key, pair count, two pairs and the no-match entry.
  ASSERT_EQ(bytes.size(), 2 + 256 + 2 + 2 * 128 + 2 + (4 + 2 * 2 + 2));
  EXPECT_EQ(bytes[1], 2);           // version
  EXPECT_EQ(bytes[2 + 2], 1);       // modifier byte 2 (Shift): table 1
  EXPECT_EQ(bytes[259], 2);         // two tables
  EXPECT_EQ(bytes[260 + 3], 0x0D);  // table 0, key 3
  EXPECT_EQ(bytes[388], 'A');       // table 1, key 0
  const size_t dead = 516;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + dead, bytes.end()),
            (std::vector<uint8_t>{0, 1, 0, 2, 0, 2, 'a', 0x89, 'x', 'y', 0, '^'}));
  KeyboardLayout layout;
  ASSERT_EQ(ReadKeyboardLayout(bytes.data(), bytes.size(), &layout), noErr);
  ASSERT_EQ(layout.deadKeys.size(), 1u);
  EXPECT_EQ(layout.deadKeys[0].noMatch, '^');
  EXPECT_EQ(layout.deadKeys[0].completions[1], (std::pair<UInt8, UInt8>{'x', 'y'}));
}

TEST(KeyboardLayoutResource, RezRefusesTablesThatAreNotThere) {
  const std::string twoTables = kSmall;
  // Table 2 and key 128 are the first numbers out of range. Cutting at deadKey also drops the
  // closing brace of kSmall, so the replacement text supplies it again.
  for (const std::string& bad :
       {std::string("resource 'KCHR' 1 { modifiers { 0 } table { \"") + std::string(128, 'a') + "\" } }",
        std::string("resource 'KCHR' 1 { table { \"abc\" } }"),
        twoTables.substr(0, twoTables.find("deadKey")) + "deadKey { table 2 key 1 } }",
        twoTables.substr(0, twoTables.find("deadKey")) + "deadKey { table 0 key 128 } }",
        twoTables.substr(0, twoTables.find("deadKey")) + "deadKey { table 0 key 1 completions { \"a\" } } }"}) {
    RezCompiler compiler;
    EXPECT_THROW(compiler.AddSource("bad.r", bad), RezError) << bad;
  }
}

struct Damage {
  const char* label;
  std::function<void(std::vector<uint8_t>*)> apply;
};

TEST(KeyboardLayoutResource, DamagedLayoutsAreRefused) {
  const std::vector<uint8_t> good = Compile(kSmall);
  const size_t count = 516, dead = 518;  // the dead-key count, the first record
  // Offsets follow the 528-byte layout of kSmall. A high byte of 0x7F makes the table count
  // 0x7F02, and modifier byte 200 is sent to table 2 when the tables are 0 and 1. A pair count of
  // 40 asks for 80 bytes where 6 remain.
  const std::vector<Damage> cases = {
      {"cut in the modifier table", [](std::vector<uint8_t>* b) { b->resize(100); }},
      {"cut in a table", [](std::vector<uint8_t>* b) { b->resize(400); }},
      {"no table", [](std::vector<uint8_t>* b) { (*b)[258] = 0, (*b)[259] = 0; }},
      {"more tables than bytes", [](std::vector<uint8_t>* b) { (*b)[258] = 0x7F; }},
      {"modifier names a missing table", [](std::vector<uint8_t>* b) { (*b)[2 + 200] = 2; }},
      {"dead-key count past the end", [=](std::vector<uint8_t>* b) { (*b)[count] = 0xFF; }},
      {"a second dead key that is not there", [=](std::vector<uint8_t>* b) { (*b)[count + 1] = 2; }},
      {"dead key names a missing table", [=](std::vector<uint8_t>* b) { (*b)[dead] = 5; }},
      {"dead key code above 127", [=](std::vector<uint8_t>* b) { (*b)[dead + 1] = 0x90; }},
      {"completions past the end", [=](std::vector<uint8_t>* b) { (*b)[dead + 3] = 40; }},
      {"no-match entry cut", [](std::vector<uint8_t>* b) { b->pop_back(); }},
      {"bytes after the last record", [](std::vector<uint8_t>* b) { b->push_back(0); }},
  };
  for (const Damage& d : cases) {
    // Damage goes into a fresh copy, so cases do not add up. The reason string is new each round
    // too, or an earlier text could satisfy the check that it is not empty.
    std::vector<uint8_t> bytes = good;
    d.apply(&bytes);
    KeyboardLayout layout;
    std::string why;
    EXPECT_EQ(ReadKeyboardLayout(bytes.data(), bytes.size(), &layout, &why), badExtResource) << d.label;
    EXPECT_FALSE(why.empty()) << d.label;
  }
}

}  // namespace
