/*
 * Serves catalog calls by node ID from a live Linux directory tree. Lookups and listings bind an
 * item's parent, leaf name and inode in fNodes; later calls turn the ID back into a path through
 * ExistingPath, which checks the disk again before the path is used. Finder information, resource
 * sizes and the creation and backup dates involve the AppleDouble companion, while the rest comes
 * from the file itself. Delete, Rename and Move change the disk first, then the companion, then
 * fNodes, so a failed system call leaves the table as it was.
 */
#include "platform/files/HostVolume.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files/AppleDouble.h"
#include "platform/files/HostDataFork.h"
#include "platform/files/HostErrors.h"
#include "platform/files/HostNames.h"
#include "platform/files/HostResourceFork.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// Seconds between 1970-01-01 and 2000-01-01, the epoch of AppleDouble dates.
constexpr SInt64 kAppleDoubleEpoch = 946684800;

// Holds what statx reports in ordinary types; it exists for the birth time, which struct stat does
// not carry.
struct HostStat {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  ino_t inode = 0;
  dev_t device = 0;
  UInt64 size = 0;
  UInt64 blocks = 0;
  struct timespec atime {}, mtime{}, ctime{}, btime{};
  // When false, btime stays zero and the callers take mtime as the creation date.
  bool hasBirthTime = false;
};

// Returns 0 or an errno value. A symbolic link is described itself rather than followed, in step
// with the lstat in ExistingPath.
int StatPath(const std::string& path, HostStat* out) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return errno;
  out->mode = sx.stx_mode;
  out->uid = sx.stx_uid;
  out->gid = sx.stx_gid;
  out->inode = ino_t(sx.stx_ino);
  out->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out->size = sx.stx_size;
  out->blocks = sx.stx_blocks;
  out->atime = {time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec)};
  out->mtime = {time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
  out->ctime = {time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec)};
  // statx succeeds even where the file system keeps no birth time; only the returned mask tells
  // whether the field was filled in.
  out->hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
  if (out->hasBirthTime) out->btime = {time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)};
  return 0;
}

UTCDateTime ToUTC(const struct timespec& t) { return UnixToUTCDateTime(SInt64(t.tv_sec), t.tv_nsec); }

std::string Join(const std::string& folder, const std::string& leaf) {
  if (!folder.empty() && folder.back() == '/') return folder + leaf;
  return folder + "/" + leaf;
}

// A Linux name the volume shows: valid as a catalog name and not a companion.
bool IsVisibleName(const std::string& leaf, std::u16string* catalogName) {
  if (appledouble::IsCompanionName(leaf)) return false;
  return HostNameToCatalogName(leaf, catalogName);
}

// Companion dates: creation, modification, backup, access; kUnknownFileDate when unset.
bool ReadCompanionDates(const std::string& path, SInt32 dates[4]) {
  std::vector<uint8_t> bytes;
  bool found = false;
  // A missing, unreadable or short entry counts as having no dates. The caller's array is then
  // left untouched, which SetCatalogInfo relies on to keep its kUnknownFileDate defaults.
  if (appledouble::ReadEntry(path, appledouble::kEntryFileDates, &bytes, &found) != 0 || !found ||
      bytes.size() < appledouble::kFileDatesSize)
    return false;
  for (int i = 0; i < 4; ++i) dates[i] = GetBES32(bytes.data() + 4 * i);
  return true;
}

// The unset marker becomes the zero UTCDateTime, which ToCompanionDate turns back into the marker.
// A stored 60 becomes Unix time 946684860, one minute into 2000.
UTCDateTime FromCompanionDate(SInt32 date) {
  if (date == appledouble::kUnknownFileDate) return UTCDateTime{};
  return UnixToUTCDateTime(SInt64(date) + kAppleDoubleEpoch);
}

