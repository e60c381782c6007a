// The property values of the device registry as Core Foundation objects:
// numbers, booleans and data (strings are platform/text's CFString), and
// CFGetTypeID to tell them apart. Created objects count in LiveCFObjectCount.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"

typedef unsigned long CFTypeID;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFData* CFDataRef;
typedef CFIndex CFNumberType;

enum : CFNumberType {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberIntType = 9,
  kCFNumberLongLongType = 11,
};

struct __CFNumber : __CFType {
  int64_t value = 0;
};
struct __CFBoolean : __CFType {
  bool value = false;
};
struct __CFData : __CFType {
  std::vector<uint8_t> bytes;
};

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
// False when the value does not fit the asked type (the cut value is stored).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
Boolean CFBooleanGetValue(CFBooleanRef boolean);
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);

CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFDataGetTypeID();
