// A cooperative worker engine: workers (ZScanner.h), each on its own thread
// (ZEngineThread.h), hand each other 32-bit values through a keyed message
// board, waiting for a key with a time-out, and are stopped with -128.
//
// Only one thread runs at a time and switches happen only where a thread
// yields, suspends, sleeps or waits, so the board, the list and the wait
// queue take no locks. While an engine exists the application's event loop
// does not sleep and the yield attachment (ZYieldAttachment.h) gives the
// workers up to 90 ticks of every idle pass.
#pragma once

#include "foundation/ZGenericArray.h"
#include "platform/toolbox/OSQueues.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZScanner;
class ZEngineThread;
class LThread;

enum : OSErr {
  kEngineNoMessage = 25451,             // nothing under that key (also after a time-out)
  kEngineExceptionWithoutCode = 25432,  // adding a worker failed without an error code
};
constexpr UInt32 kEngineStoppedKey = 0xDEADBABE;  // a waiter's key once the engine stops
constexpr SInt32 kEngineWaitForever = 0x7FFFFFFF;

struct ScannerListRec {
  ZScanner* scanner;
  UInt32 reserved1;  // 0
  UInt32 secondParameter;
  UInt32 firstParameter;
  UInt32 reserved2;  // 0
  ZEngineThread* thread;  // null once the worker has finished
};

struct ScannerMessage {
  UInt32 key;
  UInt32 value;
};

// A waiting thread's record: on its stack, linked into the wait queue.
struct EngineWaiter {
  QElem link;
  LThread* thread;
  UInt32 key;
  UInt32 value;
  SInt32 status;
};

class ZEngine {
 public:
  ZEngine();
  ZEngine(const ZEngine&) = delete;
  ZEngine& operator=(const ZEngine&) = delete;
  // Deletes every worker's thread (unwinding it where it waits) and worker;
  // the last engine gone puts the event loop's sleep time back to 6 ticks
  // and the yield quantum to -1.
  virtual ~ZEngine();
  virtual OSErr Start();
  virtual OSErr SuspendAll();
  // No wait or post succeeds afterwards; every waiter wakes with -128.
  virtual OSErr StopAll();
  // The worker's thread is created suspended: ResumeScanner starts it.
  virtual OSErr AddScanner(ZScanner* scanner, UInt32 firstParameter, UInt32 secondParameter);
  virtual OSErr RemoveScanner(ZScanner* scanner);
  // Called as a worker's thread is deleted.
  virtual void ScannerFinished(ZScanner* scanner);
  // Time-out in ticks: 0 does not wait, kEngineWaitForever waits without limit.
  virtual OSErr WaitMessage(UInt32 key, UInt32* outValue, SInt32 timeout);
  virtual OSErr PostMessage(UInt32 key, UInt32 value);
  virtual OSErr RemoveMessage(UInt32 key);
  // When the last worker has finished; nothing here.
  virtual void AllDone();

  // -1 for a worker not in the list.
  OSErr ResumeScanner(ZScanner* scanner);
  OSErr SuspendScanner(ZScanner* scanner);
  // 0, or -128 when the worker is the calling thread.
  OSErr StopScanner(ZScanner* scanner);
  // To the worker's thread; to any thread for null or an unknown worker.
  OSErr YieldToScanner(ZScanner* scanner);
  ZScanner* FindScannerByID(UInt32 id);
  // Looks the worker up; 0 either way.
  OSErr LookUpScanner(ZScanner* scanner);

  UInt32 CountScanners() const;
  bool IsStopping() const { return fStopping; }

 private:
  SInt32 IndexOf(ZScanner* scanner) const;
  EngineWaiter* FindWaiter(const LThread* thread);
  static void Release(LThread* thread);

  ZGenericArray<ScannerListRec>* fScanners = nullptr;
  ZGenericArray<ScannerMessage>* fMessages = nullptr;
  QHdr fWaitQueue = {};
  bool fStopping = false;
};
