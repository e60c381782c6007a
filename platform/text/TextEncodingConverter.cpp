#include "platform/text/TextEncodingConverter.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/text/ScriptManager.h"
#include "platform/text/TextTables.h"
#include "platform/text/UnicodeDecomposition.h"

namespace {

// A byte encoding from its table: one- and two-byte codes to UTF-16, and the
// reverse keyed by the decomposed form of each character.
struct ByteEncoding {
  const text_tables::MappedEncoding* table = nullptr;
  bool lead[256] = {};              // bytes that start a two-byte code
  const text_tables::CodedCharacter* single[256] = {};
  std::map<std::u16string, UInt16> fromUnicode;  // value: code (two bytes when above 0xFF)
  size_t longestKey = 0;

  explicit ByteEncoding(const text_tables::MappedEncoding* t) : table(t) {
    for (size_t i = 0; i < t->count; ++i) {
      const auto& c = t->characters[i];
      if (c.code > 0xFF)
        lead[c.code >> 8] = true;
      else
        single[c.code] = &c;
    }
    // Where two codes stand for one character, the lower code wins.
    for (size_t i = t->count; i-- > 0;) {
      const auto& c = t->characters[i];
      std::u16string key = HFSPlusDecompose(Units(c));
      fromUnicode[key] = c.code;
      longestKey = std::max(longestKey, key.size());
    }
  }

  std::u16string_view Units(const text_tables::CodedCharacter& c) const {
    return std::u16string_view(reinterpret_cast<const char16_t*>(table->units) + c.offset, c.length);
  }

  const text_tables::CodedCharacter* Double(UInt16 code) const {
    const auto* begin = table->characters;
    const auto* end = begin + table->count;
    const auto* it = std::lower_bound(begin, end, code,
                                      [](const text_tables::CodedCharacter& c, UInt16 v) { return c.code < v; });
    return it != end && it->code == code ? it : nullptr;
  }
};

const ByteEncoding* FindEncoding(TextEncoding encoding) {
  // Only the plain format of a byte encoding is known; variants share the table.
  if (GetTextEncodingFormat(encoding) != 0) return nullptr;
  TextEncodingBase base = GetTextEncodingBase(encoding);
  // Ukrainian is the current Cyrillic table, which holds the Ukrainian letters.
  if (base == kTextEncodingMacUkrainian) base = 7;
  static std::map<TextEncodingBase, ByteEncoding> built;
  auto it = built.find(base);
  if (it != built.end()) return &it->second;
  const text_tables::MappedEncoding* table = nullptr;
  static const text_tables::MappedEncoding kASCII = [] {
    // ASCII: the lower half of Mac OS Roman.
    text_tables::MappedEncoding t = text_tables::kMappedEncodings[0];
    t.base = kTextEncodingUS_ASCII;
    t.count = 0x80;
    return t;
  }();
  if (base == kTextEncodingUS_ASCII) {
    table = &kASCII;
  } else {
    for (size_t i = 0; i < text_tables::kMappedEncodingCount; ++i)
      if (text_tables::kMappedEncodings[i].base == base) table = &text_tables::kMappedEncodings[i];
  }
  if (table == nullptr) return nullptr;
  return &built.emplace(base, ByteEncoding(table)).first->second;
}

bool IsUnicodeBase(TextEncodingBase base) { return base >= 0x100 && base <= 0x104; }

// The Unicode side: 16-bit units, decomposed for the decomposition variants
// and for the HFS Plus mapping.
OSStatus CheckUnicodeSide(const UnicodeMapping* mapping, bool* decompose) {
  TextEncoding u = mapping->unicodeEncoding;
  if (!IsUnicodeBase(GetTextEncodingBase(u)) || GetTextEncodingFormat(u) != kUnicode16BitFormat)
    return kTextUnsupportedEncodingErr;
  TextEncodingVariant v = GetTextEncodingVariant(u);
  *decompose = v == kUnicodeCanonicalDecompVariant || v == kUnicodeHFSPlusDecompVariant ||
               mapping->mappingVersion == kUnicodeUseHFSPlusMapping;
  return noErr;
}

bool gAvailable = true;
long gLiveConverters = 0;
long gMadeConverters = 0;

}  // namespace

