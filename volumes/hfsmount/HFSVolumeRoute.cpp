/*
 * Answers POSIX file calls on mounted HFS volumes by turning them into catalog and fork operations
 * of the volume. Path calls start in Resolve, which makes an Item (volume, node ID, fork) of the
 * path; most descriptor calls start in Find, which copies the entry that Open or Dup put into
 * fFiles, while Close and Fcntl work on the table itself. Resolve, FillStat and SetOwnership
 * return an errno value, which the public calls pass to Fail to get errno and -1. fMutex guards
 * the table alone and is not held during volume I/O. A file's position sits behind a shared
 * pointer, so copies of an entry move together.
 */
#include "volumes/hfsmount/HFSVolumeRoute.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/ForkTable.h"
#include "platform/files/HostNames.h"
#include "platform/posix/GroupMembership.h"
#include "platform/toolbox/BigEndian.h"
#include "volumes/hfsmount/HFSVolumeRegistry.h"

namespace {

constexpr const char* kResourceSuffix = "/..namedfork/rsrc";

// Several File Manager errors fall together here, so a caller that needs a finer answer must look
// at the OSErr first: Rmdir and Rename read fBsyErr from Delete as ENOTEMPTY for a folder, and
// SetOwnership turns afpAccessDenied into EPERM. Codes not listed become EIO.
int ErrnoOf(OSErr err) {
  switch (err) {
    case noErr:
      return 0;
    case fnfErr:
    case dirNFErr:
    case nsvErr:
      return ENOENT;
    case dupFNErr:
      return EEXIST;
    case wPrErr:
    case vLckdErr:
      return EROFS;
    case permErr:
    case afpAccessDenied:
      return EACCES;
    case fLckdErr:
      return EPERM;
    case fBsyErr:
      return EBUSY;
    case dskFulErr:
      return ENOSPC;
    case bdNamErr:
      return EINVAL;
    case errFSNameTooLong:
      return ENAMETOOLONG;
    case notAFileErr:
      return EISDIR;
    case errFSNotAFolder:
      return ENOTDIR;
    case paramErr:
    case badMovErr:
    case posErr:
      return EINVAL;
    case memFullErr:
      return ENOMEM;
    case fsDataTooBigErr:
      return EFBIG;
    default:
      return EIO;
  }
}

int Fail(int e) {
  errno = e;
  return -1;
}

// Permission bits as the process's umask leaves them.
mode_t WithUmask(mode_t mode) { return mode & HFSDefaultMode(true) & 07777; }

// The route's own directory stream.
struct Stream {
  struct Entry {
    std::string name;
    ino_t inode;
    unsigned char type;
  };
  std::vector<Entry> entries;
  // Index of the entry Readdir hands out next; equal to entries.size() at the end.
  size_t next = 0;
  // A dirent with room for names of any length a catalog name makes.
  alignas(struct dirent) unsigned char record[offsetof(struct dirent, d_name) + 1024];
};

// Whether the caller may do `want` (R_OK, W_OK, X_OK bits) by the mode.
bool Permits(const FSCatalogInfo& info, int want) {
  uid_t me = ::geteuid();
  UInt32 mode = info.permissions[2] & 0777;
  // Root passes every check but one: execute on a file that has no execute bit at all.
  if (me == 0) return !(want & X_OK) || (mode & 0111) || (info.nodeFlags & kFSNodeIsDirectoryMask);
  // Just one class counts, the first that fits: owner, then group, then others. With mode 0640 a
  // group member gets 0640 >> 3, whose low three bits are 4: reading passes, writing does not. An
  // owner whose own bits are clear is refused even if others are let in.
  UInt32 bits = me == info.permissions[0] ? mode >> 6 : CallerIsInGroup(gid_t(info.permissions[1])) ? mode >> 3 : mode;
  return ((want & R_OK) == 0 || (bits & 4)) && ((want & W_OK) == 0 || (bits & 2)) && ((want & X_OK) == 0 || (bits & 1));
}

}  // namespace

