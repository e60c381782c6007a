// The preview plug-in's interface table over PreviewImageReader: factory,
// instances, probe, open through the framework's backing-store calls, reads,
// sector counts and properties. Only the factory and the framework bundle
// global are exported; the framework's calls are found by name at open.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/diskimage/DiskImagePlugIn.h"
#include "platform/files/CFURL.h"
#include "platform/files/Folders.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/system/CFBundle.h"
#include "previewplugin/PreviewPlugIn.h"

// C linkage keeps the name unmangled, so that the host can find the symbol by its plain name, and
// the attribute exports it even when the build hides symbols by default.
#define PREVIEW_EXPORT extern "C" __attribute__((visibility("default")))

// Null until GetDiskImagesFunction has loaded the framework, then shared by all instances. The
// reference is kept, as instances hold function pointers into the bundle.
__attribute__((visibility("default"))) CFBundleRef sDiskImagesFrameworkBundleRef = nullptr;

namespace {

constexpr const char* kKeyName = "QELPlugin";
constexpr const char* kExtension = "qelplugin";
constexpr const char* kDisplayName = "Halvik disk image";
constexpr OSType kSignature = 0x4A4D7076;  // 'JMpv'
constexpr SInt32 kInvalid = 22;
constexpr SInt32 kNoSectors = 5;

// A constant UUID is not the caller's to release; an instance takes its own retain on it.
CFUUIDRef FactoryUUID() {
  // 20D1C6B2-6A02-11D7-8D41-000393D45566
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x20, 0xD1, 0xC6, 0xB2, 0x6A, 0x02, 0x11, 0xD7, 0x8D, 0x41, 0x00,
                                        0x03, 0x93, 0xD4, 0x55, 0x66);
}

// The caller owns the new string and must release it or hand it on.
CFStringRef String(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// The table pointer must stay the first field: callers see an instance as a pointer to a pointer
// to the interface table, and the same address is cast back in Self. The function pointers stay
// null until OpenImage has looked them up.
struct PreviewPlugInInstance {
  DiskImagePlugInInterface* table;
  CFUUIDRef factoryID;
  ULONG refCount;
  // Null until OpenImage retains a store; DeletePreviewPlugInInstance gives that reference back.
  DIBackingStoreRef store;
  CFTypeRef second;
  DIBackingStoreReadDataForkProc readDataFork;
  DIDiskImageObjectReleaseProc release;
  DIDiskImageObjectRetainProc retain;
  DIBackingStoreSetPermissionProc setPermission;
  DIStrErrorProc strError;
  DIBackingStoreOpenDataForkProc openDataFork;
  PreviewImageReader reader;
};

PreviewPlugInInstance* Self(void* self) { return static_cast<PreviewPlugInInstance*>(self); }

HRESULT PreviewPlugInQueryInterface(void* self, CFUUIDBytes iid, void** out);
ULONG PreviewPlugInAddRef(void* self);
ULONG PreviewPlugInRelease(void* self);
CFMutableDictionaryRef PreviewPlugInCopyInfo();
SInt32 PreviewPlugInProbe(DIBackingStoreRef store, CFDictionaryRef properties);
SInt32 PreviewPlugInOpen(void* self, DIBackingStoreRef store, void* unused, CFTypeRef second, CFStringRef* error);
SInt32 PreviewPlugInRead(void* self, UInt32 first, UInt32 count, UInt32* read, void* buffer);
const char* PreviewPlugInKeyName();
CFStringRef PreviewPlugInDisplayName();
OSType PreviewPlugInSignature();
UInt32 PreviewPlugInSectorCount(void* self);
CFDictionaryRef PreviewPlugInCopyProperties(void* self);
SInt32 PreviewPlugInReturnZero();
UInt64 PreviewPlugInSectorCount64(void* self);
SInt32 PreviewPlugInRead64(void* self, UInt64 first, UInt64 count, UInt64* read, void* buffer);

// One table serves all instances, since what differs between them lives behind self. The table
// starts zeroed, so a slot not assigned here stays zero.
DiskImagePlugInInterface gTable = [] {
  DiskImagePlugInInterface t{};
  t.QueryInterface = PreviewPlugInQueryInterface;
  t.AddRef = PreviewPlugInAddRef;
  t.Release = PreviewPlugInRelease;
  t.CopyInfo = PreviewPlugInCopyInfo;
  t.Probe = PreviewPlugInProbe;
  t.Open = PreviewPlugInOpen;
  t.Read = PreviewPlugInRead;
  t.KeyName = PreviewPlugInKeyName;
  t.DisplayName = PreviewPlugInDisplayName;
  t.Signature = PreviewPlugInSignature;
  t.SectorCount = PreviewPlugInSectorCount;
  t.CopyProperties = PreviewPlugInCopyProperties;
  t.ReturnZero = PreviewPlugInReturnZero;
  t.SectorCount64 = PreviewPlugInSectorCount64;
  t.Read64 = PreviewPlugInRead64;
  return t;
}();

// Running out of memory gives null instead of an exception, which must not cross into the C host.
// Registering with the factory keeps the plug-in's code loaded while the instance lives. The count
// of 1 belongs to the caller.
void* NewPreviewPlugInInstance(CFUUIDRef factoryID) {
  auto* instance = new (std::nothrow) PreviewPlugInInstance{};
  if (instance == nullptr) return nullptr;
  instance->table = &gTable;
  instance->factoryID = static_cast<CFUUIDRef>(CFRetain(factoryID));
  CFPlugInAddInstanceForFactory(factoryID);
  instance->refCount = 1;
  return instance;
}

// The factory ID is copied out first because it is needed after the instance is gone.
// Unregistering comes after the delete, since the plug-in may be unloaded once its last instance
// is off the list.
void DeletePreviewPlugInInstance(PreviewPlugInInstance* instance) {
  CFUUIDRef factoryID = instance->factoryID;
  if (instance->store != nullptr) {
    auto release = reinterpret_cast<DIDiskImageObjectReleaseProc>(GetDiskImagesFunction("DIDiskImageObjectRelease"));
    if (release != nullptr) release(instance->store);
  }
  delete instance;  // closes the device and the socket
  if (factoryID != nullptr) {
    CFPlugInRemoveInstanceForFactory(factoryID);
    CFRelease(factoryID);
  }
}

// Both accepted interfaces are answered with the same pointer, and each success adds a reference
// that the caller must release. With a null out, no reference is added.
HRESULT PreviewPlugInQueryInterface(void* self, CFUUIDBytes iid, void** out) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
  bool known = CFEqual(asked, DiskImagePlugInInterfaceUUID()) || CFEqual(asked, IUnknownUUID());
  CFRelease(asked);
  if (out == nullptr) return E_NOINTERFACE;
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  PreviewPlugInAddRef(self);
  *out = self;
  return S_OK;
}