SInt32 ToCompanionDate(const UTCDateTime& date) {
  if (IsZeroUTCDateTime(date)) return appledouble::kUnknownFileDate;
  SInt64 s = UTCDateTimeToUnix(date) - kAppleDoubleEpoch;
  // Dates outside the signed 32-bit range are clamped. The lower limit stops at INT32_MIN + 1, so
  // a real date is never stored as INT32_MIN.
  if (s <= SInt64(INT32_MIN)) return INT32_MIN + 1;
  if (s > SInt64(INT32_MAX)) return INT32_MAX;
  return SInt32(s);
}

// Number of visible items in a folder.
UInt32 CountItems(const std::string& path, dev_t device) {
  DIR* dir = ::opendir(path.c_str());
  // A folder that cannot be opened counts as empty instead of failing the whole catalog query.
  if (!dir) return 0;
  UInt32 count = 0;
  while (struct dirent* e = ::readdir(dir)) {
    std::u16string name;
    if (!IsVisibleName(e->d_name, &name)) continue;
    // Only a directory can be left out as another volume's, so lstat is spent on directories and
    // on entries whose type readdir does not know. The two tests are those of BindChild, which
    // keeps the count in line with what ListFolder binds.
    if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(Join(path, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
          (st.st_dev != device || VolumeList::IsClaimedPath(Join(path, e->d_name))))
        continue;
    }
    ++count;
  }
  ::closedir(dir);
  return count;
}

}  // namespace

