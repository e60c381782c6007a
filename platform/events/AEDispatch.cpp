// Handler tables, dispatch, suspended events and sending.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/events/AEStore.h"
#include "platform/events/AETransportHook.h"
#include "platform/events/Events.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/Clock.h"

namespace {

// Finds and runs the handlers for Apple events and sees each event through to the end of its
// reply. AESend sorts by address: events to this process are duplicated and go to
// StandardDispatch, system ones are dealt with here, and the rest go to gTransport. RunHandler
// keeps a Frame on gFrames while a handler runs; AESuspendTheCurrentEvent copies it to gSuspended,
// and AEResumeTheCurrentEvent takes it out again. Finish then releases or hands over event and
// reply according to their origin. The tables are plain globals without a lock, so calls must not
// overlap on two threads.
struct HandlerEntry {
  AEEventClass cls;
  AEEventID id;
  AEEventHandlerUPP handler;
  SRefCon refcon;
  bool sys;
};

std::vector<HandlerEntry>& Handlers() {
  static auto* table = new std::vector<HandlerEntry>;
  return *table;
}

HandlerEntry* FindExact(AEEventClass cls, AEEventID id, bool sys) {
  for (HandlerEntry& e : Handlers())
    if (e.cls == cls && e.id == id && e.sys == sys) return &e;
  return nullptr;
}

// All four forms are tried among the application's handlers before a system one, so an application
// handler for wildcard class and ID wins over an exact system handler. Within a table, a class
// with any ID comes before any class with the ID.
const HandlerEntry* FindHandler(AEEventClass cls, AEEventID id) {
  for (bool sys : {false, true}) {
    const std::pair<AEEventClass, AEEventID> keys[] = {
        {cls, id}, {cls, typeWildCard}, {typeWildCard, id}, {typeWildCard, typeWildCard}};
    for (const auto& k : keys)
      if (const HandlerEntry* e = FindExact(k.first, k.second, sys)) return e;
  }
  return nullptr;
}

// A self-send that waits for the reply of an event its handler suspended.
struct Waiter {
  // Set by Finish; from then on the sender in SendToSelf owns the reply, the event and this
  // Waiter.
  bool done = false;
  bool gone = false;  // the sender stopped waiting
  // Tick count from which the time-out runs; AEResetTimer sets it anew.
  UInt32 start = 0;
};

// An event being handled, innermost last.
struct Frame {
  // Both descriptors share the handles of the originals, so a frame owns nothing and is matched by
  // dataHandle.
  AppleEvent event;
  AppleEvent reply;
  AEDispatchOrigin origin;
  bool suspended = false;
};

// Holds an event and reply between suspend and resume. waiter is set only for a self-send that
// waits for the reply.
struct Suspended {
  AppleEvent event;
  AppleEvent reply;
  AEDispatchOrigin origin;
  Waiter* waiter = nullptr;
};

std::vector<Frame> gFrames;
std::vector<Suspended> gSuspended;
AETransport gTransport{};
AERecorderProc gRecorder = nullptr;
void* gRecorderRefCon = nullptr;

Suspended* FindSuspended(Handle event) {
  for (Suspended& s : gSuspended)
    if (s.event.dataHandle == event) return &s;
  return nullptr;
}

// A missing attribute or one that cannot be coerced gives 0, so the lookup then finds only
// handlers installed with wildcards or 0.
OSType AttributeType(const AppleEvent* event, AEKeyword key) {
  OSType v = 0;
  if (AEGetAttributePtr(event, key, typeType, nullptr, &v, 4, nullptr) != noErr) return 0;
  return v;
}

bool HasParam(const AppleEvent* event, AEKeyword key) {
  DescType t;
  Size n;
  return AESizeOfParam(event, key, &t, &n) == noErr;
}

// A handler's error goes into the reply unless the handler put one there.
void NoteError(AppleEvent* reply, OSErr err) {
  // A reply of typeNull means that no reply is wanted, so there is nowhere to put the error.
  if (err == noErr || reply == nullptr || reply->descriptorType == typeNull) return;
  if (HasParam(reply, keyErrorNumber)) return;
  AEPutErrorNumber(reply, err);
}

OSErr RunHandler(const AppleEvent* event, AppleEvent* reply, AEDispatchOrigin origin, AEEventHandlerUPP handler,
                 SRefCon refcon, bool* suspended) {
  // The frame must be in place before the handler runs, since AESuspendTheCurrentEvent and
  // AEGetTheCurrentEvent look there. The flag is read through back() afterwards, because nested
  // dispatches may have moved the vector's storage.
  gFrames.push_back(Frame{*event, *reply, origin});
  OSErr err = handler ? handler(event, reply, refcon) : OSErr(errAEEventNotHandled);
  *suspended = gFrames.back().suspended;
  gFrames.pop_back();
  // A suspended event's reply is completed on resume, so the handler's result is not written into
  // it now.
  if (!*suspended) NoteError(reply, err);
  return err;
}

OSErr StandardDispatch(const AppleEvent* event, AppleEvent* reply, AEDispatchOrigin origin, bool* suspended) {
  const HandlerEntry* e = FindHandler(AttributeType(event, keyEventClassAttr), AttributeType(event, keyEventIDAttr));
  if (e == nullptr) {
    *suspended = false;
    NoteError(reply, errAEEventNotHandled);
    return errAEEventNotHandled;
  }
  // Copy: the handler may change the table.
  AEEventHandlerUPP handler = e->handler;
  SRefCon refcon = e->refcon;
  return RunHandler(event, reply, origin, handler, refcon, suspended);
}

// The end of an event that will not run again: its reply goes out.
OSErr Finish(AppleEvent event, AppleEvent reply, AEDispatchOrigin origin, Waiter* waiter) {
  OSErr err = noErr;
  switch (origin) {
    case kAEOriginTransport:
      if (gTransport.finish) err = gTransport.finish(&event, &reply);
      AEDisposeDesc(&event);
      AEDisposeDesc(&reply);
      break;
    case kAEOriginSelf:
      if (waiter != nullptr && !waiter->gone) {
        waiter->done = true;  // the waiting sender takes both
      } else {
        delete waiter;
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
      }
      break;
    case kAEOriginDirect:
      break;  // the caller of AEDispatchAppleEvent keeps them
  }
  return err;
}

void RecordEvent(const AppleEvent* event) {
  if (gRecorder) gRecorder(event, gRecorderRefCon);
}

// Who a send goes to.
enum class Target { kSelf, kSystem, kOther, kBad };

Target TargetOf(const AppleEvent* event) {
  AEDesc addr;
  if (AEGetAttributeDesc(event, keyAddressAttr, typeWildCard, &addr) != noErr) return Target::kBad;
  Target t = Target::kOther;
  if (addr.descriptorType == typeNull) {
    t = Target::kBad;
  } else if (addr.descriptorType == typeProcessSerialNumber) {
    ProcessSerialNumber psn{}, me{};
    if (AEGetDescDataSize(&addr) != Size(sizeof psn)) {
      t = Target::kBad;
    } else {
      AEGetDescData(&addr, &psn, sizeof psn);
      GetCurrentProcess(&me);
      // The order matters: this process's own serial number is compared before other numbers with
      // a high half of 0 are refused. A foreign number with a non-zero high half stays kOther.
      if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) t = Target::kSelf;
      else if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kSystemProcess) t = Target::kSystem;
      else if (psn.highLongOfPSN == me.highLongOfPSN && psn.lowLongOfPSN == me.lowLongOfPSN) t = Target::kSelf;
      else if (psn.highLongOfPSN == 0) t = Target::kBad;
    }
  } else if (addr.descriptorType == typeApplSignature) {
    OSType sig = 0;
    if (AEGetDescDataSize(&addr) == 4) {
      AEGetDescData(&addr, &sig, 4);
      OSType mine = CurrentProcessSignature();
      // A signature of 0 on our side never matches, and other signatures stay kOther and go to the
      // transport.
      if (mine != 0 && mine == sig) t = Target::kSelf;
    } else {
      t = Target::kBad;
    }
  }
  AEDisposeDesc(&addr);
  return t;
}

