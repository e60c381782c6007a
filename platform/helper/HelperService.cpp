#include "platform/helper/HelperService.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/fs.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "formats/PreviewImageFormat.h"

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/disks/PlugInImageDisk.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/disks/PrivateFsRoute.h"
#include "platform/files/AppleDouble.h"
#include "platform/helper/SafePath.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/GroupMembership.h"
#include "platform/system/AdminPolicy.h"
#include "platform/system/SystemActions.h"

namespace {

constexpr uint32_t kMacEpochOffset = 2082844800u;

// A descriptor closed when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fFd(fd) {}
  ~ScopedFd() {
    if (fFd >= 0) ::close(fFd);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fFd; }
  int* out() { return &fFd; }
  int release() {
    int f = fFd;
    fFd = -1;
    return f;
  }

 private:
  int fFd;
};

// Acts as the caller for file-system access while it lives.
class AsCaller {
 public:
  AsCaller(uid_t uid, gid_t gid) {
    fOldGid = ::setfsgid(gid);
    fOldUid = ::setfsuid(uid);
  }
  ~AsCaller() {
    ::setfsuid(fOldUid);
    ::setfsgid(fOldGid);
  }

 private:
  int fOldUid, fOldGid;
};

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

struct FlagMap {
  uint32_t darwin;
  unsigned long linuxFlag;
};
const FlagMap kFileFlags[] = {
    {kDarwinUF_NODUMP, FS_NODUMP_FL},         {kDarwinUF_IMMUTABLE, FS_IMMUTABLE_FL},
    {kDarwinUF_APPEND, FS_APPEND_FL},         {kDarwinSF_IMMUTABLE, FS_IMMUTABLE_FL},
    {kDarwinSF_APPEND, FS_APPEND_FL},
};

uint32_t DarwinFileFlags(unsigned long linuxFlags) {
  uint32_t out = 0;
  if (linuxFlags & FS_NODUMP_FL) out |= kDarwinUF_NODUMP;
  if (linuxFlags & FS_IMMUTABLE_FL) out |= kDarwinUF_IMMUTABLE;
  if (linuxFlags & FS_APPEND_FL) out |= kDarwinUF_APPEND;
  return out;
}

bool LinuxFileFlags(uint32_t darwinFlags, unsigned long* out) {
  *out = 0;
  uint32_t rest = darwinFlags;
  for (const FlagMap& m : kFileFlags) {
    if (rest & m.darwin) {
      *out |= m.linuxFlag;
      rest &= ~m.darwin;
    }
  }
  return rest == 0;
}

bool IsNodePath(const std::string& path) {
  int disk, partition;
  bool raw;
  return DiskNamespace::ParseNodePath(path, &disk, &partition, &raw);
}

// Whether only root can have written `path`: it and every folder above it
// (links resolved) belong to root, and none lets another user change its
// entries (a sticky folder, as /tmp, keeps root's entries root's).
bool OnlyRootWrites(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  std::string at = resolved;
  for (;;) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || st.st_uid != 0) return false;
    bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (S_ISDIR(st.st_mode) ? othersWrite && !(st.st_mode & S_ISVTX) : !S_ISREG(st.st_mode) || othersWrite)
      return false;
    if (at == "/") return true;
    size_t slash = at.find_last_of('/');
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
}

}  // namespace

HelperService::HelperService(uid_t caller, gid_t callerGroup) : fCaller(caller), fCallerGroup(callerGroup) {}

HelperService::~HelperService() = default;

bool HelperService::IsAdmin() const { return IsAdminUser(fCaller); }

bool HelperService::MayUseDisk(const DiskRecord& disk) const {
  // A host disk is no one's: its users are the system's.
  return IsAdmin() || (disk.kind != DiskRecord::Kind::kBlock && disk.owner == uint32_t(fCaller));
}

