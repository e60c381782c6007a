/*
 * Converts HFS Plus names to and from Pascal strings and CFStrings, splits POSIX paths into a
 * folder and a name, and maps the case of single units. The Pascal conversions borrow converters
 * from the caches in TextConverters, so they dispose nothing themselves. Going to text, a long
 * result is rebuilt within 31 bytes from a prefix, an identifier suffix and a short extension.
 * Stored name lengths are cut to 255 before use, so a bad count cannot lead outside the unit
 * array.
 */
#include "foundation/UnicodeNames.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/TextConverters.h"
#include "foundation/UnicodeUTF8.h"
#include "platform/files/Files.h"
#include "platform/text/TextTables.h"

namespace {

// The converter counts in bytes, so the unit limit is doubled going in and the caller halves
// `produced` coming out. The number of bytes read is dropped; a cut shows only in the returned
// status.
OSStatus ConvertToUnicode(TextToUnicodeInfo converter, ConstStr255Param text, HFSUniStr255* name, UInt16 unitLimit,
                          ByteCount* produced) {
  ByteCount read = 0;
  *produced = 0;
  return ConvertFromTextToUnicode(converter, text[0], text + 1, 0, 0, nullptr, nullptr, nullptr,
                                  ByteCount(unitLimit) * 2, &read, produced, name->unicode);
}

OSStatus ConvertToText(UnicodeToTextInfo converter, const HFSUniStr255* name, UInt8* out, ByteCount capacity,
                       ByteCount* produced) {
  ByteCount read = 0;
  *produced = 0;
  return ConvertFromUnicodeToText(converter, ByteCount(std::min<UInt16>(name->length, 255)) * 2, name->unicode,
                                  kUnicodeUseFallbacksMask, 0, nullptr, nullptr, nullptr, capacity, &read, produced,
                                  out);
}

}  // namespace

OSStatus PascalToUnicodeName(ConstStr255Param text, HFSUniStr255* name, TextEncoding* encoding, ScriptCode script,
                             UInt16 unitLimit) {
  if (text == nullptr || name == nullptr) return paramErr;
  // A limit of 300 becomes 255, the size of the unit array.
  unitLimit = std::min<UInt16>(unitLimit, 255);
  TextToUnicodeInfo converter;
  TextEncoding used = 0;
  ByteCount produced = 0;
  OSStatus err = GetTextToUnicodeConverter(script, &converter, &used);
  if (err == noErr) err = ConvertToUnicode(converter, text, name, unitLimit, &produced);
  // A full output buffer means the name was cut at the limit, which counts as success, so it does
  // not trigger the Roman retry. The retry starts again from the first byte and overwrites the
  // units written before.
  if (err != noErr && err != kTECOutputBufferFullStatus) {
    used = 0;
    err = GetMacRomanToUnicodeConverter(&converter);
    if (err == noErr) err = ConvertToUnicode(converter, text, name, unitLimit, &produced);
  }
  if (err != noErr && err != kTECOutputBufferFullStatus) return err;
  name->length = UInt16(produced / 2);
  if (encoding != nullptr) *encoding = used;
  return noErr;
}

