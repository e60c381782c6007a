#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LSemaphore.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/UThreads.h"
#include "platform/ui/core/tests/ThreadsTestSupport.h"

namespace {

using ThreadsScheduler = ThreadsFixture;

TEST_F(ThreadsScheduler, CreatedSuspendedThenRoundRobinWithTheMainThread) {
  std::vector<std::string> log;
  auto body = [&log](const char* name) {
    return [&log, name] {
      for (int i = 0; i < 2; ++i) {
        log.push_back(std::string(name) + std::to_string(i));
        EXPECT_FALSE(LThread::InMainThread());
        LThread::Yield();
      }
    };
  };
  FuncThread* a = new FuncThread(body("a"));
  FuncThread* b = new FuncThread(body("b"));
  EXPECT_FALSE(LThread::Yield()) << "created suspended: nobody to yield to";
  EXPECT_TRUE(LThread::InMainThread());
  a->Resume();
  b->Resume();
  // Each yield of the main thread gives one turn to each ready thread.
  EXPECT_TRUE(LThread::Yield());
  log.push_back("main");
  RunOthers();
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "main", "a1", "b1"}));
  EXPECT_EQ(FuncThread::sDeleted, 2) << "threads delete themselves when the body returns";
}

TEST_F(ThreadsScheduler, SleepersWakeInTickOrderOnTheDrivenClock) {
  std::vector<std::pair<std::string, UInt32>> log;
  auto sleeper = [&log](const char* name, UInt32 ticks) {
    return new FuncThread([&log, name, ticks] {
      LThread::GetCurrentThread()->SleepTicks(ticks);
      log.push_back({name, TickCount()});
    });
  };
  LThread* a = sleeper("a", 30);
  LThread* b = sleeper("b", 10);
  a->Resume();
  b->Resume();
  RunOthers();
  // The main thread sleeps too: the scheduler moves the clock to each wake.
  LThread::GetCurrentThread()->SleepTicks(50);
  log.push_back({"main", TickCount()});
  using L = std::vector<std::pair<std::string, UInt32>>;
  EXPECT_EQ(log, (L{{"b", 1010}, {"a", 1030}, {"main", 1050}}));

  // Wake ends a sleep early; Sleep takes milliseconds (100 ms = 6 ticks).
  UInt32 woke = 0;
  LThread* c = new FuncThread([&woke] {
    LThread::GetCurrentThread()->Sleep(100);
    woke = TickCount();
  });
  c->Resume();
  RunOthers();
  EXPECT_EQ(c->GetState(), LThread::EState::kSleeping);
  c->Wake();
  RunOthers();
  EXPECT_EQ(woke, 1050u);
  LThread* d = new FuncThread([&woke] {
    LThread::GetCurrentThread()->Sleep(100);
    woke = TickCount();
  });
  d->Resume();
  LThread::GetCurrentThread()->SleepTicks(20);
  EXPECT_EQ(woke, 1056u);
}

TEST_F(ThreadsScheduler, DeletingABlockedThreadUnwindsItsStack) {
  // Where the thread stands when it is deleted.
  struct Case {
    const char* name;
    std::function<void()> block;
    bool start;
  };
  LSemaphore never;
  std::vector<Case> cases = {
      {"never started", [] {}, false},
      {"suspended", [] { LThread::GetCurrentThread()->Suspend(); }, true},
      {"sleeping", [] { LThread::GetCurrentThread()->SleepTicks(1000000); }, true},
      {"yielded", [] { LThread::Yield(); }, true},
      {"waiting on a semaphore", [&never] { never.Wait(-1); }, true},
  };
  for (const Case& c : cases) {
    FuncThread::sDeleted = 0;
    CountingGuard::sDestroyed = 0;
    bool passed = false;
    LThread* t = new FuncThread([&c, &passed] {
      CountingGuard outer;
      {
        CountingGuard inner;
        c.block();
        // Nothing after the switch point runs: no catch may swallow the unwinding.
        try {
          c.block();
        } catch (const std::exception&) {
        }
      }
      passed = true;
    });
    if (c.start) {
      t->Resume();
      EXPECT_TRUE(LThread::Yield()) << c.name;
    }
    t->DeleteThread();
    EXPECT_EQ(CountingGuard::sDestroyed, c.start ? 2 : 0) << c.name;
    EXPECT_FALSE(passed) << c.name;
    EXPECT_EQ(FuncThread::sDeleted, 1) << c.name;
    EXPECT_FALSE(never.HasWaiters()) << c.name;
    EXPECT_TRUE(LThread::InMainThread());
  }
}

TEST_F(ThreadsScheduler, AThreadThatDeletesItselfOrThrowsEndsAlone) {
  bool after = false;
  LThread* self = new FuncThread([&after] {
    CountingGuard g;
    LThread::GetCurrentThread()->DeleteThread();
    after = true;
  });
  LThread* thrower = new FuncThread([] {
    CountingGuard g;
    throw ToolboxException(-36);
  });
  self->Resume();
  thrower->Resume();
  RunOthers();
  EXPECT_FALSE(after);
  EXPECT_EQ(CountingGuard::sDestroyed, 2);
  EXPECT_EQ(FuncThread::sDeleted, 2);
  EXPECT_THROW(LThread::GetMainThread()->DeleteThread(), ToolboxException);
}

