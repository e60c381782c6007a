// A registry entry's property as text, for the disk layer's tests.
#pragma once

#include <string>

#include "platform/disks/IOKitLib.h"

namespace disktest {

// Strings as they are, numbers in decimal, booleans as "true" or "false",
// data as "data:" and its length; "<none>" when the entry lacks the key.
inline std::string RegistryText(io_object_t entry, const char* key) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
  CFTypeRef v = IORegistryEntryCreateCFProperty(entry, k, nullptr, 0);
  CFRelease(k);
  std::string out = "<none>";
  if (v && CFGetTypeID(v) == CFStringGetTypeID()) {
    char buf[256];
    CFStringGetCString(static_cast<CFStringRef>(v), buf, sizeof buf, kCFStringEncodingUTF8);
    out = buf;
  } else if (v && CFGetTypeID(v) == CFNumberGetTypeID()) {
    int64_t n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n);
    out = std::to_string(n);
  } else if (v && CFGetTypeID(v) == CFBooleanGetTypeID()) {
    out = CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? "true" : "false";
  } else if (v && CFGetTypeID(v) == CFDataGetTypeID()) {
    out = "data:" + std::to_string(CFDataGetLength(static_cast<CFDataRef>(v)));
  }
  if (v) CFRelease(v);
  return out;
}

}  // namespace disktest
