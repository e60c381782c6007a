/*
 * Runs cooperative worker threads under an engine and checks how they wait, post messages, stop,
 * fail and get cleaned up. Each worker's body is a lambda wrapped in a scanner that records its
 * final status, while counters record stack unwinding, deletions and the engine's all-done call.
 * An engine must be started before its workers are added and resumed, and a resumed worker runs
 * once the main thread yields or sleeps. The clock is driven by the tests and starts at tick 1000,
 * so expected times are exact. Counters, event queue and last yield tick are shared state, which
 * the fixture resets before each test.
 */
#include "foundation/ui/ZEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "foundation/ui/ZEngineThread.h"
#include "foundation/ui/ZScanner.h"
#include "foundation/ui/ZScannerProgress.h"
#include "foundation/ui/ZYieldAttachment.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LThread.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/UThreads.h"

namespace {

// Placed on a worker's stack to show that the stack was really unwound: the count rises when the
// worker returns, throws, or has its thread deleted while blocked.
struct Guard {
  static int sDestroyed;
  ~Guard() { ++sDestroyed; }
};
int Guard::sDestroyed = 0;

// The value methods are stubs, so what gets exercised is the inherited Check and Cancel with their
// yield and input intervals. Finished calls are counted to show that a worker's end is reported
// once.
class TestProgress : public ZScannerProgress {
 public:
  TestProgress(UInt32 yieldInterval, SInt32 inputInterval) : ZScannerProgress(yieldInterval, inputInterval) {}
  OSErr SetMax(UInt32) override { return noErr; }
  OSErr Reset() override { return noErr; }
  UInt32 GetMax() override { return 0; }
  UInt32 GetValue() override { return 0; }
  OSErr SetValue(UInt32) override { return noErr; }
  OSErr Finish() override { return noErr; }
  void Finished() override { ++finished; }
  int finished = 0;
};

// A worker whose Scan is a lambda; remembers how it ended.
class TestScanner : public ZScanner {
 public:
  // The progress may be null, which changes how StopScanner ends the worker. Note that the id
  // comes before the progress here, while the fixture's Add takes them the other way round.
  TestScanner(ZEngine* engine, std::function<OSStatus(TestScanner&)> body, UInt32 id = 0,
              ZScannerProgress* progress = nullptr)
      : ZScanner(engine, progress, false), fBody(std::move(body)) {
    fID = id;
  }
  ~TestScanner() override { ++sDeleted; }
  OSStatus Scan() override { return fBody(*this); }
  void ScanDone(OSStatus status) override {
    ++doneCount;
    doneStatus = status;
  }
  int doneCount = 0;
  // Starts at 1, a status no test expects, so a worker that never finished cannot pass for one
  // that ended with noErr.
  OSStatus doneStatus = 1;
  static int sDeleted;

 private:
  std::function<OSStatus(TestScanner&)> fBody;
};
int TestScanner::sDeleted = 0;

// A bare thread without an engine or a scanner, for testing a progress check on its own.
class FuncWorker : public LThread {
 public:
  explicit FuncWorker(std::function<void()> body) : fBody(std::move(body)) {}

 private:
  void Run() override { fBody(); }
  std::function<void()> fBody;
};

class CountingEngine : public ZEngine {
 public:
  void AllDone() override { ++allDone; }
  int allDone = 0;
};

class ZEngineTests : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    // The last yield tick is static and outlives a test. Setting it to the driven clock's start
    // makes elapsed time begin at 0 instead of at whatever an earlier test left.
    ZScannerProgress::SetLastYieldTick(1000);
    Guard::sDestroyed = 0;
    TestScanner::sDeleted = 0;
  }
  void TearDown() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
  static void RunOthers() {
    // Goes on until no other thread is ready to run. Workers that sleep, wait or are suspended let
    // it end, but one that stays ready for ever would keep it looping.
    while (LThread::Yield()) {
    }
  }
  // Adds and starts a worker owned by the engine.
  static TestScanner* Add(ZEngine& engine, std::function<OSStatus(TestScanner&)> body,
                          ZScannerProgress* progress = nullptr, UInt32 id = 0) {
    // The engine deletes the scanner along with itself, so the returned pointer is good while the
    // engine lives. After RemoveScanner the caller has to delete it.
    TestScanner* s = new TestScanner(&engine, std::move(body), id, progress);
    EXPECT_EQ(engine.AddScanner(s, 1, 2), noErr);
    EXPECT_EQ(engine.ResumeScanner(s), noErr);
    return s;
  }
};

