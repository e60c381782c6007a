#include "platform/disks/IOKitLib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/disks/IORegistryModel.h"

namespace {

IORegistryModel& Model() {
  IORegistryModel& m = IORegistryModel::Shared();
  m.EnsureCurrent();
  return m;
}

bool Conforms(IORegistryModel& m, io_object_t object, const std::string& className) {
  const std::vector<std::string>* classes = m.Classes(object);
  return classes && std::find(classes->begin(), classes->end(), className) != classes->end();
}

CFTypeRef MakeCF(const IOPropertyValue& value) {
  if (const std::string* s = std::get_if<std::string>(&value))
    return CFStringCreateWithCString(nullptr, s->c_str(), kCFStringEncodingUTF8);
  if (const int64_t* n = std::get_if<int64_t>(&value)) return CFNumberCreate(nullptr, kCFNumberSInt64Type, n);
  if (const bool* b = std::get_if<bool>(&value)) return CFRetain(*b ? kCFBooleanTrue : kCFBooleanFalse);
  const std::vector<uint8_t>& d = std::get<std::vector<uint8_t>>(value);
  return CFDataCreate(nullptr, d.data(), CFIndex(d.size()));
}

}  // namespace

// A matching dictionary names the class its entries conform to.
constexpr const char* kIOProviderClassKey = "IOProviderClass";

CFMutableDictionaryRef IOServiceMatching(const char* className) {
  if (className == nullptr) return nullptr;
  CFStringRef value = CFStringCreateWithCString(nullptr, className, kCFStringEncodingUTF8);
  if (value == nullptr) return nullptr;
  CFStringRef key = CFStringCreateWithCString(nullptr, kIOProviderClassKey, kCFStringEncodingASCII);
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(d, key, value);
  CFRelease(key);
  CFRelease(value);
  return d;
}

kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing) {
  if (existing) *existing = 0;
  if (matching == nullptr || existing == nullptr) {
    if (matching) CFRelease(matching);
    return kIOReturnBadArgument;
  }
  std::string className;
  CFStringRef key = CFStringCreateWithCString(nullptr, kIOProviderClassKey, kCFStringEncodingASCII);
  const void* value = CFDictionaryGetValue(matching, key);
  CFRelease(key);
  char name[256];
  if (CFGetTypeID(value) == CFStringGetTypeID() &&
      CFStringGetCString(static_cast<CFStringRef>(value), name, sizeof name, kCFStringEncodingUTF8))
    className = name;
  IORegistryModel& m = Model();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  std::vector<io_registry_entry_t> found;
  if (!className.empty())
    for (io_registry_entry_t e : m.AllEntries())
      if (Conforms(m, e, className)) found.push_back(e);
  CFRelease(matching);
  *existing = m.NewIterator(found);
  return kIOReturnSuccess;
}

io_object_t IOIteratorNext(io_iterator_t iterator) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return m.Next(iterator);
}

void IOIteratorReset(io_iterator_t iterator) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  m.Reset(iterator);
}

Boolean IOIteratorIsValid(io_iterator_t iterator) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return m.IsIterator(iterator);
}

kern_return_t IOObjectRetain(io_object_t object) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return m.Retain(object) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t IOObjectRelease(io_object_t object) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return m.Release(object) ? kIOReturnSuccess : kIOReturnBadArgument;
}

Boolean IOObjectConformsTo(io_object_t object, const char* className) {
  if (className == nullptr) return false;
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return Conforms(m, object, className);
}

kern_return_t IOObjectGetClass(io_object_t object, io_name_t className) {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  const std::vector<std::string>* classes = m.Classes(object);
  if (classes == nullptr || className == nullptr) return kIOReturnBadArgument;
  std::string name = classes->empty() ? std::string() : classes->front();
  std::snprintf(className, sizeof(io_name_t), "%s", name.c_str());
  return kIOReturnSuccess;
}

io_registry_entry_t IORegistryGetRootEntry(mach_port_t) { return Model().Root(); }

kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char*, io_registry_entry_t* parent) {
  if (parent == nullptr) return kIOReturnBadArgument;
  *parent = 0;
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  if (!m.IsEntry(entry)) return kIOReturnBadArgument;
  io_registry_entry_t p = m.Parent(entry);
  if (p == 0) return kIOReturnNoDevice;
  m.Retain(p);
  *parent = p;
  return kIOReturnSuccess;
}

kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const char*, io_iterator_t* iterator) {
  if (iterator == nullptr) return kIOReturnBadArgument;
  *iterator = 0;
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  if (!m.IsEntry(entry)) return kIOReturnBadArgument;
  *iterator = m.NewIterator(m.Children(entry));
  return kIOReturnSuccess;
}

kern_return_t IORegistryCreateIterator(mach_port_t, const char*, IOOptionBits options, io_iterator_t* iterator) {
  if (iterator == nullptr) return kIOReturnBadArgument;
  IORegistryModel& m = Model();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  *iterator = m.NewIterator((options & kIORegistryIterateRecursively) ? m.AllEntries() : m.Children(m.Root()));
  return kIOReturnSuccess;
}

CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key, CFAllocatorRef,
                                          IOOptionBits) {
  if (key == nullptr) return nullptr;
  char name[256];
  if (!CFStringGetCString(key, name, sizeof name, kCFStringEncodingUTF8)) return nullptr;
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  const IOPropertyValue* value = m.Property(entry, name);
  return value ? MakeCF(*value) : nullptr;
}

long IOKitLiveObjectCount() {
  IORegistryModel& m = IORegistryModel::Shared();
  std::lock_guard<std::recursive_mutex> lock(m.Mutex());
  return m.LiveCount();
}

void IORegistryRefresh() { IORegistryModel::Shared().Refresh(); }
void IORegistrySetFixture(const std::string& text) { IORegistryModel::Shared().SetFixture(text); }
void IORegistryUseSysfs(bool use) { IORegistryModel::Shared().UseSysfs(use); }
