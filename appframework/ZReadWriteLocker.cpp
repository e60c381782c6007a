/*
 * Acquires the lock on construction and releases it on destruction, provided that the acquire
 * answered 0.
 */
#include "appframework/ZReadWriteLocker.h"

ZReadWriteLocker::ZReadWriteLocker(ZReadWriteLock* lock, bool exclusive, SInt32 milliseconds) : fLock(lock) {
  if (fLock == nullptr) return;
  fError = exclusive ? fLock->AcquireExclusive(milliseconds) : fLock->AcquireShared(milliseconds);
  fHeld = fError == 0;
}

ZReadWriteLocker::~ZReadWriteLocker() {
  if (fHeld) fLock->Release();
}
