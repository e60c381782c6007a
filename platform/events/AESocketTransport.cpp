/*
 * Carries Apple events between programs over AF_UNIX stream sockets, as receiver and as sender.
 * Incoming bytes go from AEServeDescriptor through ReadFrom and TakeFrame to Enqueue; AcceptHook
 * hands the event on and keeps it as in flight, and FinishHook writes the reply to the connection
 * it came from. Outgoing events go through SendHook or AESendToProcessID to SendToPid, which
 * connects, writes one frame and waits for the answer. The receiving side keeps its state in the
 * object R() returns, and queued events name their connection by id, because a write can close and
 * free one.
 */
#include "platform/events/AESocketTransport.h"

#include <errno.h>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "platform/events/AEIncomingQueue.h"
#include "platform/events/AESocketFolder.h"
#include "platform/events/AETransportHook.h"
#include "platform/events/AEWire.h"
#include "platform/events/EventLoop.h"
#include "platform/events/AEHighLevelPost.h"
#include "platform/events/Events.h"
#include "platform/posix/PosixSockets.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/Clock.h"

namespace {

// ---------------------------------------------------------------------------
// Log

AETransportLogSink gLogSink = nullptr;

void Log(const std::string& line) {
  if (gLogSink) {
    gLogSink(line);
    return;
  }
  // The line is an argument, not the format: a percent sign in a path or a refusal text must not
  // be read as a conversion.
  syslog(LOG_NOTICE, "%s", line.c_str());
}

// Errors of seam calls are compared with darwin:: constants, so the number logged follows Darwin's
// numbering (EAGAIN is 35 there, 11 on Linux).
std::string ErrnoText(int darwinErrno) { return "errno " + std::to_string(darwinErrno); }

// ---------------------------------------------------------------------------
// Receiving

constexpr size_t kReadChunk = 64 * 1024;
constexpr int kReadsPerPass = 16;  // one busy peer cannot starve the others
// What a receiver holds for events not yet whole, all senders together: the
// memory, and the connections. A sender past either is refused.
constexpr size_t kMaxHeldBytes = 16u << 20;
constexpr size_t kMaxUnfinishedConnections = 32;

// One accepted socket, owned by R().connections. Flush, Queue and Refuse can free it, so a pointer
// to it is good after them only if their result or a new FindConnection says so.
struct Connection {
  UInt64 id = 0;
  int fd = -1;
  uid_t uid = 0;
  pid_t pid = 0;
  aewire::FrameReader reader{aewire::kMaxEventLength};
  std::vector<UInt8> out;
  // Bytes before this index are sent, those from it on still wait; it goes back to 0 together with
  // the clearing of `out`.
  size_t outAt = 0;
  // Set when an event was parsed, not when its first bytes came: until then the connection counts
  // as unfinished in AcceptConnections.
  bool hadEvent = false;
  bool closeWhenWritten = false;  // nothing more is read; close once `out` is gone
  bool readClosed = false;        // the sender stopped writing but waits for its reply
  EventLoop::SourceID source = 0;
};

// An event from its arrival until FinishHook: first in `queued`, then in `inFlight`. It holds the
// connection's id and no pointer, so the sender may go away while the event is being handled.
struct Incoming {
  UInt64 number = 0;  // the high-level event's body names it
  AppleEvent event;
  AppleEvent reply;
  UInt64 connection = 0;  // 0: none (the launch event) or gone
  bool wantsReply = false;
};

struct Receiver {
  // Kept open as long as the listener, so that AEStopSocketTransport can unlink the socket file
  // relative to it.
  int folder = -1;
  // Being 0 or more is what "receiving" means here: AEIsReceivingEvents and AEStartSocketTransport
  // test nothing else.
  int listenFd = -1;
  std::string folderPath;
  std::string name;
  // Starts at 1 because connection 0 stands for none.
  UInt64 nextId = 1;
  UInt64 nextIncoming = 1;
  EventLoop::SourceID listenSource = 0;
  std::map<UInt64, std::unique_ptr<Connection>> connections;
  std::deque<Incoming> queued;
  // Accepted and not yet finished. FindInFlight returns pointers into this vector, which a push or
  // an erase makes invalid.
  std::vector<Incoming> inFlight;
  bool saidNotReceiving = false;
};

Receiver& R() {
  static Receiver* r = new Receiver;  // used by exit hooks
  return *r;
}

// Null for 0 and for a closed connection. Ids only count up, so an old id cannot reach a newer
// connection, as a descriptor number used again by the system could.
Connection* FindConnection(UInt64 id) {
  auto it = R().connections.find(id);
  return it == R().connections.end() ? nullptr : it->second.get();
}

void CloseConnection(UInt64 id) {
  auto it = R().connections.find(id);
  if (it == R().connections.end()) return;
  // The source goes before the descriptor is closed: the system may give the same number to the
  // next socket opened, and the loop would then watch the wrong one.
  if (it->second->source) EventLoop::Main().RemoveDescriptor(it->second->source);
  seam::close(it->second->fd);
  R().connections.erase(it);
}

// Writes what the socket takes now; closes the connection when it is done
// with or the peer went away. False when the connection was closed.
bool Flush(Connection* c) {
  while (c->outAt < c->out.size()) {
    ssize_t n = seam::send(c->fd, c->out.data() + c->outAt, c->out.size() - c->outAt, MSG_DONTWAIT);
    if (n > 0) {
      c->outAt += size_t(n);
      continue;
    }
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n < 0 && errno == darwin::kEAGAIN) {
      // The socket's buffer is full: ask for POLLOUT, so that AEServeDescriptor calls Flush again
      // and it goes on from outAt.
      if (c->source) EventLoop::Main().SetDescriptorEvents(c->source, POLLIN | POLLOUT);
      return true;
    }
    CloseConnection(c->id);  // the peer is gone
    return false;
  }
  c->out.clear();
  c->outAt = 0;
  // All is written, so POLLOUT must go, or an idle socket would wake the loop without end. The
  // same holds for POLLIN once the sender has stopped writing, since a socket at end of stream
  // stays readable.
  if (c->source) EventLoop::Main().SetDescriptorEvents(c->source, c->readClosed ? 0 : POLLIN);
  if (c->closeWhenWritten) {
    CloseConnection(c->id);
    return false;
  }
  return true;
}

