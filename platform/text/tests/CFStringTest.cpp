#include "platform/text/CFString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Units(CFStringRef s) {
  std::u16string u(size_t(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(u.data()));
  return u;
}

}  // namespace

TEST(CFString, CreateAppendAndRelease) {
  long live = LiveCFObjectCount();
  const UniChar abc[] = {'a', 0x00E9, 'c'};
  CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, abc, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Units(s), u"a\u00E9c");
  CFMutableStringRef m = CFStringCreateMutable(kCFAllocatorDefault, 0);
  CFStringAppend(m, s);
  CFStringAppendCharacters(m, abc, 1);
  CFStringAppend(m, m);
  EXPECT_EQ(Units(m), u"a\u00E9caa\u00E9ca");
  // A capped string keeps only what fits.
  CFMutableStringRef capped = CFStringCreateMutable(kCFAllocatorDefault, 2);
  CFStringAppend(capped, s);
  EXPECT_EQ(Units(capped), u"a\u00E9");
  // Ranges are clipped to the string.
  UniChar two[2] = {0, 0};
  CFStringGetCharacters(s, CFRangeMake(2, 5), two);
  EXPECT_EQ(two[0], 'c');
  EXPECT_EQ(two[1], 0);
  EXPECT_EQ(CFGetRetainCount(CFRetain(s)), 2);
  CFRelease(s);
  CFRelease(s);
  CFRelease(m);
  CFRelease(capped);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(CFString, PascalAndCStrings) {
  const UInt8 roman[] = {4, 'C', 'a', 'f', 0x8E};
  CFStringRef s = CFStringCreateWithPascalString(kCFAllocatorDefault, roman, kCFStringEncodingMacRoman);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Units(s), u"Caf\u00E9");
  Str255 out;
  ASSERT_TRUE(CFStringGetPascalString(s, out, sizeof out, kCFStringEncodingMacRoman));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), std::string(reinterpret_cast<const char*>(roman), 5));
  EXPECT_FALSE(CFStringGetPascalString(s, out, sizeof out, kCFStringEncodingASCII));  // no e-acute in ASCII
  EXPECT_FALSE(CFStringGetPascalString(s, out, 4, kCFStringEncodingMacRoman));        // too small
  char c[16];
  ASSERT_TRUE(CFStringGetCString(s, c, sizeof c, kCFStringEncodingUTF8));
  EXPECT_STREQ(c, "Caf\xC3\xA9");
  CFRelease(s);
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "x", 3), nullptr);  // Korean: no table
}

TEST(CFString, FormatFillsStringArgumentsAndLeavesOtherConversions) {
  long live = LiveCFObjectCount();
  CFStringRef name = CFStringCreateWithUTF8("Disk: \xC3\xA9t\xC3\xA9 %@");  // a name that looks like a format
  CFStringRef volume = CFStringCreateWithUTF8("Work");
  CFStringRef format = CFStringCreateWithUTF8("Wipe \xE2\x80\x9C%@\xE2\x80\x9D on %@? 100%% %d %s %");
  CFStringRef filled = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, name, volume);
  ASSERT_NE(filled, nullptr);
  // The arguments' own '%' are not read again; other conversions take nothing.
  EXPECT_EQ(Units(filled), u"Wipe \u201CDisk: \u00E9t\u00E9 %@\u201D on Work? 100% %d %s %");
  CFStringRef none = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, nullptr, volume);
  EXPECT_EQ(Units(none), u"Wipe \u201C(null)\u201D on Work? 100% %d %s %");
  EXPECT_EQ(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, nullptr), nullptr);
  for (CFStringRef s : {name, volume, format, filled, none}) CFRelease(s);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(CFString, CompareNumericallyAndWithoutCase) {
  auto make = [](const char16_t* text) {
    const std::u16string u(text);
    return CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(u.data()),
                                        CFIndex(u.size()));
  };
  constexpr CFOptionFlags kRows =
      kCFCompareCaseInsensitive | kCFCompareNonliteral | kCFCompareLocalized | kCFCompareNumerically;
  struct Case {
    const char16_t* a;
    const char16_t* b;
    CFOptionFlags options;
    CFComparisonResult expected;
  } const cases[] = {
      {u"file2", u"File10", kRows, kCFCompareLessThan},
      {u"file2", u"File10", kCFCompareCaseInsensitive, kCFCompareGreaterThan},  // digit by digit
      {u"File10", u"file9", kRows, kCFCompareGreaterThan},
      {u"a007b", u"A7B", kRows, kCFCompareGreaterThan},  // equal values: the longer last
      {u"a7b", u"a7c", kRows, kCFCompareLessThan},
      {u"a12345678901234567890", u"a12345678901234567891", kRows, kCFCompareLessThan},  // past 64 bits
      {u"a9", u"a9x", kRows, kCFCompareLessThan},
      {u"Read Me", u"read me", kRows, kCFCompareEqualTo},
      {u"Read Me", u"read me", kCFCompareNonliteral | kCFCompareLocalized, kCFCompareLessThan},
      {u"x", u"", kRows, kCFCompareGreaterThan},
      {u"10", u"9a", kRows, kCFCompareGreaterThan},
  };
  for (const Case& c : cases) {
    CFStringRef a = make(c.a);
    CFStringRef b = make(c.b);
    EXPECT_EQ(CFStringCompare(a, b, c.options), c.expected) << std::u16string(c.a).size() << " options " << c.options;
    EXPECT_EQ(CFStringCompare(b, a, c.options), -c.expected);
    CFRelease(a);
    CFRelease(b);
  }
}