std::unique_ptr<HostVolume> HostVolume::Open(const Description& description) {
  struct stat st;
  if (::stat(description.mountPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  // The device number recorded here is what later tells this volume's folders from those of file
  // systems mounted inside it.
  return std::unique_ptr<HostVolume>(new HostVolume(description, st.st_dev, st.st_ino));
}

HostVolume::HostVolume(const Description& description, dev_t device, ino_t rootInode)
    : fDesc(description), fDevice(device), fNodes(description.mountPath, rootInode) {}

std::u16string HostVolume::Name() {
  // The mount point's last component; the root file system takes its
  // device's name ("vda" for /dev/vda).
  std::string leaf;
  const std::string& m = fDesc.mountPath;
  if (m != "/" && !m.empty()) {
    leaf = m.substr(m.rfind('/') + 1);
  } else {
    // A source without a slash is taken whole, because npos + 1 wraps to 0.
    leaf = fDesc.source.substr(fDesc.source.rfind('/') + 1);
  }
  std::u16string name;
  if (leaf.empty() || !HostNameToCatalogName(leaf, &name)) name = u"Root";
  return name;
}

bool HostVolume::IsNetworkVolume() {
  static const char* const kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ncpfs",
                                              "9p", "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.glusterfs"};
  // The comparison is exact, so variants such as "nfs4" and "fuse.sshfs" need entries of their
  // own. A type not listed counts as local.
  for (const char* t : kNetworkTypes) {
    if (fDesc.fileSystemType == t) return true;
  }
  return false;
}

OSErr HostVolume::GetVolumeInfo(FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info) {
  std::memset(info, 0, sizeof *info);
  struct statvfs vfs;
  if (::statvfs(fDesc.mountPath.c_str(), &vfs) != 0) return HostErrnoToOSErr(errno);
  HostStat root;
  if (int e = StatPath(fDesc.mountPath, &root)) return HostErrnoToOSErr(e);
  info->createDate = ToUTC(root.hasBirthTime ? root.btime : root.mtime);
  info->modifyDate = ToUTC(root.mtime);
  // Used inodes stand in for the file count: a Linux file system keeps no
  // separate counts of files and folders.
  info->fileCount = vfs.f_files >= vfs.f_ffree ? UInt32(std::min<UInt64>(vfs.f_files - vfs.f_ffree, 0xFFFFFFFFu)) : 0;
  info->folderCount = 0;
  // statvfs counts blocks in f_frsize units; f_bsize is used only when that is zero.
  UInt64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  info->totalBytes = UInt64(vfs.f_blocks) * unit;
  // f_bavail leaves out blocks reserved for the superuser, so this is the space ordinary programs
  // can fill.
  info->freeBytes = UInt64(vfs.f_bavail) * unit;
  // Block counts are 32-bit: grow the block size until the count fits.
  UInt64 blockSize = unit ? unit : 512;
  while (info->totalBytes / blockSize > 0xFFFFFFFFull) blockSize *= 2;
  // With 4096-byte units, 32 TiB would be 2^33 blocks. At 8192 the count is 2^32, still one too
  // many for 32 bits, so the size ends at 16384 with 2^31 blocks.
  info->blockSize = UInt32(blockSize);
  info->totalBlocks = UInt32(info->totalBytes / blockSize);
  info->freeBlocks = UInt32(info->freeBytes / blockSize);
  info->rsrcClumpSize = info->dataClumpSize = info->blockSize;
  info->nextCatalogID = fNodes.NextID();
  // Either source is enough: the description given at opening or the mount flag as it stands now.
  bool readOnly = fDesc.readOnly || (vfs.f_flag & ST_RDONLY);
  info->flags = readOnly ? kFSVolFlagHardwareLockedMask : 0;
  info->filesystemID = kHostFileSystemID;
  info->signature = kHFSPlusSigWord;
  info->driveNumber = fDesc.driveNumber;
  info->driverRefNum = 0;
  (void)whichInfo;
  return noErr;
}

OSErr HostVolume::Flush() {
  // syncfs needs a descriptor on the file system and writes back all of it, so the mount point
  // itself serves.
  int fd = ::open(fDesc.mountPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HostErrnoToOSErr(errno);
  ::syncfs(fd);
  ::close(fd);
  return noErr;
}

// Turns a node ID into a path that holds at this moment. The table only remembers where the item
// was, so the path must still lead to the same inode. Every failure comes back as fnfErr, even
// when lstat failed for lack of permission. On success st describes the item itself, and callers
// take its type and mode from there.
OSErr HostVolume::ExistingPath(HFSCatalogNodeID nodeID, std::string* path, struct stat* st) {
  if (!fNodes.RecordedPath(nodeID, path)) return fnfErr;
  // A folder that became a mount point of the suite since it was found.
  if (VolumeList::IsClaimedPath(*path)) return fnfErr;
  if (::lstat(path->c_str(), st) != 0) return fnfErr;
  if (st->st_ino != fNodes.InodeOf(nodeID)) return fnfErr;  // replaced behind our back
  return noErr;
}

OSErr HostVolume::PathOf(HFSCatalogNodeID nodeID, std::string* path) {
  struct stat st;
  return ExistingPath(nodeID, path, &st);
}

// Looks at the disk before the table, so no ID is bound for a name that is absent or for a folder
// of another volume. parentPath has to be the current path of parentID, as ExistingPath gives it.
// isFolder may be null.
OSErr HostVolume::BindChild(HFSCatalogNodeID parentID, const std::string& parentPath, const std::string& leaf,
                            HFSCatalogNodeID* nodeID, bool* isFolder) {
  struct stat st;
  if (::lstat(Join(parentPath, leaf).c_str(), &st) != 0) return HostErrnoToOSErr(errno);
  if (S_ISDIR(st.st_mode) && st.st_dev != fDevice) return fnfErr;  // another volume's mount point
  // The folder under a mount point of the suite's own volumes is not this volume's.
  if (S_ISDIR(st.st_mode) && VolumeList::IsClaimedPath(Join(parentPath, leaf))) return fnfErr;
  *nodeID = fNodes.Bind(parentID, leaf, st.st_ino);
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return noErr;
}

OSErr HostVolume::Lookup(HFSCatalogNodeID parentID, std::u16string_view name, HFSCatalogNodeID* nodeID) {
  std::string parentPath;
  struct stat st;
  // A parent that is gone or is not a folder gives dirNFErr, while a missing item gives fnfErr, so
  // callers can tell which of the two was not found.
  if (ExistingPath(parentID, &parentPath, &st) != noErr) return dirNFErr;
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  std::string leaf;
  if (!CatalogNameToHostName(name, &leaf)) return bdNamErr;
  if (appledouble::IsCompanionName(leaf)) return fnfErr;
  OSErr err = BindChild(parentID, parentPath, leaf, nodeID, nullptr);
  // The parent was checked above, so a dirNFErr at this point is taken to concern the item and is
  // reported as fnfErr.
  return err == dirNFErr ? OSErr(fnfErr) : err;
}

// Walks down from the root, with the ID found for each component serving as the parent of the
// next. Empty components are skipped, so "a//b/" is a, then b, and an empty path gives the root.
// nodeID is written only on success.
OSErr HostVolume::LookupPath(const std::string& relativePath, HFSCatalogNodeID* nodeID) {
  HFSCatalogNodeID id = fsRtDirID;
  size_t pos = 0;
  while (pos < relativePath.size()) {
    size_t slash = relativePath.find('/', pos);
    std::string leaf = relativePath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? relativePath.size() : slash + 1;
    if (leaf.empty()) continue;
    std::u16string name;
    // Lookup takes catalog names, so the host name is converted here and turned back there.
    if (!IsVisibleName(leaf, &name)) return fnfErr;
    OSErr err = Lookup(id, name, &id);
    if (err == dirNFErr) err = fnfErr;
    if (err) return err;
  }
  *nodeID = id;
  return noErr;
}

OSErr HostVolume::GetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                                 std::u16string* name, HFSCatalogNodeID* parentID) {
  std::string path;
  struct stat ignored;
  if (OSErr err = ExistingPath(nodeID, &path, &ignored)) return err;
  HostStat st;
  if (int e = StatPath(path, &st)) return HostErrnoToOSErr(e);
  bool folder = S_ISDIR(st.mode);
  HFSCatalogNodeID parent = fsRtParID;
  std::string leaf;
  // A node without a location is treated as the root: parent stays fsRtParID and the name comes
  // from Name().
  bool isRoot = !fNodes.Location(nodeID, &parent, &leaf);
  if (name) {
    if (isRoot) {
      *name = Name();
    } else if (!HostNameToCatalogName(leaf, name)) {
      return bdNamErr;
    }
  }
  if (parentID) *parentID = parent;
  // Name and parent can be had without a record; a null info skips the costlier work below.
  if (!info) return noErr;

  info->nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
  // Locked means no write bit for anyone: 0444 is locked, 0644 is not. Folders never show as
  // locked.
  if (!folder && (st.mode & 0222) == 0) info->nodeFlags |= kFSNodeLockedMask;
  info->parentDirID = parent;
  info->nodeID = nodeID;
  info->sharingFlags = 0;
  info->userPrivileges = 0;
  info->reserved1 = info->reserved2 = 0;
  // The companion is a further file to read, so this is done only on request. When none of these
  // bits is set, the dates and Finder fields of the record keep what the caller had in them.
  if (whichInfo & (kFSCatInfoAllDates | kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoRsrcSizes)) {
    appledouble::Info companion;
    bool haveCompanion = !isRoot && appledouble::Read(path, &companion) == 0 && companion.present;
    SInt32 dates[4];
    bool haveDates = haveCompanion && (whichInfo & (kFSCatInfoCreateDate | kFSCatInfoBackupDate)) &&
                     ReadCompanionDates(path, dates);
    info->createDate = ToUTC(st.hasBirthTime ? st.btime : st.mtime);
    // A date in the companion wins over the birth time, because Linux offers no call to set a
    // birth time and SetCatalogInfo can record a new one only in the companion.
    if (haveDates && dates[0] != appledouble::kUnknownFileDate) info->createDate = FromCompanionDate(dates[0]);
    info->contentModDate = ToUTC(st.mtime);
    info->attributeModDate = ToUTC(st.ctime);
    info->accessDate = ToUTC(st.atime);
    info->backupDate = haveDates ? FromCompanionDate(dates[2]) : UTCDateTime{};
    std::memcpy(info->finderInfo, companion.finderInfo, 16);
    std::memcpy(info->extFinderInfo, companion.finderInfo + 16, 16);
    info->rsrcLogicalSize = companion.hasResourceFork && !folder ? companion.resourceLength : 0;
    info->rsrcPhysicalSize = (info->rsrcLogicalSize + 511) / 512 * 512;
  }
  if (whichInfo & (kFSCatInfoPermissions | kFSCatInfoUserAccess | kFSCatInfoUserPrivs)) {
    UInt8 access = 0;
    uid_t me = ::geteuid();
    // The superuser is treated as the owner of everything.
    if (me != 0 && st.uid != me) access |= 0x80;  // not the owner
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) access |= 0x04;  // no changes
    info->permissions[0] = st.uid;
    info->permissions[1] = st.gid;
    // The access bits share this word with the mode. For another user's 0644 file that the caller
    // may not write, access is 0x84 and the word is 0x008481A4.
    info->permissions[2] = (UInt32(access) << 16) | UInt32(st.mode & 0xFFFF);
    info->permissions[3] = 0;
    info->userPrivileges = access;
  }
  info->dataLogicalSize = folder ? 0 : st.size;
  // Blocks are 512-byte units whatever the file system's own block size, so a sparse file can have
  // a physical size below its logical one.
  info->dataPhysicalSize = folder ? 0 : st.blocks * 512;
  if (folder) info->rsrcLogicalSize = info->rsrcPhysicalSize = 0;
  // Counting reads the whole folder, so without the valence bit the field is simply 0.
  info->valence = folder && (whichInfo & kFSCatInfoValence) ? CountItems(path, fDevice) : 0;
  info->textEncodingHint = 0;  // Mac Roman
  return noErr;
}

