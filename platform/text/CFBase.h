// The reference-counted object model of the Core Foundation calls the suite
// makes: every object derives from __CFType; CFRetain and CFRelease count
// references and the last release deletes the object.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef unsigned long CFOptionFlags;
typedef double CFTimeInterval;  // seconds
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;

// Allocators are accepted and not used: every object lives on the heap.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

// Type IDs of the kinds of objects (CFGetTypeID); 0 for none.
enum : CFTypeID {
  kCFDictionaryTypeID = 18,
  kCFArrayTypeID = 19,
  kCFDataTypeID = 20,
  kCFBooleanTypeID = 21,
  kCFNumberTypeID = 22,
  kCFStringTypeID = 7,
  kCFURLTypeID = 29,
  kCFBundleTypeID = 31,
};

struct __CFType {
  virtual ~__CFType() = default;
  virtual CFTypeID TypeID() const { return 0; }
  long retainCount = 1;
};

// Both take null calmly (the real calls crash on null; nothing here relies on that).
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// The kind of any object (0 for null).
CFTypeID CFGetTypeID(CFTypeRef object);
// Value equality for strings (same UTF-16 units), numbers, booleans, data,
// arrays and dictionaries (element by element); identity for anything else.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
// Equal objects have equal hashes.
CFHashCode CFHash(CFTypeRef object);
// Every new object is announced once, so that the live count matches.
void CFNoteObjectCreated();
// CF objects alive, for leak checks in tests.
long LiveCFObjectCount();