TEST_F(ZEngineTests, MessageBoardOnTheMainThread) {
  ZEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  UInt32 v = 0;
  EXPECT_EQ(engine.WaitMessage('none', &v, 0), kEngineNoMessage) << "time-out 0 answers at once";
  EXPECT_EQ(TickCount(), 1000u);
  EXPECT_EQ(engine.PostMessage('k', 5), noErr) << "nobody waits: stored";
  // Found on the board without queuing: the main thread alone would
  // otherwise have nobody to wake it.
  EXPECT_EQ(engine.WaitMessage('k', &v, kEngineWaitForever), noErr);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(engine.PostMessage('k', 6), noErr);
  EXPECT_EQ(engine.WaitMessage('k', &v, 0), noErr);
  EXPECT_EQ(v, 6u) << "a second post overwrites";
  EXPECT_EQ(engine.RemoveMessage('k'), noErr);
  // Removing a key that is no longer on the board is not an error.
  EXPECT_EQ(engine.RemoveMessage('k'), noErr);
  // A timed wait sleeps its ticks out; a wait without limit with nobody
  // who could post is an error, not a hang.
  EXPECT_EQ(engine.WaitMessage('k', &v, 30), kEngineNoMessage);
  EXPECT_EQ(TickCount(), 1030u);
  EXPECT_EQ(engine.WaitMessage('k', &v, kEngineWaitForever), errBadThreadState);
  EXPECT_EQ(engine.StopAll(), noErr);
  // The stop outranks the time-out: a wait of 0 now answers userCanceledErr, where before it gave
  // kEngineNoMessage.
  EXPECT_EQ(engine.WaitMessage('k', &v, 0), userCanceledErr);
  EXPECT_EQ(engine.PostMessage('k', 1), userCanceledErr);
  ASSERT_EQ(engine.Start(), noErr) << "a new start clears the stop";
  EXPECT_EQ(engine.PostMessage('k', 1), noErr);
}

TEST_F(ZEngineTests, SleepTimeAndQuantumFollowTheLiveEngines) {
  // A nonzero value to recognise later: the sleep time is 0 while at least one engine lives, and 6
  // must come back when the last one goes. The engines are on the heap so that the test decides
  // when each is deleted.
  SetApplicationSleepTime(6);
  auto* first = new ZEngine;
  auto* second = new ZEngine;
  ASSERT_EQ(first->Start(), noErr);
  ASSERT_EQ(second->Start(), noErr);
  ASSERT_NE(ZYieldAttachment::Existing(), nullptr);
  EXPECT_EQ(GetApplicationSleepTime(), 0u);
  EXPECT_EQ(ZYieldAttachment::Existing()->GetQuantum(), 90);
  delete first;
  EXPECT_EQ(GetApplicationSleepTime(), 0u);
  delete second;
  EXPECT_EQ(GetApplicationSleepTime(), 6u);
  // The yield attachment itself outlives the engines; its quantum goes from 90 back to -1.
  EXPECT_EQ(ZYieldAttachment::Existing()->GetQuantum(), -1);
}