// Gives a name for the log such as "Editor (process 5)", or "process 5" if no name can be had.
// name is a Pascal string, with its length in name[0].
std::string Requester() {
  ProcessSerialNumber me{};
  GetCurrentProcess(&me);
  ProcessInfoRec info{};
  Str31 name = {0};
  info.processInfoLength = sizeof info;
  info.processName = name;
  std::string who = "process " + std::to_string(me.lowLongOfPSN);
  if (GetProcessInformation(&me, &info) == noErr && name[0] > 0)
    who = std::string(reinterpret_cast<char*>(name + 1), name[0]) + " (" + who + ")";
  return who;
}

// The reply carries the return ID of the event it answers, so a sender can match the two; it is 0
// if the event has none.
OSErr MakeReply(const AppleEvent* event, AppleEvent* reply) {
  SInt16 rid = 0;
  AEGetAttributePtr(event, keyReturnIDAttr, typeSInt16, nullptr, &rid, 2, nullptr);
  return AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, rid, kAnyTransactionID, reply);
}

// An event it does not know is no failure of the send: errAEEventNotHandled goes into the reply,
// and only when the sender waits for one.
OSErr SendToSystem(const AppleEvent* event, AppleEvent* reply, AESendMode mode) {
  const AEEventClass cls = AttributeType(event, keyEventClassAttr);
  const AEEventID id = AttributeType(event, keyEventIDAttr);
  OSErr result = noErr;
  if (cls == kCoreEventClass && id == kAERestart) {
    RequestSystemRestart(Requester());
  } else if (cls == kCoreEventClass && id == kAEShutDown) {
    LogSystemAction("shut down requested by " + Requester());
  } else if (cls == kCoreEventClass && id == kAELogOut) {
    LogSystemAction("log out requested by " + Requester());
  } else {
    result = errAEEventNotHandled;
  }
  if ((mode & kAEReplyMask) == kAEWaitReply) {
    OSErr err = MakeReply(event, reply);
    if (err != noErr) return err;
    NoteError(reply, result);
  }
  return noErr;
}

