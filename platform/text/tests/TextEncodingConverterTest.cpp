#include "platform/text/TextEncodingConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/text/ScriptManager.h"
#include "platform/text/TextTables.h"
#include "platform/text/UnicodeDecomposition.h"

namespace {

// Converter holders for the tests.
struct ToUnicode {
  TextToUnicodeInfo info = nullptr;
  explicit ToUnicode(bool hfsPlus, TextEncoding encoding = kTextEncodingMacRoman) {
    UnicodeMapping m{CreateTextEncoding(kTextEncodingUnicodeV2_0, hfsPlus ? TextEncodingVariant(kUnicodeCanonicalDecompVariant) : 0u, 0),
                     encoding, hfsPlus ? kUnicodeUseHFSPlusMapping : kUnicodeUseLatestMapping};
    EXPECT_EQ(CreateTextToUnicodeInfo(&m, &info), noErr);
  }
  ~ToUnicode() { DisposeTextToUnicodeInfo(&info); }
  OSStatus Convert(const std::string& bytes, std::u16string* out, size_t capacityUnits = 600) {
    out->assign(capacityUnits, u'\0');
    ByteCount read = 0, len = 0;
    OSStatus err = ConvertFromTextToUnicode(info, bytes.size(), bytes.data(), 0, 0, nullptr, nullptr, nullptr,
                                            capacityUnits * 2, &read, &len, reinterpret_cast<UniChar*>(out->data()));
    out->resize(len / 2);
    return err;
  }
};

struct FromUnicode {
  UnicodeToTextInfo info = nullptr;
  explicit FromUnicode(TextEncoding encoding = kTextEncodingMacRoman) {
    EXPECT_EQ(CreateUnicodeToTextInfoByEncoding(encoding, &info), noErr);
  }
  ~FromUnicode() { DisposeUnicodeToTextInfo(&info); }
  OSStatus Convert(const std::u16string& in, std::string* out, OptionBits flags = 0, size_t capacity = 255,
                   ByteCount* read = nullptr) {
    out->assign(capacity, '\0');
    ByteCount r = 0, len = 0;
    OSStatus err = ConvertFromUnicodeToText(info, in.size() * 2, reinterpret_cast<const UniChar*>(in.data()), flags,
                                            0, nullptr, nullptr, nullptr, capacity, &r, &len, out->data());
    out->resize(len);
    if (read) *read = r;
    return err;
  }
};

// glibc's charmap of the Mac character set, used as an independent oracle.
std::map<int, int> ReadGlibcMacintoshCharmap() {
  std::map<int, int> map;
  FILE* f = popen("zcat /usr/share/i18n/charmaps/MACINTOSH.gz 2>/dev/null", "r");
  if (f == nullptr) return map;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    unsigned u, b;
    if (sscanf(line, "<U%X> /x%x", &u, &b) == 2) map[int(b)] = int(u);
  }
  pclose(f);
  return map;
}

}  // namespace

TEST(TextEncodingConverter, EncodingLayoutAndScripts) {
  TextEncoding e = CreateTextEncoding(kTextEncodingUnicodeV2_0, kUnicodeCanonicalDecompVariant, kUnicodeUTF8Format);
  EXPECT_EQ(e, 0x08020103u);
  EXPECT_EQ(GetTextEncodingBase(e), kTextEncodingUnicodeV2_0);
  EXPECT_EQ(GetTextEncodingVariant(e), kUnicodeCanonicalDecompVariant);
  EXPECT_EQ(GetTextEncodingFormat(e), kUnicodeUTF8Format);

  TextEncoding out = 99;
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(smRoman, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &out), noErr);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(smJapanese, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &out), noErr);
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(152, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &out), noErr);
  EXPECT_EQ(out, 152u);
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(100, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &out), paramErr);
  // The system script comes from the Script Manager.
  ASSERT_EQ(SetScriptManagerVariable(smSysScript, smCyrillic), noErr);
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(smSystemScript, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &out),
            noErr);
  EXPECT_EQ(out, 7u);
  ResetScriptManagerVariables();
  EXPECT_EQ(GetScriptManagerVariable(smSysScript), smRoman);
  EXPECT_EQ(GetScriptManagerVariable(smKeyScript), smRoman);
}

