#include "foundation/UnicodeNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TextConverters.h"
#include "platform/files/Files.h"
#include "platform/text/ScriptManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

HFSUniStr255 UniName(const std::u16string& s) {
  HFSUniStr255 n{};
  n.length = UInt16(s.size());
  for (size_t i = 0; i < s.size(); ++i) n.unicode[i] = s[i];
  return n;
}

std::u16string Utf16(const HFSUniStr255& n) { return std::u16string(reinterpret_cast<const char16_t*>(n.unicode), n.length); }
std::string PascalText(const UInt8* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
std::string PascalBytes(const std::string& s) { return std::string(1, char(s.size())) + s; }
const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

// Each test starts and ends with empty caches.
class UnicodeNames : public ::testing::Test {
 protected:
  void SetUp() override { DisposeTextConverters(); }
  void TearDown() override {
    DisposeTextConverters();
    SetTextEncodingConverterAvailableForTesting(true);
    ResetScriptManagerVariables();
  }
};

}  // namespace

TEST_F(UnicodeNames, ShortNamesWithIdentifierSuffix) {
  // 40 characters ending in .txt.
  std::u16string forty = u"A long name that goes on and on .....txt";
  ASSERT_EQ(forty.size(), 40u);
  HFSUniStr255 name = UniName(forty);
  Str255 out;
  ASSERT_EQ(UnicodeToPascalName(&name, out, kTextEncodingMacRoman, true, 31), noErr);
  EXPECT_EQ(PascalText(out), "A long name that goes on #1Ftxt");
  EXPECT_EQ(out[0], 31);
  ASSERT_EQ(UnicodeToPascalName(&name, out, kTextEncodingMacRoman, true, 0), noErr);
  EXPECT_EQ(PascalText(out), "A long name that goes on and on");
  // Without the flag the whole name comes back...
  ASSERT_EQ(UnicodeToPascalName(&name, out, kTextEncodingMacRoman, false, 31), noErr);
  EXPECT_EQ(out[0], 40);
  // ...unless a character needed a fallback: then it is shortened all the same.
  HFSUniStr255 han = UniName(u"A long name with \u4E00 that goes on ...txt");
  ASSERT_EQ(UnicodeToPascalName(&han, out, kTextEncodingMacRoman, false, 0xABC), noErr);
  EXPECT_EQ(PascalText(out), "A long name with ? that #ABCtxt");
  // A four-letter extension; an identifier filling the room.
  HFSUniStr255 jpeg = UniName(u"Holiday pictures from the summer of 1999.jpeg");
  ASSERT_EQ(UnicodeToPascalName(&jpeg, out, kTextEncodingMacRoman, true, 0x12345678), noErr);
  EXPECT_EQ(PascalText(out), "Holiday pictures f#12345678jpeg");
  // Short names and decomposed accents convert as they are.
  HFSUniStr255 cafe = UniName(u"Cafe\u0301");
  ASSERT_EQ(UnicodeToPascalName(&cafe, out, kTextEncodingMacRoman, true, 7), noErr);
  EXPECT_EQ(PascalText(out), "Caf\x8E");
  // Errors leave the output alone.
  std::memcpy(out, "\x03old", 4);
  EXPECT_EQ(UnicodeToPascalName(&cafe, out, 2, true, 7), kTextUnsupportedEncodingErr);  // no Chinese table
  EXPECT_EQ(PascalText(out), "old");
  // Two-byte characters are never split by the shortening.
  HFSUniStr255 kana = UniName(std::u16string(20, u'\u3042') + u".txt");
  ASSERT_EQ(UnicodeToPascalName(&kana, out, kTextEncodingMacJapanese, true, 0x2A), noErr);
  std::string expect;
  for (int i = 0; i < 12; ++i) expect += "\x82\xA0";
  EXPECT_EQ(PascalText(out), expect + "#2Atxt");
  ASSERT_EQ(UnicodeToPascalName(&kana, out, kTextEncodingMacJapanese, true, 0), noErr);
  EXPECT_EQ(out[0], 30);
}

