// Sizes, thousands, versions and code names through the suite's own
// formatting lists, compiled by rez from resources/shared.
#include <gtest/gtest.h>

#include <string>

#include "foundation/NumberFormatting.h"
#include "foundation/PascalStrings.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

std::string Formatted(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Opens the compiled lists on top of the resource chain.
class Formatting : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntl0Separators();
    ForgetDecimalSeparators();
    fRefNum = OpenResFileAtPath(HALVIK_FORMATTING_RESOURCES, kResFileDataFork, fsRdPerm);
    ASSERT_GT(fRefNum, 0) << ResError();
  }
  void TearDown() override {
    CloseResFile(fRefNum);
    ResetIntl0Separators();
    ForgetDecimalSeparators();
  }
  SInt16 fRefNum = -1;
};

constexpr UInt64 KB = 1024, MB = KB * 1024, GB = MB * 1024;

struct SizeCase {
  UInt64 bytes;
  const char* text;
};

TEST_F(Formatting, ByteSizesPickTheirItemAndRounding) {
  const SizeCase cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1536, "1.5 KB"},
      {1024 * 1023 + 511, "1023 KB"},
      {MB - 1, "1023.5 KB"},
      {MB, "1 MB"},
      {1572864, "1.5 MB"},                      // one decimal, rounded
      {MB + 51 * KB, "1.0 MB"},                 // r = 51 still shows its decimal 0
      {MB + 972 * KB, "1.9 MB"},                // the last remainder with a decimal
      {MB + 1000 * KB, "2 MB"},                 // above 972: whole, rounded up by the half bit
      {MB + 511 * KB, "1.5 MB"},
      {1000 * MB, "1000 MB"},                   // 1000 MB and up stay whole megabytes
      {1000 * MB + 600 * KB, "1001 MB"},
      {1023 * MB + 1023 * KB, "1024 MB"},
      {GB, "1 GB"},
      {GB + GB / 2, "1.5 GB"},
      {4 * GB, "4 GB"},                         // a high word set
      {999 * GB + 972 * MB, "999.9 GB"},
      {1000 * GB + 600 * MB, "1001 GB"},
  };
  for (const SizeCase& c : cases) {
    Str255 s;
    FormatByteSize(c.bytes, s);
    EXPECT_EQ(c.text, Formatted(s)) << c.bytes;
    LibFormatByteSize(&c.bytes, s);
    EXPECT_EQ(c.text, Formatted(s)) << "library set, " << c.bytes;
  }
  Str255 s;
  FormatByteSize32(0xFFFFFFFFu, s);
  EXPECT_EQ("4 GB", Formatted(s));
  FormatByteProduct(0x00100000, 4096, s);  // 4 GiB from a product beyond 32 bits
  EXPECT_EQ("4 GB", Formatted(s));
  LibFormatByteProduct(3, 512, s);
  EXPECT_EQ("1.5 KB", Formatted(s));
}

TEST_F(Formatting, DecimalSeparatorIsReadOnceFromTheSystem) {
  Intl0Separators comma;
  comma.decimalPt = ',';
  SetIntl0Separators(comma);
  Str255 s;
  FormatByteSize(1536, s);
  EXPECT_EQ("1,5 KB", Formatted(s));
  EXPECT_EQ(',', GetDecimalSeparator());
  // Kept once read: a later change is not seen by this set...
  ResetIntl0Separators();
  FormatThousands(2500, s);
  EXPECT_EQ("2,5 thousand", Formatted(s));
  // ...while the library set reads its own copy on its first use.
  EXPECT_EQ('.', LibGetDecimalSeparator());
  SetIntl0Missing();
  ForgetDecimalSeparators();
  EXPECT_EQ('.', GetDecimalSeparator());
}

TEST_F(Formatting, ThousandsKeepTheFractionsSignificantDigits) {
  const std::pair<UInt32, const char*> cases[] = {
      {0, "0"},          {999, "999"},          {1000, "1 thousand"},          {2000, "2 thousand"},
      {1500, "1.5 thousand"}, {1050, "1.05 thousand"}, {2500, "2.5 thousand"}, {1001, "1.001 thousand"},
      {4294967295u, "4294967.295 thousand"},
  };
  for (const auto& [value, text] : cases) {
    Str255 s;
    FormatThousands(value, s);
    EXPECT_EQ(text, Formatted(s)) << value;
  }
}

