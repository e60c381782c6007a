#include "TextEncodingConverter.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ScriptManager.h"
#include "TextTables.h"
#include "UnicodeDecomposition.h"

namespace {

constexpr UInt16 kUndefined = 0xFFFF;

// A single-byte encoding: byte -> Unicode scalar (kUndefined for none), and
// the reverse keyed by the decomposed form of each character.
struct ByteEncoding {
  TextEncodingBase base;
  UInt16 toUnicode[256];
  std::map<std::u16string, UInt8> fromUnicode;
  size_t longestKey = 0;

  void BuildReverse() {
    // Lower bytes win when two bytes share a character (none do today).
    for (int b = 255; b >= 0; --b) {
      if (toUnicode[b] == kUndefined) continue;
      std::u16string key;
      if (!AppendHFSPlusDecomposition(toUnicode[b], &key)) key.assign(1, char16_t(toUnicode[b]));
      fromUnicode[key] = UInt8(b);
      longestKey = std::max(longestKey, key.size());
    }
  }
};

const ByteEncoding& MacRoman() {
  static const ByteEncoding e = [] {
    ByteEncoding r;
    r.base = kTextEncodingMacRoman;
    std::copy(text_tables::kMacRomanToUnicode, text_tables::kMacRomanToUnicode + 256, r.toUnicode);
    r.BuildReverse();
    return r;
  }();
  return e;
}

const ByteEncoding& USASCII() {
  static const ByteEncoding e = [] {
    ByteEncoding r;
    r.base = kTextEncodingUS_ASCII;
    for (int b = 0; b < 256; ++b) r.toUnicode[b] = b < 0x80 ? UInt16(b) : kUndefined;
    r.BuildReverse();
    return r;
  }();
  return e;
}

const ByteEncoding* FindEncoding(TextEncoding encoding) {
  // Only the plain variant of a byte encoding is known.
  if (GetTextEncodingFormat(encoding) != 0) return nullptr;
  switch (GetTextEncodingBase(encoding)) {
    case kTextEncodingMacRoman:
      return &MacRoman();
    case kTextEncodingUS_ASCII:
      return &USASCII();
    default:
      return nullptr;
  }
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
  std::u16string ch;
  size_t i = 0;
  for (; i < sourceLength; ++i) {
    UInt16 u = info->encoding->toUnicode[in[i]];
    ch.clear();
    if (u == kUndefined) {
      if (!(controlFlags & kUnicodeUseFallbacksMask)) {
        status = kTextUndefinedElementErr;
        break;
      }
      ch.assign(1, u'\uFFFD');
      usedFallback = true;
    } else if (!info->decompose || !AppendHFSPlusDecomposition(u, &ch)) {
      ch.assign(1, char16_t(u));
    }
    if (written + ch.size() > capacity) {
      status = kTECOutputBufferFullStatus;
      break;
    }
    std::copy(ch.begin(), ch.end(), unicodeString + written);
    written += ch.size();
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
  size_t written = 0;
  bool usedFallback = false;
  OSStatus status = noErr;
  std::vector<UInt8> bytes;
  size_t i = 0;
  while (i < count) {
    // One cluster: a character and the combining marks that follow it.
    auto unitsAt = [&](size_t k) -> size_t {
      UniChar c = unicodeString[k];
      return (c >= 0xD800 && c <= 0xDBFF && k + 1 < count && unicodeString[k + 1] >= 0xDC00 &&
              unicodeString[k + 1] <= 0xDFFF)
                 ? 2
                 : 1;
    };
    size_t end = i + unitsAt(i);
    while (end < count) {
      size_t n = unitsAt(end);
      char32_t cp = n == 2 ? 0x10000 + ((char32_t(unicodeString[end]) - 0xD800) << 10) +
                                 (unicodeString[end + 1] - 0xDC00)
                           : unicodeString[end];
      if (CanonicalCombiningClass(cp) == 0) break;
      end += n;
    }
    std::u16string d = HFSPlusDecompose(std::u16string_view(reinterpret_cast<const char16_t*>(unicodeString) + i, end - i));
    bytes.clear();
    bool unmappable = false;
    for (size_t pos = 0; pos < d.size();) {
      size_t best = 0;
      UInt8 byte = 0;
      for (size_t len = std::min(enc.longestKey, d.size() - pos); len > 0; --len) {
        auto it = enc.fromUnicode.find(d.substr(pos, len));
        if (it != enc.fromUnicode.end()) {
          best = len;
          byte = it->second;
          break;
        }
      }
      if (best > 0) {
        bytes.push_back(byte);
        pos += best;
        continue;
      }
      if (!fallbacks) {
        unmappable = true;
        break;
      }
      // Substitute: a mark the encoding lacks is dropped, any other character becomes '?'.
      size_t n = (d[pos] >= 0xD800 && d[pos] <= 0xDBFF && pos + 1 < d.size()) ? 2 : 1;
      char32_t cp = n == 2 ? 0x10000 + ((char32_t(d[pos]) - 0xD800) << 10) + (d[pos + 1] - 0xDC00) : d[pos];
      if (CanonicalCombiningClass(cp) == 0) bytes.push_back('?');
      usedFallback = true;
      pos += n;
    }
    if (unmappable) {
      status = kTECUnmappableElementErr;
      break;
    }
    if (written + bytes.size() > outputBufferLength) {
      status = kTECOutputBufferFullStatus;
      break;
    }
    std::copy(bytes.begin(), bytes.end(), out + written);
    written += bytes.size();
    i = end;
  }
  if (inputRead) *inputRead = i * 2;
  if (outputLength) *outputLength = written;
  if (status == noErr && usedFallback) status = kTECUsedFallbacksStatus;
  return status;
}

bool TextEncodingConverterAvailable() { return gAvailable; }
void SetTextEncodingConverterAvailableForTesting(bool available) { gAvailable = available; }
long LiveTextConverterCount() { return gLiveConverters; }