TEST_F(UnicodeNames, ShortExtensionAndSuffix) {
  struct {
    std::u16string name;
    bool found;
    std::string ext;
  } cases[] = {{u"photo.jpeg", true, "jpeg"}, {u"a.txt", true, "txt"},   {u"notes.", true, ""},
               {u"b.tx", false, ""},         {u".jpeg", true, "jpeg"},  {u"photo.jpegs", false, ""},
               {u"x.t_t", false, ""},         {u"ab.c", false, ""},      {u"file.t\u00E9t", false, ""}};
  for (const auto& c : cases) {
    HFSUniStr255 n = UniName(c.name);
    Str255 ext;
    EXPECT_EQ(ExtractShortExtension(&n, ext), c.found);
    EXPECT_EQ(PascalText(ext), c.ext);
  }
  Str255 s;
  FormatIDSuffix(0x1F, s);
  EXPECT_EQ(PascalText(s), "#1F");
  FormatIDSuffix(0, s);
  EXPECT_EQ(PascalText(s), "#0");
  FormatIDSuffix(0xFFFFFFFF, s);
  EXPECT_EQ(PascalText(s), "#FFFFFFFF");
}

TEST_F(UnicodeNames, PascalToUnicode) {
  HFSUniStr255 name;
  TextEncoding used = 99;
  std::string text = PascalBytes("Caf\x8E \x80");
  ASSERT_EQ(PascalToUnicodeName(Bytes(text), &name, &used, smSystemScript, 255), noErr);
  EXPECT_EQ(Utf16(name), u"Cafe\u0301 A\u0308");  // the decomposed form HFS Plus stores
  EXPECT_EQ(used, 0u);
  // Cut at the unit limit, whole characters only.
  ASSERT_EQ(PascalToUnicodeName(Bytes(text), &name, nullptr, smRoman, 4), noErr);
  EXPECT_EQ(Utf16(name), u"Caf");
  // Bytes the script's encoding does not define fall back to Mac OS Roman,
  // which says so (0x8E 0x20 is no Japanese character).
  ASSERT_EQ(SetScriptManagerVariable(smSysScript, smJapanese), noErr);
  used = 99;
  ASSERT_EQ(PascalToUnicodeName(Bytes(text), &name, &used, smSystemScript, 255), noErr);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(name.length, 8);
  std::string kana = PascalBytes("\x82\xA0\x82\xAA");
  ASSERT_EQ(PascalToUnicodeName(Bytes(kana), &name, &used, smSystemScript, 255), noErr);
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(Utf16(name), u"\u3042\u304B\u3099");
  // Without the converter nothing converts.
  DisposeTextConverters();
  SetTextEncodingConverterAvailableForTesting(false);
  EXPECT_EQ(PascalToUnicodeName(Bytes(text), &name, &used, smRoman, 255), kNoTextToUnicodeConverterErr);
  Str255 out;
  EXPECT_EQ(UnicodeToPascalName(&name, out, 0, false, 0), kNoUnicodeToTextConverterErr);
}