TEST_F(Formatting, VersionNumbersByStageAndRevision) {
  const std::pair<UInt32, const char*> cases[] = {
      {0x01006002, "1.0b2"},      // beta, no fix level
      {0x01236002, "1.2.3b2"},    // beta with a fix level
      {0x02104001, "2.1a1"},      // alpha
      {0x10202010, "10.2d16"},    // development; revision shown in decimal
      {0x01006000, "1.0"},        // beta without revision: a release
      {0x01226000, "1.2.2"},
      {0x01208007, "1.2r007"},    // final with a revision: three digits
      {0x0121807B, "1.2.1r123"},
      {0x10308000, "10.3"},
  };
  for (const auto& [version, text] : cases) {
    Str255 s;
    FormatVersionNumber(version, s);
    EXPECT_EQ(text, Formatted(s)) << std::hex << version;
    LibFormatVersionNumber(version, s);
    EXPECT_EQ(text, Formatted(s)) << "library set, " << std::hex << version;
  }
  Str255 s;
  FormatShortVersion(0x1039, s);
  EXPECT_EQ("10.3.9", Formatted(s));
  LibFormatShortVersion(0x0100, s);
  EXPECT_EQ("1.0", Formatted(s));
}

TEST_F(Formatting, CodeNamesByRange) {
  const std::tuple<UInt16, const char*, const char*> cases[] = {
      {0, "Code 0", "Code 0"},       {4, "Code 4", "Code 4"},
      {5, "Code 5", "Other code"},   {256, "Code 256", "Other code"},
      {257, "Code 257", "Code 257"}, {274, "Code 274", "Code 274"},
      {275, "Code 275", "Unknown code"}, {288, "Code 288", "Unknown code"},
      {289, "Code 289", "Unknown code"}, {65535, "Code 65535", "Unknown code"},
  };
  for (const auto& [code, app, lib] : cases) {
    Str255 s;
    FormatCodeName(code, s);
    EXPECT_EQ(app, Formatted(s)) << code;
    LibFormatCodeName(code, s);
    EXPECT_EQ(lib, Formatted(s)) << "library set, " << code;
  }
}

// A list in a file of the test's own, on top of the chain.
class OddLists : public Formatting {
 protected:
  void SetUp() override {
    Formatting::SetUp();
    std::string path = fDir / "odd.rsrc";
    ASSERT_EQ(noErr, CreateResFileAtPath(path.c_str(), kResFileDataFork, 0, 0));
    fOdd = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    ASSERT_GT(fOdd, 0);
  }
  void TearDown() override {
    CloseResFile(fOdd);
    Formatting::TearDown();
  }
  void AddList(SInt16 id, std::initializer_list<const char*> items) {
    Handle list = NewStringListHandle();
    for (const char* item : items) {
      Str255 s;
      CToPascalString(item, s);
      AppendToStringListHandle(list, s);
    }
    UseResFile(fOdd);
    AddResource(list, 'STR#', id, reinterpret_cast<const UInt8*>("\0"));
    ASSERT_EQ(noErr, ResError());
  }
  testsupport::TempDir fDir;
  SInt16 fOdd = -1;
};

TEST_F(OddLists, ItemsWhosePlaceholdersTakeOtherValuesGiveEmptyTexts) {
  // A string where the rule passes a number, too many values, and a 64-bit
  // value: each would read an argument that is not there.
  AddList(7500, {"%s bytes", "%d %d %d KB", "%d%c5 KB", "%qd MB", "%d%c%d MB", "%d GB", "%d%%%c%d GB"});
  Str255 s;
  FormatByteSize(100, s);
  EXPECT_EQ("", Formatted(s));
  FormatByteSize(2048, s);
  EXPECT_EQ("", Formatted(s));
  FormatByteSize(MB, s);
  EXPECT_EQ("", Formatted(s));
  // Fewer placeholders than values, and a literal percent sign, are fine.
  FormatByteSize(1536, s);
  EXPECT_EQ("1.5 KB", Formatted(s));
  FormatByteSize(GB + GB / 2, s);
  EXPECT_EQ("1%.5 GB", Formatted(s));
  AddList(7505, {"many", "%d thousand"});
  FormatThousands(5, s);
  EXPECT_EQ("many", Formatted(s));
  FormatThousands(5500, s);  // the list has no third item
  EXPECT_EQ("", Formatted(s));
}

TEST(FormattingWithoutLists, MissingListsGiveEmptyTexts) {
  Str255 s = {3, 'x', 'y', 'z'};
  FormatByteSize(12, s);
  EXPECT_EQ("", Formatted(s));
  LibFormatCodeName(2, s);
  EXPECT_EQ("", Formatted(s));
  FormatByteSize(12, nullptr);  // no target: nothing happens
}

}  // namespace
