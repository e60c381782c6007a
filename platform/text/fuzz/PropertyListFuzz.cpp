// Feeds arbitrary bytes to the XML property list reader. Whatever it hands
// out must be a well-formed tree of the value kinds it knows, within the
// depth limit, and release every object it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/PropertyList.h"

namespace {
void Walk(CFTypeRef value, int depth) {
  if (depth > kPropertyListMaxDepth + 1) std::abort();
  switch (CFGetTypeID(value)) {
    case kCFArrayTypeID: {
      auto array = static_cast<CFArrayRef>(value);
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) Walk(CFArrayGetValueAtIndex(array, i), depth + 1);
      break;
    }
    case kCFDictionaryTypeID: {
      auto dict = static_cast<CFDictionaryRef>(value);
      CFIndex n = CFDictionaryGetCount(dict);
      const void** keys = new const void*[size_t(n) + 1];
      const void** values = new const void*[size_t(n) + 1];
      CFDictionaryGetKeysAndValues(dict, keys, values);
      for (CFIndex i = 0; i < n; ++i) {
        if (CFGetTypeID(keys[i]) != kCFStringTypeID) std::abort();
        Walk(values[i], depth + 1);
      }
      delete[] keys;
      delete[] values;
      break;
    }
    case kCFStringTypeID:
    case kCFNumberTypeID:
    case kCFBooleanTypeID:
    case kCFDataTypeID:
      break;
    default:
      std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  long live = LiveCFObjectCount();
  CFPropertyListRef list = ReadXMLPropertyList(data, size, size & 1 ? kCFPropertyListMutableContainers : 0, nullptr);
  if (list != nullptr) Walk(list, 1);
  CFRelease(list);
  if (LiveCFObjectCount() != live) std::abort();
  return 0;
}
