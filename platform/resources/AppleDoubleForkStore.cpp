/*
 * Gives an open resource file its bytes from the AppleDouble companion of a host file. Open checks
 * the host file, settles whether writing is possible and builds the identity; ReadAll and WriteAll
 * then move the whole fork at once. No descriptor is held between calls, so each one finds the
 * companion again through the stored path.
 */
#include "platform/resources/AppleDoubleForkStore.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AppleDouble.h"
#include "platform/posix/DarwinErrno.h"

namespace {

// The AppleDouble functions answer Linux errno values.
OSErr FromLinux(int linuxErrno, bool writing) {
  if (linuxErrno == EINVAL) return mapReadErr;  // a malformed companion
  return ResourceStoreError(DarwinErrnoFromLinux(linuxErrno), writing);
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CanWrite(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0) return false;
  std::string companion = appledouble::CompanionPath(path);
  if (::access(companion.c_str(), F_OK) == 0) return ::access(companion.c_str(), W_OK) == 0;
  return ::access(FolderOf(path).c_str(), W_OK) == 0;
}

}  // namespace

AppleDoubleForkStore::AppleDoubleForkStore(std::string path, bool writable, std::string identity)
    : fPath(std::move(path)), fWritable(writable), fIdentity(std::move(identity)) {}

OSErr AppleDoubleForkStore::Open(const std::string& path, SInt8 permission,
                                 std::unique_ptr<ResourceForkStore>* store) {
  store->reset();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FromLinux(errno, false);
  if (!S_ISREG(st.st_mode)) return notAFileErr;
  bool writable = false;
  if (permission != fsRdPerm) {
    writable = CanWrite(path);
    if (!writable && permission != fsCurPerm) return permErr;
  }
  // Built from device and inode, so two paths to one host file compare equal. The "rsrc:" prefix
  // keeps it apart from the "data:" identity that DataForkStore gives the same file.
  std::string identity = "rsrc:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  store->reset(new AppleDoubleForkStore(path, writable, std::move(identity)));
  return noErr;
}

OSErr AppleDoubleForkStore::ReadAll(std::vector<uint8_t>* bytes) {
  try {
    if (int err = appledouble::ReadWholeResourceFork(fPath, bytes)) return FromLinux(err, false);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSErr AppleDoubleForkStore::WriteAll(const std::vector<uint8_t>& bytes) {
  if (!fWritable) return wrPermErr;
  if (int err = appledouble::WriteResourceFork(fPath, 0, bytes.data(), bytes.size())) return FromLinux(err, true);
  // Writing alone would leave the tail of a longer old fork: with 200 bytes over an old 300, this
  // cuts off the last 100.
  if (int err = appledouble::SetResourceForkLength(fPath, bytes.size())) return FromLinux(err, true);
  return noErr;
}
