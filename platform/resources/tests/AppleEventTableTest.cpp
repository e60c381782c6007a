// The class library's Apple-event tables: rez syntax, the bounded reader
// (whole entries only), printing, and the system file's own table.
#include <gtest/gtest.h>

#include "platform/resources/AppleEventTableResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezPrinter.h"
#include "platform/resources/rez/RezToken.h"

namespace {

// Returns the first resource by value, since the compiler that holds the list dies here. With no
// resource compiled, at(0) throws and the test fails.
RezResource CompileTable(const std::string& source) {
  RezCompiler compiler;
  compiler.AddSource("t.r", source);
  return compiler.Resources().at(0);
}

// The source mixes commas, a semicolon and no separator, and gives one class as a number, to show
// that all are accepted. Three entries of 12 bytes make 36, and 10001 appears as 00 00 27 11.
TEST(AppleEventTable, RezWritesTwelveByteEntriesThatReadAndPrintBack) {
  RezResource res = CompileTable("resource 'aedt' 129 { 'RWyb' 'WipA' 10001, 'RWyb' 'STOP' 10003; 0x01020304 'x y ' -5 }");
  ASSERT_EQ(res.data.size(), 36u);
  const std::vector<uint8_t> first = {'R', 'W', 'y', 'b', 'W', 'i', 'p', 'A', 0, 0, 0x27, 0x11};
  EXPECT_EQ(std::vector<uint8_t>(res.data.begin(), res.data.begin() + 12), first);
  AppleEventTable table;
  ASSERT_EQ(ReadAppleEventTable(res.data.data(), res.data.size(), &table), noErr);
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_EQ(table.entries[1].eventID, FourCC("STOP"));
  EXPECT_EQ(table.entries[1].eventNumber, 10003);
  EXPECT_EQ(table.entries[2].eventClass, 0x01020304u);
  EXPECT_EQ(table.entries[2].eventNumber, -5);
  EXPECT_EQ(CompileTable(PrintResource(res)).data, res.data);

  // Two entries lack one of their three values, and the last number is one above the largest
  // signed 32-bit value.
  for (const char* bad : {"resource 'aedt' 1 { 'core' 'getd' }", "resource 'aedt' 1 { 'core' 2008 }",
                          "resource 'aedt' 1 { 'core' 'getd' 2147483648 }"}) {
    RezCompiler compiler;
    EXPECT_THROW(compiler.AddSource("t.r", bad), RezError) << bad;
  }
}

// The cuts lie on and around entry borders: 13 bytes give one entry and 1 dropped byte, 23 give
// one entry and 11. Zero bytes are an empty table, not an error.
TEST(AppleEventTable, APartialEntryIsLeftOut) {
  RezResource res = CompileTable("resource 'aedt' 1 { 'core' 'getd' 2008 'core' 'setd' 2013 }");
  for (size_t cut : {size_t(0), size_t(1), size_t(11), size_t(12), size_t(13), size_t(23)}) {
    AppleEventTable table;
    ASSERT_EQ(ReadAppleEventTable(res.data.data(), cut, &table), noErr);
    EXPECT_EQ(table.entries.size(), cut / 12) << cut;
    EXPECT_EQ(table.droppedBytes, cut % 12) << cut;
  }
  // A table with a partial entry prints as data, so that it compiles back
  // to the same bytes.
  RezResource cutShort = res;
  // 20 bytes are one whole entry and 8 bytes of the second.
  cutShort.data.resize(20);
  std::string text = PrintResource(cutShort);
  EXPECT_NE(text.find("partial entry"), std::string::npos) << text;
  EXPECT_EQ(CompileTable(text).data, cutShort.data);
}

TEST(AppleEventTable, TheSystemFileHoldsTheClassLibraryEvents) {
  Handle h = GetResource(kAppleEventTableType, 128);
  ASSERT_NE(h, nullptr);
  AppleEventTable table;
  ASSERT_EQ(ReadAppleEventTable(h, &table), noErr);
  // Must stop the test on a mismatch, because the loop below indexes three entries.
  ASSERT_EQ(table.entries.size(), 3u);
  // Listed in table order, which the loop checks too.
  const std::pair<OSType, SInt32> expected[] = {{FourCC("getd"), 2008}, {FourCC("dsiz"), 2009}, {FourCC("setd"), 2013}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table.entries[i].eventClass, FourCC("core"));
    EXPECT_EQ(table.entries[i].eventID, expected[i].first);
    EXPECT_EQ(table.entries[i].eventNumber, expected[i].second);
  }
}

}  // namespace