TEST_F(ZEngineTests, WorkersWaitPostTimeOutAndStop) {
  ZEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  struct Answer {
    OSErr err;
    UInt32 value;
    UInt32 tick;
  };
  // Each error starts at 1, so a slot whose wait never returned does not look like success.
  std::vector<Answer> answers(4, Answer{1, 0, 0});
  auto waiter = [&answers](int slot, UInt32 key, SInt32 timeout) {
    // The slot, key and time-out are copied because the outer lambda's parameters are gone by the
    // time the worker runs; the answers are shared by reference.
    return [&answers, slot, key, timeout](TestScanner& s) -> OSStatus {
      UInt32 v = 0;
      OSErr err = s.GetEngine()->WaitMessage(key, &v, timeout);
      answers[size_t(slot)] = {err, v, TickCount()};
      return err;
    };
  };
  TestScanner* forever = Add(engine, waiter(0, 'a', kEngineWaitForever));
  TestScanner* timed = Add(engine, waiter(1, 'b', 20));
  TestScanner* stopped = Add(engine, waiter(2, 'c', kEngineWaitForever));
  // Lets all three workers reach their waits at tick 1000, so the post below wakes a waiting
  // thread rather than just storing a value.
  RunOthers();
  EXPECT_EQ(engine.PostMessage('a', 42), noErr);
  RunOthers();
  // Moves the clock from 1000 to 1025, past the timed worker's limit at 1020.
  LThread::GetCurrentThread()->SleepTicks(25);
  // The main thread waits too; a worker stops the engine meanwhile.
  Add(engine, [](TestScanner& s) -> OSStatus {
    // Sleeps from 1025 to 1030, by which time the main thread is in its wait for 'd'. The stop
    // therefore ends that wait at 1030, long before its own limit at 1125.
    LThread::GetCurrentThread()->SleepTicks(5);
    return s.GetEngine()->StopAll();
  });
  UInt32 v = 0;
  answers[3].err = engine.WaitMessage('d', &v, 100);
  answers[3].tick = TickCount();
  RunOthers();
  EXPECT_EQ(answers[0].err, noErr);
  EXPECT_EQ(answers[0].value, 42u);
  EXPECT_EQ(answers[0].tick, 1000u);
  EXPECT_EQ(answers[1].err, kEngineNoMessage);
  EXPECT_EQ(answers[1].tick, 1020u);
  EXPECT_EQ(answers[2].err, userCanceledErr) << "a worker queued before the stop";
  EXPECT_EQ(answers[3].err, userCanceledErr) << "the main thread queued before the stop";
  EXPECT_EQ(answers[3].tick, 1030u);
  EXPECT_EQ(forever->doneStatus, noErr);
  EXPECT_EQ(timed->doneStatus, kEngineNoMessage);
  EXPECT_EQ(stopped->doneStatus, userCanceledErr);
  EXPECT_EQ(engine.PostMessage('a', 1), userCanceledErr);
}

TEST_F(ZEngineTests, ExceptionsInAWorkerBecomeItsStatus) {
  struct Case {
    const char* name;
    std::function<OSStatus()> scan;
    OSStatus want;
  };
  std::vector<Case> cases = {
      {"status", [] { return OSStatus(7); }, 7},
      {"class library exception", []() -> OSStatus { throw ToolboxException(-36); }, -36},
      {"four-character code", []() -> OSStatus { throw ToolboxException('nilP'); }, 'nilP'},
      {"out of memory", []() -> OSStatus { throw std::bad_alloc(); }, memFullErr},
      {"no code", []() -> OSStatus { throw 3; }, kEngineExceptionWithoutCode},
  };
  for (const Case& c : cases) {
    // With no older memory error left behind, memFullErr in the bad_alloc case has to come from
    // the exception itself.
    DisposePtr(NewPtr(1));  // the Memory Manager's last error is noErr
    CountingEngine engine;
    ASSERT_EQ(engine.Start(), noErr);
    TestScanner* s = Add(engine, [&c](TestScanner&) {
      Guard g;
      return c.scan();
    });
    // Resetting after Add works because resuming only makes the worker ready; its Guard is not
    // created until RunOthers gives it a turn.
    Guard::sDestroyed = 0;
    RunOthers();
    EXPECT_EQ(s->doneCount, 1) << c.name;
    EXPECT_EQ(s->doneStatus, c.want) << c.name;
    EXPECT_EQ(Guard::sDestroyed, 1) << c.name;
    // A worker that ends by an exception counts as finished too, so the engine still reports that
    // all are done.
    EXPECT_EQ(engine.allDone, 1) << c.name;
  }
}

