/*
 * Loads a property list file into a dictionary and picks single strings out of it. The bundle
 * reader only appends the fixed path inside the bundle; the file reader then checks the
 * descriptor, reads up to the size limit and parses. GetInfoString borrows the dictionary and
 * copies the text out.
 */
#include "platform/system/InfoPlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/text/PropertyList.h"

CFDictionaryRef CopyInfoDictionaryFromFile(const std::string& plistPath) {
  // Non-blocking, so that a FIFO in its place cannot stall the caller.
  int fd = open(plistPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  // Checked on the open descriptor, not the path, so the file tested is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      size_t(st.st_size) > kPropertyListMaxBytes) {
    close(fd);
    return nullptr;
  }
  // One byte more than allowed, so that a file that grew is still refused.
  std::vector<char> bytes(kPropertyListMaxBytes + 1);
  size_t have = 0;
  for (;;) {
    ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      close(fd);
      return nullptr;
    }
    if (n == 0 || (have += size_t(n)) == bytes.size()) break;
  }
  close(fd);
  if (have > kPropertyListMaxBytes) return nullptr;
  CFPropertyListRef list = ReadXMLPropertyList(bytes.data(), have, kCFPropertyListImmutable, nullptr);
  // A well-formed list can have another top type, such as an array; it is released here because
  // the caller sees only null.
  if (list != nullptr && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
    CFRelease(list);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(list);
}

CFDictionaryRef CopyBundleInfoDictionary(const std::string& bundlePath) {
  return CopyInfoDictionaryFromFile(bundlePath + "/Contents/Info.plist");
}

bool GetInfoString(CFDictionaryRef info, const char* key, std::string* value) {
  if (info == nullptr || key == nullptr) return false;
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  const void* v = CFDictionaryGetValue(info, k);
  CFRelease(k);
  if (CFGetTypeID(v) != CFStringGetTypeID()) return false;
  // Converted into a local first, so a failure leaves *value as it was.
  std::string text;
  if (!CFStringCopyUTF8(static_cast<CFStringRef>(v), &text)) return false;
  if (value) *value = std::move(text);
  return true;
}