int HelperService::ReadTable(DiskTableData* table) const {
  // With more rights than its caller the tool acts only on a table root
  // wrote: the caller must not choose what a record's backing or owner says.
  if (fCaller != ::geteuid()) {
    std::string folder = DiskTable::StateDir();
    struct stat st;
    bool present = ::lstat(folder.c_str(), &st) == 0;
    if (present && !OnlyRootWrites(folder)) return EPERM;
    std::string file = folder + "/disks";
    if (present && ::lstat(file.c_str(), &st) == 0 && !OnlyRootWrites(file)) return EPERM;
  }
  return DiskTable::Read(table);
}

uint32_t HelperService::NewToken() {
  for (;;) {
    uint32_t t = 0;
    if (::getrandom(&t, sizeof t, 0) != sizeof t) t = uint32_t(::getpid()) * 2654435761u + uint32_t(fDeferred.size());
    t &= 0x7FFFFFFF;  // positive, so that no client mistakes it for a failure
    if (t == 0) continue;
    bool used = std::any_of(fDeferred.begin(), fDeferred.end(), [&](const Deferred& d) { return d.token == t; });
    if (!used) return t;
  }
}

void HelperService::RecordOriginal(uint64_t dev, uint64_t ino, const FileState& state) {
  fOriginals.emplace(std::make_pair(dev, ino), state);  // the first record stays
}

const HelperService::FileState* HelperService::Original(uint64_t dev, uint64_t ino) const {
  auto it = fOriginals.find(std::make_pair(dev, ino));
  return it == fOriginals.end() ? nullptr : &it->second;
}

HelperReply HelperService::Handle(const HelperWireRequest& r) {
  HelperReply reply;
  int e = r.deferred ? Register(r, &reply) : CheckAndRun(r, false, &reply);
  reply.status = e == 0 ? 0 : DarwinErrnoFromLinux(e);
  if (reply.status != 0) {
    reply.value = 0;
    if (reply.fd >= 0) {
      ::close(reply.fd);
      reply.fd = -1;
    }
  }
  return reply;
}

int HelperService::CheckAndRun(const HelperWireRequest& r, bool deferredRun, HelperReply* reply) {
  switch (r.code) {
    case kHelperLoadPrivateFs:
      return PrivateFsFolder::LoadAndMount();
    case kHelperUnloadPrivateFs:
      return PrivateFsFolder::UnmountAndUnload();
    case kHelperRestart:
      if (!IsAdmin()) return EPERM;
      RequestSystemRestart("uid " + std::to_string(fCaller));
      return 0;
    case kHelperRunDeferred: {
      if (deferredRun) return EINVAL;
      auto it = std::find_if(fDeferred.begin(), fDeferred.end(),
                             [&](const Deferred& d) { return d.token == uint32_t(r.arg1); });
      if (r.arg1 == 0 || it == fDeferred.end()) return EINVAL;
      Deferred d = *it;
      fDeferred.erase(it);
      HelperReply ignored;
      switch (d.request.code) {
        case kHelperSetOwnerAndMode:
          return SetOwnerAndMode(d.request, false, true, &d);
        case kHelperSetModificationDate:
          return SetModificationDate(d.request, false, true, &d);
        case kHelperSetFileFlags:
          return SetFileFlags(d.request, false, true, &d);
        default:
          return CheckAndRun(d.request, true, &ignored);
      }
    }
    case kHelperUnmount:
    case kHelperUnmountAndEject:
    case kHelperMount:
    case kHelperEjectImage:
      return DiskRequest(r, true, true);
    case kHelperSetOwnerAndMode:
      return SetOwnerAndMode(r, true, true, nullptr);
    case kHelperOpen:
      return OpenNode(r, reply);
    case kHelperSetModificationDate:
      return SetModificationDate(r, true, true, nullptr);
    case kHelperSetFinderFlags:
      return SetFinderFlags(r);
    case kHelperSetFileFlags:
      return SetFileFlags(r, true, true, nullptr);
    case kHelperAttachImage:
      return AttachImage(r, reply);
    default:
      return ENOTSUP;  // 3, 6, 7, 13, 14, 18, 20, 21, 22: no use in the suite
  }
}