// True also for a volume that is in the table but cannot be served; Resolve then fails with EIO,
// so the call does not fall through to the host's folder.
bool HFSVolumeRoute::Serves(const char* path) const { return HFSVolumeRegistry::Instance().ServesPath(path); }

int HFSVolumeRoute::Resolve(const char* path, Item* item, HFSCatalogNodeID* parentID, std::u16string* leaf) {
  std::string relative;
  // Under the mount point of a volume this program cannot read.
  if (!HFSVolumeRegistry::Instance().FindByPath(path, &item->volume, &relative)) return EIO;
  // The suffix is taken off before the lookup, as the catalog has no such item. It is 16
  // characters without its slash: "a/..namedfork/rsrc" has 18, the character at 18 - 16 - 1 = 1 is
  // the '/', and "a" remains with the resource fork chosen. The strict size test keeps the index
  // from going below zero when the mount point itself is named this way.
  item->fork = kHFSDataForkIndex;
  const size_t suffix = std::strlen(kResourceSuffix) - 1;  // without its leading '/'
  if (relative.size() > suffix && relative.compare(relative.size() - suffix, suffix, kResourceSuffix + 1) == 0 &&
      relative[relative.size() - suffix - 1] == '/') {
    relative.resize(relative.size() - suffix - 1);
    item->fork = kHFSResourceForkIndex;
  }
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  OSErr err = item->volume->LookupPath(relative, &item->nodeID);
  // Only a data fork path can name something to create. *parentID is set just when the parent
  // exists, is a folder and the name converts; in the other cases it keeps the caller's value.
  // Callers start it at 0, so ENOENT with a nonzero parent means "may be created here" and ENOENT
  // with 0 means the way there is missing.
  if (err == fnfErr && parentID && item->fork == kHFSDataForkIndex) {
    // The folder the missing item would go into.
    size_t slash = relative.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    HFSCatalogNodeID folderID = 0;
    FSCatalogInfo info{};
    if (item->volume->LookupPath(folder, &folderID) != noErr ||
        item->volume->GetCatalogInfo(folderID, kFSCatInfoNodeFlags, &info, nullptr, nullptr) != noErr)
      return ENOENT;
    if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return ENOTDIR;
    if (leaf && !HostNameToCatalogName(name, leaf)) return EINVAL;
    *parentID = folderID;
    return ENOENT;
  }
  if (err) return ErrnoOf(err);
  FSCatalogInfo info{};
  if (OSErr e = item->volume->GetCatalogInfo(item->nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr))
    return ErrnoOf(e);
  item->folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  if (item->folder && item->fork != kHFSDataForkIndex) return ENOENT;  // folders have no resource fork
  return 0;
}

// Copies the entry out so that the caller can do slow volume work without the lock. The shared
// pointers in the copy keep the volume and fork alive if another thread closes fd meanwhile.
// fMutex is not recursive: do not call this with it held.
bool HFSVolumeRoute::Find(int fd, OpenFile* file) {
  std::lock_guard<std::mutex> hold(fMutex);
  auto it = fFiles.find(fd);
  if (it == fFiles.end()) return false;
  *file = it->second;
  return true;
}

// Looks in two places, as a file may be open through the File Manager's fork table or through a
// descriptor of this route. The fork is not compared in the second, so an open resource fork makes
// the whole file busy; open folders are passed over.
bool HFSVolumeRoute::IsOpen(const Item& item) {
  NodeRef node;
  node.volume = item.volume;
  node.nodeID = item.nodeID;
  if (ForkTable::Instance().IsOpen(node, true, ForkKind::kData)) return true;
  std::lock_guard<std::mutex> hold(fMutex);
  for (const auto& f : fFiles)
    if (f.second.item.volume == item.volume && f.second.item.nodeID == item.nodeID && !f.second.item.folder)
      return true;
  return false;
}

