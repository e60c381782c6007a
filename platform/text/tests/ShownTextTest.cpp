// The one rule for showing text read from a disk: which characters are
// controls in bytes and in UTF-16, and the mark each caller picks.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text/ShownText.h"

namespace {

TEST(ShownText, BytesMarkC0AndDeleteOnly) {
  struct Case {
    std::string in;
    char mark;
    std::string out;
  };
  const Case cases[] = {
      {"Plain name", '?', "Plain name"},
      {"Work\x1B[2J", '?', "Work?[2J"},
      {std::string("a\0b\x1F\x7F", 5), ' ', "a b  "},
      // Mac Roman letters and UTF-8 continuation bytes stay.
      {"\x80\x9F\xA0\xFF", '?', "\x80\x9F\xA0\xFF"},
      {"\xC3\xA9t\xC3\xA9", '?', "\xC3\xA9t\xC3\xA9"},
      {"", '?', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.in, c.mark), c.out) << c.out;

  EXPECT_EQ(ShownLines("Find \x1B[2J:\nabc\t\n"), "Find ?[2J:\nabc?\n");

  const unsigned char pascal[] = {4, 'a', '\r', 'b', 0x8E};
  EXPECT_EQ(ShownText(pascal), "a?b\x8E");
  EXPECT_EQ(ShownText(static_cast<ConstStr255Param>(nullptr)), "");
}

TEST(ShownText, UnitsMarkC0DeleteAndC1) {
  EXPECT_EQ(ShownText(std::u16string(u"a\u001B\u007F\u0080\u009B\u009F\u00A0\u00E9z")),
            u"a?????\u00A0\u00E9z");
  EXPECT_EQ(ShownText(std::u16string(u"x\ty"), u'\uFFFD'), u"x\uFFFDy");
}

// A name of a disk's catalog for a terminal or a log: marked, then UTF-8;
// a damaged length reads no further than the name's 255 units.
TEST(ShownText, NamesInUTF8AreMarked) {
  HFSUniStr255 name{};
  const std::u16string units = u"Ev\u001B[7m\u009B\u00E9" + std::u16string(1, char16_t(0xD800));
  name.length = UInt16(units.size());
  std::copy(units.begin(), units.end(), name.unicode);
  EXPECT_EQ(ShownUTF8(name), "Ev?[7m?\xC3\xA9\xEF\xBF\xBD");
  name.length = 0xFFFF;
  EXPECT_EQ(ShownUTF8(name).substr(0, 7), "Ev?[7m?");
}

TEST(ShownText, StringsAreCutAtTheLimitAndMarked) {
  const char16_t units[] = u"ab\u0085cd";
  CFStringRef text = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units), 5);
  ASSERT_NE(text, nullptr);
  struct Case {
    CFIndex limit;
    std::u16string out;
  };
  for (const Case& c : {Case{-1, u"ab cd"}, Case{3, u"ab "}, Case{0, u""}}) {
    CFStringRef shown = CreateShownText(text, u' ', c.limit);
    ASSERT_NE(shown, nullptr);
    std::u16string got(size_t(CFStringGetLength(shown)), u'\0');
    CFStringGetCharacters(shown, CFRange{0, CFStringGetLength(shown)}, reinterpret_cast<UniChar*>(got.data()));
    EXPECT_EQ(got, c.out) << c.limit;
    CFRelease(shown);
  }
  CFRelease(text);
  EXPECT_EQ(CreateShownText(nullptr), nullptr);
}

}  // namespace