int HelperService::Register(const HelperWireRequest& r, HelperReply* reply) {
  Deferred d;
  d.request = r;
  d.request.deferred = false;
  int e = 0;
  switch (r.code) {
    case kHelperLoadPrivateFs:
    case kHelperUnloadPrivateFs:
      break;
    case kHelperRestart:
      e = IsAdmin() ? 0 : EPERM;
      break;
    case kHelperUnmount:
    case kHelperUnmountAndEject:
    case kHelperMount:
    case kHelperEjectImage:
      e = DiskRequest(d.request, true, false);
      break;
    case kHelperSetOwnerAndMode:
    case kHelperSetModificationDate:
    case kHelperSetFileFlags: {
      // Registered for the file as it is now: a restore reaches no other file.
      ScopedFd f;
      e = OpenWithoutLinks(r.path, O_PATH, f.out());
      struct stat st;
      if (e == 0 && ::fstat(f.get(), &st) != 0) e = errno;
      if (e == 0) {
        d.dev = uint64_t(st.st_dev);
        d.ino = uint64_t(st.st_ino);
        if (r.code == kHelperSetOwnerAndMode) e = SetOwnerAndMode(d.request, true, false, &d);
        if (r.code == kHelperSetModificationDate) e = SetModificationDate(d.request, true, false, &d);
        if (r.code == kHelperSetFileFlags) e = SetFileFlags(d.request, true, false, &d);
      }
      break;
    }
    default:
      e = EINVAL;  // 5, 6, 7 and 17 have no deferred form, nor the codes without a use
      break;
  }
  if (e != 0) return e;
  d.token = NewToken();
  fDeferred.push_back(d);
  reply->value = int32_t(d.token);
  return 0;
}

void HelperService::RunDeferredAtExit() {
  while (!fDeferred.empty()) {
    uint32_t token = fDeferred.back().token;
    HelperWireRequest run;
    run.code = kHelperRunDeferred;
    run.arg1 = int32_t(token);
    HelperReply ignored;
    CheckAndRun(run, false, &ignored);
    if (ignored.fd >= 0) ::close(ignored.fd);
  }
}

int HelperService::DiskRequest(const HelperWireRequest& r, bool check, bool run) {
  int disk, partition;
  if (r.path.find('/') != std::string::npos || !DiskNamespace::ParseBSDName(r.path, &disk, &partition))
    return EINVAL;
  DiskTableData table;
  if (int e = ReadTable(&table)) return e;
  const DiskRecord* record = table.FindDisk(disk);
  if (record == nullptr) return ENOENT;
  if (check) {
    // Fixed disks for administrators; removable ones for them and the user
    // who attached the disk.
    if ((!record->ejectable && !IsAdmin()) || !MayUseDisk(*record)) return EPERM;
    if (r.code == kHelperEjectImage && record->kind == DiskRecord::Kind::kBlock) return EINVAL;
  }
  if (!run) return 0;
  switch (r.code) {
    case kHelperUnmount:
      return DiskArbUnmountRequest_async_auto(r.path.c_str(), r.arg1);
    case kHelperUnmountAndEject:
      return DiskArbUnmountAndEjectRequest_async_auto(r.path.c_str(), r.arg1);
    case kHelperMount:
      // arg1 not 0: for reading only, held for the client while it works.
      return r.arg1 != 0 ? DiskArbRequestMountHeldReadOnly(r.path.c_str()) : DiskArbRequestMount_auto(r.path.c_str());
    case kHelperEjectImage:
      return DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(disk, 0).c_str(),
                                                      kDiskArbUnmountAllFlag);
  }
  return EINVAL;
}