ULONG PreviewPlugInAddRef(void* self) { return ++Self(self)->refCount; }

// The last reference deletes the instance instead of counting down to 0, so self must not be used
// after a return of 0.
ULONG PreviewPlugInRelease(void* self) {
  PreviewPlugInInstance* instance = Self(self);
  if (instance->refCount > 1) return --instance->refCount;
  DeletePreviewPlugInInstance(instance);
  return 0;
}

CFMutableDictionaryRef PreviewPlugInCopyInfo() {
  CFMutableDictionaryRef info =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (info == nullptr) return nullptr;
  const char* pairs[][2] = {{"plugin-class", "CDiskImage"},
                            {"plugin-type", "CFPlugin"},
                            {"plugin-name", kDisplayName},
                            {"plugin-key", kKeyName}};
  for (const auto& pair : pairs) {
    CFStringRef key = String(pair[0]);
    CFStringRef value = String(pair[1]);
    // The dictionary's callbacks retain key and value, so both local references can be released
    // straight away.
    CFDictionarySetValue(info, key, value);
    CFRelease(key);
    CFRelease(value);
  }
  return info;
}

// Null or a value of another type is simply unequal, so callers can pass untyped values unchecked.
// The comparison is exact: a difference in case is a mismatch.
bool StringEquals(CFTypeRef value, const char* text) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return false;
  CFStringRef wanted = String(text);
  bool same = CFStringCompare(static_cast<CFStringRef>(value), wanted, 0) == kCFCompareEqualTo;
  CFRelease(wanted);
  return same;
}