// Applies the requested groups in order: Finder information, companion dates, file times, owner,
// then mode. There is no rollback, so an error return can leave the earlier groups changed.
OSErr HostVolume::SetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo& info) {
  std::string path;
  struct stat st;
  if (OSErr err = ExistingPath(nodeID, &path, &st)) return err;
  if (fDesc.readOnly) return wPrErr;
  bool isRoot = nodeID == fsRtDirID;
  if (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo)) {
    appledouble::Info companion;
    if (!isRoot) {
      if (int e = appledouble::Read(path, &companion)) return CompanionErrnoToOSErr(e);
    }
    uint8_t bytes[appledouble::kFinderInfoSize];
    // Starting from the stored bytes lets a caller set one half, 0 to 15 or 16 to 31, without
    // losing the other.
    std::memcpy(bytes, companion.finderInfo, sizeof bytes);
    if (whichInfo & kFSCatInfoFinderInfo) std::memcpy(bytes, info.finderInfo, 16);
    if (whichInfo & kFSCatInfoFinderXInfo) std::memcpy(bytes + 16, info.extFinderInfo, 16);
    // Unchanged information makes no companion.
    if (std::memcmp(bytes, companion.finderInfo, sizeof bytes) != 0) {
      if (isRoot) return afpAccessDenied;  // the root of a Linux file system has no place for a companion
      if (int e = appledouble::WriteFinderInfo(path, bytes)) return CompanionErrnoToOSErr(e);
    }
  }
  if (whichInfo & (kFSCatInfoCreateDate | kFSCatInfoBackupDate)) {
    SInt32 dates[4] = {appledouble::kUnknownFileDate, appledouble::kUnknownFileDate, appledouble::kUnknownFileDate,
                       appledouble::kUnknownFileDate};
    bool recorded = ReadCompanionDates(path, dates);
    FSCatalogInfo now{};
    // The dates as a caller would read them now, including the fallback to the file system's own
    // creation date, serve as the base for detecting a change.
    GetCatalogInfo(nodeID, kFSCatInfoCreateDate | kFSCatInfoBackupDate, &now, nullptr, nullptr);
    bool changed = false;
    // Compared in whole seconds, the precision of a companion date. Writing back a record just
    // read therefore changes nothing and makes no companion.
    if ((whichInfo & kFSCatInfoCreateDate) && UTCDateTimeToUnix(info.createDate) != UTCDateTimeToUnix(now.createDate)) {
      dates[0] = ToCompanionDate(info.createDate);
      changed = true;
    }
    if ((whichInfo & kFSCatInfoBackupDate) && UTCDateTimeToUnix(info.backupDate) != UTCDateTimeToUnix(now.backupDate)) {
      dates[2] = ToCompanionDate(info.backupDate);
      changed = true;
    }
    if (changed) {
      if (isRoot) return afpAccessDenied;
      // A first entry made for a backup date alone also records the creation date reported now,
      // instead of leaving that slot unknown.
      if (!recorded && (whichInfo & kFSCatInfoCreateDate) == 0) dates[0] = ToCompanionDate(now.createDate);
      std::vector<uint8_t> bytes(appledouble::kFileDatesSize);
      // The entry is written whole, so the modification and access slots go back as they were
      // read, or as unknown if there was no entry.
      for (int i = 0; i < 4; ++i) PutBE32(bytes.data() + 4 * i, UInt32(dates[i]));
      if (int e = appledouble::WriteEntry(path, appledouble::kEntryFileDates, bytes)) return CompanionErrnoToOSErr(e);
    }
  }
  if (whichInfo & (kFSCatInfoContentMod | kFSCatInfoAccessDate)) {
    struct timespec times[2];
    // UTIME_OMIT tells utimensat to leave a time alone, so a date that was not asked for keeps its
    // value.
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    if (whichInfo & kFSCatInfoAccessDate) {
      times[0].tv_sec = time_t(UTCDateTimeToUnix(info.accessDate));
      // The fraction counts 1/65536 seconds: 0x8000 becomes 500000000 nanoseconds. The 64-bit
      // product keeps the multiplication from overflowing.
      times[0].tv_nsec = long((UInt64(info.accessDate.fraction) * 1000000000u) >> 16);
    }
    if (whichInfo & kFSCatInfoContentMod) {
      times[1].tv_sec = time_t(UTCDateTimeToUnix(info.contentModDate));
      times[1].tv_nsec = long((UInt64(info.contentModDate.fraction) * 1000000000u) >> 16);
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return HostErrnoToOSErr(errno);
  }
  mode_t mode = st.st_mode & 07777;
  if (whichInfo & kFSCatInfoPermissions) {
    uid_t uid = info.permissions[0];
    gid_t gid = info.permissions[1];
    // Skipping an unchanged owner and group lets an ordinary user write back permissions without
    // needing the right to change ownership.
    if ((uid != st.st_uid || gid != st.st_gid) && ::lchown(path.c_str(), uid, gid) != 0)
      return HostErrnoToOSErr(errno);
    // The mask drops the file type and the access bits that GetCatalogInfo packs into the same
    // word: 0x008481A4 gives 0644.
    mode = info.permissions[2] & 07777;
  }
  // Runs after the permissions so that the lock acts on the new mode. Locking 0644 gives 0444;
  // unlocking 0444 gives write permission back to the owner only, and a mode that already has a
  // write bit is kept.
  if ((whichInfo & kFSCatInfoNodeFlags) && !S_ISDIR(st.st_mode)) {
    // A locked file is one that nobody may write.
    if (info.nodeFlags & kFSNodeLockedMask)
      mode &= ~mode_t(0222);
    else if ((mode & 0222) == 0)
      mode |= 0200;
  }
  // chmod follows symbolic links and would change the target, so links are left out.
  if (mode != (st.st_mode & 07777) && !S_ISLNK(st.st_mode) && ::chmod(path.c_str(), mode) != 0)
    return HostErrnoToOSErr(errno);
  return noErr;
}

