// A program of the suite for the Apple-event tests.
//
//   AEProbe [PATH...]     registers, listens, reports its first high-level
//                         event, then serves events until 'aevt' 'quit':
//                         'HvkT' events are answered with "got TEXT" as
//                         direct object, "told" as 'errs' and their 'numb'
//                         as 'errn'
//   AEProbe send SIG TEXT [NUMB]
//                         sends 'HvkT' 'echo' to the program with that
//                         signature and reports the reply
//
// Reports go to the file PROBE_REPORT names (appended), else to stdout.
#include <limits.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// Where reports go; main replaces it before the first report if the named file can be opened.
FILE* gOut = stdout;
// Set by the Quit handler and read by the loop in Serve.
bool gQuit = false;
bool gFirst = true;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one report line and flushes it at once, so a test can read the line while the probe is
// still running.
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(gOut, format, args);
  va_end(args);
  std::fputc('\n', gOut);
  std::fflush(gOut);
}

// Passes the line as an argument, not as the format, so a percent sign in a log line is printed as
// it is.
void LogLine(const std::string& line) { Say("log: %s", line.c_str()); }

// Spells a four-character code from its top byte down, whatever the machine's byte order:
// 0x61657674 gives "aevt".
std::string Code(UInt32 code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(code >> (24 - 8 * i));
  return s;
}

std::string Text(const AppleEvent* e, AEKeyword key) {
  char buf[512] = {0};
  Size n = 0;
  if (AEGetParamPtr(e, key, typeText, nullptr, buf, sizeof buf - 1, &n) != noErr) return "<none>";
  // The size that comes back is that of the whole parameter, which may exceed the buffer. It is
  // capped at the 511 bytes that were asked for.
  return std::string(buf, size_t(std::min<Size>(n, sizeof buf - 1)));
}

// The paths of the aliases in a parameter (one alias or a list of them).
std::string AliasPaths(const AppleEvent* e, AEKeyword key) {
  AEDescList list;
  // Asking for a list turns a single alias into a list of one, so the loop below serves both
  // forms.
  if (AEGetParamDesc(e, key, typeAEList, &list) != noErr) return "<none>";
  long count = 0;
  AECountItems(&list, &count);
  std::string out;
  // Apple event lists count from 1.
  for (long i = 1; i <= count; ++i) {
    AEDesc item;
    AEKeyword k;
    // An item that cannot be read as an alias is left out. An alias that does not resolve stays in
    // as an empty path: after "/a" it gives "/a|".
    if (AEGetNthDesc(&list, i, typeAlias, &k, &item) != noErr) continue;
    Size n = AEGetDescDataSize(&item);
    Handle h = NewHandle(n);
    AEGetDescData(&item, *h, n);
    FSRef ref;
    Boolean changed;
    UInt8 path[PATH_MAX + 1] = {0};
    // Without a starting file the record's relative path is not tried. Resolving may rewrite the
    // record, which here is the copy in h.
    if (FSResolveAlias(nullptr, reinterpret_cast<AliasHandle>(h), &ref, &changed) == noErr)
      FSRefMakePath(&ref, path, sizeof path);
    DisposeHandle(h);
    AEDisposeDesc(&item);
    out += (out.empty() ? "" : "|") + std::string(reinterpret_cast<char*>(path));
  }
  AEDisposeDesc(&list);
  return out;
}

// Each handler calls this before its own work, so whichever event arrives first is the one
// reported and later ones are ignored.
void ReportFirst(const AppleEvent* event) {
  if (!gFirst) return;
  gFirst = false;
  OSType cls = 0, id = 0;
  AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr);
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  std::string detail;
  if (id == kAEOpenDocuments) detail = " " + AliasPaths(event, keyDirectObject);
  if (cls == 'RWae') {
    OSType sig = 0;
    AEGetParamPtr(event, keyDirectObject, typeApplSignature, nullptr, &sig, 4, nullptr);
    detail = " sign=" + Code(sig) + " RWsl=" + AliasPaths(event, 'RWsl');
  }
  Say("first: %s %s%s", Code(cls).c_str(), Code(id).c_str(), detail.c_str());
}

OSErr Any(const AppleEvent* event, AppleEvent*, SRefCon) {
  ReportFirst(event);
  return noErr;
}

