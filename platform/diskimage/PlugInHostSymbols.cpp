/*
 * Holds the addresses of the platform calls that loaded bundles expect to find in their host
 * process. Much of this is not called by the loader itself, so without a reference the linker
 * could leave it out, and a bundle needing it would fail to load or to resolve the name. Functions
 * are cast to untyped pointers, while the callback tables are data and convert unaided. The cast
 * on seam::open also selects one signature by its exact type.
 */
#include "platform/diskimage/PlugInHostSymbols.h"

#include "platform/diskimage/CFPlugIn.h"
#include "platform/diskimage/CFUUID.h"
#include "platform/files/CFURL.h"
#include "platform/files/Folders.h"
#include "platform/posix/PosixSeam.h"
#include "platform/posix/PosixSockets.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// Every call a plug-in or the framework may make of its host.
const void* const kHostSymbols[] = {
    reinterpret_cast<const void*>(static_cast<int (*)(const char*, int, mode_t)>(&seam::open)),
    reinterpret_cast<const void*>(&seam::close),
    reinterpret_cast<const void*>(&seam::read),
    reinterpret_cast<const void*>(&seam::pread),
    reinterpret_cast<const void*>(&seam::lseek),
    reinterpret_cast<const void*>(&seam::access),
    reinterpret_cast<const void*>(&seam::socket),
    reinterpret_cast<const void*>(&seam::connect),
    reinterpret_cast<const void*>(&seam::send),
    reinterpret_cast<const void*>(&seam::recv),
    reinterpret_cast<const void*>(&seam::poll),
    reinterpret_cast<const void*>(&TickCount),
    reinterpret_cast<const void*>(&Delay),
    reinterpret_cast<const void*>(&PlatformPath),
    reinterpret_cast<const void*>(&LinuxErrnoFromDarwin),
    reinterpret_cast<const void*>(&CFRetain),
    reinterpret_cast<const void*>(&CFRelease),
    reinterpret_cast<const void*>(&CFGetTypeID),
    reinterpret_cast<const void*>(&CFEqual),
    reinterpret_cast<const void*>(&CFNoteObjectCreated),
    reinterpret_cast<const void*>(&CFStringGetTypeID),
    reinterpret_cast<const void*>(&CFStringCreateWithCString),
    reinterpret_cast<const void*>(&CFStringCompare),
    reinterpret_cast<const void*>(&CFArrayGetTypeID),
    reinterpret_cast<const void*>(&CFArrayCreate),
    reinterpret_cast<const void*>(&CFArrayGetCount),
    reinterpret_cast<const void*>(&CFArrayGetValueAtIndex),
    reinterpret_cast<const void*>(&CFDictionaryCreateMutable),
    reinterpret_cast<const void*>(&CFDictionarySetValue),
    reinterpret_cast<const void*>(&CFDictionaryGetValue),
    &kCFTypeDictionaryKeyCallBacks,
    &kCFTypeDictionaryValueCallBacks,
    &kCFTypeArrayCallBacks,
    reinterpret_cast<const void*>(&CFUUIDGetConstantUUIDWithBytes),
    reinterpret_cast<const void*>(&CFUUIDCreateFromUUIDBytes),
    reinterpret_cast<const void*>(&IUnknownUUID),
    reinterpret_cast<const void*>(&CFPlugInAddInstanceForFactory),
    reinterpret_cast<const void*>(&CFPlugInRemoveInstanceForFactory),
    reinterpret_cast<const void*>(&FSFindFolder),
    reinterpret_cast<const void*>(&CFURLCreateFromFSRef),
    reinterpret_cast<const void*>(&CFURLCreateCopyAppendingPathComponent),
    reinterpret_cast<const void*>(&CFBundleCreate),
    reinterpret_cast<const void*>(&CFBundleLoadExecutable),
    reinterpret_cast<const void*>(&CFBundleGetFunctionPointerForName),
};

}  // namespace

// Reading the first entry is enough, because the array is a single object: if it stays in the
// program, so does each address stored in it. The table has internal linkage and no other reader,
// so this function is its only tie to the rest of the program, and DiskImagePlugInDisk::Open calls
// it before doing anything else. Repeated calls change nothing. A new platform call needed by a
// bundle has to be added to the table, since this function keeps only what is listed there.
void KeepPlugInHostSymbols() {
  // A volatile read the optimiser cannot drop keeps the table, and with it
  // every call it names, in the program.
  const void* const volatile* table = kHostSymbols;
  (void)table[0];
}