// Appends a frame behind whatever still waits, so frames leave whole and in order, then tries to
// write at once. The result is Flush's: after false, `c` no longer exists.
bool Queue(Connection* c, UInt8 kind, const std::vector<UInt8>& body, bool thenClose) {
  std::vector<UInt8> frame;
  if (aewire::EncodeFrame(kind, 0, body, &frame) != noErr) {
    // A body that cannot be encoded becomes a refusal, so a waiting sender gets an error at once
    // instead of sitting out its time-out.
    frame.clear();
    aewire::EncodeFrame(aewire::kFrameRefusal, 0, aewire::RefusalBody(errAENotAEDesc, "reply too large"), &frame);
    thenClose = true;
  }
  c->out.insert(c->out.end(), frame.begin(), frame.end());
  if (thenClose) c->closeWhenWritten = true;
  return Flush(c);
}

void Refuse(Connection* c, OSErr code, const std::string& text) {
  // The unfinished input is given up first, so that a refused sender slow to read its refusal does
  // not go on using the shared allowance. `c` may be freed when this returns.
  c->reader.Drop();
  Log("Apple events: refused a connection of user " + std::to_string(c->uid) + " (process " +
      std::to_string(c->pid) + "): " + text);
  Queue(c, aewire::kFrameRefusal, aewire::RefusalBody(code, text), true);
}

// Builds the empty answer event the handler fills. It carries the return ID of the event it
// answers, or 0 if there is none; its address is null because the reply travels back on the
// connection and not by address.
OSErr NewReply(const AppleEvent* event, AppleEvent* reply) {
  SInt16 returnID = 0;
  AEGetAttributePtr(event, keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID, nullptr);
  AEAddressDesc none;
  AEInitializeDesc(&none);
  return AECreateAppleEvent(kCoreEventClass, kAEAnswer, &none, returnID, kAnyTransactionID, reply);
}

