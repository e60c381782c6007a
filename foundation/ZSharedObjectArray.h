// Typed retaining pointer array; T derives from ZSharedObject.
#pragma once

#include "foundation/ZSharedObjArray.h"

template <class T>
class ZSharedObjectArray : public ZSharedObjArray {
 public:
  class Iterator : public ZPtrArrayIterator {
   public:
    explicit Iterator(ZSharedObjectArray* array, UInt32 start = 0) : ZPtrArrayIterator(array, start) {}
    T* NextValue() { return Typed(ZPtrArrayIterator::NextValue()); }
    T* PreviousValue() { return Typed(ZPtrArrayIterator::PreviousValue()); }
  };

  ZSharedObjectArray() {}
  ZSharedObjectArray(UInt32 growthStep, UInt32 flags) : ZSharedObjArray(growthStep, flags) {}
  ZSharedObjectArray(const ZSharedObjectArray& source) : ZSharedObjArray(source) {}
  ~ZSharedObjectArray() override { ZSharedObjArray::RemoveAll(); }

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZSharedObjectArray** outArray) {
    *outArray = nullptr;
    ZSharedObjectArray* array = new (std::nothrow) ZSharedObjectArray;
    if (array == nullptr) return memFullErr;
    OSErr err = array->Init(sizeof(ZPtrArrayItem*), growthStep, flags);
    if (err != noErr) {
      delete array;
      return err;
    }
    *outArray = array;
    return noErr;
  }

  // Typed forms; T* converts to ZSharedObject* first, so the stored pointer is
  // always the base object's address. They hide the untyped forms on purpose
  // (a typed array takes T pointers only), which clang would report.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  OSErr InsertValueAt(T* value, UInt32 index) {
    return ZSharedObjArray::InsertValueAt(static_cast<ZSharedObject*>(value), index);
  }
  OSErr AppendValue(T* value, UInt32* outIndex = nullptr) {
    return ZSharedObjArray::AppendValue(static_cast<ZSharedObject*>(value), outIndex);
  }
  T* ValueAt(UInt32 index) const { return static_cast<T*>(ZSharedObjArray::ValueAt(index)); }
  void SetValueAt(T* value, UInt32 index) {
    ZSharedObjArray::SetValueAt(static_cast<ZSharedObject*>(value), index);
  }
  SInt32 IndexOfValue(T* value) const {
    return ZSharedObjArray::IndexOfValue(static_cast<ZSharedObject*>(value));
  }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  static T* Typed(ZPtrArrayItem* item) { return static_cast<T*>(FromItem(item)); }
};