// A class string in the properties decides alone: "QELPlugin" wins and any other string refuses,
// whatever the file is called. Only when the class is absent or not a string does the store's
// extension count.
SInt32 PreviewPlugInProbe(DIBackingStoreRef store, CFDictionaryRef properties) {
  if (properties != nullptr) {
    CFStringRef key = String("diskimage-class");
    CFTypeRef value = CFDictionaryGetValue(properties, key);
    // The value is borrowed from the dictionary and does not depend on the key used to find it.
    CFRelease(key);
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID())
      return StringEquals(value, kKeyName) ? kDiskImageProbeWins : kDiskImageProbeRefuses;
  }
  auto getExtension =
      reinterpret_cast<DIBackingStoreGetExtensionProc>(GetDiskImagesFunction("DIBackingStoreGetExtension"));
  if (getExtension == nullptr || store == nullptr) return kDiskImageProbeRefuses;
  return StringEquals(getExtension(store), kExtension) ? kDiskImageProbeWins : kDiskImageProbeRefuses;
}

// One of Open's messages with its detail.
std::string Formatted(const char* format, const char* detail) {
  char text[400];
  // Text beyond 399 characters is cut off. The format must take exactly one string.
  std::snprintf(text, sizeof(text), format, detail);
  return text;
}

// Runs in a fixed order: look up the functions, retain the store, set its permission, open its
// data fork, read the description through it and open the device. Each step relies on those before
// it, and the first failure ends the open with its code.
SInt32 OpenImage(PreviewPlugInInstance* instance, DIBackingStoreRef store, CFTypeRef second, std::string* message) {
  if (store == nullptr || second == nullptr) return kInvalid;
  struct Lookup {
    const char* name;
    void** slot;
  } lookups[] = {
      {"DIBackingStoreReadDataFork", reinterpret_cast<void**>(&instance->readDataFork)},
      {"DIDiskImageObjectRelease", reinterpret_cast<void**>(&instance->release)},
      {"DIDiskImageObjectRetain", reinterpret_cast<void**>(&instance->retain)},
      {"DIBackingStoreSetPermission", reinterpret_cast<void**>(&instance->setPermission)},
      {"DIStrError", reinterpret_cast<void**>(&instance->strError)},
      {"DIBackingStoreOpenDataFork", reinterpret_cast<void**>(&instance->openDataFork)},
  };
  // Every function is found before the store is touched, so a missing one leaves the store neither
  // retained nor opened.
  for (const Lookup& l : lookups) {
    *l.slot = GetDiskImagesFunction(l.name);
    if (*l.slot == nullptr) {
      *message = Formatted("JMCFPlugIn: disk image framework function %s not found.", l.name);
      return kInvalid;
    }
  }
  // Retained only once, so a repeated open still matches the single release at deletion. That
  // release also covers an open that fails further down.
  if (instance->store == nullptr) {
    instance->retain(store);
    instance->store = store;
  }
  instance->second = second;

  int err = instance->setPermission(store, kDiskImagePermissionRead);
  if (err != 0) {
    *message = Formatted("JMCFPlugIn: unable to get read/write access to disk image file.  %s", instance->strError(err));
    return err;
  }
  err = instance->openDataFork(store);
  if (err != 0) {
    *message = Formatted("JMCFPlugIn: unable to get open disk image file. %s", instance->strError(err));
    return err;
  }
  // Captures by reference, which is enough because LoadDescription uses it only during the call.
  // The store's own error codes pass through, and strError turns them into text.
  auto readStore = [&](UInt64 offset, UInt32 length, UInt32* got, void* buffer) {
    return instance->readDataFork(store, offset, length, got, buffer);
  };
  SInt32 result = instance->reader.LoadDescription(readStore, instance->strError, message);
  if (result != 0) return result;
  return instance->reader.OpenDevice(message);
}

// The error string is cleared first, so it is null after a success and after a failure without
// text, such as a null store. Otherwise the caller owns the new string.
SInt32 PreviewPlugInOpen(void* self, DIBackingStoreRef store, void*, CFTypeRef second, CFStringRef* error) {
  if (error != nullptr) *error = nullptr;
  std::string message;
  SInt32 result = OpenImage(Self(self), store, second, &message);
  if (!message.empty() && error != nullptr) *error = String(message.c_str());
  return result;
}

SInt32 PreviewPlugInRead64(void* self, UInt64 first, UInt64 count, UInt64* read, void* buffer) {
  UInt64 done = 0;
  SInt32 result = Self(self)->reader.Read64(first, count, &done, buffer);
  if (read != nullptr) *read = done;
  return result;
}

