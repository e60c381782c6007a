// Untyped pointer array: pointer-sized elements, copied by value, owning
// nothing they point to.
#pragma once

#include "foundation/ZGenericScalarArray.h"

// Opaque element type: typed arrays convert their own pointers to and from it.
struct ZPtrArrayItem;

class ZPtrArray : public ZGenericScalarArray<ZPtrArrayItem*> {
 public:
  ZPtrArray() {}
  ZPtrArray(UInt32 growthStep, UInt32 flags) : ZGenericScalarArray<ZPtrArrayItem*>(growthStep, flags) {}
  ZPtrArray(const ZPtrArray& source) : ZGenericScalarArray<ZPtrArrayItem*>(source) {}
  ~ZPtrArray() override;

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZPtrArray** outArray);
};