TEST_F(UnicodeNames, ConverterCaches) {
  const long before = LiveTextConverterCount();
  TextToUnicodeInfo a, b;
  TextEncoding e;
  ASSERT_EQ(GetTextToUnicodeConverter(smRoman, &a, &e), noErr);
  ASSERT_EQ(GetTextToUnicodeConverter(smSystemScript, &b, &e), noErr);  // the system script is Roman
  EXPECT_EQ(a, b);
  EXPECT_EQ(TextToUnicodeCacheCount(), 1);
  // A script whose converter cannot be made is not cached.
  EXPECT_EQ(GetTextToUnicodeConverter(smTradChinese, &b, &e), kTextUnsupportedEncodingErr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(TextToUnicodeCacheCount(), 1);
  ASSERT_EQ(GetTextToUnicodeConverter(smJapanese, &b, &e), noErr);
  EXPECT_EQ(e, 1u);
  ASSERT_EQ(GetTextToUnicodeConverter(smRSymbol, &b, &e), noErr);  // taken as 152
  EXPECT_EQ(e, 152u);
  ASSERT_EQ(GetTextToUnicodeConverter(152, &a, &e), noErr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(TextToUnicodeCacheCount(), 3);

  // Unicode to text: 80 entries, the oldest evicted. An answer kept is the
  // converter made for it, with none made; one evicted is made anew (its
  // address may be one an evicted converter had).
  UnicodeToTextInfo made[81], again;
  auto variant = [](TextEncodingVariant v) { return CreateTextEncoding(kTextEncodingMacRoman, v, 0); };
  for (TextEncodingVariant v = 0; v < 80; ++v) ASSERT_EQ(GetUnicodeToTextConverter(variant(v), &made[v]), noErr);
  EXPECT_EQ(UnicodeToTextCacheCount(), 80);
  long madeSoFar = MadeTextConverterCount();
  ASSERT_EQ(GetUnicodeToTextConverter(variant(0), &again), noErr);
  EXPECT_EQ(again, made[0]);  // still cached
  ASSERT_EQ(GetUnicodeToTextConverter(variant(80), &made[80]), noErr);
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar + 1);
  EXPECT_EQ(UnicodeToTextCacheCount(), 80);
  EXPECT_EQ(LiveTextConverterCount(), before + 83);  // with the three text-to-Unicode ones
  // Every variant but the oldest is kept.
  for (TextEncodingVariant v = 1; v <= 80; ++v) {
    ASSERT_EQ(GetUnicodeToTextConverter(variant(v), &again), noErr);
    EXPECT_EQ(again, made[v]) << "variant " << v;
  }
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar + 1) << "a kept variant was made anew";
  // The oldest is made anew, evicting variant 1 in turn: variant 2 is kept.
  ASSERT_EQ(GetUnicodeToTextConverter(kTextEncodingMacRoman, &again), noErr);
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar + 2) << "the oldest variant was kept";
  EXPECT_EQ(LiveTextConverterCount(), before + 83);
  UnicodeToTextInfo other;
  ASSERT_EQ(GetUnicodeToTextConverter(variant(2), &other), noErr);
  EXPECT_EQ(other, made[2]);
  ASSERT_EQ(GetUnicodeToTextConverter(variant(0), &other), noErr);
  EXPECT_EQ(other, again);
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar + 2);
  ASSERT_EQ(GetUnicodeToTextConverter(variant(1), &other), noErr);
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar + 3) << "variant 1 was kept";

  // Mac Unicode has no converter of its own: Mac OS Roman stands in.
  UnicodeToTextInfo macUnicode;
  ASSERT_EQ(GetUnicodeToTextConverter(kTextEncodingMacUnicode, &macUnicode), noErr);
  HFSUniStr255 name = UniName(u"\u00C5r");
  Str255 out;
  ASSERT_EQ(UnicodeToPascalName(&name, out, kTextEncodingMacUnicode, false, 0), noErr);
  EXPECT_EQ(PascalText(out), "\x81r");

  DisposeTextConverters();
  EXPECT_EQ(LiveTextConverterCount(), before);
  EXPECT_EQ(EnsureTextConverterState(), kTextConverterPresent);
  EXPECT_EQ(TextEncodingBaseOrNone(0), -1);
  EXPECT_EQ(TextEncodingBaseOrNone(CreateTextEncoding(kTextEncodingMacJapanese, 2, 0)), 1);
}

// Text to Unicode: every script that has a converter (fewer than the
// cache's 20 slots: a 21st cannot come) is made once and kept, each coming
// back as the converter made for it, the one taken for the symbol script
// included; a script without one takes no slot.
TEST_F(UnicodeNames, TextToUnicodeCacheKeepsEveryScriptsConverter) {
  const long before = LiveTextConverterCount();
  std::vector<ScriptCode> scripts;
  std::vector<TextToUnicodeInfo> made;
  for (ScriptCode script = 0; script <= 255; ++script) {
    TextToUnicodeInfo info;
    TextEncoding encoding;
    if (GetTextToUnicodeConverter(script, &info, &encoding) != noErr) continue;
    scripts.push_back(script);
    made.push_back(info);
  }
  ASSERT_GT(scripts.size(), 8u);
  EXPECT_EQ(TextToUnicodeCacheCount(), int(scripts.size()) - 1);  // 8 is taken as 152
  EXPECT_EQ(LiveTextConverterCount(), before + long(scripts.size()) - 1);
  const long madeSoFar = MadeTextConverterCount();
  for (size_t i = 0; i < scripts.size(); ++i) {
    TextToUnicodeInfo again;
    TextEncoding encoding;
    ASSERT_EQ(GetTextToUnicodeConverter(scripts[i], &again, &encoding), noErr);
    EXPECT_EQ(again, made[i]) << "script " << scripts[i];
  }
  EXPECT_EQ(MadeTextConverterCount(), madeSoFar);
  EXPECT_EQ(LiveTextConverterCount(), before + long(scripts.size()) - 1);
}