OSErr HostVolume::ListFolder(HFSCatalogNodeID folderID, std::vector<HFSCatalogNodeID>* items) {
  items->clear();
  std::string path;
  struct stat st;
  if (ExistingPath(folderID, &path, &st) != noErr) return dirNFErr;
  if (!S_ISDIR(st.st_mode)) return errFSNotAFolder;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return HostErrnoToOSErr(errno);
  std::vector<std::pair<std::u16string, std::string>> names;
  while (struct dirent* e = ::readdir(dir)) {
    std::u16string name;
    if (IsVisibleName(e->d_name, &name)) names.emplace_back(std::move(name), e->d_name);
  }
  ::closedir(dir);
  // readdir returns entries in no useful order; sorting by catalog name makes the listing
  // repeatable.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    HFSCatalogNodeID id;
    // An item that vanished since the folder was read, or a folder that belongs to another volume,
    // is left out without failing the listing.
    if (BindChild(folderID, path, n.second, &id, nullptr) == noErr) items->push_back(id);
  }
  return noErr;
}

OSErr HostVolume::Create(HFSCatalogNodeID parentID, std::u16string_view name, bool isFolder, HFSCatalogNodeID* nodeID) {
  std::string parentPath;
  struct stat st;
  if (ExistingPath(parentID, &parentPath, &st) != noErr || !S_ISDIR(st.st_mode)) return dirNFErr;
  if (fDesc.readOnly) return wPrErr;
  std::string leaf;
  if (!CatalogNameToHostName(name, &leaf) || appledouble::IsCompanionName(leaf)) return bdNamErr;
  std::string path = Join(parentPath, leaf);
  if (isFolder) {
    // The modes here and for files below are upper limits; the process umask takes bits away.
    if (::mkdir(path.c_str(), 0777) != 0) return HostErrnoToOSErr(errno);
  } else {
    // O_EXCL makes an existing name fail, as mkdir does, so an existing file is never opened or
    // emptied.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return HostErrnoToOSErr(errno);
    ::close(fd);
  }
  // A companion left behind by an earlier item of this name belongs to nobody.
  appledouble::RemoveCompanion(path);
  return BindChild(parentID, parentPath, leaf, nodeID, nullptr);
}

