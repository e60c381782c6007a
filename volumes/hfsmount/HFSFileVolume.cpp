/*
 * Answers File Manager calls on a mounted HFS or HFS Plus volume by translating them into
 * operations on a shared volume engine. A call opens a Session on the engine, checks its error
 * before touching anything else, then reads or changes catalog entries by node ID. Calls that
 * change the catalog end the session through Finished, so that a failed write-through is reported.
 * Most bodies run inside GuardedCall, which turns exceptions and B-tree codes into File Manager
 * results. Entries are copies: a change reaches the volume only when it is handed back to the
 * engine.
 */
#include "volumes/hfsmount/HFSFileVolume.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/HostErrors.h"
#include "platform/files/HostNames.h"
#include "platform/posix/GroupMembership.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfsmount/HFSForkAccess.h"

namespace {

// HFS Plus's own private folders (hard links), which the calls never show.
bool IsPrivateName(const std::u16string& name) {
  // The length is given because the name starts with four NUL characters, at which a plain literal
  // would end: 4 + 17 = 21 units.
  static const std::u16string kFileLinks(u"\u0000\u0000\u0000\u0000HFS+ Private Data", 21);
  static const std::u16string kFolderLinks(u".HFS+ Private Directory Data\r");
  return name == kFileLinks || name == kFolderLinks;
}

// The two files at the root of a journaled HFS Plus volume that hold its
// journal and say where it is.
bool IsJournalFile(const HFSVolumeFormat& format, const HFSCatalogEntry& e) {
  // All the conditions count: on a volume without the journaled attribute, or outside the root
  // folder, a file with such a name is an ordinary one.
  return format.IsPlus() && (format.Attributes() & kVolumeJournaledMask) && !e.folder &&
         e.parentID == kHFSRootFolderID && (e.name == u".journal" || e.name == u".journal_info_block");
}

// Runs a call's body, turning the class library's exception into a result.
template <typename Body>
OSErr GuardedCall(Body body) {
  try {
    // Results pass through the error mapping here, so the bodies can return the engine's codes as
    // they come.
    return HFSFileManagerError(body());
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
}

// A writing call's result: its own error first, else the write-through's.
OSErr Finished(OSErr err, HFSVolumeEngine::Session& session) {
  // Finish runs even when the change failed. The change itself is made while the caller evaluates
  // the first argument, so it is complete by this point.
  OSErr written = session.Finish();
  return err != noErr ? err : written;
}

// Owner, group and mode of an entry; HFS keeps none.
void Ownership(const HFSCatalogEntry& e, bool plus, UInt32* owner, UInt32* group, UInt16* mode) {
  // A stored mode of 0 counts as no mode set. The defaults below then apply: 0755 for a folder and
  // 0644 for a file, with the recorded owner and group on HFS Plus and the caller's own on HFS.
  UInt16 stored = plus ? e.bsdInfo.fileMode : 0;
  if (plus && stored != 0) {
    *owner = e.bsdInfo.ownerID;
    *group = e.bsdInfo.groupID;
    *mode = stored;
    return;
  }
  *owner = plus ? e.bsdInfo.ownerID : ::geteuid();
  *group = plus ? e.bsdInfo.groupID : ::getegid();
  *mode = UInt16((e.folder ? S_IFDIR | 0755 : S_IFREG | 0644));
}

}  // namespace

OSErr HFSFileManagerError(OSErr err) {
  switch (err) {
    // The three tree codes with a File Manager meaning must be picked out before the default case,
    // which would turn them into ioErr. Other codes below 23000, noErr and the negative Toolbox
    // errors among them, pass unchanged.
    case kBTreeErrNotFound:
      return fnfErr;
    case kBTreeErrDuplicateKey:
      return dupFNErr;
    case kBTreeErrNoFreeNode:
      return dskFulErr;
    default:
      // The tree and store layers' own codes (23001 and on) mean damage or
      // trouble on the medium.
      return err >= 23000 ? OSErr(ioErr) : err;
  }
}

UInt16 HFSDefaultMode(bool folder) {
  // Read once and kept for the life of the process, so a later change of the umask is not seen.
  // The umask call can only report the mask by replacing it, which would affect other threads for
  // a moment; the proc file just shows it.
  static const UInt16 mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.compare(0, 6, "Umask:") == 0) return UInt16(std::stoul(line.substr(6), nullptr, 8) & 0777);
    // Used when the proc file cannot be read or has no Umask line.
    return UInt16(022);
  }();
  // With a mask of 022 a folder gets 0755 and a file 0644.
  return UInt16((folder ? 0777 : 0666) & ~mask);
}