int HelperService::SetOwnerAndMode(const HelperWireRequest& r, bool check, bool run, const Deferred* registered) {
  ScopedFd f;
  if (int e = OpenWithoutLinks(r.path, O_PATH, f.out())) return e;
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EPERM;
  if (registered && registered->dev != 0 && (uint64_t(st.st_dev) != registered->dev || uint64_t(st.st_ino) != registered->ino))
    return ENOENT;  // not the file the restore was registered for

  uid_t owner = r.arg1 == -1 ? st.st_uid : uid_t(r.arg1);
  gid_t group = r.arg2 == -1 ? st.st_gid : gid_t(r.arg2);
  mode_t bits = r.arg3 & 07777, keep = r.arg4 & 07777;
  if (keep == 0) keep = bits;
  mode_t mode = (st.st_mode | bits) & keep & 07777;

  if (check) {
    const FileState* original = Original(uint64_t(st.st_dev), uint64_t(st.st_ino));
    bool restoresOriginal = original && owner == original->uid && (r.arg2 == -1 || group == original->gid) &&
                            mode == (original->mode & 01777);
    // Set-id bits are never granted, not even back.
    if ((mode & 06000) & ~(st.st_mode & 06000)) return EPERM;
    if ((mode & 06000) && (owner != st.st_uid || group != st.st_gid)) return EPERM;
    if (!restoresOriginal) {
      bool admin = IsAdmin();
      if (owner != st.st_uid) {
        // Only "unlock for the caller" (administrators); never to another user or root.
        if (owner != fCaller || !admin) return EPERM;
      }
      if (group != st.st_gid && !admin && !UserIsInGroup(fCaller, group)) return EPERM;
      if (st.st_uid != fCaller && !admin) return EPERM;
    }
  }
  if (!run) return 0;

  FileState before;
  before.uid = st.st_uid;
  before.gid = st.st_gid;
  before.mode = st.st_mode & 07777;
  before.mtime = st.st_mtime;
  RecordOriginal(uint64_t(st.st_dev), uint64_t(st.st_ino), before);

  std::string proc = ProcFdPath(f.get());
  if ((owner != st.st_uid || group != st.st_gid) && ::fchownat(f.get(), "", owner, group, AT_EMPTY_PATH) != 0)
    return errno;
  // Changing the owner clears set-id bits; the mode is set after it.
  if (mode != (st.st_mode & 07777) || owner != st.st_uid) {
    if (::chmod(proc.c_str(), mode) != 0) return errno;
  }
  return 0;
}

int HelperService::SetModificationDate(const HelperWireRequest& r, bool check, bool run,
                                       const Deferred* registered) {
  ScopedFd f;
  if (int e = OpenWithoutLinks(r.path, O_PATH, f.out())) return e;
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EPERM;
  if (registered && registered->dev != 0 && (uint64_t(st.st_dev) != registered->dev || uint64_t(st.st_ino) != registered->ino))
    return ENOENT;
  uint32_t macDate = uint32_t(r.arg1);
  if (macDate == 0) return 0;  // no date
  int64_t unixDate = int64_t(macDate) - int64_t(kMacEpochOffset);
  if (check) {
    const FileState* original = Original(uint64_t(st.st_dev), uint64_t(st.st_ino));
    bool restores = original && original->mtime == unixDate;
    if (!restores && st.st_uid != fCaller && !IsAdmin()) return EPERM;
  }
  if (!run) return 0;
  FileState before;
  before.uid = st.st_uid;
  before.gid = st.st_gid;
  before.mode = st.st_mode & 07777;
  before.mtime = st.st_mtime;
  RecordOriginal(uint64_t(st.st_dev), uint64_t(st.st_ino), before);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(unixDate);
  times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, ProcFdPath(f.get()).c_str(), times, 0) != 0) return errno;
  return 0;
}

