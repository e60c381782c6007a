// The plain value objects of Core Foundation: numbers, booleans and data
// (strings are CFString.h). Created objects count in LiveCFObjectCount.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"

typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFData* CFDataRef;
typedef CFIndex CFNumberType;

enum : CFNumberType {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat64Type = 6,
  kCFNumberIntType = 9,
  kCFNumberLongLongType = 11,
  kCFNumberDoubleType = 13,
};

struct __CFNumber : __CFType {
  CFTypeID TypeID() const override { return kCFNumberTypeID; }
  int64_t value = 0;
  bool isFloat = false;  // then `real` holds the value and `value` its integer part
  double real = 0;
};
struct __CFBoolean : __CFType {
  CFTypeID TypeID() const override { return kCFBooleanTypeID; }
  bool value = false;
};
struct __CFData : __CFType {
  CFTypeID TypeID() const override { return kCFDataTypeID; }
  std::vector<uint8_t> bytes;
};

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
// False when the value does not fit the asked type exactly (the cut or
// rounded value is stored).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
Boolean CFNumberIsFloatType(CFNumberRef number);
Boolean CFBooleanGetValue(CFBooleanRef boolean);
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);

CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFDataGetTypeID();