TEST(TextEncodingConverter, UnsupportedEncodingsAreRefused) {
  // Traditional Chinese, Korean, Arabic, Mac Unicode, a Unicode format as text.
  for (TextEncoding e : {TextEncoding(2), TextEncoding(3), TextEncoding(4), TextEncoding(kTextEncodingMacUnicode),
                         CreateTextEncoding(kTextEncodingMacRoman, 0, kUnicodeUTF8Format)}) {
    TextToUnicodeInfo t = reinterpret_cast<TextToUnicodeInfo>(1);
    UnicodeToTextInfo u = reinterpret_cast<UnicodeToTextInfo>(1);
    EXPECT_EQ(CreateTextToUnicodeInfoByEncoding(e, &t), kTextUnsupportedEncodingErr) << e;
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(CreateUnicodeToTextInfoByEncoding(e, &u), kTextUnsupportedEncodingErr) << e;
    EXPECT_EQ(u, nullptr);
  }
}

// Every byte converts to Unicode and back to itself, in both Unicode forms, and
// the characters agree with glibc's charmap except where the published mapping
// changed after glibc's (0xC6 increment, 0xF0 the private-use logo).
TEST(TextEncodingConverter, MacRomanRoundTripsAll256Bytes) {
  std::map<int, int> oracle = ReadGlibcMacintoshCharmap();
  ToUnicode precomposed(false), decomposed(true);
  FromUnicode back;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  for (ToUnicode* conv : {&precomposed, &decomposed}) {
    std::u16string u;
    ASSERT_EQ(conv->Convert(all, &u), noErr);
    std::string again;
    ASSERT_EQ(back.Convert(u, &again, 0, 256), noErr);
    EXPECT_EQ(again, all);
  }
  for (int b = 0; b < 256; ++b) {
    std::u16string one;
    ASSERT_EQ(precomposed.Convert(std::string(1, char(b)), &one), noErr);
    ASSERT_EQ(one.size(), 1u);
    if (!oracle.empty() && b != 0xC6 && b != 0xF0) {
      EXPECT_EQ(int(one[0]), oracle[b]) << "byte " << b;
    }
    std::u16string d;
    ASSERT_EQ(decomposed.Convert(std::string(1, char(b)), &d), noErr);
    EXPECT_EQ(d, HFSPlusDecompose(one)) << "byte " << b;
  }
  if (oracle.empty()) GTEST_SKIP() << "glibc charmap not available";
}

// Every BMP character that converts without fallback is one of the table's
// characters (canonically), and gives that character's byte.
TEST(TextEncodingConverter, EveryMappedCharacterGivesItsByte) {
  FromUnicode conv;
  int mapped = 0;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string out;
    OSStatus err = conv.Convert(std::u16string(1, char16_t(cp)), &out);
    if (err == kTECUnmappableElementErr) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(err, noErr) << std::hex << unsigned(cp);
    ASSERT_EQ(out.size(), 1u) << std::hex << unsigned(cp);
    ++mapped;
    UInt8 b = UInt8(out[0]);
    EXPECT_EQ(HFSPlusDecompose(std::u16string(1, char16_t(text_tables::kMacRomanToUnicode[b]))),
              HFSPlusDecompose(std::u16string(1, char16_t(cp))))
        << std::hex << unsigned(cp);
  }
  // 256 characters plus canonical singletons such as U+037E (question mark).
  EXPECT_GE(mapped, 256);
}

TEST(TextEncodingConverter, StatusesOfUnicodeToText) {
  FromUnicode conv;
  std::string out;
  ByteCount read = 0;
  // Decomposed input maps like precomposed input.
  EXPECT_EQ(conv.Convert(u"Cafe\u0301", &out), noErr);
  EXPECT_EQ(out, "Caf\x8E");
  // A character the encoding lacks: stop there, or substitute with fallbacks.
  EXPECT_EQ(conv.Convert(u"ab\u4E00c", &out, 0, 255, &read), kTECUnmappableElementErr);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(conv.Convert(u"ab\u4E00c", &out, kUnicodeUseFallbacksMask), kTECUsedFallbacksStatus);
  EXPECT_EQ(out, "ab?c");
  // A mark the encoding lacks is dropped from its letter.
  EXPECT_EQ(conv.Convert(u"e\u0323x", &out, kUnicodeUseFallbacksMask), kTECUsedFallbacksStatus);
  EXPECT_EQ(out, "ex");
  // Output full: what fits is written and counted.
  EXPECT_EQ(conv.Convert(u"abcdef", &out, 0, 4, &read), kTECOutputBufferFullStatus);
  EXPECT_EQ(out, "abcd");
  EXPECT_EQ(read, 8u);
  // Output full wins over fallbacks.
  EXPECT_EQ(conv.Convert(u"\u4E00bcdef", &out, kUnicodeUseFallbacksMask, 3), kTECOutputBufferFullStatus);
  EXPECT_EQ(out, "?bc");
  // An odd byte count is malformed.
  UniChar u = 'a';
  char buf[4];
  ByteCount len;
  EXPECT_EQ(ConvertFromUnicodeToText(conv.info, 1, &u, 0, 0, nullptr, nullptr, nullptr, 4, &read, &len, buf),
            kTextMalformedInputErr);
}

