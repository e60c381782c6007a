// Our disk-image framework: the backing-store calls that plug-ins look up by
// name, over a plain file. A shared library of its own in the private
// frameworks folder; like the plug-ins it links no library of the suite and
// takes its Core Foundation and seam calls from the process that loads it.
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/diskimage/DiskImagePlugIn.h"
#include "platform/posix/PosixSeam.h"

#define DI_EXPORT extern "C" __attribute__((visibility("default")))

struct __DIBackingStore : __CFType {
  ~__DIBackingStore() override {
    if (fd >= 0) seam::close(fd);
    if (extension != nullptr) CFRelease(extension);
    if (identifier != nullptr) CFRelease(identifier);
  }
  std::string path;
  int fd = -1;
  CFStringRef extension = nullptr;
  CFStringRef identifier = nullptr;
};

DI_EXPORT DIBackingStoreRef DIBackingStoreCreateWithPath(const char* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  auto* store = new __DIBackingStore;
  CFNoteObjectCreated();
  store->path = path;
  std::string name = store->path.substr(store->path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot + 1 < name.size())
    store->extension = CFStringCreateWithCString(nullptr, name.c_str() + dot + 1, kCFStringEncodingUTF8);
  store->identifier = CFStringCreateWithCString(nullptr, path, kCFStringEncodingUTF8);
  return store;
}

// Read permission only: the framework never writes an image.
DI_EXPORT int DIBackingStoreSetPermission(DIBackingStoreRef store, int permission) {
  if (store == nullptr) return darwin::kEINVAL;
  if (permission != kDiskImagePermissionRead) return darwin::kEROFS;
  return seam::access(store->path.c_str(), R_OK) == 0 ? 0 : errno;
}

DI_EXPORT int DIBackingStoreOpenDataFork(DIBackingStoreRef store) {
  if (store == nullptr) return darwin::kEINVAL;
  if (store->fd >= 0) return 0;
  store->fd = seam::open(store->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return store->fd >= 0 ? 0 : errno;
}

// Fewer bytes than asked only at the file's end.
DI_EXPORT int DIBackingStoreReadDataFork(DIBackingStoreRef store, UInt64 offset, UInt32 length, UInt32* bytesRead,
                                         void* buffer) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (store == nullptr || buffer == nullptr) return darwin::kEINVAL;
  if (store->fd < 0) return darwin::kEBADF;
  if (offset > UInt64(INT64_MAX) - length) return darwin::kEINVAL;
  UInt32 done = 0;
  while (done < length) {
    ssize_t n = seam::pread(store->fd, static_cast<UInt8*>(buffer) + done, length - done, off_t(offset + done));
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += UInt32(n);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return 0;
}

DI_EXPORT CFStringRef DIBackingStoreGetExtension(DIBackingStoreRef store) {
  return store != nullptr ? store->extension : nullptr;
}

DI_EXPORT CFTypeRef DIBackingStoreGetUniqueIdentifier(DIBackingStoreRef store) {
  return store != nullptr ? store->identifier : nullptr;
}

DI_EXPORT void DIDiskImageObjectRetain(CFTypeRef object) { CFRetain(object); }
DI_EXPORT void DIDiskImageObjectRelease(CFTypeRef object) { CFRelease(object); }

DI_EXPORT const char* DIStrError(int error) {
  static thread_local char text[128];
  std::snprintf(text, sizeof(text), "%s", std::strerror(LinuxErrnoFromDarwin(error)));
  return text;
}
