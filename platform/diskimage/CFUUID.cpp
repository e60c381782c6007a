/*
 * Keeps one shared object for each distinct 16-byte value and converts between bytes, objects and
 * text. Both constructors from bytes end in Intern, whose lock spans the lookup and the insert, so
 * two threads asking for the same bytes get the same pointer. Text is parsed into raw bytes first
 * and then takes the same path. The allocator arguments are ignored.
 */
#include "platform/diskimage/CFUUID.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

struct __CFUUID : __CFType {
  CFTypeID TypeID() const override { return kCFUUIDTypeID; }
  CFUUIDBytes bytes{};
};

namespace {

// Uniqued and never freed: the count starts so high that releases cannot
// reach zero.
CFUUIDRef Intern(const CFUUIDBytes& bytes) {
  // The table itself is never destroyed either, so the UUIDs stay reachable
  // at exit and no leak checker counts them.
  static std::mutex* lock = new std::mutex;
  static auto* table = new std::map<std::string, __CFUUID*>;
  std::lock_guard<std::mutex> hold(*lock);
  // The length is passed explicitly because a UUID may hold zero bytes, which would otherwise end
  // the key early.
  std::string key(reinterpret_cast<const char*>(&bytes), sizeof(bytes));
  auto it = table->find(key);
  if (it != table->end()) return it->second;
  auto* uuid = new __CFUUID;
  uuid->retainCount = LONG_MAX / 2;
  uuid->bytes = bytes;
  table->emplace(key, uuid);
  return uuid;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

CFTypeID CFUUIDGetTypeID() { return kCFUUIDTypeID; }

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4,
                                         UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10,
                                         UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14, UInt8 b15) {
  return Intern(CFUUIDBytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15});
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  CFUUIDRef uuid = Intern(bytes);
  // The object is shared, so the caller's reference is added here to balance the release the
  // caller owes.
  CFRetain(uuid);
  return uuid;
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef text) {
  std::string s;
  if (!CFStringCopyUTF8(text, &s) || s.size() != 36) return nullptr;
  UInt8 raw[16];
  size_t n = 0;
  // Positions 8, 13, 18 and 23 must be dashes and the rest is read in pairs. The groups have even
  // lengths, so a pair never straddles a dash and the last one starts at 34, which keeps i + 1
  // within the 36 characters. The pair "1F" gives 1 << 4 | 15, or 31.
  for (size_t i = 0; i < s.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return nullptr;
      ++i;
      continue;
    }
    int hi = HexDigit(char16_t(s[i])), lo = HexDigit(char16_t(s[i + 1]));
    if (hi < 0 || lo < 0 || n == 16) return nullptr;
    raw[n++] = UInt8(hi << 4 | lo);
    i += 2;
  }
  if (n != 16) return nullptr;
  CFUUIDBytes bytes;
  std::memcpy(&bytes, raw, 16);
  return CFUUIDCreateFromUUIDBytes(nullptr, bytes);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) { return uuid != nullptr ? uuid->bytes : CFUUIDBytes{}; }

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  if (uuid == nullptr) return nullptr;
  const UInt8* b = reinterpret_cast<const UInt8*>(&uuid->bytes);
  // 32 digits, 4 dashes and the terminating null.
  char text[37];
  std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingASCII);
}