int HFSVolumeRoute::FillStat(const Item& item, struct stat* st) {
  FSCatalogInfo info{};
  OSErr err = item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoGettableInfo, &info, nullptr, nullptr);
  if (err) return ErrnoOf(err);
  FSVolumeInfo volume{};
  // The result is not needed: if the block size stays 0, 4096 is reported below.
  item.volume->GetVolumeInfo(kFSVolInfoBlocks, &volume);
  std::memset(st, 0, sizeof *st);
  // st_dev comes from the device node the volume was mounted from; if that path does not parse, it
  // stays 0.
  int disk = 0, partition = 0;
  bool raw = false;
  if (DiskNamespace::ParseNodePath(item.volume->GetEngine()->GetMount().from, &disk, &partition, &raw))
    st->st_dev = dev_t(DiskNamespace::DeviceNumber(disk, partition));
  st->st_ino = ino_t(item.nodeID);
  // No type bits are added here: those that tell a folder from a file must already be in the
  // volume's permission word.
  st->st_mode = mode_t(info.permissions[2] & 0xFFFF);
  st->st_uid = uid_t(info.permissions[0]);
  st->st_gid = gid_t(info.permissions[1]);
  const bool folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  // Counts the folder's entry in its parent and its own "." besides its items: a folder of 3 items
  // reports 5.
  st->st_nlink = folder ? nlink_t(2 + info.valence) : 1;
  // Sizes follow the fork the item names, so a resource fork path or descriptor reports that
  // fork's length.
  UInt64 logical = item.fork == kHFSDataForkIndex ? info.dataLogicalSize : info.rsrcLogicalSize;
  UInt64 physical = item.fork == kHFSDataForkIndex ? info.dataPhysicalSize : info.rsrcPhysicalSize;
  st->st_size = off_t(logical);
  // st_blocks counts units of 512 bytes whatever the volume's block size: 8192 allocated bytes
  // give 16.
  st->st_blocks = blkcnt_t(physical / 512);
  st->st_blksize = blksize_t(volume.blockSize ? volume.blockSize : 4096);
  auto set = [](struct timespec* t, const UTCDateTime& d) {
    // A zero date means no date is set, and is given as 0 instead of being converted from the HFS
    // epoch.
    t->tv_sec = IsZeroUTCDateTime(d) ? 0 : time_t(UTCDateTimeToUnix(d));
    t->tv_nsec = 0;
  };
  set(&st->st_atim, info.accessDate);
  set(&st->st_mtim, info.contentModDate);
  set(&st->st_ctim, info.attributeModDate);
  return 0;
}

// --- Path calls ----------------------------------------------------------------------------

int HFSVolumeRoute::Open(const char* path, int flags, mode_t mode) {
  Item item;
  HFSCatalogNodeID parentID = 0;
  std::u16string leaf;
  // The error is kept instead of returned at once, since ENOENT may still lead to a new file.
  int e = Resolve(path, &item, &parentID, &leaf);
  const int access = flags & O_ACCMODE;
  const bool writing = access == O_WRONLY || access == O_RDWR;
  bool created = false;
  // A parentID of 0 means the parent folder is missing too, or a resource fork was named; both go
  // on to fail with ENOENT below.
  if (e == ENOENT && (flags & O_CREAT) && parentID != 0) {
    if (item.volume->IsReadOnly()) return Fail(EROFS);
    OSErr err = item.volume->Create(parentID, leaf, false, &item.nodeID);
    if (err) return Fail(ErrnoOf(err));
    item.folder = false;
    mode_t bits = WithUmask(mode);
    SetOwnership(item, nullptr, nullptr, &bits);
    created = true;
  } else if (e) {
    return Fail(e);
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return Fail(EEXIST);
  }
  if (item.folder && writing) return Fail(EISDIR);
  if ((flags & O_DIRECTORY) && !item.folder) return Fail(ENOTDIR);
  if (writing && item.volume->IsReadOnly()) return Fail(EROFS);
  // A file just made skips these checks: its creator may open it for writing even when the mode
  // asked for is 0444.
  if (!created) {
    FSCatalogInfo info{};
    if (OSErr err = item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoGettableInfo, &info, nullptr, nullptr))
      return Fail(ErrnoOf(err));
    if (writing && (info.nodeFlags & kFSNodeLockedMask)) return Fail(EPERM);
    int want = (access == O_RDONLY || access == O_RDWR ? R_OK : 0) | (writing ? W_OK : 0);
    if (!Permits(info, want)) return Fail(EACCES);
  }
  OpenFile file;
  file.item = item;
  // Only what F_GETFL is to report is kept; O_CREAT, O_EXCL and O_TRUNC have done their work in
  // this call.
  file.flags = flags & (O_ACCMODE | O_APPEND | O_NONBLOCK);
  // A folder gets no fork access, so descriptor calls must test item.folder or access before using
  // it.
  if (!item.folder) {
    file.access = std::make_shared<HFSForkAccess>(item.volume->GetEngine(), item.nodeID, item.fork);
    if (writing && (flags & O_TRUNC))
      if (OSErr err = file.access->SetSize(0)) return Fail(ErrnoOf(err));
  }
  // Takes a number from the kernel so that no other open can be given the same one; file data
  // never passes through it. It closes on exec because the table entry, which gives it meaning,
  // does not outlive the process image.
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> hold(fMutex);
  fFiles[fd] = file;
  return fd;
}