void Enqueue(Incoming&& in) {
  AEEventClass cls = 0;
  AEEventID id = 0;
  // A missing attribute leaves its 0 in place, and the event is announced all the same.
  AEGetAttributePtr(&in.event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr);
  AEGetAttributePtr(&in.event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  in.number = R().nextIncoming++;
  UInt64 number = in.number;
  // Queued before it is posted, so that AcceptHook can find the number when the posted record
  // comes back. The number is copied first because `in` is moved away here.
  R().queued.push_back(std::move(in));
  AEPostIncomingEvent(cls, id, number);
}

// One whole frame from a sender. False when the connection was closed.
bool TakeFrame(Connection* c, aewire::Frame&& frame) {
  // False follows every refusal here, even one whose text is still being written and whose
  // connection is therefore still open; ReadFrom stops reading in both cases.
  if (frame.kind != aewire::kFrameEvent) {
    Refuse(c, errAENotAEDesc, frame.kind == aewire::kFrameReply ? "a reply nobody waits for" : "not an event");
    return false;
  }
  if (c->hadEvent) {
    Refuse(c, errAENotAEDesc, "one event a connection");
    return false;
  }
  Incoming in;
  AEInitializeDesc(&in.event);
  AEInitializeDesc(&in.reply);
  OSErr err = aewire::ReadFlattenedEvent(frame.body.data(), frame.body.size(), &in.event);
  if (err != noErr) {
    Refuse(c, errAENotAEDesc, "damaged event");
    return false;
  }
  // The flattened bytes are released once the event is built from them, so that a large event is
  // not held twice.
  frame.body = {};
  c->hadEvent = true;
  in.wantsReply = (frame.flags & aewire::kFrameWantsReply) != 0;
  in.connection = c->id;
  // The reply is made before the event is queued: if that fails, the sender is refused and the
  // event is not carried out without a way to answer.
  if (in.wantsReply && NewReply(&in.event, &in.reply) != noErr) {
    AEDisposeDesc(&in.event);
    Refuse(c, memFullErr, "no memory for the reply");
    return false;
  }
  Enqueue(std::move(in));
  // A sender that does not wait still learns that the event was taken.
  if ((frame.flags & aewire::kFrameWantsReply) == 0) return Queue(c, aewire::kFrameKeepAlive, {}, true);
  return true;
}

// Both lists are searched because an event moves from `queued` to `inFlight` when it is accepted,
// and its sender waits in either state.
bool AwaitsReply(UInt64 id) {
  for (const Incoming& in : R().queued)
    if (in.connection == id && in.wantsReply) return true;
  for (const Incoming& in : R().inFlight)
    if (in.connection == id && in.wantsReply) return true;
  return false;
}

void ReadFrom(Connection* c) {
  // Copied because the steps below can free the connection; from then on only the id may be used
  // to ask whether it still exists.
  UInt64 id = c->id;
  std::vector<UInt8> chunk(kReadChunk);
  // At most 16 reads of 64 KiB, so 1 MiB a call. What is left keeps the socket readable, and the
  // next poll brings it back here.
  for (int pass = 0; pass < kReadsPerPass; ++pass) {
    ssize_t n = seam::recv(c->fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n < 0 && errno == darwin::kEAGAIN) return;
    // End of stream is no reason to close while a reply is owed. A sender that has shut down only
    // its writing side looks the same here as one that has gone; AEServeDescriptor tells them
    // apart by POLLHUP or POLLERR.
    if (n == 0 && c->hadEvent && !c->closeWhenWritten && AwaitsReply(id)) {
      // The sender stopped writing but still reads: its reply can go out.
      c->readClosed = true;
      if (c->source) EventLoop::Main().SetDescriptorEvents(c->source, c->outAt < c->out.size() ? POLLOUT : 0);
      return;
    }
    if (n <= 0) {
      // The sender went away (or failed): whatever it waited for has nowhere to go.
      CloseConnection(id);
      return;
    }
    if (c->closeWhenWritten) continue;  // refused or answered: input is dropped
    c->reader.Feed(chunk.data(), size_t(n));
    aewire::Frame frame;
    // One read may bring part of a frame or several. A second frame right behind an event that
    // waits for its reply is thus seen here and refused by TakeFrame.
    for (;;) {
      aewire::FrameReader::Status s = c->reader.Next(&frame);
      if (s == aewire::FrameReader::kNeedMore) break;
      if (s == aewire::FrameReader::kBad) {
        if (c->reader.IsTooLong())
          Refuse(c, errAENotAEDesc,
                 "event too large (more than " + std::to_string(aewire::kMaxEventLength) + " bytes)");
        else
          Refuse(c, errAENotAEDesc, "damaged frame");
        return;
      }
      if (!TakeFrame(c, std::move(frame))) return;
      if (FindConnection(id) == nullptr || c->closeWhenWritten) break;
    }
    if (FindConnection(id) == nullptr) return;
    if (c->hadEvent && c->reader.Pending() == 0) c->reader.Drop();  // the event is out of it
    if (c->closeWhenWritten) continue;
    // The sum runs over all connections, but the one refused is the one that has just read, even
    // if others hold more. With 10 MiB held elsewhere, a sender is refused once its own share
    // passes 6 MiB.
    size_t held = 0;
    for (const auto& [other, conn] : R().connections) held += conn->reader.Held();
    if (held > kMaxHeldBytes) {
      Refuse(c, memFullErr, "too many bytes of unfinished events");
      return;
    }
  }
}

void AcceptConnections() {
  Receiver& r = R();
  // Takes connections until accept4 fails, so that one wake-up empties the listener's queue; the
  // listener does not block, so the last call returns at once.
  for (;;) {
    int fd = seam::accept4(r.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == darwin::kEINTR) continue;
      return;  // EAGAIN, or a connection that died before it was taken
    }
    auto c = std::make_unique<Connection>();
    c->id = r.nextId++;
    c->fd = fd;
    ucred cred{};
    socklen_t len = sizeof cred;
    bool known = seam::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
    c->uid = known ? cred.uid : uid_t(-1);
    c->pid = known ? cred.pid : 0;
    Connection* raw = c.get();
    UInt64 cid = c->id;
    // Entered in the map before anything is refused: Refuse can end in CloseConnection, which
    // finds the descriptor to close through the map.
    r.connections[cid] = std::move(c);
    // The callback captures the id and looks it up each time; a captured pointer would dangle once
    // the connection is closed.
    raw->source = EventLoop::Main().AddDescriptor(fd, POLLIN, [cid](int, short revents) {
      if (Connection* conn = FindConnection(cid)) AEServeDescriptor(conn->fd, revents);
    });
    // A peer whose credentials cannot be read is refused like a stranger. After Refuse `raw` may
    // be gone, hence the `continue`.
    if (!known || (raw->uid != geteuid() && raw->uid != 0)) {
      Refuse(raw, errAEPrivilegeError, "Apple events are accepted from this user and root only");
      continue;
    }
    // The new connection is not counted, nor are those that delivered their event or are only
    // being closed. With 31 unfinished others it is accepted, with 32 refused.
    size_t unfinished = 0;
    for (const auto& [other, conn] : r.connections)
      if (other != cid && !conn->hadEvent && !conn->closeWhenWritten) ++unfinished;
    if (unfinished >= kMaxUnfinishedConnections) Refuse(raw, memFullErr, "too many unfinished events");
  }
}