// The engine is held by a shared pointer because OpenFork passes it on to the fork objects it
// makes.
HFSFileVolume::HFSFileVolume(const HFSVolumeEngine::Mount& mount)
    : fEngine(std::make_shared<HFSVolumeEngine>(mount)) {}

std::u16string HFSFileVolume::Name() {
  HFSVolumeEngine::Session session(*fEngine, false);
  if (session.Error()) {
    // A volume that cannot be read still has its mount point's name.
    const std::string& on = fEngine->GetMount().on;
    std::u16string name;
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is used. A
    // mount at /Volumes/Disk gives "Disk".
    if (!HostNameToCatalogName(on.substr(on.rfind('/') + 1), &name)) name = u"Untitled";
    return name;
  }
  return fEngine->VolumeName();
}

bool HFSFileVolume::IsReadOnly() {
  HFSVolumeEngine::Session session(*fEngine, false);
  // A volume whose session cannot be opened is reported as read-only.
  return session.Error() != noErr || fEngine->IsReadOnly();
}

bool HFSFileVolume::CanServe() {
  // An exception counts as a plain no here, since the caller gets a bool and has no error code to
  // look at.
  try {
    HFSVolumeEngine::Session session(*fEngine, false);
    return session.Error() == noErr;
  } catch (const ToolboxException&) {
    return false;
  }
}

bool HFSFileVolume::KeepsAccessPrivileges() {
  HFSVolumeEngine::Session session(*fEngine, false);
  return session.Error() == noErr && fEngine->IsPlus();
}

// The bitmap of wanted fields is ignored: the structure is cleared and filled in whole.
OSErr HFSFileVolume::GetVolumeInfo(FSVolumeInfoBitmap, FSVolumeInfo* info) {
  return GuardedCall([&]() -> OSErr {
    std::memset(info, 0, sizeof *info);
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    fEngine->FillVolumeInfo(info);
    UInt32 attributes = fEngine->Format().Attributes();
    if (attributes & kVolumeSoftwareLockMask) info->flags |= kFSVolFlagSoftwareLockedMask;
    // Read-only for a reason other than the volume's own software lock is shown as a hardware
    // lock, so this code sets at most one of the two flags.
    if (fEngine->IsReadOnly() && !(attributes & kVolumeSoftwareLockMask))
      info->flags |= kFSVolFlagHardwareLockedMask;
    int disk = 0, partition = 0;
    bool raw = false;
    // The drive number is set only when the mount's source parses as a disk node path.
    if (DiskNamespace::ParseNodePath(fEngine->GetMount().from, &disk, &partition, &raw))
      info->driveNumber = UInt16(disk);
    return noErr;
  });
}

OSErr HFSFileVolume::Flush() {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    // A read-only volume has nothing to write out, so flushing it succeeds without a sync.
    return fEngine->IsReadOnly() ? OSErr(noErr) : fEngine->SyncMedium();
  });
}

OSErr HFSFileVolume::Lookup(HFSCatalogNodeID parentID, std::u16string_view name, HFSCatalogNodeID* nodeID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry parent;
    OSErr err = fEngine->GetEntry(parentID, &parent);
    // The parent is checked first so that a missing folder gives dirNFErr, while a missing item in
    // a good folder gives the lookup's own error. A parent that is a file also counts as a missing
    // folder.
    if (err == fnfErr || (err == noErr && !parent.folder)) return dirNFErr;
    if (err) return err;
    HFSCatalogEntry item;
    if ((err = fEngine->Lookup(parentID, name, &item))) return err;
    *nodeID = item.nodeID;
    return noErr;
  });
}

