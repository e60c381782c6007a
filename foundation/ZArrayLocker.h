// Scoped lock of an array: its storage is not reallocated while the holder
// lives, so element pointers stay valid. Nested holders restore correctly.
#pragma once

#include "foundation/ZArray.h"

class ZArrayLocker {
 public:
  explicit ZArrayLocker(ZArray* array) : fArray(array), fWasLocked(array ? array->SetLocked(true) : false) {}
  explicit ZArrayLocker(ZArray& array) : ZArrayLocker(&array) {}
  ~ZArrayLocker() {
    if (fArray != nullptr) fArray->SetLocked(fWasLocked);
  }
  ZArrayLocker(const ZArrayLocker&) = delete;
  ZArrayLocker& operator=(const ZArrayLocker&) = delete;

 private:
  ZArray* fArray;
  bool fWasLocked;
};
