#include "appframework/ZReadWriteLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "appframework/ZReadWriteLocker.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"
#include "platform/ui/core/UThreads.h"

namespace {

class Worker : public LThread {
 public:
  explicit Worker(std::function<void()> body) : fBody(std::move(body)) {}

 private:
  void Run() override { fBody(); }
  std::function<void()> fBody;
};

LThread* Spawn(std::function<void()> body) {
  LThread* t = new Worker(std::move(body));
  t->Resume();
  return t;
}

void RunOthers() {
  while (LThread::Yield()) {
  }
}

class ZReadWriteLockTests : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveClock(true);
    SetDrivenTicks(1000);
  }
  void TearDown() override { DriveClock(false); }
};

TEST_F(ZReadWriteLockTests, NestedExclusiveAndBusyWithWaitZero) {
  ZReadWriteLock lock;
  EXPECT_EQ(lock.AcquireExclusive(0), 0);
  EXPECT_EQ(lock.AcquireShared(0), 0);
  EXPECT_EQ(lock.AcquireExclusive(0), 0);
  EXPECT_EQ(lock.GetLockCount(), -3);
  EXPECT_EQ(lock.GetOwner(), LThread::GetCurrentThread());
  for (int i = 0; i < 3; ++i) lock.Release();
  EXPECT_EQ(lock.GetLockCount(), 0);
  EXPECT_EQ(lock.GetOwner(), nullptr);
  lock.Release();  // free already: nothing
  EXPECT_EQ(lock.GetLockCount(), 0);

  EXPECT_EQ(lock.AcquireShared(0), 0);
  EXPECT_EQ(lock.AcquireShared(0), 0);
  EXPECT_EQ(lock.GetLockCount(), 2);
  // Shared holders are not tracked: the holder itself is refused too.
  EXPECT_EQ(lock.AcquireExclusive(0), errSemaphoreTimedOut);
  EXPECT_EQ(lock.CountQueuedWriters(), 0u);
  // Without a limit it would wait for its own release: with nobody left
  // to run, an error instead of a hang.
  EXPECT_EQ(lock.AcquireExclusive(-1), errBadThreadState);
  EXPECT_EQ(lock.CountQueuedWriters(), 0u);
  lock.Release();
  lock.Release();
  EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST_F(ZReadWriteLockTests, LockerHoldsOnlyWhatItGot) {
  ZReadWriteLock lock;
  {
    ZReadWriteLocker none(nullptr, true, 0);
    EXPECT_FALSE(none.IsHeld());
    ZReadWriteLocker reader(&lock, false, 0);
    EXPECT_TRUE(reader.IsHeld());
    ZReadWriteLocker writer(&lock, true, 0);
    EXPECT_FALSE(writer.IsHeld());
    EXPECT_EQ(writer.GetError(), errSemaphoreTimedOut);
    EXPECT_EQ(lock.GetLockCount(), 1);
  }
  EXPECT_EQ(lock.GetLockCount(), 0);
  {
    ZReadWriteLocker writer(&lock, true, -1);
    EXPECT_EQ(lock.GetLockCount(), -1);
  }
  EXPECT_EQ(lock.GetLockCount(), 0);
}

// Each case drives the main thread and workers to a point where a literal
// reading of the lock goes wrong, then checks that it does not.
TEST_F(ZReadWriteLockTests, WaitersNeverEnterBesideAHolder) {
  // A release with nobody waiting banks a signal; a later reader must not
  // pass on it while a writer holds the lock.
  {
    ZReadWriteLock lock;
    ASSERT_EQ(lock.AcquireExclusive(0), 0);
    lock.Release();
    EXPECT_EQ(lock.GetCount(), 1) << "banked";
    ASSERT_EQ(lock.AcquireExclusive(0), 0);
    SInt32 got = 1;
    SInt32 countSeen = 0;
    Spawn([&] {
      got = lock.AcquireShared(-1);
      countSeen = lock.GetLockCount();
      lock.Release();
    });
    RunOthers();
    EXPECT_EQ(got, 1) << "the reader still waits";
    EXPECT_EQ(lock.GetLockCount(), -1);
    lock.Release();
    RunOthers();
    EXPECT_EQ(got, 0);
    EXPECT_EQ(countSeen, 1);
    EXPECT_EQ(lock.GetLockCount(), 0);
  }
  // A reader let in by a release is counted: a writer cannot enter while
  // it reads.
  {
    ZReadWriteLock lock;
    ASSERT_EQ(lock.AcquireExclusive(0), 0);
    bool reading = false;
    LThread* reader = Spawn([&] {
      ASSERT_EQ(lock.AcquireShared(-1), 0);
      reading = true;
      LThread::GetCurrentThread()->Suspend();
      lock.Release();
    });
    RunOthers();
    lock.Release();
    RunOthers();
    ASSERT_TRUE(reading);
    EXPECT_EQ(lock.GetLockCount(), 1);
    EXPECT_EQ(lock.AcquireExclusive(0), errSemaphoreTimedOut);
    reader->Resume();
    RunOthers();
    EXPECT_EQ(lock.AcquireExclusive(0), 0);
    lock.Release();
  }
  // A writer whose wait times out leaves the writer queue: the next
  // release does not give the lock to it.
  {
    ZReadWriteLock lock;
    ASSERT_EQ(lock.AcquireShared(0), 0);
    SInt32 got = 1;
    UInt32 at = 0;
    Spawn([&] {
      got = lock.AcquireExclusive(50);  // 3 ticks
      at = TickCount();
    });
    RunOthers();
    EXPECT_EQ(lock.CountQueuedWriters(), 1u);
    LThread::GetCurrentThread()->SleepTicks(10);
    EXPECT_EQ(got, errSemaphoreTimedOut);
    EXPECT_EQ(at, 1003u);
    EXPECT_EQ(lock.CountQueuedWriters(), 0u);
    lock.Release();
    EXPECT_EQ(lock.GetOwner(), nullptr);
    EXPECT_EQ(lock.AcquireExclusive(0), 0);
    lock.Release();
  }
  // A writer chosen as the next owner and deleted before it runs passes
  // the lock on.
  {
    ZReadWriteLock lock;
    ASSERT_EQ(lock.AcquireExclusive(0), 0);
    SInt32 got = 1;
    LThread* doomed = Spawn([&] { lock.AcquireExclusive(-1); });
    Spawn([&] { got = lock.AcquireShared(-1); });
    RunOthers();
    {
      StCritical noYield;  // the release's yield must not run the writer yet
      lock.Release();
    }
    EXPECT_EQ(lock.GetOwner(), doomed);
    doomed->DeleteThread();
    RunOthers();
    EXPECT_EQ(got, 0);
    EXPECT_EQ(lock.GetOwner(), nullptr);
    EXPECT_EQ(lock.GetLockCount(), 1);
  }
}

TEST_F(ZReadWriteLockTests, RandomThreadsKeepWritersAlone) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    ZReadWriteLock lock;
    int readers = 0;
    LThread* writer = nullptr;
    int done = 0;
    std::string failure;
    auto check = [&](const char* where) {
      bool ok = writer == nullptr ? lock.GetLockCount() == readers
                                  : readers == 0 && lock.GetLockCount() < 0 && lock.GetOwner() == writer;
      if (!ok && failure.empty()) {
        failure = std::string(where) + ": readers " + std::to_string(readers) + " writer " +
                  (writer ? "yes" : "no") + " count " + std::to_string(lock.GetLockCount());
      }
    };
    int threads = 3 + int(rng() % 3);
    for (int t = 0; t < threads; ++t) {
      unsigned threadSeed = unsigned(rng());
      Spawn([&, threadSeed] {
        std::mt19937 r(threadSeed);
        for (int step = 0; step < 25; ++step) {
          bool exclusive = r() % 2 == 0;
          static const SInt32 kWaits[] = {0, 20, 100, -1};
          SInt32 wait = kWaits[r() % 4];
          SInt32 err = exclusive ? lock.AcquireExclusive(wait) : lock.AcquireShared(wait);
          if (err != 0) {
            if (err != errSemaphoreTimedOut && failure.empty()) failure = "error " + std::to_string(err);
            LThread::Yield();
            continue;
          }
          LThread* self = LThread::GetCurrentThread();
          if (exclusive) {
            if (writer != nullptr || readers != 0) failure = "writer not alone";
            writer = self;
            if (r() % 4 == 0) {  // nested holding
              EXPECT_EQ(lock.AcquireShared(0), 0);
              lock.Release();
            }
          } else {
            if (writer != nullptr) failure = "reader beside a writer";
            ++readers;
          }
          check("holding");
          if (r() % 2 == 0) {
            LThread::GetCurrentThread()->SleepTicks(1 + r() % 4);
          } else {
            LThread::Yield();
          }
          check("before release");
          if (exclusive) {
            writer = nullptr;
          } else {
            --readers;
          }
          lock.Release();
          check("after release");
        }
        ++done;
      });
    }
    while (done < threads) {
      LThread::GetCurrentThread()->SleepTicks(1);
      check("main");
    }
    EXPECT_EQ(failure, "") << "seed " << seed;
    EXPECT_EQ(lock.GetLockCount(), 0) << "seed " << seed;
    EXPECT_EQ(lock.CountQueuedWriters(), 0u) << "seed " << seed;
    EXPECT_FALSE(lock.HasWaiters()) << "seed " << seed;
  }
}

}  // namespace
