/*
 * Runs scanners on cooperative threads and lets those threads exchange messages by key. Start must
 * come before AddScanner, which makes one thread per scanner; when a thread ends, ScannerFinished
 * clears it from its record, and the last one leads to AllDone. WaitMessage puts a record from the
 * waiting thread's stack on fWaitQueue, where PostMessage and the stop calls find it. Engines
 * share a process-wide list, by which the last one destroyed sets the sleep time and yield quantum
 * back.
 */
#include "foundation/ui/ZEngine.h"

#include "foundation/ui/ZEngineThread.h"
#include "foundation/ZGenericPtrArray.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ui/ZScanner.h"
#include "foundation/ui/ZScannerProgress.h"
#include "foundation/ui/ZYieldAttachment.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LThread.h"

namespace {

// Every live engine; made once and kept for the life of the process.
ZGenericPtrArray<ZEngine*>* gEngines = nullptr;

constexpr UInt32 kBusySleepTime = 0;
constexpr UInt32 kIdleSleepTime = 6;
constexpr SInt32 kEngineQuantum = 90;

// Valid only while the queue link is the first member of EngineWaiter, so that both have the same
// address.
EngineWaiter* AsWaiter(QElemPtr e) { return reinterpret_cast<EngineWaiter*>(e); }

}  // namespace

ZEngine::ZEngine() {}

// The engine owns the scanners still listed. Each thread goes before its scanner, because a thread
// being unwound may still use it.
ZEngine::~ZEngine() {
  if (fScanners != nullptr) {
    for (UInt32 i = 0; i < fScanners->GetCount(); ++i) {
      // Deleting a thread unwinds it and reports back (ScannerFinished),
      // which changes the record: read it again afterwards.
      if (ZEngineThread* thread = fScanners->ItemPtr(i)->thread) thread->DeleteThread();
      if (i < fScanners->GetCount()) delete fScanners->ItemPtr(i)->scanner;
    }
    delete fScanners;
    fScanners = nullptr;
  }
  delete fMessages;
  fMessages = nullptr;
  if (gEngines != nullptr) {
    SInt32 index = gEngines->IndexOfValue(this);
    if (index >= 0) {
      gEngines->RemoveAt(UInt32(index));
      // Sleep time and quantum belong to the whole application, so they are reset only when no
      // other engine is left. The emptied list itself is kept for the next Start.
      if (gEngines->GetCount() == 0) {
        SetApplicationSleepTime(kIdleSleepTime);
        if (ZYieldAttachment* y = ZYieldAttachment::Existing()) y->SetQuantum(-1);
      }
    }
  }
}

// May be called again, for example after StopAll: it clears the stopping flag, does not list the
// engine twice and keeps an existing scanner list.
OSErr ZEngine::Start() {
  fStopping = false;
  LThread::GetMainThread();
  OSErr err = noErr;
  if (gEngines == nullptr) {
    err = ZGenericPtrArray<ZEngine*>::Create(1, 0, &gEngines);
    if (err != noErr) return err;
  }
  ZYieldAttachment* yield = ZYieldAttachment::Get();
  if (gEngines->IndexOfValue(this) < 0) {
    err = gEngines->AppendValue(this);
    if (err != noErr) return err;
  }
  if (fScanners == nullptr) {
    err = ZGenericArray<ScannerListRec>::Create(4, 6, &fScanners);
    if (err != noErr) return err;
  }
  SetApplicationSleepTime(kBusySleepTime);
  yield->SetQuantum(kEngineQuantum);
  return noErr;
}

SInt32 ZEngine::IndexOf(ZScanner* scanner) const {
  if (fScanners == nullptr || scanner == nullptr) return -1;
  for (UInt32 i = 0; i < fScanners->GetCount(); ++i) {
    if (fScanners->ItemPtr(i)->scanner == scanner) return SInt32(i);
  }
  return -1;
}

EngineWaiter* ZEngine::FindWaiter(const LThread* thread) {
  for (QElemPtr e = fWaitQueue.qHead; e != nullptr; e = e->qLink) {
    if (AsWaiter(e)->thread == thread) return AsWaiter(e);
  }
  return nullptr;
}

// A waiter is either suspended without limit or asleep for a time. Both calls are made so that the
// caller need not know which.
void ZEngine::Release(LThread* thread) {
  thread->Resume();
  thread->Wake();
}

UInt32 ZEngine::CountScanners() const { return fScanners == nullptr ? 0 : fScanners->GetCount(); }

OSErr ZEngine::SuspendAll() {
  if (fScanners == nullptr) return noErr;
  // The calling worker, when it is one, last: its suspend switches away.
  LThread* self = LThread::GetCurrentThread();
  bool suspendSelf = false;
  for (UInt32 i = 0; i < fScanners->GetCount(); ++i) {
    ZEngineThread* thread = fScanners->ItemPtr(i)->thread;
    if (thread == nullptr) continue;
    if (thread == self) {
      suspendSelf = true;
    } else {
      thread->Suspend();
    }
  }
  // When the caller is a worker, this returns only after some other thread has resumed it.
  if (suspendSelf) self->Suspend();
  return noErr;
}

