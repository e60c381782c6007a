// A shared/exclusive lock that a multi-threaded user of a cache would
// implement. The caches themselves never lock.
#pragma once

class ZCacheSemaphore {
 public:
  virtual ~ZCacheSemaphore() {}
  virtual void AcquireShared() = 0;
  virtual void AcquireExclusive() = 0;
  virtual void ReleaseLock() = 0;
};