struct OpaqueTextToUnicodeInfo {
  const ByteEncoding* encoding;
  bool decompose;
};

struct OpaqueUnicodeToTextInfo {
  const ByteEncoding* encoding;
};

TextEncoding CreateTextEncoding(TextEncodingBase base, TextEncodingVariant variant, TextEncodingFormat format) {
  return (base & 0xFFFF) | ((variant & 0x3FF) << 16) | ((format & 0x3F) << 26);
}

TextEncodingBase GetTextEncodingBase(TextEncoding encoding) { return encoding & 0xFFFF; }
TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding) { return (encoding >> 16) & 0x3FF; }
TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding) { return (encoding >> 26) & 0x3F; }

OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode script, LangCode language, RegionCode region,
                                         ConstStr255Param /*fontName*/, TextEncoding* encoding) {
  if (encoding == nullptr) return paramErr;
  if (script == smSystemScript || script == smAllScripts)
    script = ScriptCode(GetScriptManagerVariable(smSysScript));
  else if (script == smCurrentScript || script == kTextScriptDontCare)
    script = ScriptCode(GetScriptManagerVariable(smKeyScript));
  if (script < 0) return paramErr;
  TextEncodingBase base;
  if (script <= smUninterp) {
    base = TextEncodingBase(script);
    if (script == smRoman) {
      // Roman-script languages and regions that have encodings of their own.
      static const struct {
        SInt16 language, region;
        TextEncodingBase base;
      } kRoman[] = {{15, 21, 37}, {17, 24, 35}, {18, 68, 36}, {37, 39, 38}};
      for (const auto& r : kRoman)
        if (language == r.language || region == r.region) base = r.base;
    }
  } else if ((script >= 33 && script <= 40) || script == kTextEncodingMacFarsi ||
             script == kTextEncodingMacUkrainian || script == 0xFC) {
    // Mac encodings beyond the script codes (symbol, dingbats, the Roman
    // variants, Farsi, Ukrainian and the VT100 set).
    base = TextEncodingBase(script);
  } else {
    return paramErr;
  }
  *encoding = CreateTextEncoding(base, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat);
  return noErr;
}

OSStatus CreateTextToUnicodeInfo(const UnicodeMapping* mapping, TextToUnicodeInfo* info) {
  if (mapping == nullptr || info == nullptr) return paramErr;
  *info = nullptr;
  bool decompose;
  if (OSStatus err = CheckUnicodeSide(mapping, &decompose)) return err;
  const ByteEncoding* enc = FindEncoding(mapping->otherEncoding);
  if (enc == nullptr) return kTextUnsupportedEncodingErr;
  *info = new (std::nothrow) OpaqueTextToUnicodeInfo{enc, decompose};
  if (*info == nullptr) return memFullErr;
  ++gLiveConverters;
  ++gMadeConverters;
  return noErr;
}

OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding encoding, TextToUnicodeInfo* info) {
  UnicodeMapping m{CreateTextEncoding(kTextEncodingUnicodeDefault, kUnicodeNoSubset, kUnicode16BitFormat), encoding,
                   kUnicodeUseLatestMapping};
  return CreateTextToUnicodeInfo(&m, info);
}

OSStatus CreateUnicodeToTextInfo(const UnicodeMapping* mapping, UnicodeToTextInfo* info) {
  if (mapping == nullptr || info == nullptr) return paramErr;
  *info = nullptr;
  bool decompose;  // input of either form maps
  if (OSStatus err = CheckUnicodeSide(mapping, &decompose)) return err;
  const ByteEncoding* enc = FindEncoding(mapping->otherEncoding);
  if (enc == nullptr) return kTextUnsupportedEncodingErr;
  *info = new (std::nothrow) OpaqueUnicodeToTextInfo{enc};
  if (*info == nullptr) return memFullErr;
  ++gLiveConverters;
  ++gMadeConverters;
  return noErr;
}

