/*
 * Keeps strings as UTF-16 units and converts them to and from encoded text. The creating functions
 * all end in NewString, which counts the object and turns a failed allocation into null. Pascal
 * and C strings pass through DecodeText and EncodeText, which handle UTF-8 directly and hand other
 * encodings to the text converter. Changes to a mutable string go through
 * CFStringAppendCharacters, the one place that applies the maximum length.
 */
#include "platform/text/CFString.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "platform/text/TextEncodingConverter.h"
#include "platform/text/UTFConversion.h"

// Immutable and mutable strings share this struct; only the const in CFStringRef keeps the first
// kind from being changed.
struct __CFString : __CFType {
  CFTypeID TypeID() const override { return kCFStringTypeID; }
  std::u16string units;
  CFIndex maxLength = 0;  // mutable strings only; 0 is unlimited
};

namespace {

__CFString* NewString(std::u16string units, CFIndex maxLength) {
  try {
    auto* s = new __CFString;
    s->units = std::move(units);
    s->maxLength = maxLength;
    CFNoteObjectCreated();
    return s;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool DecodeText(const UInt8* bytes, size_t length, CFStringEncoding encoding, std::u16string* out) {
  if (encoding == kCFStringEncodingUTF8)
    return DecodeUTF8ToUTF16(std::string_view(reinterpret_cast<const char*>(bytes), length), out);
  TextToUnicodeInfo info;
  if (CreateTextToUnicodeInfoByEncoding(encoding, &info) != noErr) return false;
  // The converter writes into this buffer and does not grow it, so it is sized first: 5 bytes of
  // text get 5 units, passed below as 10 bytes of room.
  out->assign(length, u'\0');  // precomposed: one unit per byte
  ByteCount read, produced;
  OSStatus err = ConvertFromTextToUnicode(info, length, bytes, 0, 0, nullptr, nullptr, nullptr, length * 2, &read,
                                          &produced, reinterpret_cast<UniChar*>(out->data()));
  DisposeTextToUnicodeInfo(&info);
  // The converter counts bytes, so 10 produced bytes are 5 units. After an error this leaves
  // partial text, which the callers drop on false.
  out->resize(produced / 2);
  return err == noErr;
}

bool EncodeText(const std::u16string& units, CFStringEncoding encoding, std::string* out) {
  if (encoding == kCFStringEncodingUTF8) return EncodeUTF16ToUTF8(units, out);
  UnicodeToTextInfo info;
  if (CreateUnicodeToTextInfoByEncoding(encoding, &info) != noErr) return false;
  // Here the source length is given in bytes and the room in characters: 3 units go in as 6 bytes,
  // with 3 bytes of output.
  out->assign(units.size(), '\0');  // single-byte encodings: at most one byte per unit
  ByteCount read, produced;
  OSStatus err = ConvertFromUnicodeToText(info, units.size() * 2, reinterpret_cast<const UniChar*>(units.data()), 0,
                                          0, nullptr, nullptr, nullptr, out->size(), &read, &produced, out->data());
  DisposeUnicodeToTextInfo(&info);
  out->resize(produced);
  return err == noErr;
}

}  // namespace

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters, CFIndex count) {
  if (count < 0 || (characters == nullptr && count > 0)) return nullptr;
  try {
    // The temporary string is built before NewString enters its own try block, so its allocation
    // failure has to be caught here.
    return NewString(std::u16string(reinterpret_cast<const char16_t*>(characters), size_t(count)), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...) {
  if (format == nullptr) return nullptr;
  const std::u16string& f = format->units;
  std::u16string out;
  va_list args;
  va_start(args, format);
  try {
    for (size_t i = 0; i < f.size(); ++i) {
      // Each "%@" takes one argument, which must be a CFStringRef or null. With "Copy", the format
      // "%@: 5%%" gives "Copy: 5%". A '%' at the very end has no partner and is copied as text.
      if (f[i] == u'%' && i + 1 < f.size() && f[i + 1] == u'@') {
        CFStringRef value = va_arg(args, CFStringRef);
        out += value != nullptr ? value->units : std::u16string(u"(null)");
        ++i;
      } else if (f[i] == u'%' && i + 1 < f.size() && f[i + 1] == u'%') {
        out += u'%';
        ++i;
      } else {
        out += f[i];
      }
    }
  } catch (const std::bad_alloc&) {
    // va_end has to run on this way out as well as on the normal one.
    va_end(args);
    return nullptr;
  }
  va_end(args);
  return NewString(std::move(out), 0);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength) {
  if (maxLength < 0) return nullptr;
  return NewString(std::u16string(), maxLength);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef string) {
  if (maxLength < 0 || string == nullptr) return nullptr;
  CFMutableStringRef s = NewString(std::u16string(), maxLength);
  // Appending to an empty string applies the limit: "Hello" with maxLength 3 becomes "Hel".
  if (s != nullptr) CFStringAppend(s, string);
  return s;
}

void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters, CFIndex count) {
  if (string == nullptr || characters == nullptr || count <= 0) return;
  size_t n = size_t(count);
  if (string->maxLength > 0) {
    // With a maximum of 10 and 8 units present, room is 2, so an append of 5 adds its first 2. The
    // comparison comes first because the unsigned subtraction would wrap for a string already past
    // the limit.
    size_t room = size_t(string->maxLength) > string->units.size() ? size_t(string->maxLength) - string->units.size() : 0;
    if (n > room) n = room;
  }
  string->units.append(reinterpret_cast<const char16_t*>(characters), n);
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended) {
  if (string == nullptr || appended == nullptr) return;
  std::u16string copy = appended->units;  // appending a string to itself
  CFStringAppendCharacters(string, reinterpret_cast<const UniChar*>(copy.data()), CFIndex(copy.size()));
}

void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement) {
  if (string == nullptr || replacement == nullptr) return;
  std::u16string copy = replacement->units;  // the string may be its own replacement
  // Cleared before the append so that the full maximum length is free for the new text.
  string->units.clear();
  CFStringAppendCharacters(string, reinterpret_cast<const UniChar*>(copy.data()), CFIndex(copy.size()));
}

CFIndex CFStringGetLength(CFStringRef string) { return string != nullptr ? CFIndex(string->units.size()) : 0; }

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  if (string == nullptr || buffer == nullptr || range.location < 0 || range.length <= 0) return;
  size_t size = string->units.size();
  size_t from = size_t(range.location);
  // Must precede the subtraction below, which would wrap for a start past the end. For 5 units,
  // location 3 and length 10 copy 2 units; a start at 5 leaves the buffer untouched.
  if (from >= size) return;
  size_t n = std::min(size - from, size_t(range.length));
  std::memcpy(buffer, string->units.data() + from, n * sizeof(UniChar));
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param text, CFStringEncoding encoding) {
  if (text == nullptr) return nullptr;
  std::u16string units;
  // The first byte is the length, so the text may hold zero bytes, unlike the C string form, which
  // ends at the first one.
  if (!DecodeText(text + 1, text[0], encoding, &units)) return nullptr;
  return NewString(std::move(units), 0);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (text == nullptr) return nullptr;
  std::u16string units;
  if (!DecodeText(reinterpret_cast<const UInt8*>(text), std::strlen(text), encoding, &units)) return nullptr;
  return NewString(std::move(units), 0);
}

Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (string == nullptr || buffer == nullptr || bufferSize < 1) return false;
  std::string bytes;
  if (!EncodeText(string->units, encoding, &bytes)) return false;
  // The length byte takes one place and can count to 255 at most: a buffer of 32 takes 31 bytes,
  // one of 1000 still only 255.
  CFIndex room = bufferSize - 1 < 255 ? bufferSize - 1 : 255;
  if (CFIndex(bytes.size()) > room) return false;
  buffer[0] = UInt8(bytes.size());
  std::memcpy(buffer + 1, bytes.data(), bytes.size());
  return true;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (string == nullptr || buffer == nullptr || bufferSize < 1) return false;
  std::string bytes;
  if (!EncodeText(string->units, encoding, &bytes)) return false;
  // Equality fails too, since the terminator needs a byte: a buffer of 8 takes 7. The buffer is
  // not written on failure.
  if (CFIndex(bytes.size()) >= bufferSize) return false;
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
  return true;
}