OSErr SendToSelf(const AppleEvent* event, AppleEvent* reply, AESendMode mode, SInt32 timeOut, AEIdleUPP idleProc) {
  const bool record = gRecorder != nullptr && !(mode & kAEDontRecord);
  if (mode & kAEDontExecute) {
    if (record) RecordEvent(event);
    return noErr;
  }
  // The handler gets a duplicate, so the attributes added below do not show in the caller's event,
  // and a suspended event can outlive the caller's copy.
  AppleEvent own, ownReply;
  AEInitializeDesc(&ownReply);
  OSErr err = AEDuplicateDesc(event, &own);
  if (err != noErr) return err;
  SInt16 source = kAESameProcess;
  AEPutAttributePtr(&own, keyEventSourceAttr, typeSInt16, &source, 2);
  AEPutAttributePtr(&own, keyTimeoutAttr, typeSInt32, &timeOut, 4);
  const bool wantsReply = (mode & kAEReplyMask) != kAENoReply;
  if (wantsReply && (err = MakeReply(event, &ownReply)) != noErr) {
    AEDisposeDesc(&own);
    return err;
  }
  bool suspended = false;
  // The handler's error is not returned: it goes into the reply if there is one, and the result
  // tells only about the sending.
  StandardDispatch(&own, &ownReply, kAEOriginSelf, &suspended);
  if (record) RecordEvent(event);
  const bool waits = (mode & kAEReplyMask) == kAEWaitReply;
  if (!suspended) {
    if (waits) *reply = ownReply;
    else AEDisposeDesc(&ownReply);
    AEDisposeDesc(&own);
    return noErr;
  }
  if (!waits) return noErr;  // the resume disposes of both
  // The handler suspended the event: wait while the idle function runs the
  // program, until it is resumed or the time-out passes.
  Suspended* s = FindSuspended(own.dataHandle);
  // On the heap because it can outlive this call: after a time-out or cancel the resume deletes
  // it. s is used only here, as gSuspended may change while idleProc runs.
  Waiter* w = new Waiter;
  w->start = TickCount();
  if (s) s->waiter = w;
  // kNoTimeOut is negative too, so it is tested before the other negatives, which mean the
  // default. A limit of -1 switches the time check off; 120 ticks are about 2 seconds.
  const SInt64 limit = timeOut == kNoTimeOut ? -1 : timeOut == kAEDefaultTimeout || timeOut < 0 ? kAEDefaultTimeoutTicks
                                                                                                 : timeOut;
  OSErr result = noErr;
  while (!w->done) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ticks.
    if (limit >= 0 && SInt64(TickCount() - w->start) >= limit) {
      result = errAETimeout;
      break;
    }
    if (idleProc == nullptr) {
      result = errAETimeout;  // nothing could run the program meanwhile
      break;
    }
    // The idle function sees null events while the sender waits.
    EventRecord idle{nullEvent, 0, TickCount(), Point{0, 0}, 0};
    SInt32 sleep = 0;
    RgnHandle rgn = nullptr;
    if (idleProc(&idle, &sleep, &rgn)) {
      result = errAEWaitCanceled;
      break;
    }
  }
  // Tests done and not result, because the idle function can resume the event and cancel in the
  // same call; the finished reply then wins.
  if (w->done) {
    *reply = ownReply;
    AEDisposeDesc(&own);
    delete w;
    return noErr;
  }
  w->gone = true;  // the resume disposes of event, reply and waiter
  return result;
}

}  // namespace