OSStatus CreateUnicodeToTextInfoByEncoding(TextEncoding encoding, UnicodeToTextInfo* info) {
  UnicodeMapping m{CreateTextEncoding(kTextEncodingUnicodeDefault, kUnicodeNoSubset, kUnicode16BitFormat), encoding,
                   kUnicodeUseLatestMapping};
  return CreateUnicodeToTextInfo(&m, info);
}

OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* info) {
  if (info == nullptr || *info == nullptr) return paramErr;
  delete *info;
  *info = nullptr;
  --gLiveConverters;
  return noErr;
}

OSStatus DisposeUnicodeToTextInfo(UnicodeToTextInfo* info) {
  if (info == nullptr || *info == nullptr) return paramErr;
  delete *info;
  *info = nullptr;
  --gLiveConverters;
  return noErr;
}

OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo info, ByteCount sourceLength, const void* source,
                                  OptionBits controlFlags, ItemCount, const ByteOffset*, ItemCount* offsetCount,
                                  ByteOffset*, ByteCount outputBufferLength, ByteCount* sourceRead,
                                  ByteCount* unicodeLength, UniChar* unicodeString) {
  if (sourceRead) *sourceRead = 0;
  if (unicodeLength) *unicodeLength = 0;
  if (offsetCount) *offsetCount = 0;
  if (info == nullptr || (source == nullptr && sourceLength > 0) || (unicodeString == nullptr && outputBufferLength > 0))
    return paramErr;
  const UInt8* in = static_cast<const UInt8*>(source);
  size_t capacity = outputBufferLength / 2;
  size_t written = 0;
  bool usedFallback = false;
  OSStatus status = noErr;
  const ByteEncoding& enc = *info->encoding;
  std::u16string ch;
  size_t i = 0;
  while (i < sourceLength) {
    const text_tables::CodedCharacter* c;
    size_t width = 1;
    if (enc.lead[in[i]]) {
      if (i + 1 >= sourceLength) {
        status = kTECPartialCharErr;  // a lead byte without its second byte
        break;
      }
      c = enc.Double(UInt16((in[i] << 8) | in[i + 1]));
      width = 2;
    } else {
      c = enc.single[in[i]];
    }
    ch.clear();
    if (c == nullptr) {
      if (!(controlFlags & kUnicodeUseFallbacksMask)) {
        status = kTextUndefinedElementErr;
        break;
      }
      ch.assign(1, u'\uFFFD');
      usedFallback = true;
    } else if (info->decompose) {
      ch = HFSPlusDecompose(enc.Units(*c));
    } else {
      ch.assign(enc.Units(*c));
    }
    if (written + ch.size() > capacity) {
      status = kTECOutputBufferFullStatus;
      break;
    }
    std::copy(ch.begin(), ch.end(), unicodeString + written);
    written += ch.size();
    i += width;
  }
  if (sourceRead) *sourceRead = i;
  if (unicodeLength) *unicodeLength = written * 2;
  if (status == noErr && usedFallback) status = kTECUsedFallbacksStatus;
  return status;
}

