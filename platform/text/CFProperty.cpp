/*
 * Creates and reads numbers, booleans and byte data, and gives CF objects a common type id,
 * equality and hash. CFGetTypeID asks the object itself; CFEqual and CFHash branch on that id and
 * reach strings, arrays and dictionaries through their public calls. CFEqual calls itself for the
 * contents of containers, while CFHash takes only their count. A change to what counts as equal
 * for a type must be matched in its hash, since equal keys have to hash alike.
 */
#include "platform/text/CFProperty.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"

namespace {

// Never released: their counts start out of reach.
__CFBoolean* MakeBoolean(bool value) {
  auto* b = new __CFBoolean;
  b->value = value;
  // Half the range leaves as much room for retains above as for releases below.
  // CFNoteObjectCreated is not called, so the two booleans stay out of the live object count.
  b->retainCount = LONG_MAX / 2;
  return b;
}

// Size 0 returns the starting value without reading data, so the null pointer an empty vector may
// give is fine.
CFHashCode HashBytes(const void* data, size_t size) {
  // FNV-1a
  const UInt8* p = static_cast<const UInt8*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return CFHashCode(h);
}

std::u16string Units(CFStringRef s) {
  std::u16string units(size_t(CFStringGetLength(s)), u'\0');
  if (!units.empty())
    CFStringGetCharacters(s, CFRangeMake(0, CFIndex(units.size())), reinterpret_cast<UniChar*>(units.data()));
  return units;
}

}  // namespace

const CFBooleanRef kCFBooleanTrue = MakeBoolean(true);
const CFBooleanRef kCFBooleanFalse = MakeBoolean(false);

// valuePtr must point to a value of the width that type names. Smaller integers are widened with
// their sign; a type not listed is read as eight bytes, like the 64-bit types.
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
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: {
      double d = *static_cast<const double*>(valuePtr);
      n->isFloat = true;
      n->real = d;
      // Casting a double beyond the int64_t range is undefined, so the bounds stay just inside
      // 2^63 (about 9.22e18). 2.75 keeps 2 here; NaN, infinities and 1e19 keep 0.
      n->value = std::isfinite(d) && d > -9.2e18 && d < 9.2e18 ? int64_t(d) : 0;
      break;
    }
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
  // For a float this tells whether the integer part is the entire value: 2.0 passes, 2.75 fails
  // against 2, and NaN fails because it equals nothing.
  bool whole = !number->isFloat || double(v) == number->real;
  switch (type) {
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
      *static_cast<double*>(valuePtr) = number->isFloat ? number->real : double(v);
      // Above 2^53 a double skips integers: 9007199254740993 is stored as 9007199254740992, and
      // the way back shows the loss.
      return number->isFloat || int64_t(double(v)) == v;
    case kCFNumberSInt8Type:
      *static_cast<int8_t*>(valuePtr) = int8_t(v);
      // 300 stores its low byte, 44, and returns false.
      return whole && v >= INT8_MIN && v <= INT8_MAX;
    case kCFNumberSInt16Type:
      *static_cast<int16_t*>(valuePtr) = int16_t(v);
      return whole && v >= INT16_MIN && v <= INT16_MAX;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      *static_cast<int32_t*>(valuePtr) = int32_t(v);
      return whole && v >= INT32_MIN && v <= INT32_MAX;
    default:
      *static_cast<int64_t*>(valuePtr) = v;
      return whole;
  }
}

Boolean CFNumberIsFloatType(CFNumberRef number) { return number != nullptr && number->isFloat; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) { return boolean != nullptr && boolean->value; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
  auto* d = new __CFData;
  d->bytes.assign(bytes, bytes + length);
  CFNoteObjectCreated();
  return d;
}

CFIndex CFDataGetLength(CFDataRef data) { return data ? CFIndex(data->bytes.size()) : 0; }
// Points into the object's own storage, so it lasts no longer than the object; empty data gives
// null.
const UInt8* CFDataGetBytePtr(CFDataRef data) { return data && !data->bytes.empty() ? data->bytes.data() : nullptr; }