const AETransport& AECurrentTransport() { return gTransport; }

// The table is copied. Null clears it, after which AESend gives procNotFound for other processes.
void AESetTransport(const AETransport* transport) { gTransport = transport ? *transport : AETransport{}; }

void AESetRecorder(AERecorderProc recorder, void* refCon) {
  gRecorder = recorder;
  gRecorderRefCon = refCon;
}

// Handler tables --------------------------------------------------------------------

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean isSysHandler) {
  if (handler == nullptr) return paramErr;
  // Installing again for the same class, ID and table replaces the entry, so each combination
  // occurs once.
  if (HandlerEntry* e = FindExact(theAEEventClass, theAEEventID, isSysHandler)) {
    e->handler = handler;
    e->refcon = handlerRefcon;
    return noErr;
  }
  Handlers().push_back(HandlerEntry{theAEEventClass, theAEEventID, handler, handlerRefcon, bool(isSysHandler)});
  return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean isSysHandler) {
  const HandlerEntry* e = FindExact(theAEEventClass, theAEEventID, isSysHandler);
  if (e == nullptr) return errAEHandlerNotFound;
  if (handler) *handler = e->handler;
  if (handlerRefcon) *handlerRefcon = e->refcon;
  return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                           Boolean isSysHandler) {
  auto& table = Handlers();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->cls == theAEEventClass && it->id == theAEEventID && it->sys == bool(isSysHandler)) {
      // A null handler removes whatever is installed; otherwise it must match, so a caller does
      // not remove a handler that has since replaced its own.
      if (handler != nullptr && it->handler != handler) return errAEHandlerNotFound;
      table.erase(it);
      return noErr;
    }
  }
  return errAEHandlerNotFound;
}

// Dispatch -----------------------------------------------------------------------------

OSErr AEDispatchAppleEvent(const AppleEvent* event, AppleEvent* reply, AEDispatchOrigin origin, bool* suspended) {
  bool s = false;
  if (event == nullptr || reply == nullptr) return paramErr;
  if (!AEIsAppleEventDesc(event)) return errAENotAppleEvent;
  OSErr err = StandardDispatch(event, reply, origin, &s);
  if (suspended) *suspended = s;
  return err;
}

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
  if (gTransport.accept == nullptr) return errAENotAppleEvent;
  AppleEvent event, reply;
  AEInitializeDesc(&event);
  AEInitializeDesc(&reply);
  OSErr err = gTransport.accept(theEventRecord, &event, &reply);
  if (err != noErr) return err;
  bool suspended = false;
  err = AEDispatchAppleEvent(&event, &reply, kAEOriginTransport, &suspended);
  // The handles now live in gSuspended, and the resume finishes and disposes of them.
  if (suspended) return noErr;
  OSErr finish = Finish(event, reply, kAEOriginTransport, nullptr);
  // The handler's error went into the reply; the call itself succeeded.
  if (err != noErr && err != errAENotAppleEvent) err = noErr;
  return err != noErr ? err : finish;
}

OSErr AEPutErrorNumber(AppleEvent* reply, SInt32 code) {
  // The reply holds a 16-bit number, so 40000, for example, is stored as errAEEventFailed instead
  // of being cut to a different code.
  const SInt16 errn = code >= -32768 && code <= 32767 ? SInt16(code) : SInt16(errAEEventFailed);
  return AEPutParamPtr(reply, keyErrorNumber, typeSInt16, &errn, 2);
}

// The result shares its handle with the innermost event being handled, so the caller must not
// dispose of it.
OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent) {
  if (theAppleEvent == nullptr) return paramErr;
  if (gFrames.empty()) AEInitializeDesc(theAppleEvent);
  else *theAppleEvent = gFrames.back().event;
  return noErr;
}

// Suspending -------------------------------------------------------------------------------

