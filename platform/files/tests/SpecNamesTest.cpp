/*
 * Checks how Unicode catalog names become Mac OS Roman names of at most 31 bytes, and the way
 * back: reading the node ID out of a short form and decoding Roman bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files/SpecNames.h"

namespace {

std::string Spec(const std::u16string& name, UInt32 id) {
  Str63 out;
  CatalogNameToSpecName(name, id, out);
  return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

// The 32-digit name is one too long: 27 digits stay and #1F3 fills the 31 bytes. With an extension
// kept, 23 + 4 + 4 gives the same.
TEST(SpecNames, FitsMacRomanWithinThirtyOneBytesOrTakesAShortForm) {
  struct Case {
    std::u16string name;
    UInt32 id;
    std::string spec;
  } cases[] = {
      {u"Read Me", 200, "Read Me"},
      {u"caf\u00e9", 200, "caf\x8e"},                   // precomposed
      {u"cafe\u0301", 200, "caf\x8e"},                  // decomposed, as HFS Plus stores it
      {u"1234567890123456789012345678901", 200, "1234567890123456789012345678901"},
      {u"12345678901234567890123456789012", 0x1F3, "123456789012345678901234567#1F3"},
      {u"A name much longer than thirty-one.txt", 0xABC, "A name much longer than#ABC.txt"},
      {u"\u4e2d\u6587.doc", 0x65, "??#65.doc"},         // characters Mac OS Roman lacks
  };
  for (const Case& c : cases) {
    std::string s = Spec(c.name, c.id);
    EXPECT_EQ(c.spec, s);
    EXPECT_LE(s.size(), 31u);
  }
  EXPECT_EQ(0x1F3u, ShortFormNodeID(u"12345678901234567890123456#1F3"));
  EXPECT_EQ(0xABCu, ShortFormNodeID(u"A name#ABC.txt"));
  // More text follows the digits, so this is an ordinary name and 0 means no ID.
  EXPECT_EQ(0u, ShortFormNodeID(u"Issue #12 notes"));
  const unsigned char roman[] = {'c', 'a', 'f', 0x8E};
  EXPECT_EQ(u"caf\u00e9", SpecNameToCatalogName(roman, 4));
}

}  // namespace
