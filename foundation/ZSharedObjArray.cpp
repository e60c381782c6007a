#include "foundation/ZSharedObjArray.h"

ZSharedObjArray::ZSharedObjArray(UInt32 growthStep, UInt32 flags) { Init(sizeof(ZPtrArrayItem*), growthStep, flags); }

ZSharedObjArray::ZSharedObjArray(const ZSharedObjArray& source) : ZGenericPtrArray<ZSharedObject*>() {
  source.CopyInto(*this);
}

ZSharedObjArray::~ZSharedObjArray() { ZSharedObjArray::RemoveAll(); }

OSErr ZSharedObjArray::Create(UInt32 growthStep, UInt32 flags, ZSharedObjArray** outArray) {
  *outArray = nullptr;
  ZSharedObjArray* array = new (std::nothrow) ZSharedObjArray;
  if (array == nullptr) return memFullErr;
  OSErr err = array->Init(sizeof(ZPtrArrayItem*), growthStep, flags);
  if (err != noErr) {
    delete array;
    return err;
  }
  *outArray = array;
  return noErr;
}

OSErr ZSharedObjArray::CopyInto(ZSharedObjArray& destination) const {
  OSErr err = ZArray::CopyInto(destination);
  if (err != noErr) return err;
  for (UInt32 i = 0; i < fCount; ++i)
    if (ZSharedObject* object = ObjectAt(i)) object->Retain();
  return noErr;
}

void ZSharedObjArray::RemoveAt(UInt32 index) {
  if (fStorage == nullptr) return;
  if (ZSharedObject* object = ObjectAt(index)) object->Release();
  ZArray::RemoveAt(index);
}

void ZSharedObjArray::RemoveAll() {
  if (fStorage == nullptr) return;
  for (UInt32 i = 0; i < fCount; ++i)
    if (ZSharedObject* object = ObjectAt(i)) object->Release();
  ZArray::RemoveAll();
}

OSErr ZSharedObjArray::InsertAt(const void* element, UInt32 index) {
  OSErr err = ZArray::InsertAt(element, index);
  if (err != noErr) return err;
  if (ZSharedObject* object = ObjectAt(index)) object->Retain();
  return noErr;
}

OSErr ZSharedObjArray::Append(const void* element, UInt32* outIndex) {
  UInt32 index = 0;
  OSErr err = ZArray::Append(element, &index);
  if (err != noErr) return err;
  if (ZSharedObject* object = ObjectAt(index)) object->Retain();
  if (outIndex != nullptr) *outIndex = index;
  return noErr;
}

// Retain before release, so storing the object already there is safe.
void ZSharedObjArray::Replace(ZSharedObject* object, UInt32 index) {
  ZSharedObject* old = ObjectAt(index);
  Store(ToItem(object), index);
  if (object != nullptr) object->Retain();
  if (old != nullptr) old->Release();
}

void ZSharedObjArray::SetAt(const void* element, UInt32 index) {
  if (fStorage == nullptr) return;
  ZPtrArrayItem* item;
  std::memcpy(&item, element, sizeof item);
  Replace(FromItem(item), index);
}

OSErr ZSharedObjArray::InsertValueAt(ZPtrArrayItem* value, UInt32 index) {
  OSErr err = ZPtrArray::InsertValueAt(value, index);
  if (err != noErr) return err;
  if (ZSharedObject* object = FromItem(value)) object->Retain();
  return noErr;
}

OSErr ZSharedObjArray::AppendValue(ZPtrArrayItem* value, UInt32* outIndex) {
  OSErr err = ZPtrArray::AppendValue(value, outIndex);
  if (err != noErr) return err;
  if (ZSharedObject* object = FromItem(value)) object->Retain();
  return noErr;
}

void ZSharedObjArray::SetValueAt(ZPtrArrayItem* value, UInt32 index) {
  // Past the count there is no old reference to release, only stray bytes.
  if (fStorage == nullptr || index >= fCount) return;
  Replace(FromItem(value), index);
}
