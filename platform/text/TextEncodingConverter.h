// Text Encoding Converter: conversions between the Mac text encodings the
// suite names and UTF-16, from built-in tables.
//
// Supported text encodings: Mac OS Roman (0), Japanese (1), Greek (6),
// Cyrillic (7, also for Ukrainian 152, whose letters it holds), Central
// European (29), Turkish (35), Croatian (36), Icelandic (37), Romanian (38),
// Shift-JIS (0xA01) and US-ASCII (0x600); variants share their base's table.
// Others are refused with kTextUnsupportedEncodingErr, so callers take their
// own fallback. On the Unicode side the converters write precomposed UTF-16,
// or the HFS Plus decomposed form when the mapping asks for a decomposition
// variant or the HFS Plus mapping version.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt32 TextEncodingBase;
typedef UInt32 TextEncodingVariant;
typedef UInt32 TextEncodingFormat;
typedef UInt32 OptionBits;
typedef unsigned long ByteCount;
typedef unsigned long ByteOffset;
typedef unsigned long ItemCount;
typedef struct OpaqueTextToUnicodeInfo* TextToUnicodeInfo;
typedef struct OpaqueUnicodeToTextInfo* UnicodeToTextInfo;

enum : TextEncodingBase {
  kTextEncodingMacRoman = 0,
  kTextEncodingMacJapanese = 1,
  kTextEncodingMacUnicode = 0x7E,
  kTextEncodingMacFarsi = 0x8C,
  kTextEncodingMacUkrainian = 0x98,
  kTextEncodingUnicodeDefault = 0x100,
  kTextEncodingUnicodeV2_0 = 0x103,
  kTextEncodingISOLatin1 = 0x201,
  kTextEncodingUS_ASCII = 0x600,
  kTextEncodingShiftJIS = 0xA01,
};

enum : TextEncodingVariant {
  kTextEncodingDefaultVariant = 0,
  kUnicodeNoSubset = 0,
  kUnicodeCanonicalDecompVariant = 2,
  kUnicodeCanonicalCompVariant = 3,
  kUnicodeHFSPlusDecompVariant = 8,
  kUnicodeHFSPlusCompVariant = 9,
};

enum : TextEncodingFormat {
  kTextEncodingDefaultFormat = 0,
  kUnicode16BitFormat = 0,
  kUnicodeUTF8Format = 2,
};

// Mapping versions.
enum : SInt32 {
  kUnicodeUseLatestMapping = -1,
  kUnicodeUseHFSPlusMapping = 4,
};

// Wildcards of UpgradeScriptInfoToTextEncoding.
enum : SInt16 {
  kTextScriptDontCare = -128,
  kTextLanguageDontCare = -128,
  kTextRegionDontCare = -128,
};

// Control flags of the conversions.
enum : OptionBits {
  kUnicodeUseFallbacksMask = 1u << 0,
  kUnicodeKeepInfoMask = 1u << 1,
  kUnicodeLooseMappingsMask = 1u << 5,
  kUnicodeStringUnterminatedMask = 1u << 6,
};

// Status codes.
enum : OSStatus {
  kTextUnsupportedEncodingErr = -8738,
  kTextMalformedInputErr = -8739,
  kTextUndefinedElementErr = -8740,
  kTECPartialCharErr = -8753,
  kTECUnmappableElementErr = -8754,
  kTECUsedFallbacksStatus = -8783,
  kTECOutputBufferFullStatus = -8785,
};

struct UnicodeMapping {
  TextEncoding unicodeEncoding;
  TextEncoding otherEncoding;
  SInt32 mappingVersion;
};

// Encoding layout: base in bits 0-15, variant in bits 16-25, format in 26-31.
TextEncoding CreateTextEncoding(TextEncodingBase base, TextEncodingVariant variant, TextEncodingFormat format);
TextEncodingBase GetTextEncodingBase(TextEncoding encoding);
TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding);
TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding);

// The text encoding of a script (and, for the Roman script, of a language or
// region with an encoding of its own). The system, current and all-scripts
// codes (-1, -2, -3) resolve through the Script Manager. -50 for an unknown
// script. The font name is not used.
OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode script, LangCode language, RegionCode region,
                                         ConstStr255Param fontName, TextEncoding* encoding);

OSStatus CreateTextToUnicodeInfo(const UnicodeMapping* mapping, TextToUnicodeInfo* info);
OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding encoding, TextToUnicodeInfo* info);
OSStatus CreateUnicodeToTextInfo(const UnicodeMapping* mapping, UnicodeToTextInfo* info);
OSStatus CreateUnicodeToTextInfoByEncoding(TextEncoding encoding, UnicodeToTextInfo* info);
// Dispose and set *info to null; a null or already-null info does nothing.
OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* info);
OSStatus DisposeUnicodeToTextInfo(UnicodeToTextInfo* info);

// Converts whole characters only. Statuses: 0; kTECOutputBufferFullStatus when
// the next character does not fit (what fit is written and counted);
// kTECPartialCharErr for a lead byte at the end of the input;
// kTextUndefinedElementErr at a byte the encoding does not define, or with
// kUnicodeUseFallbacksMask U+FFFD and kTECUsedFallbacksStatus at the end. The
// offset arrays are not supported: *offsetCount is set to 0.
OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo info, ByteCount sourceLength, const void* source,
                                  OptionBits controlFlags, ItemCount sourceOffsetCount,
                                  const ByteOffset* sourceOffsets, ItemCount* offsetCount,
                                  ByteOffset* offsets, ByteCount outputBufferLength, ByteCount* sourceRead,
                                  ByteCount* unicodeLength, UniChar* unicodeString);

// Lengths are in bytes (two per unit). Decomposed and precomposed input both
// map. Statuses: 0; kTECOutputBufferFullStatus when the next character does
// not fit; kTECUnmappableElementErr at a character the encoding lacks, or
// with kUnicodeUseFallbacksMask a substitute (the base letter without its
// marks, else '?') and kTECUsedFallbacksStatus at the end (the output-full
// status wins when both apply); kTextMalformedInputErr for an odd length.
OSStatus ConvertFromUnicodeToText(UnicodeToTextInfo info, ByteCount unicodeLength, const UniChar* unicodeString,
                                  OptionBits controlFlags, ItemCount offsetCount, const ByteOffset* offsetArray,
                                  ItemCount* offsetCountOut, ByteOffset* offsetArrayOut,
                                  ByteCount outputBufferLength, ByteCount* inputRead, ByteCount* outputLength,
                                  void* outputBuffer);

// Whether the converter's entry points are present. Always true here, unless
// a test switches it off to reach the callers' "no converter" paths.
bool TextEncodingConverterAvailable();
void SetTextEncodingConverterAvailableForTesting(bool available);
// Converters alive, for leak checks in tests.
long LiveTextConverterCount();
// Converters made so far, for the tests of the caches: whether an answer
// was made anew or kept (an address can come back for a new converter).
long MadeTextConverterCount();