// ---------------------------------------------------------------------------
// The hooks AppleEvents calls

Incoming* FindInFlight(const AppleEvent* event) {
  if (event == nullptr) return nullptr;
  // The data handle is the event's identity: AcceptHook gives out a copy of the descriptor that
  // shares the handle with the entry kept here. A duplicate with a handle of its own is not found.
  for (Incoming& in : R().inFlight)
    if (in.event.dataHandle == event->dataHandle) return &in;
  return nullptr;
}

// The queued event a record stands for; without a body of ours, the oldest.
OSErr AcceptHook(const EventRecord* record, AppleEvent* event, AppleEvent* reply) {
  Receiver& r = R();
  if (r.queued.empty()) return errAENotAppleEvent;
  auto it = r.queued.begin();
  if (record != nullptr) {
    if (record->what != kHighLevelEvent) return errAENotAppleEvent;
    UInt64 number = 0;
    // A number picks its own event, whatever the order: with 4, 5 and 6 queued, a record naming 5
    // takes 5 and leaves 4 as the oldest.
    if (AEIncomingEventNumber(*record, &number)) {
      it = std::find_if(r.queued.begin(), r.queued.end(), [&](const Incoming& in) { return in.number == number; });
      if (it == r.queued.end()) return errAENotAppleEvent;  // taken already
    }
  }
  Incoming in = std::move(*it);
  r.queued.erase(it);
  *event = in.event;
  *reply = in.reply;
  // The entry stays for lookup by FinishHook and ResetTimerHook; the descriptors in it are the
  // same ones the caller now has and will dispose of.
  r.inFlight.push_back(std::move(in));
  return noErr;
}

OSErr FinishHook(const AppleEvent* event, const AppleEvent* reply) {
  Incoming* in = FindInFlight(event);
  if (in == nullptr) return errAEEventNotHandled;
  // What is needed later is copied before the erase, since `in` points into the vector. Its index
  // there is the distance from the first element.
  UInt64 id = in->connection;
  bool wants = in->wantsReply;
  R().inFlight.erase(R().inFlight.begin() + (in - R().inFlight.data()));
  Connection* c = FindConnection(id);
  // Nothing to send for a launch event, for an event sent without waiting, or when the sender has
  // gone; the event still counts as finished.
  if (!wants || c == nullptr) return noErr;
  std::vector<UInt8> body;
  OSErr err = aewire::FlattenDesc(reply, &body);
  if (err != noErr) {
    // The sender is told even when the reply cannot be flattened; otherwise it would wait until
    // its time-out.
    Queue(c, aewire::kFrameRefusal, aewire::RefusalBody(err, "the reply cannot be sent"), true);
    return err;
  }
  Queue(c, aewire::kFrameReply, body, true);
  return noErr;
}

OSErr ResetTimerHook(const AppleEvent* event, const AppleEvent*) {
  Incoming* in = FindInFlight(event);
  if (in == nullptr) return errAEReplyNotValid;
  Connection* c = FindConnection(in->connection);
  // The connection stays open after this frame; at the other end SendToPid starts its time-out
  // anew.
  if (in->wantsReply && c != nullptr) Queue(c, aewire::kFrameKeepAlive, {}, false);
  return noErr;
}

OSErr FlattenHook(const AppleEvent* event, std::vector<UInt8>* bytes) { return aewire::FlattenDesc(event, bytes); }

OSErr SendHook(const AppleEvent* event, AppleEvent* reply, AESendMode mode, SInt32 timeOut, AEIdleUPP idle,
               AEFilterUPP filter);

// Set each time: a test (or another transport) may have replaced it since.
void SetTransport() {
  static const AETransport transport = {SendHook, AcceptHook, FinishHook, ResetTimerHook, FlattenHook};
  AESetTransport(&transport);
}

void StopHook(void*) { AEStopSocketTransport(); }

// ---------------------------------------------------------------------------
// Sending

std::string gLastProblem;

// Keeps the text for AELastSendProblem and hands the code back, so that a failing step can report
// and return in one statement.
OSErr Fail(OSErr err, const std::string& problem) {
  gLastProblem = problem;
  return err;
}

