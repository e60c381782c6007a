#include "foundation/ZSortedArray.h"

#include <new>

ZSortedArray::ZSortedArray() : fComparison(nullptr), fUserData(nullptr), fUnique(false), fPlacement(0) {}

ZSortedArray::ZSortedArray(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData,
                           bool unique, UInt32 growthStep, UInt32 flags)
    : ZSortedArray() {
  Init(elementSize, comparison, userData, unique, growthStep, flags);
}

ZSortedArray::ZSortedArray(const ZSortedArray& source) : ZSortedArray() { source.CopyInto(*this); }

OSErr ZSortedArray::Create(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData,
                           bool unique, UInt32 growthStep, UInt32 flags, ZSortedArray** outArray) {
  *outArray = nullptr;
  ZSortedArray* array = new (std::nothrow) ZSortedArray;
  if (array == nullptr) return memFullErr;
  OSErr err = array->Init(elementSize, comparison, userData, unique, growthStep, flags);
  if (err != noErr) {
    delete array;
    return err;
  }
  *outArray = array;
  return noErr;
}

OSErr ZSortedArray::Init(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData,
                         bool unique, UInt32 growthStep, UInt32 flags) {
  fComparison = comparison;
  fUserData = userData;
  fUnique = unique;
  fPlacement = kSortedPlaceMet;
  return ZArray::Init(elementSize, growthStep, flags);
}

OSErr ZSortedArray::CopyInto(ZSortedArray& destination) const {
  OSErr err = ZArray::CopyInto(destination);
  if (err != noErr) return err;
  destination.fComparison = fComparison;
  destination.fUserData = fUserData;
  destination.fUnique = fUnique;
  destination.fPlacement = fPlacement;
  return noErr;
}

OSErr ZSortedArray::Clone(ZArray** outCopy) const {
  *outCopy = nullptr;
  ZSortedArray* copy = new (std::nothrow) ZSortedArray;
  if (copy == nullptr) return memFullErr;
  OSErr err = CopyInto(*copy);
  if (err != noErr) {
    delete copy;
    return err;
  }
  *outCopy = copy;
  return noErr;
}

void ZSortedArray::SetComparison(ZSortedArrayComparison comparison) {
  if (comparison == fComparison) return;
  fComparison = comparison;
  Sort(fComparison, fUserData);
}

void ZSortedArray::SetUserData(void* userData, bool resort) {
  fUserData = userData;
  if (resort) Sort(fComparison, fUserData);
}

bool ZSortedArray::Search(const void* key, UInt32* outIndex) const {
  UInt32 lo = 0, hi = fCount, mid = 0;
  SInt32 result = -1;  // an empty array: not found, index 0
  while (lo < hi) {
    mid = UInt32((UInt64(lo) + hi) / 2);
    result = fComparison(key, ElementAddress(mid), fUserData);
    if (result == 0) break;
    if (result < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (outIndex == nullptr) return result == 0;
  UInt32 index = result > 0 ? mid + 1 : mid;
  if (result == 0 && !fUnique) {
    if (fPlacement == kSortedPlaceFirst) {
      UInt32 l = lo, h = mid;  // element mid is equal: the first lies in [lo, mid]
      while (l < h) {
        UInt32 m = UInt32((UInt64(l) + h) / 2);
        if (fComparison(key, ElementAddress(m), fUserData) == 0)
          h = m;
        else
          l = m + 1;
      }
      index = l;
    } else if (fPlacement == kSortedPlaceLast) {
      UInt32 l = mid + 1, h = hi;
      while (l < h) {
        UInt32 m = UInt32((UInt64(l) + h) / 2);
        if (fComparison(key, ElementAddress(m), fUserData) == 0)
          l = m + 1;
        else
          h = m;
      }
      index = l - 1;
    }
  }
  *outIndex = index;
  return result == 0;
}

OSErr ZSortedArray::Append(const void* element, UInt32* outIndex) {
  UInt32 index = 0;
  OSErr err = noErr;
  if (Search(element, &index)) {
    if (fUnique)
      err = kSortedArrayDuplicateErr;
    else if (fPlacement == kSortedPlaceLast)
      ++index;
  }
  if (err == noErr) err = ZArray::InsertAt(element, index);
  if (outIndex != nullptr) *outIndex = index;
  return err;
}

bool ZSortedArray::Find(void* keyBuffer, UInt32* outIndex) const {
  UInt32 index = 0;
  bool found = Search(keyBuffer, &index);
  if (found) CopyOut(keyBuffer, index);
  if (outIndex != nullptr) *outIndex = index;
  return found;
}
