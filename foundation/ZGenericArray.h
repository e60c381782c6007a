// Typed face of ZArray for records: element size = sizeof(T), elements are
// copied by value.
#pragma once

#include <new>
#include <type_traits>

#include "foundation/ZArray.h"

// Adds only types over the inherited byte block. The casts to T rely on Init being given
// sizeof(T), as the constructor and Create do.
template <class T>
class ZGenericArray : public ZArray {
  // No constructor or destructor of T runs when elements are shifted or removed, so T cannot
  // manage a resource of its own.
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as raw bytes");

 public:
  class Iterator : public ZArray::Iterator {
   public:
    explicit Iterator(ZGenericArray* array, UInt32 start = 0) : ZArray::Iterator(array, start) {}
    bool Next(T& item) { return ZArray::Iterator::Next(&item); }
    bool Previous(T& item) { return ZArray::Iterator::Previous(&item); }
    // At the end `item` keeps its old value. Otherwise it points into the block, so hold a
    // ZArrayLocker if the array might grow meanwhile.
    bool NextPtr(T*& item) {
      void* p = nullptr;
      if (!ZArray::Iterator::NextPtr(&p)) return false;
      item = static_cast<T*>(p);
      return true;
    }
    bool PreviousPtr(T*& item) {
      void* p = nullptr;
      if (!ZArray::Iterator::PreviousPtr(&p)) return false;
      item = static_cast<T*>(p);
      return true;
    }
  };

  ZGenericArray() {}
  // An allocation failure leaves the array uninitialised (26001 from then on).
  ZGenericArray(UInt32 growthStep, UInt32 flags) { Init(sizeof(T), growthStep, flags); }
  ZGenericArray(const ZGenericArray& source) : ZArray(source) {}
  ~ZGenericArray() override {}

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZGenericArray** outArray) {
    *outArray = nullptr;
    // Built empty and then initialised, so that a failure can be returned to the caller.
    ZGenericArray* array = new (std::nothrow) ZGenericArray;
    if (array == nullptr) return memFullErr;
    OSErr err = array->Init(sizeof(T), growthStep, flags);
    if (err != noErr) {
      delete array;
      return err;
    }
    *outArray = array;
    return noErr;
  }

  T* ItemPtr(UInt32 index) const { return static_cast<T*>(GetPtr(index)); }
};
