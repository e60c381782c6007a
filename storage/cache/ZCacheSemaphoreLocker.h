// Holds a cache semaphore (may be null) for the life of the locker.
#pragma once

#include "storage/cache/ZCacheSemaphore.h"

class ZCacheSemaphoreLocker {
 public:
  ZCacheSemaphoreLocker(ZCacheSemaphore* semaphore, bool exclusive) : fSemaphore(semaphore) {
    if (fSemaphore == nullptr) return;
    if (exclusive)
      fSemaphore->AcquireExclusive();
    else
      fSemaphore->AcquireShared();
  }
  ~ZCacheSemaphoreLocker() {
    if (fSemaphore) fSemaphore->ReleaseLock();
  }
  ZCacheSemaphoreLocker(const ZCacheSemaphoreLocker&) = delete;
  ZCacheSemaphoreLocker& operator=(const ZCacheSemaphoreLocker&) = delete;

 private:
  ZCacheSemaphore* fSemaphore;
};
