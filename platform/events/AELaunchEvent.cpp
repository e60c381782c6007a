// A program's first high-level event.
#include <string>
#include <vector>

#include "platform/events/AEIncomingQueue.h"
#include "platform/events/AESocketTransport.h"
#include "platform/events/AEWire.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

constexpr UInt16 kHighLevelEventWhat = 23;

// Builds a core-class event addressed to the current process. The target descriptor is needed only
// while the event is created, so it is disposed of before the result is returned, on failure too.
OSErr NewEventToSelf(AEEventID id, AppleEvent* event) {
  ProcessSerialNumber self = {0, kCurrentProcess};
  AEAddressDesc target;
  OSErr err = AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target);
  if (err != noErr) return err;
  err = AECreateAppleEvent(kCoreEventClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, event);
  AEDisposeDesc(&target);
  return err;
}

// A list of aliases of the paths that name something; those that do not
// are logged and left out.
OSErr AliasList(const std::vector<std::string>& paths, AEDescList* list, long* count,
                std::vector<std::string>* missing) {
  OSErr err = AECreateList(nullptr, 0, false, list);
  if (err != noErr) return err;
  *count = 0;
  for (const std::string& path : paths) {
    FSRef ref;
    AliasHandle alias = nullptr;
    // A path that gives no alias is not an error: the result can be noErr with an empty list, so
    // callers must look at *count as well.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr ||
        FSNewAlias(nullptr, &ref, &alias) != noErr || alias == nullptr) {
      missing->push_back(path);
      continue;
    }
    Handle h = reinterpret_cast<Handle>(alias);
    // Index 0 appends, which keeps the aliases in the order of the paths. The list takes its own
    // copy of the bytes, so the handle can go at once.
    err = AEPutPtr(list, 0, typeAlias, *h, GetHandleSize(h));
    DisposeHandle(h);
    if (err != noErr) return err;
    ++*count;
  }
  return noErr;
}

}  // namespace

OSErr AEReadLaunchParameters(const LaunchParameters& parameters, AppleEvent* event) {
  if (event == nullptr) return paramErr;
  AEInitializeDesc(event);
  if (parameters.what != kHighLevelEventWhat) return errAENotAEDesc;
  OSErr err = aewire::ReadFlattenedEvent(parameters.messageBuffer.data(), parameters.messageBuffer.size(), event);
  if (err != noErr) return err;
  // The record names the event it carries.
  OSType cls = 0, id = 0;
  // The results are not checked: an attribute that cannot be read leaves its zero, which the
  // comparison below then judges.
  AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr);
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  // The record's point carries the event ID, v the high half and h the low: 'odoc' (0x6F646F63)
  // arrives as v 0x6F64, h 0x6F63. Going through UInt16 stops a negative h from sign-extending
  // over the high half.
  OSType recordID = (OSType(UInt16(parameters.where.v)) << 16) | UInt16(parameters.where.h);
  if (cls != parameters.message || id != recordID) {
    AEDisposeDesc(event);
    return errAENotAEDesc;
  }
  return noErr;
}

// Queues one event at most, from the first source that works: the launch parameters, then the
// paths as an 'odoc', then a plain 'oapp'. Good launch parameters win, and the paths are then
// ignored.
OSErr AEQueueFirstHighLevelEvent(std::vector<std::string> paths) {
  AppleEvent event;
  AEInitializeDesc(&event);
  LaunchParameters parameters;
  if (TakeLaunchParameters(&parameters)) {
    OSErr err = AEReadLaunchParameters(parameters, &event);
    if (err == noErr) {
      AEQueueIncomingEventForLaunch(&event);
      return noErr;
    }
    AETransportLog("Apple events: the launch parameters are damaged; starting with 'oapp'");
    // With no paths left the 'odoc' branch is skipped, so damaged parameters lead straight to
    // 'oapp'.
    paths.clear();
  }
  OSErr err = noErr;
  if (!paths.empty()) {
    AEDescList list;
    long count = 0;
    std::vector<std::string> missing;
    err = AliasList(paths, &list, &count, &missing);
    // If every path was missing, count is 0 and no 'odoc' is made; the program starts with 'oapp'
    // instead.
    if (err == noErr && count > 0) {
      err = NewEventToSelf(kAEOpenDocuments, &event);
      if (err == noErr) err = AEPutParamDesc(&event, keyDirectObject, &list);
    }
    AEDisposeDesc(&list);
    for (const std::string& path : missing) AETransportLog("Apple events: nothing to open at " + path);
    if (err == noErr && count > 0) {
      AEQueueIncomingEventForLaunch(&event);
      return noErr;
    }
    // Reached when no 'odoc' was queued. An event made before its parameter failed is released
    // here, as the variable is reused for 'oapp', whose result replaces err.
    AEDisposeDesc(&event);
  }
  err = NewEventToSelf(kAEOpenApplication, &event);
  if (err != noErr) return err;
  AEQueueIncomingEventForLaunch(&event);
  return noErr;
}
