#include "foundation/ZPtrArrayIterator.h"

ZPtrArrayItem* ZPtrArrayIterator::NextValue() {
  ZPtrArrayItem* value = nullptr;
  return Next(&value) ? value : nullptr;
}

ZPtrArrayItem* ZPtrArrayIterator::PreviousValue() {
  ZPtrArrayItem* value = nullptr;
  return Previous(&value) ? value : nullptr;
}
