// CFString as far as the suite uses it: immutable and mutable UTF-16 strings,
// made from characters or from length-prefixed or zero-terminated text in
// Mac OS Roman, ASCII or UTF-8.
#pragma once

#include <string>

#include "platform/text/CFBase.h"

typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef UInt32 CFStringEncoding;

enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
};

// Null when the characters cannot be stored (no memory).
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters, CFIndex count);
// maxLength 0: unlimited; otherwise appends stop at that many units.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength, CFStringRef string);
void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters, CFIndex count);
void CFStringAppend(CFMutableStringRef string, CFStringRef appended);
// The string's text becomes the replacement's (cut to the maximum length).
void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement);
CFIndex CFStringGetLength(CFStringRef string);
// Copies the units of the range; the range must lie inside the string (it is
// clipped to it here).
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);

// Text in one of the encodings above; null when it is malformed or the
// encoding is not known.
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef allocator, ConstStr255Param text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// False when a character is missing from the encoding or the result does not
// fit the buffer (bufferSize counts the length byte or the terminator).
Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// Platform extras: the string as UTF-8 (false for unpaired surrogates or a
// null string), and a new string from UTF-8 bytes (null when malformed).
bool CFStringCopyUTF8(CFStringRef string, std::string* utf8);
CFStringRef CFStringCreateWithUTF8(const std::string& utf8);

// The format with each "%@" replaced by the next argument (a CFStringRef;
// null adds "(null)") and "%%" by '%'. Only our own layouts' formats come
// here: any other conversion stays as text and takes no argument. The
// options are not used.
typedef const struct __CFDictionary* CFDictionaryRef;
CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef formatOptions, CFStringRef format, ...);

CFTypeID CFStringGetTypeID();

// Ordering of two strings by UTF-16 unit; kCFCompareCaseInsensitive folds
// ASCII letters only; kCFCompareNumerically compares runs of decimal digits
// by their value ("file2" before "File10"; "07" and "7" tie there and the
// rest decides, then the shorter string). kCFCompareNonliteral and
// kCFCompareLocalized are accepted and change nothing: the order stays the
// plain order of UTF-16 units. Null sorts before any string.
typedef CFIndex CFComparisonResult;
enum : CFComparisonResult { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
enum : CFOptionFlags {
  kCFCompareCaseInsensitive = 1,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64,
};
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);