CFTypeID CFGetTypeID(CFTypeRef object) {
  return object != nullptr ? static_cast<const __CFType*>(object)->TypeID() : 0;
}

CFTypeID CFStringGetTypeID() { return kCFStringTypeID; }
CFTypeID CFNumberGetTypeID() { return kCFNumberTypeID; }
CFTypeID CFBooleanGetTypeID() { return kCFBooleanTypeID; }
CFTypeID CFDataGetTypeID() { return kCFDataTypeID; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  CFTypeID type = CFGetTypeID(a);
  if (type != CFGetTypeID(b)) return false;
  switch (type) {
    case kCFStringTypeID:
      return Units(static_cast<CFStringRef>(a)) == Units(static_cast<CFStringRef>(b));
    case kCFNumberTypeID: {
      auto* x = static_cast<CFNumberRef>(a);
      auto* y = static_cast<CFNumberRef>(b);
      // With a float on either side both are compared as doubles, so integer 2 equals float 2.0.
      if (x->isFloat || y->isFloat) return (x->isFloat ? x->real : double(x->value)) == (y->isFloat ? y->real : double(y->value));
      return x->value == y->value;
    }
    case kCFBooleanTypeID:
      return static_cast<CFBooleanRef>(a)->value == static_cast<CFBooleanRef>(b)->value;
    case kCFDataTypeID:
      return static_cast<CFDataRef>(a)->bytes == static_cast<CFDataRef>(b)->bytes;
    case kCFArrayTypeID: {
      auto* x = static_cast<CFArrayRef>(a);
      auto* y = static_cast<CFArrayRef>(b);
      CFIndex n = CFArrayGetCount(x);
      if (n != CFArrayGetCount(y)) return false;
      for (CFIndex i = 0; i < n; ++i)
        if (!CFEqual(CFArrayGetValueAtIndex(x, i), CFArrayGetValueAtIndex(y, i))) return false;
      return true;
    }
    case kCFDictionaryTypeID: {
      auto* x = static_cast<CFDictionaryRef>(a);
      auto* y = static_cast<CFDictionaryRef>(b);
      CFIndex n = CFDictionaryGetCount(x);
      if (n != CFDictionaryGetCount(y)) return false;
      std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
      CFDictionaryGetKeysAndValues(x, keys.data(), values.data());
      for (CFIndex i = 0; i < n; ++i) {
        const void* other = nullptr;
        // Looking keys up makes the order of entries irrelevant. The IfPresent form tells an
        // absent key from one stored with a null value.
        if (!CFDictionaryGetValueIfPresent(y, keys[size_t(i)], &other) || !CFEqual(values[size_t(i)], other))
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

CFHashCode CFHash(CFTypeRef object) {
  if (object == nullptr) return 0;
  switch (CFGetTypeID(object)) {
    case kCFStringTypeID: {
      std::u16string units = Units(static_cast<CFStringRef>(object));
      return HashBytes(units.data(), units.size() * sizeof(char16_t));
    }
    case kCFNumberTypeID: {
      auto* n = static_cast<CFNumberRef>(object);
      return CFHashCode(n->value);  // equal floats and integers share the integer part
    }
    case kCFBooleanTypeID:
      return static_cast<CFBooleanRef>(object)->value ? 1 : 0;
    case kCFDataTypeID: {
      auto& bytes = static_cast<CFDataRef>(object)->bytes;
      return HashBytes(bytes.data(), bytes.size());
    }
    case kCFArrayTypeID:
      // Equal arrays have equal counts, so this agrees with CFEqual; different arrays of three
      // elements all hash to 3 and are left for CFEqual to tell apart.
      return CFHashCode(CFArrayGetCount(static_cast<CFArrayRef>(object)));
    case kCFDictionaryTypeID:
      return CFHashCode(CFDictionaryGetCount(static_cast<CFDictionaryRef>(object)));
    default:
      // CFEqual matches other types by identity only, so the address serves as the hash.
      return CFHashCode(reinterpret_cast<uintptr_t>(object));
  }
}
