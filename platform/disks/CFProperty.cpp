/*
 * Implements numbers, booleans and data as C++ structs derived from __CFType, and tells them apart
 * by their dynamic type instead of a stored tag. CFNumberCreate and CFDataCreate report each new
 * object through CFNoteObjectCreated; the two booleans are made once at start-up and are not
 * reported. CFGetTypeID therefore needs a reference that points at a live __CFType.
 */
#include "platform/disks/CFProperty.h"

#include <climits>
#include <cstring>
#include <typeindex>
#include <typeinfo>

namespace {

enum : CFTypeID { kUnknownID = 0, kStringID = 7, kNumberID = 22, kBooleanID = 21, kDataID = 20 };

// Never released: their counts start out of reach.
__CFBoolean* MakeBoolean(bool value) {
  auto* b = new __CFBoolean;
  b->value = value;
  // Half the maximum leaves room for retains to count up without overflow as well as for releases
  // to count down.
  b->retainCount = LONG_MAX / 2;
  return b;
}

// The string's concrete struct is not named here, so its type is learned from a sample, made on
// the first call and released once its type is noted.
const std::type_index& StringType() {
  static const std::type_index type = [] {
    CFStringRef sample = CFStringCreateWithCString(nullptr, "", kCFStringEncodingASCII);
    std::type_index t(typeid(*static_cast<const __CFType*>(static_cast<const void*>(sample))));
    CFRelease(sample);
    return t;
  }();
  return type;
}

}  // namespace

const CFBooleanRef kCFBooleanTrue = MakeBoolean(true);
const CFBooleanRef kCFBooleanFalse = MakeBoolean(false);

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) {
  if (valuePtr == nullptr) return nullptr;
  auto* n = new __CFNumber;
  switch (type) {
    case kCFNumberSInt8Type:
      n->value = *static_cast<const int8_t*>(valuePtr);
      break;
    case kCFNumberSInt16Type:
      n->value = *static_cast<const int16_t*>(valuePtr);
      break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      n->value = *static_cast<const int32_t*>(valuePtr);
      break;
    // Every type not listed above, the 64-bit ones included, reads eight bytes, so `valuePtr` must
    // point at that many.
    default:
      n->value = *static_cast<const int64_t*>(valuePtr);
      break;
  }
  CFNoteObjectCreated();
  return n;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
  if (number == nullptr || valuePtr == nullptr) return false;
  int64_t v = number->value;
  switch (type) {
    case kCFNumberSInt8Type:
      *static_cast<int8_t*>(valuePtr) = int8_t(v);
      // 300 asked for as 8 bits stores 44 and answers false.
      return v >= INT8_MIN && v <= INT8_MAX;
    case kCFNumberSInt16Type:
      *static_cast<int16_t*>(valuePtr) = int16_t(v);
      return v >= INT16_MIN && v <= INT16_MAX;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      *static_cast<int32_t*>(valuePtr) = int32_t(v);
      return v >= INT32_MIN && v <= INT32_MAX;
    default:
      *static_cast<int64_t*>(valuePtr) = v;
      return true;
  }
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) { return boolean != nullptr && boolean->value; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  // A null pointer is accepted with length 0 and gives an empty object.
  if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
  auto* d = new __CFData;
  d->bytes.assign(bytes, bytes + length);
  CFNoteObjectCreated();
  return d;
}

CFIndex CFDataGetLength(CFDataRef data) { return data ? CFIndex(data->bytes.size()) : 0; }
// Null stands for both a null reference and empty data.
const UInt8* CFDataGetBytePtr(CFDataRef data) { return data && !data->bytes.empty() ? data->bytes.data() : nullptr; }

CFTypeID CFGetTypeID(CFTypeRef object) {
  if (object == nullptr) return kUnknownID;
  const __CFType* o = static_cast<const __CFType*>(object);
  if (dynamic_cast<const __CFNumber*>(o)) return kNumberID;
  if (dynamic_cast<const __CFBoolean*>(o)) return kBooleanID;
  if (dynamic_cast<const __CFData*>(o)) return kDataID;
  // An exact match, unlike the casts above: a type derived from the string's would be unknown.
  if (std::type_index(typeid(*o)) == StringType()) return kStringID;
  return kUnknownID;
}

CFTypeID CFStringGetTypeID() { return kStringID; }
CFTypeID CFNumberGetTypeID() { return kNumberID; }
CFTypeID CFBooleanGetTypeID() { return kBooleanID; }
CFTypeID CFDataGetTypeID() { return kDataID; }
