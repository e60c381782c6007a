// Holds a read/write lock for a scope: shared or exclusive, with a wait
// time. On failure it holds nothing; a null lock is allowed.
#pragma once

#include "appframework/ZReadWriteLock.h"

class ZReadWriteLocker {
 public:
  ZReadWriteLocker(ZReadWriteLock* lock, bool exclusive, SInt32 milliseconds);
  ~ZReadWriteLocker();
  ZReadWriteLocker(const ZReadWriteLocker&) = delete;
  ZReadWriteLocker& operator=(const ZReadWriteLocker&) = delete;

  bool IsHeld() const { return fHeld; }
  SInt32 GetError() const { return fError; }

 private:
  ZReadWriteLock* fLock;
  bool fHeld = false;
  SInt32 fError = 0;
};