OSErr ZEngine::StopAll() {
  // Set before anything is woken, so a thread that runs during the stop gets userCanceledErr from
  // WaitMessage and PostMessage instead of waiting anew.
  fStopping = true;
  for (QElemPtr e = fWaitQueue.qHead; e != nullptr; e = e->qLink) AsWaiter(e)->key = kEngineStoppedKey;
  OSErr first = noErr;
  bool stoppedSelf = false;
  for (UInt32 i = 0; fScanners != nullptr && i < fScanners->GetCount(); ++i) {
    OSErr err = StopScanner(fScanners->ItemPtr(i)->scanner);
    // This code means that the calling worker is itself among the scanners. It is only noted, so
    // that the rest are stopped as well, and returned at the end unless a real error came first.
    if (err == userCanceledErr) {
      stoppedSelf = true;
    } else if (err != noErr && first == noErr) {
      first = err;
    }
  }
  // Waiters that are not workers (the main thread) would sleep on for ever.
  while (fWaitQueue.qHead != nullptr) {
    EngineWaiter* w = AsWaiter(fWaitQueue.qHead);
    // Taken off before the release, so the loop ends without waiting for the thread to run. The
    // waiter's own Dequeue later finds nothing and does no harm.
    Dequeue(&w->link, &fWaitQueue);
    w->status = userCanceledErr;
    Release(w->thread);
  }
  if (first != noErr) return first;
  return stoppedSelf ? userCanceledErr : noErr;
}

// Exceptions from making the thread or the record become error codes and do not reach the caller.
OSErr ZEngine::AddScanner(ZScanner* scanner, UInt32 firstParameter, UInt32 secondParameter) {
  if (fScanners == nullptr) return paramErr;  // not started
  ZEngineThread* thread = nullptr;
  try {
    thread = new ZEngineThread(scanner);
    // The record holds the second parameter before the first.
    ScannerListRec rec = {scanner, 0, secondParameter, firstParameter, 0, thread};
    OSErr err = fScanners->Append(&rec);
    if (err != noErr) {
      // Not listed: its deletion must not report to the engine.
      thread->DeleteThread();
      return err;
    }
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  } catch (...) {
    return kEngineExceptionWithoutCode;
  }
  return noErr;
}

// Takes the scanner off the list without deleting it. An unknown scanner counts as removed
// already.
OSErr ZEngine::RemoveScanner(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  if (index < 0) return noErr;
  if (ZEngineThread* thread = fScanners->ItemPtr(UInt32(index))->thread) thread->DeleteThread();
  // Looked up again because deleting the thread calls back into the engine, and the list may have
  // changed meanwhile.
  index = IndexOf(scanner);
  if (index >= 0) fScanners->RemoveAt(UInt32(index));
  return noErr;
}

// The record stays with a null thread, so FindScannerByID still finds a finished scanner. A second
// report for the same scanner stops at that null and cannot lead to AllDone again.
void ZEngine::ScannerFinished(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  if (index < 0) return;
  ScannerListRec* rec = fScanners->ItemPtr(UInt32(index));
  if (rec->thread == nullptr) return;
  // The waiter lies on the ending thread's stack and must leave the queue before that stack goes.
  if (EngineWaiter* w = FindWaiter(rec->thread)) Dequeue(&w->link, &fWaitQueue);
  rec->thread = nullptr;
  for (UInt32 i = 0; i < fScanners->GetCount(); ++i) {
    if (fScanners->ItemPtr(i)->thread != nullptr) return;
  }
  AllDone();
}

// A stored message is read but not used up: later callers get it too, until RemoveMessage. A
// time-out of 0 or less only looks and never blocks. outValue is written on success only.
OSErr ZEngine::WaitMessage(UInt32 key, UInt32* outValue, SInt32 timeout) {
  if (fStopping) return userCanceledErr;
  if (fMessages != nullptr) {
    for (UInt32 i = 0; i < fMessages->GetCount(); ++i) {
      const ScannerMessage* m = fMessages->ItemPtr(i);
      if (m->key != key) continue;
      if (outValue != nullptr) *outValue = m->value;
      return noErr;
    }
  }
  if (timeout <= 0) return kEngineNoMessage;
  LThread* self = LThread::GetCurrentThread();
  // Starts as "no message", so a sleep that simply runs out returns the right code without further
  // tests.
  EngineWaiter waiter = {{}, self, key, 0, kEngineNoMessage};
  Enqueue(&waiter.link, &fWaitQueue);
  // Off the queue however the wait ends, the thread's deletion included.
  struct Unqueue {
    EngineWaiter& w;
    QHdr& q;
    ~Unqueue() { Dequeue(&w.link, &q); }
  } unqueue{waiter, fWaitQueue};
  try {
    if (timeout == kEngineWaitForever) {
      self->Suspend();
    } else {
      self->SleepTicks(UInt32(timeout));
    }
  } catch (const ToolboxException& e) {
    // Nobody left who could post: an error, not a hang.
    if (waiter.status == kEngineNoMessage) return ExceptionToOSErr(e.GetErrorCode());
  }
  // Taken from the waiter, not from the list, since the message may be gone by the time this
  // thread runs.
  if (waiter.status == noErr && outValue != nullptr) *outValue = waiter.value;
  return OSErr(waiter.status);
}