TEST_F(ZEngineTests, DeletingTheEngineUnwindsEveryWorkerOnce) {
  auto* engine = new ZEngine;
  ASSERT_EQ(engine->Start(), noErr);
  std::vector<TestProgress*> progress;
  // Builds one worker per way of being blocked. The failure after the block is reached only if the
  // blocking call returns normally instead of unwinding the stack.
  auto add = [&](std::function<void(TestScanner&)> block, bool resume) {
    progress.push_back(new TestProgress(10, 5));
    auto* s = new TestScanner(
        engine,
        [block](TestScanner& s) -> OSStatus {
          Guard g;
          block(s);
          ADD_FAILURE() << "ran on after its engine was deleted";
          return noErr;
        },
        0, progress.back());
    EXPECT_EQ(engine->AddScanner(s, 0, 0), noErr);
    if (resume) engine->ResumeScanner(s);
  };
  add([](TestScanner&) { LThread::GetCurrentThread()->SleepTicks(1000); }, true);
  add([](TestScanner& s) { s.GetEngine()->WaitMessage('x', nullptr, kEngineWaitForever); }, true);
  add([](TestScanner&) { LThread::GetCurrentThread()->Suspend(); }, true);
  add([](TestScanner&) {}, false);  // never started
  RunOthers();
  delete engine;
  // The fourth worker never ran, so it has no Guard to destroy, yet its scanner is deleted and its
  // progress finished like the others.
  EXPECT_EQ(Guard::sDestroyed, 3) << "the three started workers' stacks";
  EXPECT_EQ(TestScanner::sDeleted, 4);
  for (TestProgress* p : progress) {
    EXPECT_EQ(p->finished, 1);
    // The engine does not delete progress objects; they stay with the test, which frees them after
    // the engine is gone.
    delete p;
  }
}

TEST_F(ZEngineTests, AllDoneOnceWhenEveryWorkerEndsOnItsOwn) {
  CountingEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  for (int i = 0; i < 3; ++i) {
    Add(engine, [i](TestScanner& s) -> OSStatus {
      // The sleeps are 15, 10 and 5 ticks, so the workers end in the reverse of the order they
      // were added, and the all-done call must wait for the first one.
      LThread::GetCurrentThread()->SleepTicks(UInt32(5 * (3 - i)));
      return s.GetEngine()->PostMessage(UInt32(i), 1);
    });
  }
  LThread::GetCurrentThread()->SleepTicks(100);
  EXPECT_EQ(engine.allDone, 1);
  EXPECT_EQ(engine.CountScanners(), 3u) << "records stay; only their threads go";
}

TEST_F(ZEngineTests, StopAndLookUpWorkers) {
  ZEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  // With a yield interval of 0, Check gives up the processor even though no tick passes in this
  // loop. Otherwise the busy worker would never let the main thread go on.
  TestProgress* progress = new TestProgress(0, 0);
  OSErr checked = 1;
  // With a progress: cancelled, it sees -128 at its next check.
  TestScanner* busy = Add(
      engine,
      [&checked](TestScanner& s) -> OSStatus {
        while ((checked = s.GetProgress()->Check()) == noErr) {
        }
        return checked;
      },
      progress, 7);
  // Without one and not waiting: its thread is deleted.
  TestScanner* idle = Add(engine, [](TestScanner&) -> OSStatus {
    Guard g;
    LThread::GetCurrentThread()->Suspend();
    return noErr;
  });
  OSErr selfStop = 1;
  TestScanner* self = Add(engine, [&selfStop](TestScanner& s) -> OSStatus {
    // A worker stopping itself is not deleted while it runs: the call returns userCanceledErr and
    // the worker ends by returning it.
    selfStop = s.GetEngine()->StopScanner(&s);
    return selfStop;
  });
  EXPECT_EQ(engine.FindScannerByID(7), busy);
  EXPECT_EQ(engine.FindScannerByID(8), nullptr);
  // The busy worker never blocks: a few turns each, not until idle.
  for (int i = 0; i < 4; ++i) LThread::Yield();
  EXPECT_EQ(selfStop, userCanceledErr);
  EXPECT_EQ(engine.StopScanner(idle), noErr);
  // The idle worker's stack is already unwound when StopScanner returns, with no yield in between.
  EXPECT_EQ(Guard::sDestroyed, 1);
  EXPECT_EQ(idle->doneCount, 0) << "deleted, not finished";
  // This only marks the progress as cancelled. The worker needs another turn to see it in Check,
  // and since it then ends, RunOthers can finish.
  EXPECT_EQ(engine.StopScanner(busy), noErr);
  RunOthers();
  EXPECT_EQ(checked, userCanceledErr);
  EXPECT_EQ(busy->doneStatus, userCanceledErr);
  EXPECT_EQ(self->doneStatus, userCanceledErr);
  // A worker the engine does not know.
  TestScanner stranger(&engine, [](TestScanner&) { return OSStatus(0); });
  // Resuming is the one call here that reports an unknown worker; the others accept it quietly and
  // change nothing.
  EXPECT_EQ(engine.ResumeScanner(&stranger), -1);
  EXPECT_EQ(engine.StopScanner(&stranger), noErr);
  EXPECT_EQ(engine.SuspendScanner(&stranger), noErr);
  EXPECT_EQ(engine.YieldToScanner(&stranger), noErr);
  EXPECT_EQ(engine.LookUpScanner(&stranger), noErr);
  EXPECT_EQ(engine.RemoveScanner(&stranger), noErr);
  EXPECT_EQ(engine.CountScanners(), 3u);
  EXPECT_EQ(engine.RemoveScanner(idle), noErr);
  EXPECT_EQ(engine.CountScanners(), 2u);
  delete idle;
  delete progress;
}

