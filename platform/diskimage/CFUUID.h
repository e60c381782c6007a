// UUIDs as Core Foundation objects. Every UUID is uniqued: two refs with the
// same bytes are the same object, so CFEqual (identity for UUIDs) and
// pointer comparison both compare bytes. Constants live for the process.
#pragma once

#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"

typedef const struct __CFUUID* CFUUIDRef;

struct CFUUIDBytes {
  UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
  UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

constexpr CFTypeID kCFUUIDTypeID = 40;

CFTypeID CFUUIDGetTypeID();
// Never released by the caller.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                         UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7,
                                         UInt8 byte8, UInt8 byte9, UInt8 byte10, UInt8 byte11, UInt8 byte12,
                                         UInt8 byte13, UInt8 byte14, UInt8 byte15);
// Owned by the caller (one reference).
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
// The standard text form (8-4-4-4-12 hex digits, either case); null when
// the text is not one.
CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef allocator, CFStringRef text);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
// Upper-case standard text form.
CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid);
