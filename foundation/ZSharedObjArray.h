// Pointer array that holds one reference on every non-null element stored
// through its own operations, released on removal, overwrite, RemoveAll and
// destruction. Move, Swap, the sorts and CopyIn move pointers as they are.
#pragma once

#include "foundation/ZGenericPtrArray.h"
#include "foundation/ZSharedObject.h"

class ZSharedObjArray : public ZGenericPtrArray<ZSharedObject*> {
 public:
  ZSharedObjArray() {}
  ZSharedObjArray(UInt32 growthStep, UInt32 flags);
  // Both arrays hold a reference on every element afterwards.
  ZSharedObjArray(const ZSharedObjArray& source);
  ~ZSharedObjArray() override;

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZSharedObjArray** outArray);
  // Copies into an uninitialised array, retaining every element once more.
  OSErr CopyInto(ZSharedObjArray& destination) const;

  void RemoveAt(UInt32 index) override;
  void RemoveAll() override;
  OSErr InsertAt(const void* element, UInt32 index) override;
  OSErr Append(const void* element, UInt32* outIndex = nullptr) override;
  void SetAt(const void* element, UInt32 index) override;
  OSErr InsertValueAt(ZPtrArrayItem* value, UInt32 index) override;
  OSErr AppendValue(ZPtrArrayItem* value, UInt32* outIndex = nullptr) override;
  // Like SetAt; an index at or past the count is ignored.
  void SetValueAt(ZPtrArrayItem* value, UInt32 index) override;

  using ZGenericPtrArray<ZSharedObject*>::InsertValueAt;
  using ZGenericPtrArray<ZSharedObject*>::AppendValue;
  using ZGenericPtrArray<ZSharedObject*>::SetValueAt;

 protected:
  ZSharedObject* ObjectAt(UInt32 index) const { return FromItem(Load(index)); }
  void Replace(ZSharedObject* object, UInt32 index);
};