int HFSVolumeRoute::Stat(const char* path, struct stat* st) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  if (int e = FillStat(item, st)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Access(const char* path, int mode) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  // Resolve has already shown that the item exists, which is all F_OK asks.
  if (mode == F_OK) return 0;
  if ((mode & W_OK) && item.volume->IsReadOnly()) return Fail(EROFS);
  FSCatalogInfo info{};
  if (OSErr err = item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoGettableInfo, &info, nullptr, nullptr))
    return Fail(ErrnoOf(err));
  return Permits(info, mode) ? 0 : Fail(EACCES);
}

// A null pointer leaves that attribute alone. Returns an errno value, not -1, so that callers can
// pass it to Fail or, after a creation, ignore it.
int HFSVolumeRoute::SetOwnership(const Item& item, const uid_t* owner, const gid_t* group, const mode_t* mode) {
  if (item.volume->IsReadOnly()) return EROFS;
  // The present values are read first because the permissions are written back as a whole: what
  // the caller did not give must keep its value.
  FSCatalogInfo info{};
  if (OSErr err = item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoPermissions, &info, nullptr, nullptr))
    return ErrnoOf(err);
  if (!item.volume->GetEngine()->IsPlus()) {
    // HFS keeps no owners or modes: modes are let pass, owners refused.
    return owner || group ? ENOTSUP : 0;
  }
  // (uid_t)-1 and (gid_t)-1 leave the owner or group as it is.
  if (owner && *owner != uid_t(-1)) info.permissions[0] = *owner;
  if (group && *group != gid_t(-1)) info.permissions[1] = *group;
  // Only the low twelve bits are replaced, the file type bits stay: 0100644 with a mode of 0755
  // becomes 0100755.
  if (mode) info.permissions[2] = (info.permissions[2] & ~UInt32(07777)) | (*mode & 07777);
  OSErr err = item.volume->SetCatalogInfo(item.nodeID, kFSCatInfoPermissions, info);
  // Changing the owner or mode of another user's file is EPERM in POSIX, where ErrnoOf would give
  // EACCES.
  return err == afpAccessDenied ? EPERM : ErrnoOf(err);
}