// Walks the path one component at a time from the root folder, so an empty path gives the root
// itself. "a//./b/../c" looks up a, then b, steps back to a, and looks up c there.
OSErr HFSFileVolume::LookupPath(const std::string& relativePath, HFSCatalogNodeID* nodeID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogNodeID id = fsRtDirID;
    size_t pos = 0;
    while (pos < relativePath.size()) {
      size_t slash = relativePath.find('/', pos);
      std::string leaf = relativePath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
      pos = slash == std::string::npos ? relativePath.size() : slash + 1;
      if (leaf.empty() || leaf == ".") continue;
      HFSCatalogEntry entry;
      if (leaf == "..") {
        // At the root ".." stays where it is, so a path cannot climb out of the volume.
        if (id != fsRtDirID) {
          if (OSErr err = fEngine->GetEntry(id, &entry)) return err;
          id = entry.parentID;
        }
        continue;
      }
      std::u16string name;
      // A name with no catalog form cannot belong to any item, so it is simply not found.
      if (!HostNameToCatalogName(leaf, &name)) return fnfErr;
      if (OSErr err = fEngine->Lookup(id, name, &entry)) return err;
      // Only a folder may have more path after it: "a/b" fails here when a is a file. This also
      // means that ".." further on starts from a folder.
      if (pos < relativePath.size() && !entry.folder) return fnfErr;
      id = entry.nodeID;
    }
    *nodeID = id;
    return noErr;
  });
}

void HFSFileVolume::FillCatalogInfo(HFSVolumeEngine& engine, const HFSCatalogEntry& e, FSCatalogInfo* info) {
  HFSVolumeFormat& format = engine.Format();
  const bool plus = format.IsPlus();
  info->nodeFlags = e.folder ? kFSNodeIsDirectoryMask : 0;
  if (!e.folder && (e.flags & kCatalogFileLockedMask)) info->nodeFlags |= kFSNodeLockedMask;
  // The root's parent is always given as fsRtParID, whatever its entry holds.
  info->parentDirID = e.nodeID == fsRtDirID ? fsRtParID : e.parentID;
  info->nodeID = e.nodeID;
  info->sharingFlags = 0;
  info->reserved1 = info->reserved2 = 0;
  info->createDate = format.ToUTC(e.createDate);
  info->contentModDate = format.ToUTC(e.modifyDate);
  // HFS stores neither an attribute date nor an access date, so the modification date stands in
  // for both.
  info->attributeModDate = format.ToUTC(plus ? e.attributeModDate : e.modifyDate);
  info->accessDate = format.ToUTC(plus ? e.accessDate : e.modifyDate);
  info->backupDate = format.ToUTC(e.backupDate);
  UInt32 owner = 0, group = 0;
  UInt16 mode = 0;
  Ownership(e, plus, &owner, &group, &mode);
  UInt8 access = 0;
  uid_t me = ::geteuid();
  if (me != 0 && owner != me) access |= 0x80;  // not the owner
  // One class of permission bits applies, as in POSIX: an owner is judged by the owner bits even
  // if the group bits would allow more. With mode 0575 the owner cannot write though the group
  // can. Root always can.
  bool canWrite = me == 0 || (owner == me ? (mode & 0200) : CallerIsInGroup(gid_t(group)) ? (mode & 0020) : (mode & 0002));
  if (!canWrite || engine.IsReadOnly()) access |= 0x04;  // no changes
  info->permissions[0] = owner;
  // The access byte sits above the 16-bit mode: access 0x84 with mode 0100644 gives 0x008481A4.
  info->permissions[1] = group;
  info->permissions[2] = (UInt32(access) << 16) | mode;
  info->permissions[3] = 0;
  info->userPrivileges = access;
  std::memcpy(info->finderInfo, e.finderInfo, 16);
  std::memcpy(info->extFinderInfo, e.extFinderInfo, 16);
  // A journaled volume's journal files are the file system's own: hidden,
  // as the system that journals them marks them.
  if (IsJournalFile(format, e)) PutBE16(info->finderInfo + 8, UInt16(GetBE16(info->finderInfo + 8) | kIsInvisible));
  const UInt32 blockSize = format.BlockSize();
  const HFSForkInfo& data = e.forks[kHFSDataForkIndex];
  const HFSForkInfo& rsrc = e.forks[kHFSResourceForkIndex];
  info->dataLogicalSize = e.folder ? 0 : data.logicalSize;
  // Widened before multiplying: 1,048,576 blocks of 4096 bytes make 4 GB, which would come out as
  // 0 in 32 bits.
  info->dataPhysicalSize = e.folder ? 0 : UInt64(data.totalBlocks) * blockSize;
  info->rsrcLogicalSize = e.folder ? 0 : rsrc.logicalSize;
  info->rsrcPhysicalSize = e.folder ? 0 : UInt64(rsrc.totalBlocks) * blockSize;
  info->valence = e.folder ? e.valence : 0;
  info->textEncodingHint = e.textEncoding;
}