// One record per key: a new value replaces the old. Waiters stay queued until they run, so if 1
// and then 2 are posted under a key before its waiter runs, the waiter returns 2.
OSErr ZEngine::PostMessage(UInt32 key, UInt32 value) {
  if (fStopping) return userCanceledErr;
  bool stored = false;
  if (fMessages != nullptr) {
    for (UInt32 i = 0; i < fMessages->GetCount() && !stored; ++i) {
      ScannerMessage* m = fMessages->ItemPtr(i);
      if (m->key == key) {
        m->value = value;
        stored = true;
      }
    }
  }
  if (!stored) {
    if (fMessages == nullptr) {
      OSErr err = ZGenericArray<ScannerMessage>::Create(4, 6, &fMessages);
      if (err != noErr) return err;
    }
    ScannerMessage m = {key, value};
    OSErr err = fMessages->Append(&m);
    if (err != noErr) return err;
  }
  for (QElemPtr e = fWaitQueue.qHead; e != nullptr; e = e->qLink) {
    EngineWaiter* w = AsWaiter(e);
    if (w->key != key) continue;
    w->value = value;
    w->status = noErr;
    Release(w->thread);
  }
  return noErr;
}

OSErr ZEngine::RemoveMessage(UInt32 key) {
  if (fMessages == nullptr) return noErr;
  for (UInt32 i = 0; i < fMessages->GetCount(); ++i) {
    if (fMessages->ItemPtr(i)->key == key) {
      fMessages->RemoveAt(i);
      break;
    }
  }
  // The empty list is given back; the next PostMessage makes another.
  if (fMessages->GetCount() == 0) {
    delete fMessages;
    fMessages = nullptr;
  }
  return noErr;
}

void ZEngine::AllDone() {}

// Unlike suspending or stopping, resuming an unknown scanner is an error (-1). A finished one has
// no thread and gives noErr.
OSErr ZEngine::ResumeScanner(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  if (index < 0) return -1;
  if (ZEngineThread* thread = fScanners->ItemPtr(UInt32(index))->thread) thread->Resume();
  return noErr;
}

OSErr ZEngine::SuspendScanner(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  if (index < 0) return noErr;
  if (ZEngineThread* thread = fScanners->ItemPtr(UInt32(index))->thread) thread->Suspend();
  return noErr;
}

// Cancels the progress first, then chooses by the worker's state. A waiting worker is woken with
// userCanceledErr, one without a progress is deleted, and a running one with a progress is left to
// end by itself.
OSErr ZEngine::StopScanner(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  if (index < 0) return noErr;
  ZScannerProgress* progress = scanner->GetProgress();
  if (progress != nullptr) progress->Cancel();
  ZEngineThread* thread = fScanners->ItemPtr(UInt32(index))->thread;
  if (thread == nullptr) return noErr;
  // The calling worker is not deleted under its own feet: it gets userCanceledErr and has to
  // return by itself.
  if (thread == LThread::GetCurrentThread()) return userCanceledErr;
  if (EngineWaiter* w = FindWaiter(thread)) {
    Dequeue(&w->link, &fWaitQueue);
    w->status = userCanceledErr;
    Release(thread);
  } else if (progress == nullptr) {
    thread->DeleteThread();
  }
  return noErr;
}

OSErr ZEngine::YieldToScanner(ZScanner* scanner) {
  SInt32 index = IndexOf(scanner);
  // For an unknown or finished scanner the yield names no particular thread.
  LThread::Yield(index < 0 ? nullptr : fScanners->ItemPtr(UInt32(index))->thread);
  return noErr;
}

ZScanner* ZEngine::FindScannerByID(UInt32 id) {
  for (UInt32 i = 0; fScanners != nullptr && i < fScanners->GetCount(); ++i) {
    if (fScanners->ItemPtr(i)->scanner->GetID() == id) return fScanners->ItemPtr(i)->scanner;
  }
  return nullptr;
}

OSErr ZEngine::LookUpScanner(ZScanner* scanner) {
  (void)IndexOf(scanner);
  return noErr;
}
