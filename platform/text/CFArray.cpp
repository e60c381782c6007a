/*
 * Keeps ordered pointers in a vector and leaves ownership to the call-backs copied at creation:
 * Append retains, the destructor releases, and with null call-backs neither happens. CFArrayCreate
 * fills an immutable array through the same Append that CFArrayAppendValue guards with the
 * isMutable flag. Lookups hand out stored pointers without retaining them, so a caller that
 * outlives the array needs a reference of its own.
 */
#include "platform/text/CFArray.h"

#include <new>
#include <vector>

#include "platform/text/CFProperty.h"

namespace {
const void* RetainArrayValue(CFAllocatorRef, const void* value) { return CFRetain(value); }
void ReleaseArrayValue(CFAllocatorRef, const void* value) { CFRelease(value); }
}  // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainArrayValue, ReleaseArrayValue, nullptr, CFEqual};

struct __CFArray : __CFType {
  CFTypeID TypeID() const override { return kCFArrayTypeID; }
  ~__CFArray() override {
    if (callBacks.release)
      for (const void* v : values) callBacks.release(nullptr, v);
  }
  CFArrayCallBacks callBacks = {};
  std::vector<const void*> values;
  CFIndex capacity = 0;
  bool isMutable = false;

  void Append(const void* value) {
    // With capacity 2 and two values, a third is dropped before it is retained.
    if (capacity > 0 && CFIndex(values.size()) >= capacity) return;
    values.push_back(value);  // may throw: the caller catches
    // Retained only once stored: if push_back throws, no reference is left behind.
    if (callBacks.retain) callBacks.retain(nullptr, value);
  }
};

namespace {
__CFArray* NewArray(const CFArrayCallBacks* callBacks, CFIndex capacity, bool isMutable) {
  auto* a = new (std::nothrow) __CFArray;
  if (a == nullptr) return nullptr;
  if (callBacks) a->callBacks = *callBacks;
  a->capacity = capacity;
  a->isMutable = isMutable;
  CFNoteObjectCreated();
  return a;
}
}  // namespace

CFTypeID CFArrayGetTypeID() { return kCFArrayTypeID; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks) {
  if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
  __CFArray* a = NewArray(callBacks, 0, false);
  if (a == nullptr) return nullptr;
  try {
    a->values.reserve(size_t(numValues));
    for (CFIndex i = 0; i < numValues; ++i) a->Append(values[i]);
  } catch (const std::bad_alloc&) {
    // Also releases the values appended so far, through the destructor.
    CFRelease(a);
    return nullptr;
  }
  return a;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  return NewArray(callBacks, capacity, true);
}

CFIndex CFArrayGetCount(CFArrayRef array) { return array ? CFIndex(array->values.size()) : 0; }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  if (array == nullptr || index < 0 || size_t(index) >= array->values.size()) return nullptr;
  return array->values[size_t(index)];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  if (array == nullptr || !array->isMutable) return;
  try {
    // A full array or a failed allocation leaves the count as it was, the caller's only sign.
    array->Append(value);
  } catch (const std::bad_alloc&) {
  }
}