// The process number of the target address, or an error.
OSErr TargetProcess(const AppleEvent* event, pid_t* pid) {
  AEDesc addr;
  OSErr err = AEGetAttributeDesc(event, keyAddressAttr, typeWildCard, &addr);
  if (err != noErr) return Fail(errAEUnknownAddressType, "the event has no target");
  Size size = AEGetDescDataSize(&addr);
  err = noErr;
  if (addr.descriptorType == typeProcessSerialNumber && size == Size(sizeof(ProcessSerialNumber))) {
    ProcessSerialNumber psn{};
    AEGetDescData(&addr, &psn, sizeof psn);
    // The low half is the process number. Its range, 1 to 0x7FFFFFFF, keeps the conversion to
    // pid_t positive: 0x80000000 would come out negative.
    if (psn.highLongOfPSN != kRegisteredProcessHigh || psn.lowLongOfPSN == 0 || psn.lowLongOfPSN > 0x7FFFFFFF)
      err = Fail(procNotFound, "no such process");
    else
      *pid = pid_t(psn.lowLongOfPSN);
  } else if (addr.descriptorType == typeKernelProcessID && size == 4) {
    SInt32 p = 0;
    AEGetDescData(&addr, &p, 4);
    if (p <= 0) err = Fail(procNotFound, "no such process");
    else *pid = pid_t(p);
  } else if (addr.descriptorType == typeApplSignature && size == 4) {
    OSType sig = 0;
    AEGetDescData(&addr, &sig, 4);
    ProcessSerialNumber psn = {0, kNoProcess};
    if (FindProcessWithSignature(sig, &psn) == noErr)
      *pid = pid_t(psn.lowLongOfPSN);
    else
      err = Fail(procNotFound, "no program with that signature runs");
  } else {
    err = Fail(errAEUnknownAddressType, "unknown kind of target");
  }
  AEDisposeDesc(&addr);
  return err;
}

// The sender's connection: the frame it writes and the one it reads.
struct Exchange {
  int fd = -1;
  std::vector<UInt8> out;
  size_t outAt = 0;
  bool outFailed = false;
  aewire::FrameReader reader;
  ~Exchange() {
    if (fd >= 0) seam::close(fd);
  }
};

// One tick, 1/60 of a second (16.7 ms), rounded up.
constexpr int kTickMs = 17;

// Connects to the process's socket; a listener whose queue of connections
// is full is tried again each tick until the time-out (0: none) passes.
OSErr Connect(pid_t pid, Exchange* x, UInt32 limit) {
  // The owner of the /proc entry gives both the answer to whether the process runs and the user
  // whose folder is searched; the same user is compared with the listener's credentials at the
  // end.
  struct stat st;
  std::string proc = "/proc/" + std::to_string(pid);
  if (seam::stat(proc.c_str(), &st) != 0) return Fail(procNotFound, "process " + std::to_string(pid) + " does not run");
  uid_t uid = st.st_uid;
  const std::string name = std::to_string(pid);
  // The runtime folder first; a program of a user without one (or one
  // that started before the user's log-in made it) listens in the stand-in.
  std::string problem;
  int folder = AEOpenSocketFolderOf(uid, &problem);
  std::string folderPath = AESocketFolderPath(uid);
  int e = errno;
  if (folder < 0 && e == darwin::kENOENT) {
    std::string standIn;
    folder = AEOpenSocketFolderOf(uid, &standIn, true);
    e = errno;
    folderPath = AETemporarySocketFolderPath(uid);
    if (folder >= 0 || e != darwin::kENOENT) problem = standIn;
  } else if (struct stat socketStat; folder >= 0 &&
             seam::fstatat(folder, name.c_str(), &socketStat, AT_SYMLINK_NOFOLLOW) != 0 && errno == darwin::kENOENT) {
    std::string standIn;
    int other = AEOpenSocketFolderOf(uid, &standIn, true);
    if (other >= 0) {
      seam::close(folder);
      folder = other;
      folderPath = AETemporarySocketFolderPath(uid);
    }
  }
  if (folder < 0) {
    if (e == darwin::kENOENT)
      return Fail(procNotFound, "process " + std::to_string(pid) + " receives no events (" + problem + ")");
    return Fail(errAEPrivilegeError, "the Apple-event folder of user " + std::to_string(uid) +
                                         " is not open to this user: " + problem);
  }
  sockaddr_un address;
  socklen_t length = 0;
  bool fits = AESocketAddress(folder, folderPath, name, &address, &length);
  x->fd = fits ? seam::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
  if (x->fd < 0) {
    seam::close(folder);
    return Fail(memFullErr, "no socket");
  }
  int rc;
  // The difference of unsigned tick counts stays right when the counter wraps: from 0xFFFFFFFE to
  // 3 is 5 ticks.
  UInt32 start = TickCount();
  for (;;) {
    rc = seam::connect(x->fd, reinterpret_cast<sockaddr*>(&address), length);
    if (rc == 0 || errno == darwin::kEINTR) {
      if (rc == 0) break;
      continue;
    }
    // Only a full queue is worth another try; other errors end the loop at once and are sorted out
    // below. With a limit of 0 the tries go on until one succeeds or fails otherwise.
    if (errno != darwin::kEAGAIN || (limit != 0 && TickCount() - start >= limit)) break;
    if (IsClockDriven()) Delay(1, nullptr);
    else seam::poll(nullptr, 0, kTickMs);
  }
  // Saved before close, which may change errno.
  e = errno;
  seam::close(folder);
  if (rc != 0) {
    if (e == darwin::kEAGAIN) return Fail(errAETimeout, "process " + std::to_string(pid) + " takes no connection");
    if (e == darwin::kEACCES || e == darwin::kEPERM)
      return Fail(errAEPrivilegeError, "the socket of process " + std::to_string(pid) + " is not open to this user");
    return Fail(procNotFound, "process " + std::to_string(pid) + " receives no events (" + ErrnoText(e) + ")");
  }
  // The listener must be the folder's user: nobody else can have put a
  // socket there, but a sender checks before it tells anything.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (seam::getsockopt(x->fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != uid)
    return Fail(errAEPrivilegeError, "the socket of process " + std::to_string(pid) + " is not its user's");
  return noErr;
}