int HFSVolumeRoute::Chown(const char* path, uid_t owner, gid_t group) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  if (int e = SetOwnership(item, &owner, &group, nullptr)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Chmod(const char* path, mode_t mode) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  if (int e = SetOwnership(item, nullptr, nullptr, &mode)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Unlink(const char* path) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  if (item.folder) return Fail(EISDIR);
  // Delete takes a node ID and would remove the whole file, not just the fork named.
  if (item.fork != kHFSDataForkIndex) return Fail(EINVAL);
  FSCatalogInfo info{};
  if (OSErr err = item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr))
    return Fail(ErrnoOf(err));
  if (info.nodeFlags & kFSNodeLockedMask) return Fail(EPERM);
  // Unlike a host file, one that is open cannot be unlinked: its descriptors refer to it by node
  // ID, which would no longer name anything.
  if (IsOpen(item)) return Fail(EBUSY);
  if (OSErr err = item.volume->Delete(item.nodeID)) return Fail(ErrnoOf(err));
  return 0;
}

int HFSVolumeRoute::Mkdir(const char* path, mode_t mode) {
  Item item;
  HFSCatalogNodeID parentID = 0;
  std::u16string leaf;
  int e = Resolve(path, &item, &parentID, &leaf);
  if (e == 0) return Fail(EEXIST);
  // Going on needs both the missing item and a parent to put it in; a missing parent ends here as
  // ENOENT.
  if (e != ENOENT || parentID == 0) return Fail(e);
  if (item.volume->IsReadOnly()) return Fail(EROFS);
  if (OSErr err = item.volume->Create(parentID, leaf, true, &item.nodeID)) return Fail(ErrnoOf(err));
  item.folder = true;
  mode_t bits = WithUmask(mode);
  SetOwnership(item, nullptr, nullptr, &bits);
  return 0;
}

int HFSVolumeRoute::Rmdir(const char* path) {
  Item item;
  if (int e = Resolve(path, &item)) return Fail(e);
  if (!item.folder) return Fail(ENOTDIR);
  // The volume's root folder is the mount point itself.
  if (item.nodeID == fsRtDirID) return Fail(EBUSY);
  OSErr err = item.volume->Delete(item.nodeID);
  // Delete reports a folder that still holds items as busy.
  if (err == fBsyErr) return Fail(ENOTEMPTY);
  if (err) return Fail(ErrnoOf(err));
  return 0;
}

int HFSVolumeRoute::Rename(const char* from, const char* to) {
  Item source, target;
  if (int e = Resolve(from, &source)) return Fail(e);
  if (source.fork != kHFSDataForkIndex) return Fail(EINVAL);
  HFSCatalogNodeID parentID = 0;
  std::u16string leaf;
  int e = Resolve(to, &target, &parentID, &leaf);
  if (e != 0 && e != ENOENT) return Fail(e);
  // Resolve fills in the volume before it looks up the item, so this comparison also holds for a
  // target that does not exist yet.
  if (target.volume != source.volume) return Fail(EXDEV);
  if (source.nodeID == fsRtDirID) return Fail(EBUSY);
  std::shared_ptr<HFSFileVolume> volume = source.volume;
  if (volume->IsReadOnly()) return Fail(EROFS);
  if (e == 0) {
    // An existing target: the same item (a change of case), or one to replace.
    if (target.fork != kHFSDataForkIndex) return Fail(EINVAL);
    // Resolve gives parent and leaf only for a missing item, so both are found here. The leaf
    // comes from the path, not the catalog, to keep the spelling asked for: from "Readme" to
    // "README" both paths can reach one node, and the new case is what has to be stored.
    std::u16string name;
    if (OSErr err = volume->GetCatalogInfo(target.nodeID, kFSCatInfoNone, nullptr, &name, &parentID))
      return Fail(ErrnoOf(err));
    std::string wanted = std::string(to).substr(std::string(to).rfind('/') + 1);
    if (!HostNameToCatalogName(wanted, &leaf)) return Fail(EINVAL);
    // A different item has to go first, as its name is needed for the source. It must be of the
    // source's kind, not open and, if a folder, empty.
    if (target.nodeID != source.nodeID) {
      if (target.folder != source.folder) return Fail(target.folder ? EISDIR : ENOTDIR);
      if (IsOpen(target)) return Fail(EBUSY);
      OSErr err = volume->Delete(target.nodeID);
      if (err == fBsyErr) return Fail(target.folder ? ENOTEMPTY : EBUSY);
      if (err) return Fail(ErrnoOf(err));
    }
  } else if (parentID == 0) {
    return Fail(ENOENT);
  }
  std::u16string oldName;
  HFSCatalogNodeID oldParent = 0;
  if (OSErr err = volume->GetCatalogInfo(source.nodeID, kFSCatInfoNone, nullptr, &oldName, &oldParent))
    return Fail(ErrnoOf(err));
  // Within one folder a single Rename does it; an unchanged name is a success with nothing to do.
  if (oldParent == parentID) {
    if (oldName == leaf) return 0;
    OSErr err = volume->Rename(source.nodeID, leaf);
    return err ? Fail(ErrnoOf(err)) : 0;
  }
  if (oldName == leaf) {
    OSErr err = volume->Move(source.nodeID, parentID);
    return err ? Fail(ErrnoOf(err)) : 0;
  }
  // A new folder and a new name: through a name no other item has, so
  // that neither step meets a name it should not.
  std::string hex = std::to_string(source.nodeID);
  std::u16string interim = u".rename-";
  for (char c : hex) interim.push_back(char16_t(c));
  if (OSErr err = volume->Rename(source.nodeID, interim)) return Fail(ErrnoOf(err));
  if (OSErr err = volume->Move(source.nodeID, parentID)) {
    volume->Rename(source.nodeID, oldName);
    return Fail(ErrnoOf(err));
  }
  if (OSErr err = volume->Rename(source.nodeID, leaf)) {
    // Undone in reverse: the item goes back under its interim name and gets its old name only
    // there, since the new folder may hold an item of that name. The error reported is that of the
    // failed step.
    volume->Move(source.nodeID, oldParent);
    volume->Rename(source.nodeID, oldName);
    return Fail(ErrnoOf(err));
  }
  return 0;
}

