// Pointer array that owns its elements. The destructor deletes nothing: an
// owner calls DeleteAll before it lets the array go.
#pragma once

#include "foundation/ZGenericPtrArray.h"

template <class T>
class ZObjectArray : public ZGenericPtrArray<T*> {
 public:
  ZObjectArray() {}
  ZObjectArray(UInt32 growthStep, UInt32 flags) : ZGenericPtrArray<T*>(growthStep, flags) {}
  ZObjectArray(const ZObjectArray& source) : ZGenericPtrArray<T*>(source) {}
  ~ZObjectArray() override {}

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZObjectArray** outArray) {
    *outArray = nullptr;
    ZObjectArray* array = new (std::nothrow) ZObjectArray;
    if (array == nullptr) return memFullErr;
    OSErr err = array->Init(sizeof(ZPtrArrayItem*), growthStep, flags);
    if (err != noErr) {
      delete array;
      return err;
    }
    *outArray = array;
    return noErr;
  }

  // Deletes each distinct object once (later duplicates are dropped first,
  // the last element filling their place), then empties the array.
  virtual void DeleteAll() {
    if (this->fStorage == nullptr) return;
    for (UInt32 i = 0; i < this->fCount; ++i) {
      ZPtrArrayItem* item = this->Load(i);
      if (item == nullptr) continue;
      for (UInt32 k = i + 1; k < this->fCount;) {
        if (this->Load(k) == item) {
          this->Store(this->Load(this->fCount - 1), k);
          --this->fCount;
        } else {
          ++k;
        }
      }
      delete ZGenericPtrArray<T*>::FromItem(item);
    }
    this->RemoveAll();
  }
};