void WriteSome(Exchange* x) {
  // Sends what the socket takes without blocking; SendToPid calls it again on each round until all
  // is out. It reports no error itself, so that a refusal sent before the receiver closed is still
  // read.
  while (!x->outFailed && x->outAt < x->out.size()) {
    ssize_t n = seam::send(x->fd, x->out.data() + x->outAt, x->out.size() - x->outAt, MSG_DONTWAIT);
    if (n > 0) {
      x->outAt += size_t(n);
    } else if (n < 0 && errno == darwin::kEINTR) {
      continue;
    } else if (n < 0 && errno == darwin::kEAGAIN) {
      return;
    } else {
      x->outFailed = true;  // refused or gone: what it said can still be read
    }
  }
}

// Reads what came; answers kNeedMore, a frame, kBad, or end of stream (as kBad
// with *ended).
aewire::FrameReader::Status ReadSome(Exchange* x, aewire::Frame* frame, bool* ended) {
  // The reader is asked before the socket, because an earlier read may have brought more than one
  // frame, and polling would not report bytes that were already taken.
  aewire::FrameReader::Status s = x->reader.Next(frame);
  if (s != aewire::FrameReader::kNeedMore) return s;
  UInt8 chunk[kReadChunk / 4];
  for (;;) {
    ssize_t n = seam::recv(x->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n < 0 && errno == darwin::kEAGAIN) return aewire::FrameReader::kNeedMore;
    if (n <= 0) {
      *ended = true;
      return aewire::FrameReader::kBad;
    }
    x->reader.Feed(chunk, size_t(n));
    s = x->reader.Next(frame);
    if (s != aewire::FrameReader::kNeedMore) return s;
  }
}

constexpr OSErr kConnectionInvalid = -609;  // the receiver went away before it answered

OSErr SendToPid(pid_t pid, const AppleEvent* event, AppleEvent* reply, AESendMode mode, SInt32 timeOut,
                AEIdleUPP idle) {
  // Cleared at the start, so that a send that works leaves the text empty.
  gLastProblem.clear();
  bool wants = (mode & kAEReplyMask) == kAEWaitReply;
  // The receiver reads the time-out (a deferred event's keep-alives follow it).
  AppleEvent copy;
  // The time-out is written into a copy, which leaves the caller's event unchanged.
  OSErr err = AEDuplicateDesc(event, &copy);
  if (err != noErr) return err;
  SInt32 timo = timeOut;
  AEPutAttributePtr(&copy, keyTimeoutAttr, typeSInt32, &timo, sizeof timo);
  std::vector<UInt8> body;
  err = aewire::FlattenDesc(&copy, &body);
  AEDisposeDesc(&copy);
  if (err != noErr) return Fail(err, "the event cannot be flattened");
  Exchange x;
  if (body.size() + 2 > aewire::kMaxEventLength ||
      aewire::EncodeFrame(aewire::kFrameEvent, wants ? aewire::kFrameWantsReply : 0, body, &x.out) != noErr)
    return Fail(errAENotAEDesc, "the event is too large (more than " + std::to_string(aewire::kMaxEventLength) +
                                    " bytes)");
  body = {};
  // kNoTimeOut must be tested first: it is negative, so `timeOut <= 0` would turn it into the
  // default. A limit of 0 then means no limit.
  UInt32 limit = timeOut == kNoTimeOut ? 0 : UInt32(timeOut == kAEDefaultTimeout || timeOut <= 0
                                                         ? kAEDefaultTimeoutTicks
                                                         : timeOut);
  err = Connect(pid, &x, limit);
  if (err != noErr) return err;

  // Counted anew after connecting, so connecting and waiting each have the whole limit.
  UInt32 start = TickCount();
  for (;;) {
    WriteSome(&x);
    aewire::Frame frame;
    bool ended = false;
    aewire::FrameReader::Status s = ReadSome(&x, &frame, &ended);
    if (s == aewire::FrameReader::kFrameReady) {
      switch (frame.kind) {
        case aewire::kFrameKeepAlive:
          // For a sender that does not wait, a keep-alive is the receipt, but only once the whole
          // event has been written. Otherwise it just starts the time-out again.
          if (!wants && x.outAt == x.out.size()) return noErr;  // taken
          start = TickCount();
          continue;
        case aewire::kFrameReply:
          if (!wants) return Fail(errAENotAEDesc, "a reply that was not asked for");
          err = aewire::ReadFlattenedEvent(frame.body.data(), frame.body.size(), reply);
          return err == noErr ? OSErr(noErr) : Fail(err, "the reply is damaged");
        case aewire::kFrameRefusal: {
          OSErr code = errAENotAEDesc;
          std::string text;
          // An unreadable refusal, or one carrying noErr, must still fail, or the caller would
          // take it for success.
          if (!aewire::ReadRefusal(frame.body, &code, &text) || code == noErr) code = errAENotAEDesc;
          return Fail(code, "refused by process " + std::to_string(pid) + ": " + text);
        }
        default:
          return Fail(errAENotAEDesc, "an event where a reply was due");
      }
    }
    if (s == aewire::FrameReader::kBad) {
      if (ended) return Fail(kConnectionInvalid, "process " + std::to_string(pid) + " closed the connection");
      return Fail(errAENotAEDesc, "a damaged frame from process " + std::to_string(pid));
    }
    if (x.outFailed && ended) return Fail(kConnectionInvalid, "process " + std::to_string(pid) + " went away");
    if (limit != 0 && TickCount() - start >= limit) return Fail(errAETimeout, "no reply in time");
    // The idle function gets a null event each round, and true from it ends the wait. The sleep
    // and region it may set are not used.
    if (idle != nullptr) {
      EventRecord none = {nullEvent, 0, TickCount(), {0, 0}, 0};
      SInt32 sleep = 1;
      MacRegion** region = nullptr;
      if (idle(&none, &sleep, &region)) return Fail(errAEWaitCanceled, "the wait was cancelled");
    }
    if (IsClockDriven()) {
      // The driven clock moves one tick a wait: no real time passes.
      Delay(1, nullptr);
      continue;
    }
    pollfd p = {x.fd, short(POLLIN | (x.outAt < x.out.size() && !x.outFailed ? POLLOUT : 0)), 0};
    int ms = idle != nullptr ? kTickMs : 1000;
    // Never sleeps past the time-out: with 10 ticks left, 10 * 1000 / 60 gives 166 ms instead of
    // 1000. The lower bound of 1 ms keeps poll from returning at once in a tight loop. With an
    // idle function the wait is one tick at most, so that it is called steadily.
    if (limit != 0) ms = std::min<long>(ms, std::max<long>(1, long(limit - (TickCount() - start)) * 1000 / 60));
    seam::poll(&p, 1, ms);
  }
}