TEST(TextEncodingConverter, StatusesOfTextToUnicode) {
  ToUnicode roman(true);
  std::u16string out;
  // Whole characters only: the decomposed e-acute needs two units.
  EXPECT_EQ(roman.Convert("ab\x8E", &out, 3), kTECOutputBufferFullStatus);
  EXPECT_EQ(out, u"ab");
  EXPECT_EQ(roman.Convert("ab\x8E", &out, 4), noErr);
  EXPECT_EQ(out, u"abe\u0301");
  // ASCII leaves the upper half undefined.
  ToUnicode ascii(false, kTextEncodingUS_ASCII);
  EXPECT_EQ(ascii.Convert("ok\x80", &out), kTextUndefinedElementErr);
  EXPECT_EQ(out, u"ok");
  ByteCount read, len;
  UniChar buf[8];
  EXPECT_EQ(ConvertFromTextToUnicode(ascii.info, 3, "ok\x80", kUnicodeUseFallbacksMask, 0, nullptr, nullptr, nullptr,
                                     sizeof buf, &read, &len, buf),
            kTECUsedFallbacksStatus);
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(buf[2], 0xFFFD);
}

TEST(TextEncodingConverter, DisposeClearsAndCounts) {
  long before = LiveTextConverterCount();
  TextToUnicodeInfo t;
  ASSERT_EQ(CreateTextToUnicodeInfoByEncoding(kTextEncodingMacRoman, &t), noErr);
  EXPECT_EQ(LiveTextConverterCount(), before + 1);
  EXPECT_EQ(DisposeTextToUnicodeInfo(&t), noErr);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(DisposeTextToUnicodeInfo(&t), paramErr);
  EXPECT_EQ(LiveTextConverterCount(), before);
}

namespace {

struct MappedCase {
  TextEncoding encoding;
  const char* charmap;  // glibc's, the oracle; null for none
  std::map<int, int> known;  // codes where glibc's charmap differs: code -> glibc's character
};

std::map<int, int> ReadGlibcCharmap(const char* name) {
  std::map<int, int> map;
  std::string cmd = std::string("zcat /usr/share/i18n/charmaps/") + name + ".gz 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return map;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    unsigned u, b1, b2;
    int n = sscanf(line, "<U%X> /x%2x/x%2x", &u, &b1, &b2);
    if (n == 3) {
      map.emplace(int(b1 << 8 | b2), int(u));
    } else if (n == 2) {
      map.emplace(int(b1), int(u));
    }
  }
  pclose(f);
  return map;
}

}  // namespace