int HelperService::SetFileFlags(const HelperWireRequest& r, bool check, bool run, const Deferred* registered) {
  unsigned long wanted = 0;
  if (!LinuxFileFlags(uint32_t(r.arg1), &wanted)) return ENOTSUP;
  ScopedFd f;
  if (int e = OpenWithoutLinks(r.path, O_RDONLY | O_NONBLOCK | O_NOCTTY, f.out())) return e;
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EPERM;
  if (registered && registered->dev != 0 && (uint64_t(st.st_dev) != registered->dev || uint64_t(st.st_ino) != registered->ino))
    return ENOENT;
  int current = 0;
  if (::ioctl(f.get(), FS_IOC_GETFLAGS, &current) != 0) return errno == ENOTTY ? ENOTSUP : errno;
  unsigned long mask = FS_NODUMP_FL | FS_IMMUTABLE_FL | FS_APPEND_FL;
  unsigned long next = ((unsigned long)(unsigned)current & ~mask) | wanted;
  if (check) {
    const FileState* original = Original(uint64_t(st.st_dev), uint64_t(st.st_ino));
    bool restores = original && original->haveFlags && original->flags == DarwinFileFlags(wanted);
    bool adds = (next & ~(unsigned long)(unsigned)current) != 0;
    // Others clear flags of their own files; setting them is for administrators.
    if (!restores && (st.st_uid != fCaller || adds) && !IsAdmin()) return EPERM;
  }
  if (!run) return 0;
  FileState before;
  before.uid = st.st_uid;
  before.gid = st.st_gid;
  before.mode = st.st_mode & 07777;
  before.mtime = st.st_mtime;
  before.flags = DarwinFileFlags((unsigned long)(unsigned)current);
  before.haveFlags = true;
  RecordOriginal(uint64_t(st.st_dev), uint64_t(st.st_ino), before);
  int value = int(next);
  if (::ioctl(f.get(), FS_IOC_SETFLAGS, &value) != 0) return errno == ENOTTY ? ENOTSUP : errno;
  return 0;
}

int HelperService::SetFinderFlags(const HelperWireRequest& r) {
  ScopedFd f;
  if (int e = OpenWithoutLinks(r.path, O_PATH, f.out())) return e;
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != fCaller && !IsAdmin()) return EPERM;
  // The companion file is written with the caller's own rights.
  AsCaller as(fCaller, fCallerGroup);
  appledouble::Info info;
  if (int e = appledouble::Read(r.path, &info)) return e;
  info.finderInfo[8] = uint8_t(uint32_t(r.arg1) >> 8);
  info.finderInfo[9] = uint8_t(r.arg1);
  return appledouble::WriteFinderInfo(r.path, info.finderInfo);
}

