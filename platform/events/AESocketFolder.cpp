#include "platform/events/AESocketFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/PosixSockets.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// Makes each missing folder of `path` (absolute) with `mode`, the last one
// with `lastMode`.
bool MakeFolders(const std::string& path, mode_t mode, mode_t lastMode) {
  size_t at = 1;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(0, slash);
    bool last = slash == path.size();
    if (seam::mkdir(part.c_str(), last ? lastMode : mode) == 0) {
      // mkdir's mode passes through the umask.
      seam::chmod(part.c_str(), last ? lastMode : mode);
    } else if (errno != darwin::kEEXIST) {
      return false;
    }
    at = slash + 1;
  }
  return true;
}

}  // namespace

std::string AESocketFolderPath(uid_t uid) { return PlatformPath(kAESocketFolderPath) + "/" + std::to_string(uid); }

int AEOpenOwnSocketFolder(std::string* problem) {
  uid_t me = geteuid();
  std::string shared = PlatformPath(kAESocketFolderPath);
  std::string path = AESocketFolderPath(me);
  struct stat st;
  if (seam::lstat(path.c_str(), &st) != 0) {
    if (errno != darwin::kENOENT) {
      *problem = path + " cannot be examined (errno " + std::to_string(errno) + ")";
      return -1;
    }
    // The shared folder is open to every user (sticky, as /tmp is) so that
    // each can make its own folder there and none can touch another's.
    if (!MakeFolders(shared, 0755, 01777) || (seam::mkdir(path.c_str(), 0700) != 0 && errno != darwin::kEEXIST)) {
      *problem = path + " cannot be made (errno " + std::to_string(errno) + ")";
      return -1;
    }
  }
  // Judge the folder through the descriptor used afterwards, so that it
  // cannot be swapped between the check and the use.
  int fd = seam::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *problem = path + (errno == darwin::kELOOP || errno == darwin::kENOTDIR ? " is not a folder"
                                                                            : " cannot be opened");
    return -1;
  }
  if (seam::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    *problem = path + " is not a folder";
  } else if (st.st_uid != me) {
    *problem = path + " belongs to user " + std::to_string(st.st_uid);
  } else if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    *problem = path + " has mode " + mode + ", not 0700";
  } else {
    return fd;
  }
  seam::close(fd);
  return -1;
}

int AEOpenSocketFolderOf(uid_t uid) {
  std::string path = AESocketFolderPath(uid);
  int fd = seam::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == darwin::kELOOP || errno == darwin::kENOTDIR) errno = darwin::kEACCES;
    return -1;
  }
  struct stat st;
  if (seam::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
    seam::close(fd);
    errno = darwin::kEACCES;
    return -1;
  }
  return fd;
}

bool AESocketAddress(int folder, const std::string& folderPath, const std::string& name, sockaddr_un* address,
                     socklen_t* length) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::string path = folderPath + "/" + name;
  if (path.size() >= sizeof address->sun_path) {
    // Too long for the address: the same folder by its descriptor.
    path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    if (folder < 0 || path.size() >= sizeof address->sun_path) return false;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  *length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}