OSErr SendHook(const AppleEvent* event, AppleEvent* reply, AESendMode mode, SInt32 timeOut, AEIdleUPP idle,
               AEFilterUPP) {
  pid_t pid = 0;
  OSErr err = TargetProcess(event, &pid);
  if (err != noErr) return err;
  return SendToPid(pid, event, reply, mode, timeOut, idle);
}

}  // namespace

// ---------------------------------------------------------------------------

OSErr AEStartSocketTransport() {
  Receiver& r = R();
  // Set before anything can fail, so that the hooks are in place even when no socket can be made.
  SetTransport();
  // Already listening: a second call only sets the hooks again.
  if (r.listenFd >= 0) return noErr;
  std::string problem;
  std::string folderPath;
  int folder = AEOpenOwnSocketFolder(&problem, &folderPath);
  if (folder < 0) {
    if (!r.saidNotReceiving) Log("Apple events: this program receives no events: " + problem);
    r.saidNotReceiving = true;
    return permErr;
  }
  std::string name = std::to_string(getpid());
  // Sockets left by programs that ended without removing theirs (this
  // program's number among them: its earlier owner is gone).
  seam::unlinkat(folder, name.c_str(), 0);
  AERemoveStaleSockets(folder, name);
  sockaddr_un address;
  socklen_t length = 0;
  int fd = -1;
  OSErr err = noErr;
  if (!AESocketAddress(folder, folderPath, name, &address, &length)) {
    problem = "the socket's address is too long";
    err = bdNamErr;
  } else if ((fd = seam::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) < 0 ||
             seam::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || seam::listen(fd, 16) != 0) {
    problem = "the socket cannot be made (" + ErrnoText(errno) + ")";
    err = ioErr;
  }
  if (err != noErr) {
    // Nothing is stored in the receiver until every step has worked, so a failure closes just
    // these two descriptors and a later call can try again.
    if (fd >= 0) seam::close(fd);
    seam::close(folder);
    if (!r.saidNotReceiving) Log("Apple events: this program receives no events: " + problem);
    r.saidNotReceiving = true;
    return err;
  }
  r.folder = folder;
  r.listenFd = fd;
  r.listenSource = EventLoop::Main().AddDescriptor(fd, POLLIN, [](int lfd, short revents) {
    AEServeDescriptor(lfd, revents);
  });
  r.folderPath = folderPath;
  r.name = name;
  // Removes the socket file when the program exits; AEStopSocketTransport takes the hook out
  // again.
  InstallExitHook(StopHook, nullptr);
  return noErr;
}

void AEUseSocketTransport() { SetTransport(); }