DIR* HFSVolumeRoute::Opendir(const char* path) {
  Item item;
  if (int e = Resolve(path, &item)) {
    errno = e;
    return nullptr;
  }
  if (!item.folder) {
    errno = ENOTDIR;
    return nullptr;
  }
  // The whole folder is listed now, so the stream is a snapshot: items added or removed later do
  // not disturb the reading. Listing comes before the stream is made, so a failure has nothing to
  // free.
  std::vector<HFSCatalogNodeID> ids;
  if (OSErr err = item.volume->ListFolder(item.nodeID, &ids)) {
    errno = ErrnoOf(err);
    return nullptr;
  }
  auto* stream = new Stream;
  // Stays the parent of the root if the query gives nothing.
  HFSCatalogNodeID parent = fsRtParID;
  item.volume->GetCatalogInfo(item.nodeID, kFSCatInfoNone, nullptr, nullptr, &parent);
  stream->entries.push_back({".", ino_t(item.nodeID), DT_DIR});
  stream->entries.push_back({"..", ino_t(parent), DT_DIR});
  for (HFSCatalogNodeID id : ids) {
    FSCatalogInfo info{};
    std::u16string name;
    std::string leaf;
    // An item that is gone since the listing, or whose name has no host form, is left out instead
    // of failing the whole folder.
    if (item.volume->GetCatalogInfo(id, kFSCatInfoNodeFlags, &info, &name, nullptr) != noErr ||
        !CatalogNameToHostName(name, &leaf))
      continue;
    stream->entries.push_back(
        {leaf, ino_t(id), (info.nodeFlags & kFSNodeIsDirectoryMask) ? (unsigned char)DT_DIR : (unsigned char)DT_REG});
  }
  // The pointer is a DIR in type only: it must come back to this route's Readdir and Closedir,
  // never to the C library's.
  return reinterpret_cast<DIR*>(stream);
}

