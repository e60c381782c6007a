/*
 * Checks how a volume name becomes the stored form of three kinds of volume: decomposed UTF-16 for
 * HFS Plus, a Mac OS Roman Pascal string of up to 27 bytes for HFS, and the same Pascal form made
 * from UTF-16 for a wrapper. The HFS Plus and HFS conversions are expected to refuse what they
 * cannot store with bdNamErr and a problem text. The wrapper conversion is expected to substitute,
 * cut or fall back to "untitled" instead.
 */
#include <gtest/gtest.h>

#include "volumes/hfs/HFSVolumeName.h"

namespace {

std::string PascalText(const UInt8* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(HFSVolumeName, HFSPlusNames) {
  struct Case {
    const char* given;
    std::u16string stored;
  };
  const Case cases[] = {
      {"Macintosh HD", u"Macintosh HD"},
      {"He said \"hi\" & 'bye'; $(x) `y` *", u"He said \"hi\" & 'bye'; $(x) `y` *"},
      // A POSIX ':' is the catalog's '/'; a '/' stays.
      {"a:b/c", u"a/b/c"},
      // Stored decomposed, as HFS Plus keeps names.
      {"Caf\xC3\xA9", u"Cafe\u0301"},
      {"\xEA\xB0\x80", u"\u1100\u1161"},  // a Hangul syllable
      {"-v", u"-v"},
  };
  for (const Case& c : cases) {
    std::u16string name;
    std::string problem;
    EXPECT_EQ(MakeHFSPlusVolumeName(c.given, &name, &problem), noErr) << c.given;
    EXPECT_EQ(name, c.stored) << c.given;
  }
  std::u16string name;
  std::string problem;
  EXPECT_EQ(MakeHFSPlusVolumeName(std::string(255, 'x'), &name, &problem), noErr);
  // Decomposition counts: 128 e-acutes take 256 units.
  std::string accents;
  // Two UTF-8 bytes make one character here, which decomposes to a letter and an accent: 128 * 2 =
  // 256, one unit over the 255 accepted above, though 128 composed units would fit.
  for (int i = 0; i < 128; i++) accents += "\xC3\xA9";
  EXPECT_EQ(MakeHFSPlusVolumeName(accents, &name, &problem), bdNamErr);
  // The explicit length 6 keeps the NUL inside the string; without it the text would end at "nul",
  // a valid name.
  for (const std::string& bad :
       {std::string(256, 'x'), std::string(), std::string("bad \xC3"), std::string("nul\0in", 6)}) {
    // Cleared so that a message from the case before cannot satisfy the check.
    problem.clear();
    EXPECT_EQ(MakeHFSPlusVolumeName(bad, &name, &problem), bdNamErr) << bad;
    EXPECT_FALSE(problem.empty());
  }
}

TEST(HFSVolumeName, HFSNames) {
  Str27 name;
  std::string problem;
  ASSERT_EQ(MakeHFSVolumeName("Old \"Disk\" / Two", name, &problem), noErr);
  EXPECT_EQ(PascalText(name), "Old \"Disk\" / Two");
  ASSERT_EQ(MakeHFSVolumeName("Caf\xC3\xA9", name, &problem), noErr);
  EXPECT_EQ(PascalText(name), "Caf\x8E");  // Mac OS Roman
  ASSERT_EQ(MakeHFSVolumeName(std::string(27, 'n'), name, &problem), noErr);
  EXPECT_EQ(name[0], 27);
  const std::string refused[] = {"a:b", std::string(28, 'n'), "\xE6\x97\xA5", "", "bad \xC3"};
  for (const std::string& bad : refused) {
    problem.clear();
    EXPECT_EQ(MakeHFSVolumeName(bad, name, &problem), bdNamErr) << bad;
    EXPECT_FALSE(problem.empty());
  }
  // The loop leaves the message of the last refused name, the truncated UTF-8 one, so that entry
  // has to stay last.
  EXPECT_NE(problem.find("UTF-8"), std::string::npos);
  MakeHFSVolumeName("a:b", name, &problem);
  EXPECT_NE(problem.find("':'"), std::string::npos);
}

TEST(HFSVolumeName, WrapperNames) {
  Str27 name;
  MakeWrapperVolumeName(u"Short", name);
  EXPECT_EQ(PascalText(name), "Short");
  // Cut to 27 bytes between characters; what Mac OS Roman lacks has a substitute.
  MakeWrapperVolumeName(u"\u65E5 and a name that goes on and on", name);
  // The substitute takes one byte and leaves 26 for the rest, so the cut falls after "goes on a".
  EXPECT_EQ(PascalText(name), "? and a name that goes on a");
  // The letter and its combining accent have to be joined first, as Mac OS Roman holds the pair as
  // the single byte 0x8E.
  MakeWrapperVolumeName(u"Cafe\u0301", name);
  EXPECT_EQ(PascalText(name), "Caf\x8E");
  MakeWrapperVolumeName(u"", name);
  EXPECT_EQ(PascalText(name), "untitled");
}

}  // namespace