void AEStopSocketTransport() {
  Receiver& r = R();
  while (!r.connections.empty()) CloseConnection(r.connections.begin()->first);
  // The loop lets go of the listener before its descriptor is closed, in the same order as in
  // CloseConnection.
  if (r.listenSource) EventLoop::Main().RemoveDescriptor(r.listenSource);
  r.listenSource = 0;
  if (r.listenFd >= 0) {
    seam::close(r.listenFd);
    // Unlinked through the folder's descriptor, which therefore is closed last.
    seam::unlinkat(r.folder, r.name.c_str(), 0);
    seam::close(r.folder);
  }
  r.listenFd = -1;
  r.folder = -1;
  // Events still queued were not handed out, so their descriptors are disposed of here.
  for (Incoming& in : r.queued) {
    AEDisposeDesc(&in.event);
    AEDisposeDesc(&in.reply);
  }
  r.queued.clear();
  // With connection 0, FinishHook finds nobody to write to and returns noErr, so a handler still
  // running can end normally.
  for (Incoming& in : r.inFlight) in.connection = 0;  // AppleEvents disposes of them when done
  // A transport somebody else has set since is left alone.
  if (AECurrentTransport().send == SendHook) AESetTransport(nullptr);
  r.saidNotReceiving = false;
  RemoveExitHook(StopHook, nullptr);
}

bool AEIsReceivingEvents() { return R().listenFd >= 0; }

std::string AEListeningSocketPath() {
  return R().listenFd >= 0 ? R().folderPath + "/" + R().name : std::string();
}

std::vector<pollfd> AESocketDescriptors() {
  std::vector<pollfd> fds;
  Receiver& r = R();
  if (r.listenFd >= 0) fds.push_back({r.listenFd, POLLIN, 0});
  for (auto& [id, c] : r.connections) {
    // The same interests the event loop is given: no POLLIN after the sender's end of stream,
    // which would make poll return at once each time, and POLLOUT only while bytes wait.
    short events = short((c->readClosed ? 0 : POLLIN) | (c->outAt < c->out.size() ? POLLOUT : 0));
    fds.push_back({c->fd, events, 0});
  }
  return fds;
}

void AEServeDescriptor(int fd, short revents) {
  Receiver& r = R();
  if (fd < 0 || revents == 0) return;
  if (fd == r.listenFd) {
    AcceptConnections();
    return;
  }
  for (auto& [id, c] : r.connections) {
    if (c->fd != fd) continue;
    // A copy, because `id` refers into the map entry that the calls below may erase. For the same
    // reason each path returns instead of going on with the loop.
    UInt64 keep = id;
    Connection* conn = c.get();
    // Writing comes first; when it finishes a closing connection, `conn` is gone and must not be
    // read from.
    if ((revents & POLLOUT) && !Flush(conn)) return;
    // poll reports POLLHUP and POLLERR even when no events were asked for, which is how a
    // half-closed sender that leaves for good is noticed.
    if ((revents & (POLLHUP | POLLERR)) && conn->readClosed) {
      CloseConnection(keep);  // gone altogether
      return;
    }
    if (FindConnection(keep) && !conn->readClosed && (revents & (POLLIN | POLLHUP | POLLERR))) ReadFrom(conn);
    return;
  }
}

void AEServeSocket(int timeoutMs) {
  std::vector<pollfd> fds = AESocketDescriptors();
  if (fds.empty()) return;
  // A time-out and a failed or interrupted poll are treated alike: nothing is served, and the
  // caller may call again.
  if (seam::poll(fds.data(), nfds_t(fds.size()), timeoutMs) <= 0) return;
  for (const pollfd& p : fds) AEServeDescriptor(p.fd, p.revents);
}

size_t AEQueuedIncomingEvents() { return R().queued.size(); }

OSErr AESendToProcessID(pid_t pid, const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
                        SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP) {
  if (event == nullptr) return paramErr;
  AppleEvent unused;
  // SendToPid writes a waited-for reply through this pointer, so a caller that passes null gets a
  // local one instead.
  if (reply == nullptr) reply = &unused;
  // Initialized before the first check that can fail after it, so the caller has a null descriptor
  // to dispose of on those errors too.
  AEInitializeDesc(reply);
  if ((sendMode & kAEReplyMask) == 0) return errAEUnknownSendMode;
  return SendToPid(pid, event, reply, sendMode, timeOutInTicks, idleProc);
}

std::string AELastSendProblem() { return gLastProblem; }

void AESetTransportLogSink(AETransportLogSink sink) { gLogSink = sink; }

void AETransportLog(const std::string& line) { Log(line); }

// Takes the event over: the caller's descriptor is made null, so disposing of it afterwards does
// not touch the queued one. Connection 0 and no wanted reply mean that FinishHook sends nothing.
void AEQueueIncomingEventForLaunch(AppleEvent* event) {
  Incoming in;
  in.event = *event;
  AEInitializeDesc(&in.reply);
  AEInitializeDesc(event);
  // The hooks have to be set for AcceptHook to hand this event out, even in a program that has not
  // started listening.
  SetTransport();
  Enqueue(std::move(in));
}