// Every code of every table converts to Unicode and back to itself (a code
// that shares its character with a lower code gives the lower one), and
// agrees with glibc's charmap where there is one.
TEST(TextEncodingConverter, EveryTableRoundTripsAndAgreesWithGlibc) {
  const MappedCase cases[] = {
      {kTextEncodingShiftJIS, "SHIFT_JIS", {{0x5C, 0xA5}, {0x7E, 0x203E}}},
      {7, "MAC-CYRILLIC", {{0xA2, 0xA2}, {0xFF, 0xA4}}},
      {29, "MAC-CENTRALEUROPE", {}},
      {kTextEncodingMacJapanese, nullptr, {}},
      {6, nullptr, {}},
      {35, nullptr, {}},
      {36, nullptr, {}},
      {37, nullptr, {}},
      {38, nullptr, {}},
  };
  for (const MappedCase& c : cases) {
    std::map<int, int> oracle = c.charmap ? ReadGlibcCharmap(c.charmap) : std::map<int, int>();
    ToUnicode decoded(false, c.encoding), hfs(true, c.encoding);
    FromUnicode encoded(c.encoding);
    const text_tables::MappedEncoding* table = nullptr;
    for (size_t i = 0; i < text_tables::kMappedEncodingCount; ++i)
      if (text_tables::kMappedEncodings[i].base == c.encoding) table = &text_tables::kMappedEncodings[i];
    ASSERT_NE(table, nullptr) << c.encoding;
    int compared = 0;
    for (size_t k = 0; k < table->count; ++k) {
      UInt16 code = table->characters[k].code;
      std::string bytes = code > 0xFF ? std::string{char(code >> 8), char(code)} : std::string(1, char(code));
      std::u16string u, d;
      ASSERT_EQ(decoded.Convert(bytes, &u), noErr) << c.encoding << " " << code;
      ASSERT_EQ(hfs.Convert(bytes, &d), noErr);
      EXPECT_EQ(d, HFSPlusDecompose(u));
      for (const std::u16string* form : {&u, &d}) {
        std::string back;
        ASSERT_EQ(encoded.Convert(*form, &back), noErr) << c.encoding << " " << code;
        if (back != bytes) {
          // A duplicate: the code it gave back stands for the same character.
          std::u16string again;
          ASSERT_EQ(decoded.Convert(back, &again), noErr);
          EXPECT_EQ(HFSPlusDecompose(again), HFSPlusDecompose(u)) << c.encoding << " " << code;
          EXPECT_LT(back, bytes);
        }
      }
      auto o = oracle.find(code);
      if (o != oracle.end() && u.size() == 1) {
        auto known = c.known.find(code);
        if (known != c.known.end()) {
          EXPECT_EQ(o->second, known->second) << c.charmap << " " << std::hex << code;
          EXPECT_NE(int(u[0]), o->second);
        } else {
          EXPECT_EQ(int(u[0]), o->second) << c.encoding << " code " << std::hex << code;
        }
        ++compared;
      }
    }
    if (c.charmap && !oracle.empty()) {
      EXPECT_GT(compared, 200) << c.charmap;
    }
  }
}

TEST(TextEncodingConverter, JapaneseTwoByteCodes) {
  ToUnicode mac(true, kTextEncodingMacJapanese);
  std::u16string out;
  EXPECT_EQ(mac.Convert("\x82\xA0\xB1" "A", &out), noErr);
  EXPECT_EQ(out, u"\u3042\uFF71A");
  // Voiced kana decompose in HFS Plus names.
  EXPECT_EQ(mac.Convert("\x82\xAA", &out), noErr);
  EXPECT_EQ(out, u"\u304B\u3099");
  // A lead byte at the end, and an undefined two-byte code.
  EXPECT_EQ(mac.Convert("a\x82", &out), kTECPartialCharErr);
  EXPECT_EQ(out, u"a");
  EXPECT_EQ(mac.Convert("\x82\x30", &out), kTextUndefinedElementErr);
  FromUnicode back(kTextEncodingMacJapanese);
  std::string bytes;
  ByteCount read = 0;
  EXPECT_EQ(back.Convert(u"\u304B\u3099x", &bytes), noErr);
  EXPECT_EQ(bytes, "\x82\xAAx");
  // A two-byte character never splits at the end of the buffer.
  EXPECT_EQ(back.Convert(u"a\u3042", &bytes, 0, 2, &read), kTECOutputBufferFullStatus);
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(read, 2u);
  // Characters the table writes as sequences of several Unicode characters.
  std::string seq = "\x85\xAB\xFF";
  ToUnicode plain(false, kTextEncodingMacJapanese);
  ASSERT_EQ(plain.Convert(seq, &out), noErr);
  EXPECT_GT(out.size(), 2u);
  EXPECT_EQ(back.Convert(out, &bytes), noErr);
  EXPECT_EQ(bytes, seq);
  // Shift-JIS and Mac Japanese differ in the single bytes.
  ToUnicode sjis(false, kTextEncodingShiftJIS);
  ASSERT_EQ(sjis.Convert("\x5C", &out), noErr);
  EXPECT_EQ(out, u"\\");
  ASSERT_EQ(plain.Convert("\x5C", &out), noErr);
  EXPECT_EQ(out, u"\u00A5");
}