// The bitmap is ignored and the info is filled in whole. Each output may be null when the caller
// does not want it.
OSErr HFSFileVolume::GetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap, FSCatalogInfo* info,
                                    std::u16string* name, HFSCatalogNodeID* parentID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(nodeID, &e)) return err;
    if (name) *name = e.name;
    if (parentID) *parentID = nodeID == fsRtDirID ? fsRtParID : e.parentID;
    if (info) FillCatalogInfo(*fEngine, e, info);
    return noErr;
  });
}

// Reads the entry, applies the fields chosen by the bitmap and writes it back with one
// UpdateEntry. A refusal on the way returns before that, so none of the fields set earlier reach
// the volume.
OSErr HFSFileVolume::SetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap which, const FSCatalogInfo& info) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(nodeID, &e)) return err;
    HFSVolumeFormat& format = fEngine->Format();
    const bool plus = format.IsPlus();
    if (which & kFSCatInfoCreateDate) e.createDate = format.FromUTC(info.createDate);
    if (which & kFSCatInfoContentMod) e.modifyDate = format.FromUTC(info.contentModDate);
    if (which & kFSCatInfoBackupDate) e.backupDate = format.FromUTC(info.backupDate);
    if (plus && (which & kFSCatInfoAccessDate)) e.accessDate = format.FromUTC(info.accessDate);
    if (which & kFSCatInfoFinderInfo) std::memcpy(e.finderInfo, info.finderInfo, 16);
    if (which & kFSCatInfoFinderXInfo) std::memcpy(e.extFinderInfo, info.extFinderInfo, 16);
    if (which & kFSCatInfoTextEncoding) e.textEncoding = info.textEncodingHint;
    // The lock belongs to files; for a folder the node flags are ignored without an error.
    if ((which & kFSCatInfoNodeFlags) && !e.folder) {
      if (info.nodeFlags & kFSNodeLockedMask)
        e.flags |= kCatalogFileLockedMask;
      else
        e.flags &= UInt16(~kCatalogFileLockedMask);
    }
    if (plus && (which & kFSCatInfoPermissions)) {
      UInt32 owner = 0, group = 0;
      UInt16 mode = 0;
      // Compares with the same owner, group and mode that FillCatalogInfo reports, defaults
      // included, so handing back unchanged values is not taken for a change.
      Ownership(e, true, &owner, &group, &mode);
      uid_t me = ::geteuid();
      UInt32 newOwner = info.permissions[0], newGroup = info.permissions[1];
      // The file type bits come from the current mode and only the low 12 bits from the caller,
      // which also drops the access byte packed above the mode. Setting 0600 on 0100644 gives
      // 0100600.
      UInt16 newMode = UInt16((mode & S_IFMT) | (info.permissions[2] & 07777));
      // Only root may give an item to another owner. The owner may change the group and the mode,
      // and others neither.
      if (newOwner != owner && me != 0) return afpAccessDenied;
      if ((newGroup != group || newMode != mode) && me != 0 && me != owner) return afpAccessDenied;
      e.bsdInfo.ownerID = newOwner;
      e.bsdInfo.groupID = newGroup;
      e.bsdInfo.fileMode = newMode;
    }
    // Any change moves the attribute date to now, unless the caller supplies a date. HFS has no
    // such field.
    if (plus)
      e.attributeModDate = (which & kFSCatInfoAttrMod) ? format.FromUTC(info.attributeModDate) : format.Now();
    return Finished(fEngine->UpdateEntry(e), session);
  });
}

OSErr HFSFileVolume::ListFolder(HFSCatalogNodeID folderID, std::vector<HFSCatalogNodeID>* items) {
  return GuardedCall([&]() -> OSErr {
    // Cleared before anything can fail, so an error does not leave an earlier listing in place.
    items->clear();
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry folder;
    OSErr err = fEngine->GetEntry(folderID, &folder);
    if (err == fnfErr) return dirNFErr;
    if (err) return err;
    if (!folder.folder) return errFSNotAFolder;
    std::vector<HFSCatalogEntry> entries;
    if ((err = fEngine->ListFolder(folderID, &entries))) return err;
    // Private folders are left out only at the root, so an item with the same name deeper down is
    // listed. Journal files are listed too; FillCatalogInfo marks them invisible.
    for (const HFSCatalogEntry& e : entries)
      if (!(folderID == fsRtDirID && IsPrivateName(e.name))) items->push_back(e.nodeID);
    return noErr;
  });
}

