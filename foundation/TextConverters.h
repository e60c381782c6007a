// Process-wide caches of Text Encoding Converter objects: text to Unicode by
// script (20 entries) and Unicode to text by encoding (80 entries), oldest
// evicted first, plus one Mac OS Roman converter for fallbacks. Every
// converter's Unicode side is the HFS Plus decomposed form. Main thread only.
#pragma once

#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/ToolboxTypes.h"

enum : OSStatus {
  kNoTextToUnicodeConverterErr = 25432,
  kNoUnicodeToTextConverterErr = 26101,
};

// The script is mapped first: system script (-1) and all scripts (-3) to the
// system script, current script (-2) to the keyboard script, 8 to 152. On
// failure the outputs are null and 0. The cache owns the converter.
OSStatus GetTextToUnicodeConverter(ScriptCode script, TextToUnicodeInfo* converter, TextEncoding* encoding);
OSStatus GetMacRomanToUnicodeConverter(TextToUnicodeInfo* converter);
// Mac Unicode (126), which has no converter of its own, gets a Mac OS Roman
// one, cached under 126.
OSStatus GetUnicodeToTextConverter(TextEncoding encoding, UnicodeToTextInfo* converter);
// Disposes every cached converter and the fallback; the converter state goes
// back to "not yet tested".
void DisposeTextConverters();

// 0 not yet tested, 1 present, 2 absent; tests the converter once.
enum : UInt8 { kTextConverterUntested = 0, kTextConverterPresent = 1, kTextConverterAbsent = 2 };
UInt8 EnsureTextConverterState();

// The encoding's base as a 16-bit value; -1 for encoding 0.
SInt16 TextEncodingBaseOrNone(TextEncoding encoding);

// Cache sizes, for tests.
int TextToUnicodeCacheCount();
int UnicodeToTextCacheCount();