TEST_F(UnicodeNames, CFStringConversions) {
  long live = LiveCFObjectCount();
  HFSUniStr255 name = UniName(u"Volume \u00E9"), back;
  CFStringRef s = CreateCFStringFromUnicodeName(&name, kCFAllocatorDefault);
  ASSERT_NE(s, nullptr);
  CFStringToUnicodeName(s, &back, 255);
  EXPECT_EQ(Utf16(back), Utf16(name));
  CFStringToUnicodeName(s, &back, 3);
  EXPECT_EQ(Utf16(back), u"Vol");
  CFStringToUnicodeName(nullptr, &back, 255);
  EXPECT_EQ(back.length, 0);
  CFMutableStringRef m = CreateMutableCFStringFromUnicodeName(&name, 2, kCFAllocatorDefault);
  ASSERT_NE(m, nullptr);
  const UniChar more[] = {'!'};
  CFStringAppendCharacters(m, more, 1);  // the capacity was raised to the name's length
  EXPECT_EQ(CFStringGetLength(m), name.length);
  CFMutableStringRef open = CreateMutableCFStringFromUnicodeName(&name, 0, kCFAllocatorDefault);
  CFStringAppendCharacters(open, more, 1);
  EXPECT_EQ(CFStringGetLength(open), name.length + 1);
  CFRelease(s);
  CFRelease(m);
  CFRelease(open);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST_F(UnicodeNames, CasePairs) {
  struct {
    UniChar unit, lower, upper;
  } cases[] = {
      {'A', 'a', 'A'},          {'a', 'a', 'A'},          {'1', '1', '1'},          {0x00C9, 0x00E9, 0x00C9},
      {0x00E9, 0x00E9, 0x00C9}, {0x00FF, 0x00FF, 0x0178}, {0x0178, 0x00FF, 0x0178}, {0x0391, 0x03B1, 0x0391},
      {0x0436, 0x0436, 0x0416}, {0x0561, 0x0561, 0x0531}, {0x10A0, 0x10D0, 0x10A0}, {0x10D0, 0x10D0, 0x10A0},
      {0x1E00, 0x1E01, 0x1E00}, {0x2160, 0x2170, 0x2160}, {0x24D0, 0x24D0, 0x24B6}, {0xFF21, 0xFF41, 0xFF21},
      {0xFF41, 0xFF41, 0xFF21}, {0x4E00, 0x4E00, 0x4E00}, {0x0250, 0x0250, 0x0250},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeCharToLower(c.unit), c.lower) << std::hex << c.unit;
    EXPECT_EQ(UnicodeCharToUpper(c.unit), c.upper) << std::hex << c.unit;
  }
}

TEST_F(UnicodeNames, SplitPathToParentAndName) {
  testsupport::TempDir dir("splitpath");
  testsupport::MakeDirs(dir / "sub");
  FSRef parent;
  HFSUniStr255 name;
  std::string path = dir / "sub/na\xC3\xAFve\xE2\x90\x80";
  ASSERT_EQ(SplitPathToParentRefAndUnicodeName(path.c_str(), &parent, &name), noErr);
  EXPECT_EQ(Utf16(name), std::u16string(u"na\u00EFve\0", 6));
  UInt8 back[1024];
  ASSERT_EQ(FSRefMakePath(&parent, back, sizeof back), noErr);
  char* real = realpath((dir / "sub").c_str(), nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(back), real);
  free(real);
  ASSERT_EQ(SplitPathToParentRefAndUnicodeName("/tmp", &parent, &name), noErr);
  EXPECT_EQ(Utf16(name), u"tmp");
  ASSERT_EQ(FSRefMakePath(&parent, back, sizeof back), noErr);
  EXPECT_STREQ(reinterpret_cast<char*>(back), "/");
  EXPECT_NE(SplitPathToParentRefAndUnicodeName((dir / "missing/x").c_str(), &parent, &name), noErr);
  EXPECT_EQ(SplitPathToParentRefAndUnicodeName((dir / "sub/\xC3").c_str(), &parent, &name), kTextMalformedInputErr);
}