Boolean ExtractShortExtension(const HFSUniStr255* name, StringPtr extension) {
  if (extension != nullptr) extension[0] = 0;
  if (name == nullptr) return false;
  const int length = std::min<UInt16>(name->length, 255);
  if (length < 5) return false;
  // The length check above keeps length - 5 from going below 0. For "a.txt" the walk starts at
  // index 4 and meets the period at index 1, giving an extension of 5 - 1 - 1 = 3 bytes. A final
  // period succeeds with an empty extension, while five letters after the period use up the walk
  // and give false.
  for (int i = length - 1; i >= length - 5; --i) {
    UniChar c = name->unicode[i];
    if (c == '.') {
      if (extension != nullptr) {
        extension[0] = UInt8(length - 1 - i);
        // Narrowing to bytes loses nothing, because the walk has let only ASCII letters and digits
        // pass.
        for (int k = 0; k < extension[0]; ++k) extension[1 + k] = UInt8(name->unicode[i + 1 + k]);
      }
      return true;
    }
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return false;
}

void FormatIDSuffix(UInt32 identifier, StringPtr suffix) {
  static const char kHex[] = "0123456789ABCDEF";
  char digits[8];
  int n = 0;
  // Digits come out lowest first and are reversed below: 0x1A2F is collected as F, 2, A, 1 and
  // written as "#1A2F" with length 5. The loop body runs at least once, so 0 gives "#0". The
  // longest suffix is 9 bytes plus the length byte.
  do {
    digits[n++] = kHex[identifier & 0xF];
    identifier >>= 4;
  } while (identifier != 0);
  suffix[0] = UInt8(1 + n);
  suffix[1] = '#';
  for (int k = 0; k < n; ++k) suffix[2 + k] = UInt8(digits[n - 1 - k]);
}

OSStatus UnicodeToPascalName(const HFSUniStr255* name, StringPtr text, TextEncoding encoding, Boolean shortName,
                             UInt32 identifier) {
  if (name == nullptr || text == nullptr) return paramErr;
  UnicodeToTextInfo converter;
  OSStatus err = GetUnicodeToTextConverter(encoding, &converter);
  if (err != noErr) return err;
  UInt8 buffer[255];
  ByteCount length = 0;
  err = ConvertToText(converter, name, buffer, sizeof buffer, &length);
  // Only a conversion without any status leaves here; one that used fallbacks goes on to the
  // shortening below even when shortName is false.
  if (err == noErr && (length < 32 || !shortName)) {
    text[0] = UInt8(length);
    std::memcpy(text + 1, buffer, length);
    return noErr;
  }
  if (err != noErr && err != kTECUsedFallbacksStatus && err != kTECOutputBufferFullStatus) return err;

  if (identifier != 0 && length > 31) {
    Str255 extension, suffix;
    ExtractShortExtension(name, extension);
    FormatIDSuffix(identifier, suffix);
    // The room cannot run out: the longest extension (4) and suffix (9) still leave 18 bytes. With
    // "txt" and "#1A2F" it is 31 - 3 - 5 = 23. The prefix may come out shorter than the room when
    // a two-byte character does not fit, so the pieces are placed by `prefix`.
    ByteCount room = 31 - extension[0] - suffix[0];
    ByteCount prefix = 0;
    ConvertToText(converter, name, buffer, room, &prefix);  // status ignored: a cut is expected
    std::memcpy(text + 1, buffer, prefix);
    std::memcpy(text + 1 + prefix, suffix + 1, suffix[0]);
    std::memcpy(text + 1 + prefix + suffix[0], extension + 1, extension[0]);
    text[0] = UInt8(prefix + suffix[0] + extension[0]);
  } else if (length > 31) {
    // Converted again into 31 bytes rather than cut there, so that a
    // two-byte character is never split.
    ConvertToText(converter, name, buffer, 31, &length);
    text[0] = UInt8(length);
    std::memcpy(text + 1, buffer, length);
  } else {
    // Reached when the conversion returned a status but at most 31 bytes, such as a short name
    // that needed fallbacks.
    text[0] = UInt8(length);
    std::memcpy(text + 1, buffer, length);
  }
  return noErr;
}

OSStatus SplitPathToParentRefAndUnicodeName(const char* path, FSRef* parent, HFSUniStr255* name) {
  if (path == nullptr || parent == nullptr || name == nullptr) return paramErr;
  std::string folder;
  // "/usr/lib" gives the folder "/usr" and the name "lib"; a path ending in '/' gives an empty
  // name. Only the folder is looked up, so the last part need not exist. If decoding the name
  // fails, `parent` has already been filled.
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr)
    folder = ".";
  else if (slash == path)
    folder = "/";
  else
    folder.assign(path, slash);
  OSStatus err = FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), parent, nullptr);
  if (err != noErr) return err;
  const char* last = slash != nullptr ? slash + 1 : path;
  return DecodeUTF8(reinterpret_cast<const UInt8*>(last), name, std::strlen(last), 255);
}

void CFStringToUnicodeName(CFStringRef string, HFSUniStr255* name, UInt16 unitLimit) {
  if (name == nullptr) return;
  CFIndex n = std::min<CFIndex>(CFStringGetLength(string), std::min<UInt16>(unitLimit, 255));
  if (string != nullptr && n > 0) CFStringGetCharacters(string, CFRangeMake(0, n), name->unicode);
  name->length = string != nullptr ? UInt16(n) : 0;
}

CFStringRef CreateCFStringFromUnicodeName(const HFSUniStr255* name, CFAllocatorRef allocator) {
  if (name == nullptr) return nullptr;
  return CFStringCreateWithCharacters(allocator, name->unicode, std::min<UInt16>(name->length, 255));
}

CFMutableStringRef CreateMutableCFStringFromUnicodeName(const HFSUniStr255* name, CFIndex capacity,
                                                        CFAllocatorRef allocator) {
  if (name == nullptr || capacity < 0) return nullptr;
  CFIndex length = std::min<UInt16>(name->length, 255);
  // The limit has to hold the whole name appended below: a capacity of 10 for a 20-unit name
  // becomes 20.
  if (capacity > 0 && capacity < length) capacity = length;
  CFMutableStringRef s = CFStringCreateMutable(allocator, capacity);
  if (s != nullptr) CFStringAppendCharacters(s, name->unicode, length);
  return s;
}

namespace {

// The partner from the case-pair table and whether it is the upper-case form.
bool CasePartner(UniChar unit, UniChar* partner, bool* partnerIsUpper) {
  // The table has two stages: the high byte selects the offset of a page within the same table,
  // and the low byte selects the entry in that page. 0xFFFF means no partner at either stage.
  UInt16 page = text_tables::kCasePairTable[unit >> 8];
  if (page == 0xFFFF) return false;
  // An entry 0x8041 for unit 0x0061 differs from it in bit 15, so the partner 0x0041 is the
  // upper-case form. For unit 0xFF41 an entry 0x7F21 says the same, and the unit's own bit 15
  // restores the partner to 0xFF21.
  UInt16 entry = text_tables::kCasePairTable[page + (unit & 0xFF)];
  if (entry == 0xFFFF) return false;
  // Partners share bit 15 with their unit; the stored bit 15 says which form it is.
  *partner = UniChar((entry & 0x7FFF) | (unit & 0x8000));
  *partnerIsUpper = ((entry ^ unit) & 0x8000) != 0;
  return true;
}

}  // namespace

// An upper-case partner means the unit is already lower case, so it comes back as it is. `upper`
// is set only when a partner was found, which is why the lookup is tested first.
UniChar UnicodeCharToLower(UniChar unit) {
  UniChar partner;
  bool upper;
  return CasePartner(unit, &partner, &upper) && !upper ? partner : unit;
}

UniChar UnicodeCharToUpper(UniChar unit) {
  UniChar partner;
  bool upper;
  return CasePartner(unit, &partner, &upper) && upper ? partner : unit;
}