TEST_F(ThreadsScheduler, BlockingWithNobodyLeftToRunIsAnErrorNotAHang) {
  // The main thread alone.
  try {
    LThread::GetCurrentThread()->Suspend();
    ADD_FAILURE() << "suspend returned";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), errBadThreadState);
  }
  // A worker suspends itself after the main thread did: its suspend fails,
  // and it resumes the main thread.
  SInt32 workerErr = 0;
  LThread* main = LThread::GetMainThread();
  LThread* w = new FuncThread([&workerErr, main] {
    try {
      LThread::GetCurrentThread()->Suspend();
    } catch (const ToolboxException& e) {
      workerErr = e.GetErrorCode();
    }
    main->Resume();
  });
  w->Resume();
  main->Suspend();
  EXPECT_EQ(workerErr, errBadThreadState);
  // A worker that ends while the main thread waits for a resume nobody can
  // give: the main thread's suspend fails.
  LThread* quitter = new FuncThread([] {});
  quitter->Resume();
  try {
    main->Suspend();
    ADD_FAILURE() << "suspend returned";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), errBadThreadState);
  }
  EXPECT_EQ(FuncThread::sDeleted, 2);
}

TEST_F(ThreadsScheduler, CriticalSectionsStopYieldsButNotBlocks) {
  int ran = 0;
  LThread* t = new FuncThread([&ran] { ++ran; });
  t->Resume();
  {
    StCritical outer;
    {
      StCritical inner;
    }
    EXPECT_FALSE(LThread::Yield());
    EXPECT_FALSE(LThread::Yield(t));
    EXPECT_EQ(ran, 0);
    // A sleep inside switches all the same, and the section comes back.
    LThread::GetCurrentThread()->SleepTicks(1);
    EXPECT_EQ(ran, 1);
    LThread* u = new FuncThread([&ran] { ++ran; });
    u->Resume();
    EXPECT_FALSE(LThread::Yield());
    u->DeleteThread();
  }
  EXPECT_EQ(ran, 1);
}

TEST_F(ThreadsScheduler, YieldToAGivenThreadGoesThereFirst) {
  std::vector<int> log;
  LThread* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = new FuncThread([&log, i] { log.push_back(i); });
    t[i]->Resume();
  }
  EXPECT_TRUE(LThread::Yield(t[2]));
  // A thread that is not ready: the next in turn instead.
  t[1]->Suspend();
  EXPECT_TRUE(LThread::Yield(t[1]));
  t[1]->Resume();
  RunOthers();
  EXPECT_EQ(log, (std::vector<int>{2, 0, 1}));
}

TEST_F(ThreadsScheduler, SemaphoreWaitsSignalsAndTimeOuts) {
  LSemaphore sem;
  EXPECT_EQ(sem.Wait(0), errSemaphoreTimedOut);
  sem.Signal();  // nobody waits: banked
  EXPECT_EQ(sem.GetCount(), 1);
  EXPECT_EQ(sem.Wait(0), 0);
  // The main thread alone waiting without limit: nobody could signal.
  EXPECT_EQ(sem.Wait(-1), errBadThreadState);
  EXPECT_FALSE(sem.HasWaiters());

  std::vector<std::pair<int, SInt32>> results;  // (thread, answer)
  std::vector<UInt32> ticks;
  auto waiter = [&](int id, SInt32 ms) {
    LThread* t = new FuncThread([&, id, ms] {
      results.push_back({id, sem.Wait(ms)});
      ticks.push_back(TickCount());
    });
    t->Resume();
  };
  waiter(0, -1);
  waiter(1, 500);  // 30 ticks
  waiter(2, -1);
  RunOthers();
  sem.Signal();  // the first in the queue
  RunOthers();
  LThread::GetCurrentThread()->SleepTicks(40);  // thread 1 times out at 1030
  sem.SignalAll();
  RunOthers();
  using R = std::vector<std::pair<int, SInt32>>;
  EXPECT_EQ(results, (R{{0, 0}, {1, errSemaphoreTimedOut}, {2, 0}}));
  EXPECT_EQ(ticks, (std::vector<UInt32>{1000, 1030, 1040}));
  EXPECT_EQ(sem.GetCount(), 0) << "signal all banks nothing";
}

TEST_F(ThreadsScheduler, YieldAttachmentGivesOneTurnOrAQuantum) {
  // A worker that takes turns until stopped: each turn works a tick and
  // yields, or sleeps a tick (then nobody is ready and the pass ends).
  struct Case {
    SInt32 quantum;
    bool sleeps;
    int turns;
  };
  const Case cases[] = {{-1, false, 1}, {-1, true, 1}, {0, false, 1}, {5, false, 5}, {5, true, 1}};
  for (const Case& c : cases) {
    int turns = 0;
    bool stop = false;
    LThread* t = new FuncThread([&] {
      while (!stop) {
        ++turns;
        if (c.sleeps) {
          LThread::GetCurrentThread()->SleepTicks(1);
        } else {
          AdvanceTicks(1);
          LThread::Yield();
        }
      }
    });
    t->Resume();
    // On the application the loop shows the attachment each event first.
    LAttachable host;
    host.AddAttachment(new LYieldAttachment(c.quantum));
    EventRecord event{};
    host.ExecuteAttachments(msg_Click, &event);
    EXPECT_EQ(turns, 0) << "only events give turns";
    host.ExecuteAttachments(msg_Event, &event);
    EXPECT_EQ(turns, c.turns) << "quantum " << c.quantum << (c.sleeps ? " sleeping" : " yielding");
    stop = true;
    t->DeleteThread();
  }
  // Nobody ready: a pass with a quantum ends at once, with any clock.
  LAttachable host;
  host.AddAttachment(new LYieldAttachment(90));
  EventRecord event{};
  UInt32 before = TickCount();
  host.ExecuteAttachments(msg_Event, &event);
  EXPECT_EQ(TickCount(), before);
}

}  // namespace