SInt32 PreviewPlugInRead(void* self, UInt32 first, UInt32 count, UInt32* read, void* buffer) {
  UInt64 done = 0;
  SInt32 result = PreviewPlugInRead64(self, first, count, &done, buffer);
  // Narrowing loses nothing: the sectors done cannot exceed count, which is itself 32-bit.
  if (read != nullptr) *read = UInt32(done);
  return result;
}

const char* PreviewPlugInKeyName() { return kKeyName; }
// Makes a new string at each call, which the caller must release.
CFStringRef PreviewPlugInDisplayName() { return String(kDisplayName); }
OSType PreviewPlugInSignature() { return kSignature; }

// Stops at the largest 32-bit value. A device of 2^32 + 8 sectors would otherwise show as 8; the
// 64-bit call gives the true count.
UInt32 PreviewPlugInSectorCount(void* self) {
  UInt64 count = Self(self)->reader.SectorCount();
  return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : UInt32(count);
}

UInt64 PreviewPlugInSectorCount64(void* self) { return Self(self)->reader.SectorCount(); }

// Gives null until a store has been kept by an open, or when the framework has no identifier for
// it. Otherwise the caller owns the returned dictionary.
CFDictionaryRef PreviewPlugInCopyProperties(void* self) {
  PreviewPlugInInstance* instance = Self(self);
  if (instance->store == nullptr) return nullptr;
  auto getIdentifier = reinterpret_cast<DIBackingStoreGetUniqueIdentifierProc>(
      GetDiskImagesFunction("DIBackingStoreGetUniqueIdentifier"));
  CFTypeRef identifier = getIdentifier != nullptr ? getIdentifier(instance->store) : nullptr;
  if (identifier == nullptr) return nullptr;
  // The property is always an array: an identifier that is an array is copied item by item, and a
  // single one becomes an array of one.
  std::vector<const void*> values;
  if (CFGetTypeID(identifier) == CFArrayGetTypeID()) {
    CFArrayRef array = static_cast<CFArrayRef>(identifier);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) values.push_back(CFArrayGetValueAtIndex(array, i));
  } else {
    values.push_back(identifier);
  }
  CFArrayRef components = CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
  CFMutableDictionaryRef properties =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef key = String("readonly-components");
  CFDictionarySetValue(properties, key, components);
  CFRelease(key);
  // The dictionary holds its own reference to the array, which in turn retains its items, so the
  // local ones can go.
  CFRelease(components);
  return properties;
}

SInt32 PreviewPlugInReturnZero() { return 0; }

}  // namespace

// The first successful call finds the private frameworks folder, builds the URL of the framework
// inside it and loads the bundle; later calls go straight to the lookup. Each early return
// releases what was created up to that point.
void* GetDiskImagesFunction(const char* name) {
  if (sDiskImagesFrameworkBundleRef == nullptr) {
    FSRef folder;
    if (FSFindFolder(kOnAppropriateDisk, kPrivateFrameworksFolderType, kCreateFolder, &folder) != noErr) return nullptr;
    CFURLRef folderURL = CFURLCreateFromFSRef(nullptr, &folder);
    if (folderURL == nullptr) return nullptr;
    CFStringRef component = String("DiskImages.framework");
    CFURLRef frameworkURL = CFURLCreateCopyAppendingPathComponent(nullptr, folderURL, component, true);
    CFRelease(component);
    CFRelease(folderURL);
    if (frameworkURL == nullptr) return nullptr;
    CFBundleRef bundle = CFBundleCreate(nullptr, frameworkURL);
    CFRelease(frameworkURL);
    if (bundle == nullptr) return nullptr;
    if (!CFBundleLoadExecutable(bundle)) {
      CFRelease(bundle);
      return nullptr;  // the next call tries again
    }
    // Set only after the executable has loaded, so a non-null global means that functions can be
    // looked up.
    sDiskImagesFrameworkBundleRef = bundle;
  }
  CFStringRef functionName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII);
  void* function = CFBundleGetFunctionPointerForName(sDiskImagesFrameworkBundleRef, functionName);
  if (functionName != nullptr) CFRelease(functionName);
  return function;
}

// Answers only for the disk-image plug-in type and gives null for any other. The instance is
// registered under the factory's own UUID, not the type asked for, and comes with one reference
// for the caller.
PREVIEW_EXPORT void* JMPreviewCFPlugInFactory(CFAllocatorRef, CFUUIDRef typeID) {
  if (!CFEqual(typeID, DiskImagePlugInTypeUUID())) return nullptr;
  return NewPreviewPlugInInstance(FactoryUUID());
}
