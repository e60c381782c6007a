#include "platform/events/AESocketFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/PosixSockets.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// What is wrong with an open folder that must be `uid`'s with mode 0700;
// empty when nothing is.
std::string FolderProblem(int fd, const std::string& path, uid_t uid) {
  struct stat st;
  if (seam::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != uid)
    return path + " belongs to user " + std::to_string(st.st_uid) + ", not to user " + std::to_string(uid);
  if ((st.st_mode & 07777) != 0700) return path + " has mode " + ModeText(st.st_mode) + ", not 0700";
  return std::string();
}

std::string OpenProblem(const std::string& path, int darwinErrno) {
  if (darwinErrno == darwin::kELOOP || darwinErrno == darwin::kENOTDIR) return path + " is not a folder";
  if (darwinErrno == darwin::kENOENT) return path + " does not exist";
  if (darwinErrno == darwin::kEACCES) return path + " is not open to this user";
  return path + " cannot be opened (errno " + std::to_string(darwinErrno) + ")";
}

// Makes the missing folders of this user's runtime folder, top down, each
// only inside a folder of this user or root that nobody else may write:
// there nobody else can have made it first.
bool MakeRuntimeFolder(uid_t me, std::string* problem) {
  const std::string system = std::string(kUserRuntimeParentPath) + "/" + std::to_string(me);
  for (size_t slash = system.find('/', 1);; slash = system.find('/', slash + 1)) {
    bool last = slash == std::string::npos;
    std::string path = PlatformPath(last ? system : system.substr(0, slash));
    struct stat st;
    if (seam::lstat(path.c_str(), &st) != 0) {
      std::string parent = path.substr(0, path.find_last_of('/'));
      if (parent.empty()) parent = "/";
      struct stat up;
      if (seam::lstat(parent.c_str(), &up) != 0 || !S_ISDIR(up.st_mode) || (up.st_uid != me && up.st_uid != 0) ||
          (up.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *problem = path + " does not exist, and " + parent + " is not a folder only its owner may change";
        return false;
      }
      mode_t mode = last ? 0700 : 0755;
      if (seam::mkdir(path.c_str(), mode) == 0) {
        seam::chmod(path.c_str(), mode);  // past the umask
      } else if (errno != darwin::kEEXIST) {
        *problem = path + " does not exist and cannot be made (errno " + std::to_string(errno) + ")";
        return false;
      }
    }
    if (last) return true;
  }
}

// Whether what a user makes in a folder stays that user's: the folder is
// root's or the user's, and if others may write to it, it is sticky (they
// cannot remove or rename what is not theirs).
bool KeepsOwnersEntries(const struct stat& st, uid_t uid) {
  if (!S_ISDIR(st.st_mode) || (st.st_uid != uid && st.st_uid != 0)) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

std::string TemporaryFolderName(uid_t uid) { return std::string(kAESocketFolderName) + "-" + std::to_string(uid); }

// Opens a user's stand-in socket folder (`flags` as for the runtime one),
// making it first when `make`. Never made in a temporary folder that does
// not exist. -1 with errno set as AEOpenSocketFolderOf's.
int OpenTemporaryFolder(uid_t uid, bool make, int flags, std::string* problem) {
  const std::string parent = PlatformPath(kAETemporaryParentPath);
  const std::string path = AETemporarySocketFolderPath(uid);
  const std::string name = TemporaryFolderName(uid);
  int up = seam::open(parent.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (up < 0) {
    int e = errno;
    *problem = OpenProblem(parent, e);
    errno = e == darwin::kENOENT ? e : darwin::kEACCES;
    return -1;
  }
  struct stat st;
  if (seam::fstat(up, &st) != 0 || !KeepsOwnersEntries(st, uid)) {
    seam::close(up);
    *problem = parent + " is not a folder that keeps its users' entries theirs";
    errno = darwin::kEACCES;
    return -1;
  }
  // Judged before it is entered, so that another user's folder is named as such.
  int fd = seam::openat(up, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == darwin::kENOENT && make && seam::mkdirat(up, name.c_str(), 0700) == 0) {
    fd = seam::openat(up, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) seam::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0700);  // past the umask
  }
  int e = errno;
  seam::close(up);
  if (fd < 0) {
    *problem = OpenProblem(path, e);
    errno = e == darwin::kENOENT ? e : darwin::kEACCES;
    return -1;
  }
  *problem = FolderProblem(fd, path, uid);
  if (problem->empty() && flags != O_PATH) {
    int opened = seam::openat(fd, ".", flags | O_DIRECTORY | O_CLOEXEC);
    e = errno;
    seam::close(fd);
    fd = opened;
    if (fd < 0) *problem = OpenProblem(path, e);
  }
  if (!problem->empty()) {
    if (fd >= 0) seam::close(fd);
    errno = darwin::kEACCES;
    return -1;
  }
  return fd;
}

bool IsNumber(const char* name) {
  if (*name == 0) return false;
  for (const char* p = name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return std::strlen(name) <= 9;
}

}  // namespace

std::string UserRuntimeFolderPath(uid_t uid) {
  return PlatformPath(kUserRuntimeParentPath) + "/" + std::to_string(uid);
}

std::string AESocketFolderPath(uid_t uid) { return UserRuntimeFolderPath(uid) + "/" + kAESocketFolderName; }

std::string AETemporarySocketFolderPath(uid_t uid) {
  return PlatformPath(kAETemporaryParentPath) + "/" + TemporaryFolderName(uid);
}

int AEOpenOwnSocketFolder(std::string* problem, std::string* folderPath) {
  uid_t me = geteuid();
  std::string runtime = UserRuntimeFolderPath(me);
  struct stat st;
  if (seam::lstat(runtime.c_str(), &st) != 0 && errno == darwin::kENOENT && !MakeRuntimeFolder(me, problem)) {
    // No log-in made it and this user cannot: the stand-in.
    const std::string missing = *problem;
    int fd = OpenTemporaryFolder(me, true, O_RDONLY, problem);
    if (fd >= 0) {
      *folderPath = AETemporarySocketFolderPath(me);
      return fd;
    }
    *problem = missing + "; " + *problem;
    return -1;
  }
  // Each folder is judged through the descriptor used afterwards, so that
  // it cannot be swapped between the check and the use.
  int up = seam::open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (up < 0) {
    *problem = OpenProblem(runtime, errno);
    return -1;
  }
  *problem = FolderProblem(up, runtime, me);
  if (!problem->empty()) {
    seam::close(up);
    return -1;
  }
  std::string path = AESocketFolderPath(me);
  int fd = seam::openat(up, kAESocketFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == darwin::kENOENT && seam::mkdirat(up, kAESocketFolderName, 0700) == 0) {
    fd = seam::openat(up, kAESocketFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) seam::fchmod(fd, 0700);  // past the umask
  }
  int e = errno;
  seam::close(up);
  if (fd < 0) {
    *problem = OpenProblem(path, e);
    return -1;
  }
  *problem = FolderProblem(fd, path, me);
  if (!problem->empty()) {
    seam::close(fd);
    return -1;
  }
  *folderPath = path;
  return fd;
}

int AEOpenSocketFolderOf(uid_t uid, std::string* problem, bool temporary) {
  if (temporary) return OpenTemporaryFolder(uid, false, O_PATH, problem);
  std::string runtime = UserRuntimeFolderPath(uid);
  std::string path = AESocketFolderPath(uid);
  int up = seam::open(runtime.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int fd = -1;
  int e = errno;
  if (up < 0) {
    *problem = OpenProblem(runtime, e);
  } else if (*problem = FolderProblem(up, runtime, uid); problem->empty()) {
    fd = seam::openat(up, kAESocketFolderName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    e = errno;
    if (fd < 0) {
      *problem = OpenProblem(path, e);
    } else if (*problem = FolderProblem(fd, path, uid); !problem->empty()) {
      seam::close(fd);
      fd = -1;
      e = darwin::kEACCES;
    }
  } else {
    e = darwin::kEACCES;
  }
  if (up >= 0) seam::close(up);
  if (fd < 0) errno = e == darwin::kENOENT ? e : darwin::kEACCES;
  return fd;
}

void AERemoveStaleSockets(int folder, const std::string& keep) {
  int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    if (copy >= 0) ::close(copy);
    return;
  }
  uid_t me = geteuid();
  while (dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name) || keep == entry->d_name) continue;
    struct stat st, proc;
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) continue;
    // Gone, or the number now another user's process: not one of ours.
    std::string process = std::string("/proc/") + entry->d_name;
    bool stale = ::stat(process.c_str(), &proc) != 0 ? errno == ENOENT : proc.st_uid != me;
    if (stale) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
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