struct dirent* HFSVolumeRoute::Readdir(DIR* dir) {
  auto* stream = reinterpret_cast<Stream*>(dir);
  // The end of the stream leaves errno as it was, which is how callers tell it from an error.
  if (stream->next >= stream->entries.size()) return nullptr;
  const Stream::Entry& e = stream->entries[stream->next++];
  // The one record of the stream is filled anew each time, so a result holds only until the next
  // Readdir or Closedir on it.
  auto* d = reinterpret_cast<struct dirent*>(stream->record);
  // Leaves room for the closing zero: at most 1023 bytes of a name are copied.
  size_t n = std::min(e.name.size(), sizeof stream->record - offsetof(struct dirent, d_name) - 1);
  d->d_ino = e.inode;
  d->d_off = off_t(stream->next);
  d->d_reclen = static_cast<unsigned short>(offsetof(struct dirent, d_name) + n + 1);
  d->d_type = e.type;
  // Written through the record and not through d_name, whose declared array is shorter than the
  // room kept here.
  std::memcpy(stream->record + offsetof(struct dirent, d_name), e.name.data(), n);
  stream->record[offsetof(struct dirent, d_name) + n] = 0;
  return d;
}

int HFSVolumeRoute::Closedir(DIR* dir) {
  delete reinterpret_cast<Stream*>(dir);
  return 0;
}

// --- Descriptor calls ---------------------------------------------------------------------------

int HFSVolumeRoute::Close(int fd) {
  {
    // The entry goes before the number is freed. In the other order another thread's Open could be
    // given the same number in between, and its new entry would be erased.
    std::lock_guard<std::mutex> hold(fMutex);
    fFiles.erase(fd);
  }
  return ::close(fd);
}

// Carries all four read and write calls. A null `at` means the descriptor's own position, which
// then moves on; otherwise the offset given is used and the position stays.
ssize_t HFSVolumeRoute::Transfer(int fd, void* buf, size_t count, const off_t* at, bool write) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (file.item.folder) return Fail(EISDIR);
  const int access = file.flags & O_ACCMODE;
  if (write ? access == O_RDONLY : access == O_WRONLY) return Fail(EBADF);
  if (at && *at < 0) return Fail(EINVAL);
  UInt64 position = at ? UInt64(*at) : *file.position;
  // Appending starts at the present end of the fork, wherever the position was: 10 bytes written
  // to a fork of 100 leave it at 110. A write with its own offset ignores O_APPEND.
  if (write && !at && (file.flags & O_APPEND)) {
    if (OSErr err = file.access->GetSize(&position)) return Fail(ErrnoOf(err));
  }
  size_t done = 0;
  OSErr err = write ? file.access->Write(position, count, buf, &done) : file.access->Read(position, count, buf, &done);
  if (err) return Fail(ErrnoOf(err));
  // Moves by what was really transferred, which may be less than count; after an error the
  // position is unchanged.
  if (!at) *file.position = position + done;
  return ssize_t(done);
}

ssize_t HFSVolumeRoute::Read(int fd, void* buf, size_t count) { return Transfer(fd, buf, count, nullptr, false); }

ssize_t HFSVolumeRoute::Write(int fd, const void* buf, size_t count) {
  return Transfer(fd, const_cast<void*>(buf), count, nullptr, true);
}

ssize_t HFSVolumeRoute::Pread(int fd, void* buf, size_t count, off_t offset) {
  return Transfer(fd, buf, count, &offset, false);
}

ssize_t HFSVolumeRoute::Pwrite(int fd, const void* buf, size_t count, off_t offset) {
  return Transfer(fd, const_cast<void*>(buf), count, &offset, true);
}

off_t HFSVolumeRoute::Lseek(int fd, off_t offset, int whence) {
  // The copy shares its position with the table entry and its duplicates, so setting it through
  // the copy is enough.
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  SInt64 base = 0;
  switch (whence) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = SInt64(*file.position);
      break;
    case SEEK_END: {
      UInt64 size = 0;
      // A folder has no fork, so its end counts as 0.
      if (file.access)
        if (OSErr err = file.access->GetSize(&size)) return Fail(ErrnoOf(err));
      base = SInt64(size);
      break;
    }
    default:
      return Fail(EINVAL);
  }
  SInt64 target = base + offset;
  // Only a place before the start is refused: with a size of 100, SEEK_END and -30 give 70, and a
  // target past the end is accepted.
  if (target < 0) return Fail(EINVAL);
  *file.position = UInt64(target);
  return off_t(target);
}