OSErr HostVolume::Delete(HFSCatalogNodeID nodeID) {
  if (nodeID == fsRtDirID) return afpAccessDenied;
  std::string path;
  struct stat st;
  if (OSErr err = ExistingPath(nodeID, &path, &st)) return err;
  if (fDesc.readOnly) return wPrErr;
  if (S_ISDIR(st.st_mode)) {
    if (::rmdir(path.c_str()) != 0) {
      // POSIX lets rmdir report a folder that is not empty by either of these codes; any other
      // error is final.
      if (errno != ENOTEMPTY && errno != EEXIST) return HostErrnoToOSErr(errno);
      // Companions whose files are gone do not keep a folder alive.
      DIR* dir = ::opendir(path.c_str());
      if (!dir) return HostErrnoToOSErr(errno);
      std::vector<std::string> orphans;
      bool otherItems = false;
      while (struct dirent* e = ::readdir(dir)) {
        std::string leaf = e->d_name;
        if (leaf == "." || leaf == "..") continue;
        struct stat principal;
        // Dropping the first two characters of a companion's name gives its file: "._a" is an
        // orphan when "a" does not exist. A companion whose file is still there counts as a
        // further item.
        if (appledouble::IsCompanionName(leaf) && ::lstat(Join(path, leaf.substr(2)).c_str(), &principal) != 0)
          orphans.push_back(leaf);
        else
          otherItems = true;
      }
      ::closedir(dir);
      // Decided before anything is unlinked, so a refused deletion leaves the orphans in place as
      // well.
      if (otherItems) return fBsyErr;
      for (const std::string& leaf : orphans) ::unlink(Join(path, leaf).c_str());
      if (::rmdir(path.c_str()) != 0) return HostErrnoToOSErr(errno);
    }
  } else if (::unlink(path.c_str()) != 0) {
    return HostErrnoToOSErr(errno);
  }
  // Only after the item is gone, so a failed deletion does not cost it its Finder information or
  // resource fork.
  appledouble::RemoveCompanion(path);
  fNodes.Forget(nodeID);
  return noErr;
}