bool CFStringCopyUTF8(CFStringRef string, std::string* utf8) {
  if (string == nullptr || utf8 == nullptr) return false;
  return EncodeUTF16ToUTF8(string->units, utf8);
}

CFStringRef CFStringCreateWithUTF8(const std::string& utf8) {
  std::u16string units;
  if (!DecodeUTF8ToUTF16(utf8, &units)) return nullptr;
  return NewString(std::move(units), 0);
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options) {
  if (a == nullptr || b == nullptr) return a == b ? kCFCompareEqualTo : (a == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan);
  auto fold = [&](char16_t u) -> char16_t {
    // Folding goes to lower case, which decides the order against the characters between the
    // cases: '_' (95) sorts after 'A' (65), but before its folded form (97).
    return (options & kCFCompareCaseInsensitive) && u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
  };
  auto digit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
  const std::u16string& x = a->units;
  const std::u16string& y = b->units;
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if ((options & kCFCompareNumerically) && digit(x[i]) && digit(y[j])) {
      // Values of any length: leading zeros dropped, then the longer run
      // of significant digits is the larger, then the first differing one.
      size_t iEnd = i, jEnd = j;
      while (iEnd < x.size() && digit(x[iEnd])) ++iEnd;
      while (jEnd < y.size() && digit(y[jEnd])) ++jEnd;
      // p and q skip leading zeros but stop at the last digit, so "000" is compared as "0".
      size_t p = i, q = j;
      while (p + 1 < iEnd && x[p] == u'0') ++p;
      while (q + 1 < jEnd && y[q] == u'0') ++q;
      // "file10" against "file9" has two significant digits against one, so it is greater without
      // any number being computed that could overflow.
      if (iEnd - p != jEnd - q) return iEnd - p < jEnd - q ? kCFCompareLessThan : kCFCompareGreaterThan;
      for (; p < iEnd; ++p, ++q)
        if (x[p] != y[q]) return x[p] < y[q] ? kCFCompareLessThan : kCFCompareGreaterThan;
      // The runs may differ in length, so i and j can part here: after "a07" and "a7" they are 3
      // and 2.
      i = iEnd;
      j = jEnd;
      continue;
    }
    const char16_t p = fold(x[i]), q = fold(y[j]);
    if (p != q) return p < q ? kCFCompareLessThan : kCFCompareGreaterThan;
    ++i;
    ++j;
  }
  // At least one rest is 0 here. Rests are compared rather than total lengths, because skipped
  // zeros must not outweigh text that is left over.
  const size_t restX = x.size() - i, restY = y.size() - j;
  if (restX != restY) return restX < restY ? kCFCompareLessThan : kCFCompareGreaterThan;
  // "07" and "7" tie until here, and the shorter "7" comes first. "a07b7" and "a7b07" have the
  // same length and compare equal, so with numeric comparison an equal result does not prove
  // identical text.
  if (x.size() == y.size()) return kCFCompareEqualTo;
  return x.size() < y.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}
