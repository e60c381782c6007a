#include <gtest/gtest.h>

#include "platform/text/UTFConversion.h"

TEST(UTFConversion, RoundTripsAcrossPlanes) {
  std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  std::u16string u;
  ASSERT_TRUE(DecodeUTF8ToUTF16(utf8, &u));
  EXPECT_EQ(u, (std::u16string{u'a', u'\u00E9', u'\u20AC', char16_t(0xD83D), char16_t(0xDE00)}));
  std::string back;
  ASSERT_TRUE(EncodeUTF16ToUTF8(u, &back));
  EXPECT_EQ(back, utf8);
}

TEST(UTFConversion, RefusesMalformedInput) {
  const char* bad[] = {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"};
  for (const char* b : bad) {
    std::u16string u;
    EXPECT_FALSE(DecodeUTF8ToUTF16(b, &u)) << b;
  }
  std::string s;
  EXPECT_FALSE(EncodeUTF16ToUTF8(std::u16string{char16_t(0xD800)}, &s));
}
