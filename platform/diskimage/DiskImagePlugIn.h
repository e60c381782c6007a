// What the disk-image framework and a backing-store plug-in share: the
// plug-in type and interface identifiers, the interface table (COM layout:
// a reserved entry, then 57 entries, the unused ones null), and the
// framework's backing-store calls that plug-ins look up by name. The
// framework is a shared library of its own (framework/) in the private
// frameworks folder; plug-ins are bundles in its Contents/PlugIns folder,
// registered by their Info.plist (CFPlugInFactories, CFPlugInTypes).
#pragma once

#include "platform/diskimage/CFPlugIn.h"
#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"

// A backing store: the framework's object for the file a disk image lives
// in. Retained and released with DIDiskImageObjectRetain/Release.
typedef struct __DIBackingStore* DIBackingStoreRef;

// E3BAA440-86F6-11D5-BB6C-00306541BA86
inline CFUUIDRef DiskImagePlugInTypeUUID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0xE3, 0xBA, 0xA4, 0x40, 0x86, 0xF6, 0x11, 0xD5, 0xBB, 0x6C, 0x00,
                                        0x30, 0x65, 0x41, 0xBA, 0x86);
}
// 6766E94A-4D6F-1226-9E9D-0050E4C00067
inline CFUUIDRef DiskImagePlugInInterfaceUUID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x67, 0x66, 0xE9, 0x4A, 0x4D, 0x6F, 0x12, 0x26, 0x9E, 0x9D, 0x00,
                                        0x50, 0xE4, 0xC0, 0x00, 0x67);
}

constexpr SInt32 kDiskImageProbeWins = 1000;
constexpr SInt32 kDiskImageProbeRefuses = -1000;
constexpr int kDiskImagePermissionRead = 1;

struct DiskImagePlugInInterface {
  void* reserved;                                                           // 0
  HRESULT (*QueryInterface)(void* self, CFUUIDBytes iid, void** out);       // 1
  ULONG (*AddRef)(void* self);                                              // 2
  ULONG (*Release)(void* self);                                             // 3
  CFMutableDictionaryRef (*CopyInfo)();                                     // 4
  SInt32 (*Probe)(DIBackingStoreRef store, CFDictionaryRef properties);     // 5
  SInt32 (*Open)(void* self, DIBackingStoreRef store, void* unused, CFTypeRef second,
                 CFStringRef* error);                                       // 6
  void* unused7to12[6];
  SInt32 (*Read)(void* self, UInt32 first, UInt32 count, UInt32* read, void* buffer);  // 13
  void* unused14;
  const char* (*KeyName)();                                                 // 15
  CFStringRef (*DisplayName)();                                             // 16
  void* unused17;
  OSType (*Signature)();                                                    // 18
  UInt32 (*SectorCount)(void* self);                                        // 19
  void* unused20to23[4];
  CFDictionaryRef (*CopyProperties)(void* self);                            // 24
  SInt32 (*ReturnZero)();                                                   // 25
  UInt64 (*SectorCount64)(void* self);                                      // 26
  SInt32 (*Read64)(void* self, UInt64 first, UInt64 count, UInt64* read, void* buffer);  // 27
  void* unused28to57[30];
};
static_assert(sizeof(DiskImagePlugInInterface) == 58 * sizeof(void*), "a reserved entry and 57 more");

// A plug-in's factory: an IUnknown instance for the type, or null.
typedef void* (*DiskImagePlugInFactory)(CFAllocatorRef allocator, CFUUIDRef typeID);

// The framework's calls, by the names plug-ins look them up with. Results
// are 0 or a Darwin errno.
extern "C" {
typedef int (*DIBackingStoreSetPermissionProc)(DIBackingStoreRef store, int permission);
typedef int (*DIBackingStoreOpenDataForkProc)(DIBackingStoreRef store);
typedef int (*DIBackingStoreReadDataForkProc)(DIBackingStoreRef store, UInt64 offset, UInt32 length,
                                              UInt32* bytesRead, void* buffer);
typedef CFStringRef (*DIBackingStoreGetExtensionProc)(DIBackingStoreRef store);
typedef CFTypeRef (*DIBackingStoreGetUniqueIdentifierProc)(DIBackingStoreRef store);
typedef void (*DIDiskImageObjectRetainProc)(CFTypeRef object);
typedef void (*DIDiskImageObjectReleaseProc)(CFTypeRef object);
typedef const char* (*DIStrErrorProc)(int error);
// Ours, for the loader: a backing store over a plain file (null when the
// path is empty).
typedef DIBackingStoreRef (*DIBackingStoreCreateWithPathProc)(const char* path);
}