// Raises a flag instead of exiting, so AEProcessAppleEvent can finish with this event before Serve
// leaves its loop.
OSErr Quit(const AppleEvent* event, AppleEvent*, SRefCon) {
  ReportFirst(event);
  gQuit = true;
  return noErr;
}

// Returns the event's number as its own result, which is how it gets into the reply's 'errn'.
// OSErr has 16 bits, so numbers from -32768 to 32767 come back unchanged.
OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  ReportFirst(event);
  std::string text = Text(event, keyDirectObject);
  SInt32 numb = 0;
  AEGetParamPtr(event, 'numb', typeSInt32, nullptr, &numb, 4, nullptr);
  Say("handled: %s numb=%d", text.c_str(), int(numb));
  // A null reply means that the sender asked for none, so there is nothing to fill in.
  if (reply->descriptorType == typeNull) return OSErr(numb);
  std::string answer = "got " + text;
  AEPutParamPtr(reply, keyDirectObject, typeText, answer.data(), Size(answer.size()));
  AEPutParamPtr(reply, keyErrorString, typeText, "told", 4);
  return OSErr(numb);
}

int Serve(const std::vector<std::string>& paths) {
  // Launched by the program on the terminal: say nothing until it let go.
  if (TerminalWaitDescriptor() >= 0) ClaimTerminal();
  Say("registered: %d", RegisterMainBundleProcess());
  // The wildcard handler gets what the two more exact ones below do not claim. All three are in
  // place before the transport starts and the first event is queued, so an early event finds its
  // handler.
  AEInstallEventHandler(typeWildCard, typeWildCard, Any, nullptr, false);
  AEInstallEventHandler('HvkT', typeWildCard, Echo, nullptr, false);
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Quit, nullptr, false);
  Say("listening: %d", AEStartSocketTransport());
  AEQueueFirstHighLevelEvent(paths);
  // A test that forgets to stop the probe does not leave it behind.
  for (UInt32 start = TickCount(); !gQuit && TickCount() - start < 60 * 120;) {
    EventRecord e;
    // Sleeps at most 30 ticks, half a second, so the time limit is checked even when no event
    // comes.
    if (WaitNextEvent(highLevelEventMask, &e, 30, nullptr) && e.what == kHighLevelEvent) AEProcessAppleEvent(&e);
  }
  Say("quits");
  // Does not return, which is why no value follows.
  ExitToShell();
}

int Send(const char* signature, const char* text, SInt32 numb) {
  AEUseSocketTransport();
  OSType sig = 0;
  // The first character ends up in the top byte: "ABCD" gives 0x41424344.
  for (int i = 0; i < 4 && signature[i]; ++i) sig = (sig << 8) | UInt8(signature[i]);
  AEAddressDesc target;
  AECreateDesc(typeApplSignature, &sig, 4, &target);
  AppleEvent event, reply;
  AECreateAppleEvent('HvkT', 'echo', &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEPutParamPtr(&event, keyDirectObject, typeText, text, Size(std::strlen(text)));
  AEPutParamPtr(&event, 'numb', typeSInt32, &numb, 4);
  // Waits for the reply for up to 600 ticks, about ten seconds.
  OSErr err = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, 600, nullptr, nullptr);
  // Stays 0 when the reply carries no error number.
  SInt32 errn = 0;
  AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &errn, 4, nullptr);
  Say("sent: %d errn=%d errs=%s direct=%s", err, int(errn), Text(&reply, keyErrorString).c_str(),
      Text(&reply, keyDirectObject).c_str());
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  // The exit status follows AESend's result alone; the number in the reply is just reported.
  return err == noErr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* report = std::getenv("PROBE_REPORT")) {
    if (FILE* f = std::fopen(report, "a")) gOut = f;
  }
  AESetTransportLogSink(LogLine);
  SetProcessLogSink(LogLine);
  // With fewer than two words after "send" this does not match, and the arguments are served as
  // paths.
  if (argc >= 4 && std::strcmp(argv[1], "send") == 0)
    return Send(argv[2], argv[3], argc >= 5 ? SInt32(std::atoi(argv[4])) : 0);
  return Serve(std::vector<std::string>(argv + 1, argv + argc));
}
