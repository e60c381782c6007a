// Iterator over a pointer array handing out the pointers themselves. A
// stored null cannot be told from the end.
#pragma once

#include "foundation/ZPtrArray.h"

class ZPtrArrayIterator : public ZArray::Iterator {
 public:
  explicit ZPtrArrayIterator(ZPtrArray* array, UInt32 start = 0) : ZArray::Iterator(array, start) {}

  // The pointer at the current index, then advance; null at the end.
  ZPtrArrayItem* NextValue();
  // Step back and hand out that pointer; null at the start.
  ZPtrArrayItem* PreviousValue();
};