OSErr HFSFileVolume::Create(HFSCatalogNodeID parentID, std::u16string_view name, bool isFolder,
                            HFSCatalogNodeID* nodeID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    const bool plus = fEngine->IsPlus();
    // Passed to CreateItem to fill in the ownership of the new entry from its parent folder. HFS
    // has nowhere to keep it, so there it does nothing.
    auto init = [plus](const HFSCatalogEntry& parent, HFSCatalogEntry* e) {
      if (!plus) return;
      // Owned by its creator, in its folder's group, as BSD does it.
      e->bsdInfo.ownerID = ::geteuid();
      // A parent with mode 0 has no ownership to inherit, so the caller's group is used.
      e->bsdInfo.groupID = parent.bsdInfo.fileMode != 0 ? parent.bsdInfo.groupID : UInt32(::getegid());
      e->bsdInfo.fileMode = UInt16((e->folder ? S_IFDIR : S_IFREG) | HFSDefaultMode(e->folder));
    };
    HFSCatalogEntry created;
    OSErr err = fEngine->CreateItem(parentID, name, isFolder, init, &created);
    // The ID is set once the item is created, even if Finished then reports a failed
    // write-through.
    if (err == noErr) *nodeID = created.nodeID;
    return Finished(err, session);
  });
}

OSErr HFSFileVolume::Delete(HFSCatalogNodeID nodeID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    return Finished(fEngine->DeleteItem(nodeID), session);
  });
}

OSErr HFSFileVolume::Rename(HFSCatalogNodeID nodeID, std::u16string_view newName) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    return Finished(fEngine->RenameItem(nodeID, newName), session);
  });
}

OSErr HFSFileVolume::CreateFileID(HFSCatalogNodeID nodeID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    bool existed = false;
    OSErr err = Finished(fEngine->AddFileThread(nodeID, &existed), session);
    // A real error comes first; fidExists is returned only when the call succeeded and the file
    // already had its thread.
    return err ? err : existed ? OSErr(fidExists) : OSErr(noErr);
  });
}

OSErr HFSFileVolume::Move(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    return Finished(fEngine->MoveItem(nodeID, newParentID), session);
  });
}

// Climbs from the item to the root, putting each name in front of what it has. For b in folder a
// on /Volumes/D the tail grows from "/b" to "/a/b", and the mount point is added last. The root
// itself gives just the mount point.
OSErr HFSFileVolume::PathOf(HFSCatalogNodeID nodeID, std::string* path) {
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    std::string tail;
    for (UInt32 id = nodeID; id != fsRtDirID;) {
      HFSCatalogEntry e;
      if (OSErr err = fEngine->GetEntry(id, &e)) return err;
      std::string leaf;
      if (!CatalogNameToHostName(e.name, &leaf)) return bdNamErr;
      tail = "/" + leaf + tail;
      // Each turn adds at least the slash, so parents that form a circle reach this limit and the
      // loop ends.
      if (tail.size() > 65536) return badMDBErr;  // a loop in the catalog
      id = e.parentID;
    }
    *path = fEngine->GetMount().on + tail;
    return noErr;
  });
}

OSErr HFSFileVolume::IsFileOpenAnywhere(HFSCatalogNodeID nodeID, bool* open) {
  *open = false;
  // The result was set to false before this, so it holds a defined value even when the call fails
  // early.
  return GuardedCall([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(nodeID, &e)) return err;
    if (e.folder) return notAFileErr;
    // The engine answers with a host errno here, 0 for success, so it needs its own translation.
    const int failed = fEngine->IsFileOpenAnywhere(nodeID, open);
    return failed == 0 ? OSErr(noErr) : HostErrnoToOSErr(failed);
  });
}

OSErr HFSFileVolume::OpenFork(HFSCatalogNodeID nodeID, ForkKind kind, bool forWriting,
                              std::unique_ptr<ForkAccess>* fork) {
  return GuardedCall([&]() -> OSErr {
    // The session is opened for writing only when the fork is, so an error that stands in the way
    // of writing is returned at open time.
    HFSVolumeEngine::Session session(*fEngine, forWriting);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(nodeID, &e)) return err;
    if (e.folder) return notAFileErr;
    // The fork gets the engine and the node ID, not the entry read above, which serves only to
    // check that the item exists and is a file.
    fork->reset(new HFSForkAccess(fEngine, nodeID,
                                  kind == ForkKind::kData ? kHFSDataForkIndex : kHFSResourceForkIndex));
    return noErr;
  });
}