OSErr HostVolume::Rename(HFSCatalogNodeID nodeID, std::u16string_view newName) {
  if (nodeID == fsRtDirID) return afpAccessDenied;
  std::string path;
  struct stat st;
  if (OSErr err = ExistingPath(nodeID, &path, &st)) return err;
  if (fDesc.readOnly) return wPrErr;
  std::string leaf;
  if (!CatalogNameToHostName(newName, &leaf) || appledouble::IsCompanionName(leaf)) return bdNamErr;
  HFSCatalogNodeID parentID;
  std::string oldLeaf;
  fNodes.Location(nodeID, &parentID, &oldLeaf);
  // Must come before the rename: with RENAME_NOREPLACE the item's own name would be refused as
  // already existing.
  if (leaf == oldLeaf) return noErr;
  // Keeps the folder part of the path: "/a/old" becomes "/a/new". For "/old" the slash itself is
  // kept, and Join adds no second one.
  std::string target = Join(path.substr(0, path.rfind('/') == 0 ? 1 : path.rfind('/')), leaf);
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL) return HostErrnoToOSErr(errno);
    // A file system without the no-replace flag: check, then rename.
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0) return dupFNErr;
    if (::rename(path.c_str(), target.c_str()) != 0) return HostErrnoToOSErr(errno);
  }
  appledouble::RenameCompanion(path, target);
  // The ID stays the same under the new name, so a resource fork that is already open finds its
  // file again through PathOf.
  fNodes.Relocate(nodeID, parentID, leaf);
  return noErr;
}