TEST_F(ZEngineTests, ProgressCheckYieldsOnItsIntervalsAndOnInput) {
  enum Input { kNone, kKey, kMouse };
  struct Case {
    UInt32 yieldInterval;
    SInt32 inputInterval;
    UInt32 elapsed;
    Input input;
    bool yields;
  };
  // Reaching the yield interval yields with or without input. Below it, a waiting event counts
  // once the input interval has passed: at 7 ticks with intervals 10 and 5 a key makes Check
  // yield, at 3 ticks it does not. An input interval of -1 looks for events even at 0 ticks.
  const Case cases[] = {
      {10, 5, 3, kNone, false}, {10, 5, 3, kKey, false},   {10, 5, 7, kNone, false},
      {10, 5, 7, kKey, true},   {10, 5, 10, kNone, true},  {10, -1, 0, kKey, true},
      {10, -1, 0, kMouse, true}, {10, -1, 0, kNone, false},
  };
  for (const Case& c : cases) {
    ResetEventQueue();
    ZScannerProgress::SetLastYieldTick(1000);
    SetDrivenTicks(1000 + c.elapsed);
    if (c.input == kKey) PostKeyDown('a', 0);
    if (c.input == kMouse) PostMouseDown(Point{10, 10});
    TestProgress progress(c.yieldInterval, c.inputInterval);
    int mainTurns = 0;
    bool yielded = false, done = false;
    LThread* worker = new FuncWorker([&] {
      // The main thread raises mainTurns each time it gets control back, so a different value
      // after Check means the worker gave way inside it. If Check returns without yielding, both
      // readings are equal.
      int before = mainTurns;
      EXPECT_EQ(progress.Check(), noErr);
      yielded = mainTurns != before;
      done = true;
    });
    worker->Resume();
    while (!done) {
      LThread::Yield();
      ++mainTurns;
    }
    EXPECT_EQ(yielded, c.yields) << "interval " << c.yieldInterval << " input " << c.inputInterval << " elapsed "
                                 << c.elapsed << " event " << c.input;
  }
  TestProgress cancelled(10, 5);
  cancelled.Cancel();
  EXPECT_EQ(cancelled.Check(), userCanceledErr);
}

TEST_F(ZEngineTests, SuspendAllAndYieldToAWorker) {
  ZEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  std::vector<int> log;
  TestScanner* w[3];
  for (int i = 0; i < 3; ++i) {
    w[i] = Add(engine, [&log, i](TestScanner&) -> OSStatus {
      for (int turn = 0; turn < 2; ++turn) {
        log.push_back(i);
        LThread::Yield();
      }
      return noErr;
    });
  }
  // Worker 2 logs once and yields back before 0 and 1 have had a turn, which is why the log holds
  // just 2 after the suspension.
  EXPECT_EQ(engine.YieldToScanner(w[2]), noErr);  // the given one first
  EXPECT_EQ(engine.SuspendAll(), noErr);
  RunOthers();
  EXPECT_EQ(log, (std::vector<int>{2})) << "nobody runs while all are suspended";
  EXPECT_EQ(engine.ResumeScanner(w[1]), noErr);
  // With a null scanner the turn goes to whichever worker is ready, here only worker 1.
  EXPECT_EQ(engine.YieldToScanner(nullptr), noErr);
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  EXPECT_EQ(engine.ResumeScanner(w[0]), noErr);
  EXPECT_EQ(engine.ResumeScanner(w[2]), noErr);
  RunOthers();
  // Three workers log two turns each. Only the total is checked, as the order of the remaining
  // four entries is not fixed by this test.
  EXPECT_EQ(log.size(), 6u);
}