int HFSVolumeRoute::Fstat(int fd, struct stat* st) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (int e = FillStat(file.item, st)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Fsync(int fd) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  // A folder has no fork of its own to flush, so the whole volume is.
  OSErr err = file.access ? file.access->Flush() : file.item.volume->Flush();
  return err ? Fail(ErrnoOf(err)) : 0;
}

int HFSVolumeRoute::Ftruncate(int fd, off_t length) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (file.item.folder || (file.flags & O_ACCMODE) == O_RDONLY || length < 0) return Fail(EINVAL);
  if (OSErr err = file.access->SetSize(UInt64(length))) return Fail(ErrnoOf(err));
  return 0;
}

int HFSVolumeRoute::Fchown(int fd, uid_t owner, gid_t group) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (int e = SetOwnership(file.item, &owner, &group, nullptr)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Fchmod(int fd, mode_t mode) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (int e = SetOwnership(file.item, nullptr, nullptr, &mode)) return Fail(e);
  return 0;
}

int HFSVolumeRoute::Fcntl(int fd, int cmd, long arg) {
  // Held throughout, without Find, because F_SETFL must change the entry itself and not a copy.
  std::lock_guard<std::mutex> hold(fMutex);
  auto it = fFiles.find(fd);
  if (it == fFiles.end()) return Fail(EBADF);
  switch (cmd) {
    case F_GETFL:
      return it->second.flags;
    case F_SETFL:
      // The access mode is fixed at opening: on an O_RDWR descriptor, O_WRONLY | O_APPEND gives
      // O_RDWR | O_APPEND.
      it->second.flags = (it->second.flags & O_ACCMODE) | int(arg & (O_APPEND | O_NONBLOCK));
      return 0;
    case F_GETFD:
    case F_SETFD:
      // Close-on-exec belongs to the real descriptor, so the kernel answers for it.
      return ::fcntl(fd, cmd, arg);
    default:
      return Fail(EINVAL);
  }
}

int HFSVolumeRoute::Preallocate(int fd, darwin::Fstore* store) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  if (file.item.folder || (file.flags & O_ACCMODE) == O_RDONLY) return Fail(EBADF);
  if (store->fst_length < 0) return Fail(EINVAL);
  if (store->fst_posmode != darwin::kF_PEOFPOSMODE && store->fst_posmode != darwin::kF_VOLPOSMODE)
    return Fail(EINVAL);
  UInt16 flags = 0;
  if (store->fst_flags & darwin::kF_ALLOCATECONTIG) flags |= kFSAllocContiguousMask;
  if (store->fst_flags & darwin::kF_ALLOCATEALL) flags |= kFSAllocAllOrNothingMask;
  // Space is asked for either at fst_offset or from the fork's end; the offset is checked only in
  // the first case.
  bool atPosition = store->fst_posmode == darwin::kF_VOLPOSMODE;
  if (atPosition && store->fst_offset < 0) return Fail(EINVAL);
  UInt64 added = 0;
  OSErr err = file.access->Allocate(UInt64(store->fst_length), flags, atPosition, UInt64(store->fst_offset), &added);
  // Set before the error is looked at, so the caller learns the amount reported even when the call
  // fails.
  store->fst_bytesalloc = int64_t(added);
  return err ? Fail(ErrnoOf(err)) : 0;
}

int HFSVolumeRoute::Dup(int fd) {
  OpenFile file;
  if (!Find(fd, &file)) return Fail(EBADF);
  // The kernel duplicates only the reserved number; the table entry added below makes it a file of
  // this route.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return -1;
  std::lock_guard<std::mutex> hold(fMutex);
  fFiles[copy] = file;  // the same position, as a duplicate shares it
  return copy;
}