int HelperService::OpenNode(const HelperWireRequest& r, HelperReply* reply) {
  int32_t flags = r.arg1;
  // Plain read or read-write only: no creation, truncation, appending or locks.
  if ((flags & ~kDarwinO_ACCMODE) != 0 || (flags & kDarwinO_ACCMODE) == kDarwinO_ACCMODE) return EINVAL;
  int access = (flags & kDarwinO_ACCMODE) == kDarwinO_RDONLY ? O_RDONLY : O_RDWR;
  if (access != O_RDONLY && !IsAdmin()) return EACCES;

  // A mounted volume's lock goes to a caller who may open the volume's
  // node as asked: the file itself is root's, lest any user hold it.
  std::string nodePath = r.path;
  const bool volumeLock = MountedVolumeLock::NodeOfPath(r.path, &nodePath);
  if (!volumeLock && !IsNodePath(r.path)) {
    std::string leaf, name;
    bool inUse;
    if (!PrivateFsRoute::Split(r.path, &leaf, &name, &inUse) || leaf.empty() || name.empty()) return EPERM;
    if (name != "whole" && name != "catalog" && name != "extents" && name != "alloc") return ENOENT;
    if (access != O_RDONLY) return EROFS;
    if (int e = PrivateFsRoute::NodeOfLeaf(leaf, &nodePath)) return e;
  }
  int number, partition;
  bool raw;
  if (!DiskNamespace::ParseNodePath(nodePath, &number, &partition, &raw)) return ENOENT;
  DiskTableData table;
  if (int e = ReadTable(&table)) return e;
  const DiskRecord* disk = table.FindDisk(number);
  if (disk == nullptr) return ENOENT;

  ScopedFd fd;
  if (disk->kind == DiskRecord::Kind::kBlock) {
    // A host disk only for a caller who could open it himself.
    AsCaller as(fCaller, fCallerGroup);
    int e = DiskNamespace::OpenBacking(*disk, access, fd.out());
    if (e == EACCES) return EPERM;
    if (e != 0) return e;
  } else {
    if (!MayUseDisk(*disk)) return EPERM;
    if (int e = DiskNamespace::OpenBacking(*disk, access, fd.out())) return e;
  }
  // The node must exist; its map is read through what was opened.
  DiskNode node;
  if (int e = DiskNamespace::ResolveThrough(DiskNamespace::BSDName(number, partition), raw, fd.get(), &node))
    return e;
  if (volumeLock) {
    ScopedFd lock(::open(r.path.c_str(), access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (lock.get() < 0) return errno;
    if (::fstat(lock.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EPERM;
    reply->fd = lock.release();
    return 0;
  }
  reply->fd = fd.release();
  return 0;
}

int HelperService::AttachImage(const HelperWireRequest& r, HelperReply* reply) {
  ScopedFd f;
  {
    // The caller must be able to read the image himself.
    AsCaller as(fCaller, fCallerGroup);
    if (int e = OpenWithoutLinks(r.path, O_RDONLY | O_NONBLOCK | O_NOCTTY, f.out())) return e;
  }
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  int number = 0;
  if (IsPlugInDescription(r.path, f.get())) {
    if (int e = AttachDescription(r.path, f.get(), st, &number)) return e;
  } else if (int e = DiskNamespace::AttachImageDescriptor(r.path, f.get(), true, 512, fCaller, &number)) {
    return e;
  }
  reply->value = number;
  return 0;
}

bool HelperService::IsPlugInDescription(const std::string& path, int fd) {
  const std::string extension = ".qelplugin";
  if (path.size() > extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
    return true;
  UInt8 magic[4] = {};
  return ::pread(fd, magic, sizeof magic, 0) == ssize_t(sizeof magic) && GetBE32(magic) == kPreviewImageMagic;
}

int HelperService::AttachDescription(const std::string& path, int fd, const struct stat& st, int* number) {
  // Root reads the description and, to mount it, the disk it names: only
  // the caller's own file that nobody else can change, naming a disk node
  // the loader accepts, so no user is shown what only root may read by it.
  if (st.st_uid != fCaller || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_nlink != 1) return EPERM;
  if (!PreviewDescriptionProblemOf(fd).empty()) return EPERM;
  {
    // The caller must be able to read the disk it names himself.
    UInt8 bytes[kPreviewImageHeaderSize];
    if (::pread(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return EPERM;
    DiskNode node;
    if (DiskNamespace::Resolve(GetPreviewImageHeader(bytes).devicePath, &node) != 0) return EPERM;
    AsCaller as(fCaller, fCallerGroup);
    int device = -1;
    if (DiskNamespace::OpenBacking(node.disk, O_RDONLY, &device) != 0) return EPERM;
    ::close(device);
  }
  // Whatever the plug-in reads through the description it reads with the
  // caller's rights: once for the size, once for the instance this process
  // keeps, through which the mount below then reads as root.
  uint64_t size = 0;
  {
    AsCaller as(fCaller, fCallerGroup);
    if (int e = DiskNamespace::MeasurePlugInImage(path, &size)) return e == EINVAL || e == EACCES ? EPERM : e;
  }
  if (size == 0) return EPERM;
  if (int e = DiskNamespace::AttachPlugInImageDescriptor(path, fd, fCaller, number, size)) return e;
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return 0;
  const DiskRecord* disk = table.FindDisk(*number);
  if (disk == nullptr) return 0;
  {
    AsCaller as(fCaller, fCallerGroup);
    int kept = -1;
    if (DiskNamespace::OpenBacking(*disk, O_RDONLY, &kept) != 0) {
      DiskNamespace::Detach(*number);
      return EPERM;
    }
    ::close(kept);
  }
  // Like hdiutil attach: the disk's HFS volumes are mounted (read-only, as
  // the disk is). A volume the file system refuses stays unmounted.
  PartitionMapInfo map;
  if (DiskNamespace::ReadMap(*disk, &map) != 0) return 0;
  DiskArbMountNote note;
  for (const MapPartition& p : map.partitions)
    if (p.type == "Apple_HFS" && p.index <= DiskNamespace::kMaxPartition)
      DiskArbMountVolume(DiskNamespace::BSDName(*number, p.index).c_str(), &note, true);
  return 0;
}