OSErr AESuspendTheCurrentEvent(const AppleEvent* theAppleEvent) {
  if (theAppleEvent == nullptr || theAppleEvent->dataHandle == nullptr) return paramErr;
  // Searches from the innermost frame outward, so a nested handler can suspend an outer event. A
  // second suspend of the same frame adds no second record.
  for (auto it = gFrames.rbegin(); it != gFrames.rend(); ++it) {
    if (it->event.dataHandle != theAppleEvent->dataHandle) continue;
    if (it->suspended) return noErr;
    it->suspended = true;
    gSuspended.push_back(Suspended{it->event, it->reply, it->origin, nullptr});
    return noErr;
  }
  // Not being handled: nothing to suspend.
  return errAEEventNotHandled;
}

bool AEIsSuspended(const AppleEvent* theAppleEvent) {
  return theAppleEvent != nullptr && FindSuspended(theAppleEvent->dataHandle) != nullptr;
}

OSErr AEResumeTheCurrentEvent(const AppleEvent* theAppleEvent, const AppleEvent*, AEEventHandlerUPP dispatcher,
                              SRefCon handlerRefcon) {
  if (theAppleEvent == nullptr) return paramErr;
  Suspended* found = FindSuspended(theAppleEvent->dataHandle);
  if (found == nullptr) return errAEEventNotHandled;
  // Copied and removed before any handler runs, so that the handler can suspend the event again
  // and thereby add a fresh record.
  Suspended s = *found;
  gSuspended.erase(gSuspended.begin() + (found - gSuspended.data()));
  if (dispatcher != kAENoDispatch) {
    // The handler's error goes into the reply, not to this caller.
    bool again = false;
    if (dispatcher == kAEUseStandardDispatch)
      StandardDispatch(&s.event, &s.reply, s.origin, &again);
    else
      RunHandler(&s.event, &s.reply, s.origin, dispatcher, handlerRefcon, &again);
    if (again) {
      // The new record starts without a waiter; passing on the old one keeps the sender's wait
      // tied to this event.
      if (Suspended* back = FindSuspended(s.event.dataHandle)) back->waiter = s.waiter;
      return noErr;
    }
  }
  return Finish(s.event, s.reply, s.origin, s.waiter);
}

OSErr AEResetTimer(const AppleEvent* reply) {
  // A null handle must be refused, since events sent without a reply have a null reply handle and
  // would match.
  if (reply == nullptr || reply->dataHandle == nullptr) return errAEReplyNotValid;
  const AppleEvent* event = nullptr;
  AEDispatchOrigin origin = kAEOriginDirect;
  Waiter* waiter = nullptr;
  for (const Suspended& s : gSuspended) {
    if (s.reply.dataHandle == reply->dataHandle) {
      event = &s.event;
      origin = s.origin;
      waiter = s.waiter;
    }
  }
  if (event == nullptr) {
    for (const Frame& f : gFrames) {
      if (f.reply.dataHandle == reply->dataHandle) {
        event = &f.event;
        origin = f.origin;
      }
    }
  }
  if (event == nullptr) return errAEReplyNotValid;
  if (origin == kAEOriginTransport) return gTransport.resetTimer ? gTransport.resetTimer(event, reply) : OSErr(noErr);
  if (waiter != nullptr) waiter->start = TickCount();
  return noErr;
}

// Sending -----------------------------------------------------------------------------------

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority,
             SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc) {
  if (theAppleEvent == nullptr) return paramErr;
  AppleEvent unused;
  if (reply == nullptr) reply = &unused;
  AEInitializeDesc(reply);
  // The mode must name a reply choice. reply was reset above, so it is a null descriptor on this
  // and the next errors.
  if ((sendMode & kAEReplyMask) == 0) return errAEUnknownSendMode;
  if (!AEIsAppleEventDesc(theAppleEvent)) return errAENotAppleEvent;
  switch (TargetOf(theAppleEvent)) {
    case Target::kSelf:
      return SendToSelf(theAppleEvent, reply, sendMode, timeOutInTicks, idleProc);
    case Target::kSystem:
      return SendToSystem(theAppleEvent, reply, sendMode);
    case Target::kBad:
      return errAEUnknownAddressType;
    case Target::kOther:
      break;
  }
  if (gTransport.send == nullptr) return procNotFound;
  return gTransport.send(theAppleEvent, reply, sendMode, timeOutInTicks, idleProc, filterProc);
}