// A small application on the class library's event loop: each pass takes
// an event when one is there; the engine's yield attachment, attached to
// the application, gives the workers time on the passes without one. Time
// moves one tick a pass.
TEST_F(ZEngineTests, TwoWorkersOnTheEventLoopGiveWayToTheUser) {
  std::vector<std::string> log;
  struct App : LApplication {
    explicit App(std::vector<std::string>& log) : fLog(log) {}
    void EventKeyDown(const EventRecord&) override { fLog.push_back("main: key handled"); }
    std::vector<std::string>& fLog;
  } app(log);
  CountingEngine engine;
  ASSERT_EQ(engine.Start(), noErr);
  ASSERT_NE(ZYieldAttachment::Existing(), nullptr);
  EXPECT_EQ(ZYieldAttachment::Existing()->GetOwnerHost(), &app) << "the engine's yield runs on the application";
  // An interval of 0 makes each Check yield, so the main loop gets a pass between the steps of the
  // exchange.
  TestProgress progressA(0, -1), progressB(0, -1);
  Add(
      engine,
      [&log](TestScanner& s) -> OSStatus {
        ZEngine* e = s.GetEngine();
        // A posts 10 under key 101 and waits on 201; B reads 10 and answers 11 there. The next
        // rounds use keys 102 and 202, then 103 and 203, giving 20 and 21, then 30 and 31.
        for (UInt32 i = 1; i <= 3; ++i) {
          EXPECT_EQ(e->PostMessage(100 + i, i * 10), noErr);
          UInt32 v = 0;
          EXPECT_EQ(e->WaitMessage(200 + i, &v, kEngineWaitForever), noErr);
          log.push_back("A got " + std::to_string(v));
          EXPECT_EQ(s.GetProgress()->Check(), noErr);
        }
        PostKeyDown('k', 40);  // the user types meanwhile
        log.push_back("A: key typed");
        // The key is queued before this yield, so the application must handle it before A
        // continues; the expected log puts the main entry between A's two.
        EXPECT_EQ(s.GetProgress()->Check(), noErr);
        log.push_back("A: back");
        UInt32 v = 0;
        // Nobody posts 999, so the wait ends by its time-out of 10 ticks while the main loop keeps
        // passing.
        OSErr err = e->WaitMessage(999, &v, 10);
        log.push_back("A: lone wait " + std::to_string(err));
        return noErr;
      },
      &progressA);
  Add(
      engine,
      [&log](TestScanner& s) -> OSStatus {
        ZEngine* e = s.GetEngine();
        for (UInt32 i = 1; i <= 3; ++i) {
          UInt32 v = 0;
          EXPECT_EQ(e->WaitMessage(100 + i, &v, 30), noErr);
          log.push_back("B got " + std::to_string(v));
          EXPECT_EQ(e->PostMessage(200 + i, v + 1), noErr);
          EXPECT_EQ(s.GetProgress()->Check(), noErr);
        }
        return noErr;
      },
      &progressB);
  ASSERT_EQ(GetApplicationSleepTime(), 0u);
  int passes = 0;
  // The limit on passes turns a stuck worker into a failed check instead of an endless loop.
  for (; engine.allDone == 0 && passes < 1000; ++passes) {
    app.ProcessNextEvent();
    AdvanceTicks(1);
  }
  EXPECT_LT(passes, 1000);
  EXPECT_EQ(log, (std::vector<std::string>{"B got 10", "A got 11", "B got 20", "A got 21", "B got 30", "A got 31",
                                           "A: key typed", "main: key handled", "A: back",
                                           "A: lone wait " + std::to_string(kEngineNoMessage)}));
}

}  // namespace