OSStatus ConvertFromUnicodeToText(UnicodeToTextInfo info, ByteCount unicodeLength, const UniChar* unicodeString,
                                  OptionBits controlFlags, ItemCount, const ByteOffset*, ItemCount* offsetCountOut,
                                  ByteOffset*, ByteCount outputBufferLength, ByteCount* inputRead,
                                  ByteCount* outputLength, void* outputBuffer) {
  if (inputRead) *inputRead = 0;
  if (outputLength) *outputLength = 0;
  if (offsetCountOut) *offsetCountOut = 0;
  if (info == nullptr || (unicodeString == nullptr && unicodeLength > 0) ||
      (outputBuffer == nullptr && outputBufferLength > 0))
    return paramErr;
  if (unicodeLength % 2 != 0) return kTextMalformedInputErr;
  const ByteEncoding& enc = *info->encoding;
  const size_t count = unicodeLength / 2;
  UInt8* out = static_cast<UInt8*>(outputBuffer);
  const bool fallbacks = controlFlags & kUnicodeUseFallbacksMask;
  const char16_t* units = reinterpret_cast<const char16_t*>(unicodeString);
  auto codePointAt = [&](const char16_t* p, size_t k, size_t n, size_t* width) -> char32_t {
    if (p[k] >= 0xD800 && p[k] <= 0xDBFF && k + 1 < n && p[k + 1] >= 0xDC00 && p[k + 1] <= 0xDFFF) {
      *width = 2;
      return 0x10000 + ((char32_t(p[k]) - 0xD800) << 10) + (p[k + 1] - 0xDC00);
    }
    *width = 1;
    return p[k];
  };

  // The decomposed input, cluster by cluster (a character and the combining
  // marks after it), remembering where each cluster starts and ends.
  std::u16string d;
  std::vector<size_t> clusterInput;  // input unit where cluster k starts
  std::vector<size_t> clusterEnd;    // position in d where cluster k ends
  for (size_t i = 0; i < count;) {
    size_t w;
    codePointAt(units, i, count, &w);
    size_t end = i + w;
    while (end < count) {
      char32_t cp = codePointAt(units, end, count, &w);
      if (CanonicalCombiningClass(cp) == 0) break;
      end += w;
    }
    d += HFSPlusDecompose(std::u16string_view(units + i, end - i));
    clusterInput.push_back(i);
    clusterEnd.push_back(d.size());
    i = end;
  }

  // Longest matches over the decomposed text (a character of the encoding may
  // span several clusters). Output is committed only where a match ends on a
  // cluster boundary, so a stop never splits a character.
  std::vector<UInt8> bytes;
  size_t committedBytes = 0, committedInput = 0, cluster = 0;
  bool usedFallback = false;
  OSStatus status = noErr;
  for (size_t pos = 0; pos < d.size();) {
    size_t best = 0;
    UInt16 code = 0;
    for (size_t len = std::min(enc.longestKey, d.size() - pos); len > 0; --len) {
      auto it = enc.fromUnicode.find(d.substr(pos, len));
      if (it != enc.fromUnicode.end()) {
        best = len;
        code = it->second;
        break;
      }
    }
    if (best > 0) {
      if (code > 0xFF) bytes.push_back(UInt8(code >> 8));
      bytes.push_back(UInt8(code));
      pos += best;
    } else if (!fallbacks) {
      status = kTECUnmappableElementErr;
      break;
    } else {
      // Substitute: a mark the encoding lacks is dropped, any other character becomes '?'.
      size_t w;
      char32_t cp = codePointAt(d.data(), pos, d.size(), &w);
      if (CanonicalCombiningClass(cp) == 0) bytes.push_back('?');
      usedFallback = true;
      pos += w;
    }
    while (cluster < clusterEnd.size() && clusterEnd[cluster] < pos) ++cluster;
    if (cluster < clusterEnd.size() && clusterEnd[cluster] == pos) {
      if (bytes.size() > outputBufferLength) {
        status = kTECOutputBufferFullStatus;
        break;
      }
      ++cluster;
      committedBytes = bytes.size();
      committedInput = cluster < clusterInput.size() ? clusterInput[cluster] : count;
    }
  }
  std::copy(bytes.begin(), bytes.begin() + committedBytes, out);
  const size_t written = committedBytes;
  const size_t i = committedInput;
  if (inputRead) *inputRead = i * 2;
  if (outputLength) *outputLength = written;
  if (status == noErr && usedFallback) status = kTECUsedFallbacksStatus;
  return status;
}

bool TextEncodingConverterAvailable() { return gAvailable; }
void SetTextEncodingConverterAvailableForTesting(bool available) { gAvailable = available; }
long LiveTextConverterCount() { return gLiveConverters; }
long MadeTextConverterCount() { return gMadeConverters; }