OSErr HostVolume::Move(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID) {
  if (nodeID == fsRtDirID) return badMovErr;
  std::string path, parentPath;
  struct stat st, pst;
  if (OSErr err = ExistingPath(nodeID, &path, &st)) return err;
  if (ExistingPath(newParentID, &parentPath, &pst) != noErr || !S_ISDIR(pst.st_mode)) return dirNFErr;
  if (fDesc.readOnly) return wPrErr;
  // A folder cannot go into itself or anything inside it.
  for (HFSCatalogNodeID id = newParentID; id != fsRtDirID;) {
    // The loop climbs from the new parent towards the root; meeting nodeID on the way means the
    // destination is the item itself or lies within it.
    if (id == nodeID) return badMovErr;
    HFSCatalogNodeID up;
    std::string leaf;
    if (!fNodes.Location(id, &up, &leaf)) break;
    id = up;
  }
  HFSCatalogNodeID oldParent;
  std::string leaf;
  fNodes.Location(nodeID, &oldParent, &leaf);
  if (oldParent == newParentID) return noErr;
  std::string target = Join(parentPath, leaf);
  // A rename cannot cross file systems; such a move fails with EXDEV and nothing is copied.
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL) return HostErrnoToOSErr(errno);
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0) return dupFNErr;
    if (::rename(path.c_str(), target.c_str()) != 0) return HostErrnoToOSErr(errno);
  }
  appledouble::RenameCompanion(path, target);
  fNodes.Relocate(nodeID, newParentID, leaf);
  return noErr;
}

OSErr HostVolume::OpenFork(HFSCatalogNodeID nodeID, ForkKind kind, bool forWriting, std::unique_ptr<ForkAccess>* fork) {
  std::string path;
  struct stat st;
  if (OSErr err = ExistingPath(nodeID, &path, &st)) return err;
  if (S_ISDIR(st.st_mode)) return notAFileErr;
  if (forWriting && fDesc.readOnly) return wPrErr;
  if (kind == ForkKind::kData) {
    // With O_NOFOLLOW a symbolic link fails with ELOOP, reported below as permErr, instead of
    // opening its target.
    int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return errno == ELOOP ? OSErr(permErr) : HostErrnoToOSErr(errno);
    fork->reset(new HostDataFork(fd));
    return noErr;
  }
  // Checked as the data fork's open checks: with the effective ids, so a
  // program running as another user may write what that user may.
  if (forWriting && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return HostErrnoToOSErr(errno);
  // The fork keeps the volume pointer and node ID rather than a path, so it follows renames but
  // must not be used after the volume is destroyed.
  fork->reset(new HostResourceFork([this, nodeID](std::string* p) { return PathOf(nodeID, p); }));
  return noErr;
}
