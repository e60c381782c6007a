/*
 * Makes, reads, resolves and updates alias records: big-endian blocks in Memory Manager handles
 * that hold several ways to find one item again. A new record goes from Describe, which gathers
 * IDs, names and paths, through Build into a fresh handle. Resolving parses the record and tries
 * those ways in turn; if the first one fails but a later one succeeds, the item is described again
 * and the caller's record is rewritten in place. The public calls first reduce their FSSpec or
 * FSRef arguments to a folder path and an FSRef, then share the same helpers.
 */
#include "platform/files/Aliases.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/SpecNames.h"
#include "platform/files/VolumeList.h"
#include "platform/text/UTFConversion.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

constexpr UInt16 kAliasVersion = 0x4801;
// Bytes before the tagged fields: user type at 0, record size at 4, version at 6, kind at 8,
// volume date at 10, node ID at 14, parent ID at 18 and the eight-byte inode at 22, which ends at
// 30. ParseAlias and Build must agree on these offsets.
constexpr size_t kFixedSize = 30;

// A record in decoded form. An empty string stands for a field the record does not have, and Build
// writes none for it.
struct AliasData {
  OSType userType = 0;
  // 1 for a folder, 0 for anything else.
  UInt16 kind = 0;
  UInt32 volumeCreateDate = 0;
  UInt32 nodeID = 0;
  UInt32 parentID = 0;
  // 0 means that no host inode is known, which turns the identity checks off.
  UInt64 inode = 0;
  std::string volumeName, targetName, targetPath, relativePath, mountPath;
};

// Decodes a record and checks its bounds as it goes. On failure the output may be partly filled,
// so callers must drop it.
bool ParseAlias(AliasHandle alias, AliasData* d) {
  Handle h = reinterpret_cast<Handle>(alias);
  if (!h || !*h) return false;
  size_t size = size_t(GetHandleSize(h));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
  if (size < kFixedSize) return false;
  size_t recorded = GetBE16(p + 4);
  // The handle may be larger than the record it holds, and the extra bytes are ignored. A record
  // that claims more than the handle has is refused.
  if (recorded < kFixedSize || recorded > size || GetBE16(p + 6) != kAliasVersion) return false;
  d->userType = GetBE32(p);
  d->kind = GetBE16(p + 8);
  d->volumeCreateDate = GetBE32(p + 10);
  d->nodeID = GetBE32(p + 14);
  d->parentID = GetBE32(p + 18);
  d->inode = GetBE64(p + 22);
  size_t pos = kFixedSize;
  while (true) {
    // Even the end tag needs a full four-byte head, so a record that runs out without one is
    // refused.
    if (pos + 4 > recorded) return false;
    UInt16 tag = GetBE16(p + pos);
    size_t length = GetBE16(p + pos + 2);
    pos += 4;
    if (tag == kAliasTagEnd) return true;
    // The check above keeps pos within the recorded size, so this subtraction cannot wrap.
    if (length > recorded - pos) return false;
    std::string value(reinterpret_cast<const char*>(p + pos), length);
    switch (tag) {
      case kAliasTagVolumeName: d->volumeName = value; break;
      case kAliasTagTargetName: d->targetName = value; break;
      case kAliasTagTargetPath: d->targetPath = value; break;
      case kAliasTagRelativePath: d->relativePath = value; break;
      case kAliasTagMountPath: d->mountPath = value; break;
      default: break;  // fields of later versions
    }
    // Values are padded to an even length. A five-byte value at 34 is followed by one pad byte,
    // and the next head is at 40.
    pos += length + (length & 1);
  }
}

// The reverse of ParseAlias. The output is replaced only on success, so a failed build leaves it
// as it was.
bool Build(const AliasData& d, std::vector<uint8_t>* out) {
  std::vector<uint8_t> b(kFixedSize, 0);
  PutBE32(b.data(), d.userType);
  PutBE16(b.data() + 6, kAliasVersion);
  PutBE16(b.data() + 8, d.kind);
  PutBE32(b.data() + 10, d.volumeCreateDate);
  PutBE32(b.data() + 14, d.nodeID);
  PutBE32(b.data() + 18, d.parentID);
  PutBE64(b.data() + 22, d.inode);
  auto add = [&b](UInt16 tag, const std::string& value) {
    if (value.empty()) return;
    uint8_t head[4];
    PutBE16(head, tag);
    PutBE16(head + 2, UInt16(value.size()));
    b.insert(b.end(), head, head + 4);
    b.insert(b.end(), value.begin(), value.end());
    if (value.size() & 1) b.push_back(0);
  };
  // A field's length is stored in two bytes, so a longer string has to be refused before add would
  // cut its length short.
  for (const std::string* s : {&d.volumeName, &d.targetName, &d.targetPath, &d.relativePath, &d.mountPath}) {
    if (s->size() > 0xFFFF) return false;
  }
  add(kAliasTagVolumeName, d.volumeName);
  add(kAliasTagTargetName, d.targetName);
  add(kAliasTagTargetPath, d.targetPath);
  add(kAliasTagRelativePath, d.relativePath);
  add(kAliasTagMountPath, d.mountPath);
  uint8_t end[4];
  PutBE16(end, kAliasTagEnd);
  PutBE16(end + 2, 0);
  b.insert(b.end(), end, end + 4);
  // The size of the whole record is a two-byte field too. It is filled in last, when the length is
  // known.
  if (b.size() > 0xFFFF) return false;
  PutBE16(b.data() + 4, UInt16(b.size()));
  *out = std::move(b);
  return true;
}

OSErr PathOfRef(const FSRef* ref, std::string* path) {
  std::vector<UInt8> buffer(PATH_MAX + 1);
  if (OSStatus err = FSRefMakePath(ref, buffer.data(), UInt32(buffer.size()))) return OSErr(err);
  *path = reinterpret_cast<const char*>(buffer.data());
  return noErr;
}

// Splits on slashes and drops empty parts, so "//a/b/" gives "a" and "b".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    if (slash > pos) out.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return out;
}

// Climbs out of the folder to the last common part, then goes down to the target: from "/a/b" to
// "/a/c/f" is "../c/f". The result is empty when both are the same.
std::string RelativePath(const std::string& fromFolder, const std::string& target) {
  std::vector<std::string> from = Components(fromFolder), to = Components(target);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string rel;
  for (size_t i = common; i < from.size(); ++i) rel += "../";
  for (size_t i = common; i < to.size(); ++i) rel += to[i] + (i + 1 < to.size() ? "/" : "");
  return rel;
}

// Joins a folder and a relative path, folding "." and ".." without the file system.
std::string JoinRelative(const std::string& folder, const std::string& rel) {
  std::vector<std::string> parts = Components(folder);
  for (const std::string& c : Components(rel)) {
    if (c == ".") continue;
    if (c == "..") {
      // At the root there is nothing left to remove, so a further ".." stays at the root. From
      // "/x/b", "../c/f" gives "/x/c/f", which is how a folder tree moved as a whole still finds
      // its target.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string out;
  for (const std::string& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

// The folder of the file an alias is relative to, from its FSSpec (the file itself need not exist).
OSErr FolderPathOfSpec(const FSSpec* spec, std::string* path) {
  NodeRef folder;
  if (OSErr err = ResolveClassicName(spec->vRefNum, spec->parID, nullptr, &folder, nullptr, nullptr)) return err;
  FSRef ref;
  MakeFSRef(folder, folder.nodeID, &ref);
  return PathOfRef(&ref, path);
}

// Asks the catalog for the parent of the file itself, so here the file has to exist.
OSErr FolderPathOfRef(const FSRef* ref, std::string* path) {
  FSRef parent;
  if (OSErr err = FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent)) return err;
  return PathOfRef(&parent, path);
}

// Gathers what a record stores about an item. The catalog entry and the path are required; a
// missing inode, volume name, date or mount path leaves that field empty or 0. The user type is
// not touched, so callers that rewrite a record must carry it over.
OSErr Describe(const FSRef* target, const std::string* fromFolder, AliasData* d) {
  FSCatalogInfo info{};
  HFSUniStr255 name;
  if (OSErr err = FSGetCatalogInfo(target, kFSCatInfoNodeFlags | kFSCatInfoNodeID | kFSCatInfoParentDirID |
                                               kFSCatInfoVolume,
                                   &info, &name, nullptr, nullptr))
    return err;
  if (OSErr err = PathOfRef(target, &d->targetPath)) return err;
  struct stat st;
  // Looks at a symbolic link itself, not at what it points to, as the later inode checks do.
  d->inode = ::lstat(d->targetPath.c_str(), &st) == 0 ? UInt64(st.st_ino) : 0;
  d->kind = (info.nodeFlags & kFSNodeIsDirectoryMask) ? 1 : 0;
  d->nodeID = info.nodeID;
  d->parentID = info.parentDirID;
  std::u16string n(name.unicode, name.unicode + name.length);
  EncodeUTF16ToUTF8(n, &d->targetName);
  FSVolumeInfo vinfo{};
  HFSUniStr255 vname;
  if (FSGetVolumeInfo(info.volume, 0, nullptr, kFSVolInfoCreateDate, &vinfo, &vname, nullptr) == noErr) {
    d->volumeCreateDate = vinfo.createDate.lowSeconds;
    EncodeUTF16ToUTF8(std::u16string(vname.unicode, vname.unicode + vname.length), &d->volumeName);
  }
  VolumeList::Entry e;
  if (VolumeList::Instance().ByRefNum(info.volume, &e)) d->mountPath = e.mountPath;
  d->relativePath = fromFolder ? RelativePath(*fromFolder, d->targetPath) : std::string();
  return noErr;
}

// Puts the record in a new handle that belongs to the caller. The output is set only on success.
OSErr Store(const AliasData& d, AliasHandle* alias) {
  std::vector<uint8_t> bytes;
  if (!Build(d, &bytes)) return paramErr;
  Handle h = NewHandle(Size(bytes.size()));
  if (!h) return MemError() ? MemError() : OSErr(memFullErr);
  std::memcpy(*h, bytes.data(), bytes.size());
  *alias = reinterpret_cast<AliasHandle>(h);
  return noErr;
}

// Rewrites the record in the caller's own handle, so the handle stays valid though its block may
// move. The bytes are built first, so a record that cannot be built leaves the old one untouched.
OSErr Replace(const AliasData& d, AliasHandle alias) {
  std::vector<uint8_t> bytes;
  if (!Build(d, &bytes)) return paramErr;
  Handle h = reinterpret_cast<Handle>(alias);
  SetHandleSize(h, Size(bytes.size()));
  if (OSErr err = MemError()) return err;
  // The handle is dereferenced only now, because resizing may have moved the block.
  std::memcpy(*h, bytes.data(), bytes.size());
  return noErr;
}

// The item at a path when it exists (and, when `inode` is not 0, is that
// inode). An item of a volume this process mounts itself has no host inode
// (0): only the File Manager finds it.
bool ItemAt(const std::string& path, UInt64 inode, FSRef* ref) {
  struct stat st;
  if (path.empty()) return false;
  if (inode != 0 && (::lstat(path.c_str(), &st) != 0 || UInt64(st.st_ino) != inode)) return false;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), ref, nullptr) == noErr;
}

// The node the record names by ID, when this process still knows it.
bool ItemByNodeID(const AliasData& d, FSRef* ref) {
  // Catalog IDs of real items start at the root folder's; lower ones, such as the 0 of an unset
  // field, name no item.
  if (d.mountPath.empty() || d.nodeID < fsRtDirID) return false;
  VolumeList& list = VolumeList::Instance();
  VolumeList::Entry e;
  // Volumes are indexed from 1. The right one is recognised by its mount path.
  for (size_t i = 1; list.ByIndex(i, &e); ++i) {
    if (e.mountPath != d.mountPath) continue;
    std::string path;
    if (e.volume->PathOf(d.nodeID, &path) != noErr) return false;
    struct stat st;
    // The ID may by now belong to another item, so a recorded inode has to match as well.
    if (d.inode != 0 && (::lstat(path.c_str(), &st) != 0 || UInt64(st.st_ino) != d.inode)) return false;
    NodeRef node{e.volume, e.refNum, e.serial, d.nodeID};
    MakeFSRef(node, d.nodeID, ref);
    return true;
  }
  return false;
}

// Tries the recorded path, the relative path and the node ID, asking for the same inode, and then
// both paths again without it. If a file with inode 500 was replaced at its path by one with inode
// 612, the first tries fail, the fourth accepts the new file, and the record is refreshed.
OSErr Resolve(const std::string* fromFolder, AliasHandle alias, FSRef* target, Boolean* wasChanged) {
  if (wasChanged) *wasChanged = false;
  AliasData d;
  if (!ParseAlias(alias, &d)) return paramErr;
  // Stays empty without a folder or a stored relative path, which switches both relative tries
  // off.
  std::string relative = fromFolder && !d.relativePath.empty() ? JoinRelative(*fromFolder, d.relativePath) : "";
  bool found = false, moved = true;
  if (ItemAt(d.targetPath, d.inode, target)) {
    found = true;
    moved = false;
  } else if (!relative.empty() && ItemAt(relative, d.inode, target)) {
    found = true;
  } else if (ItemByNodeID(d, target)) {
    found = true;
  } else if (ItemAt(d.targetPath, 0, target)) {
    found = true;
  } else if (!relative.empty() && ItemAt(relative, 0, target)) {
    found = true;
  }
  if (!found) return fnfErr;
  // A refresh that fails does not spoil the result: the item was found, and wasChanged stays false
  // because the record was not rewritten.
  if (moved) {
    AliasData now;
    if (Describe(target, fromFolder, &now) == noErr) {
      now.userType = d.userType;
      // Without a folder Describe leaves the relative path empty, so the old one is kept for a
      // later call that does have a folder.
      if (fromFolder == nullptr) now.relativePath = d.relativePath;
      if (Replace(now, alias) == noErr && wasChanged) *wasChanged = true;
    }
  }
  return noErr;
}

}  // namespace

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias) {
  if (!target || !alias) return paramErr;
  *alias = nullptr;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(target, &ref)) return err;
  std::string folder;
  // A starting file whose folder cannot be found is an error when an alias is made, whereas
  // resolving goes on without it.
  if (fromFile) {
    if (OSErr err = FolderPathOfSpec(fromFile, &folder)) return err;
  }
  AliasData d;
  if (OSErr err = Describe(&ref, fromFile ? &folder : nullptr, &d)) return err;
  return Store(d, alias);
}

OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* alias) {
  if (!target || !alias) return paramErr;
  *alias = nullptr;
  std::string folder;
  if (fromFile) {
    if (OSErr err = FolderPathOfRef(fromFile, &folder)) return err;
  }
  AliasData d;
  if (OSErr err = Describe(target, fromFile ? &folder : nullptr, &d)) return err;
  return Store(d, alias);
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged) {
  if (!alias || !target) return paramErr;
  std::string folder;
  // Carries on as if no starting file had been given, so the other ways to the item are still
  // tried.
  if (fromFile && FolderPathOfSpec(fromFile, &folder) != noErr) fromFile = nullptr;
  FSRef ref;
  if (OSErr err = Resolve(fromFile ? &folder : nullptr, alias, &ref, wasChanged)) return err;
  return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, target, nullptr);
}

OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged) {
  if (!alias || !target) return paramErr;
  std::string folder;
  if (fromFile && FolderPathOfRef(fromFile, &folder) != noErr) fromFile = nullptr;
  return Resolve(fromFile ? &folder : nullptr, alias, target, wasChanged);
}

// Points an existing record at the given target, keeping its user type. The record is rewritten
// even if nothing differs. Without a starting file the new record has no relative path.
OSErr UpdateAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle alias, Boolean* wasChanged) {
  if (!alias || !target) return paramErr;
  if (wasChanged) *wasChanged = false;
  AliasData old;
  // Read before anything is changed: the user type and the comparison below need the old values.
  if (!ParseAlias(alias, &old)) return paramErr;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(target, &ref)) return err;
  std::string folder;
  if (fromFile) {
    if (OSErr err = FolderPathOfSpec(fromFile, &folder)) return err;
  }
  AliasData d;
  if (OSErr err = Describe(&ref, fromFile ? &folder : nullptr, &d)) return err;
  d.userType = old.userType;
  if (OSErr err = Replace(d, alias)) return err;
  // Reports a change of path or inode; a difference in other fields alone does not count.
  if (wasChanged) *wasChanged = d.targetPath != old.targetPath || d.inode != old.inode;
  return noErr;
}

// Needs just the first four bytes and does not check the rest. A missing or short record gives 0,
// the same as a user type of 0.
OSType GetAliasUserType(AliasHandle alias) {
  Handle h = reinterpret_cast<Handle>(alias);
  if (!h || !*h || GetHandleSize(h) < 4) return 0;
  return GetBE32(*h);
}

void SetAliasUserType(AliasHandle alias, OSType userType) {
  Handle h = reinterpret_cast<Handle>(alias);
  if (!h || !*h || GetHandleSize(h) < 4) return;
  PutBE32(*h, userType);
}

Size GetAliasSize(AliasHandle alias) {
  Handle h = reinterpret_cast<Handle>(alias);
  if (!h || !*h || GetHandleSize(h) < 6) return 0;
  // The size the record states, which may be smaller than that of its handle.
  return GetBE16(*h + 4);
}

namespace {

// Stores a Pascal string, its length in byte 0, cut to the 63 characters a Str63 holds. A name
// that cannot be converted leaves it empty.
void SetRomanName(const std::string& utf8, Str63 out) {
  out[0] = 0;
  std::u16string u;
  std::string roman;
  if (!DecodeUTF8ToUTF16(utf8, &u) || !CatalogNameToMacRoman(u, &roman, true)) return;
  size_t n = roman.size() < 63 ? roman.size() : 63;
  std::memcpy(out + 1, roman.data(), n);
  out[0] = UInt8(n);
}

}  // namespace

OSErr GetAliasInfo(AliasHandle alias, AliasInfoType index, Str63 theString) {
  if (!theString) return paramErr;
  theString[0] = 0;
  AliasData d;
  if (index < asiZoneName || !ParseAlias(alias, &d)) return paramErr;
  switch (index) {
    // The record holds no zone or server, so both answer an empty name without an error.
    case asiZoneName:
    case asiServerName: return noErr;
    case asiVolumeName: SetRomanName(d.volumeName, theString); return noErr;
    case asiAliasName: SetRomanName(d.targetName, theString); return noErr;
    default: break;
  }
  // The folders between the volume's root and the target.
  std::string path = d.targetPath;
  const std::string& mount = d.mountPath;
  // The slash test keeps "/Volumes/A" from matching "/Volumes/AB/f". A mount at "/" needs no
  // removal, since Components drops the leading slash.
  if (!mount.empty() && mount != "/" && path.compare(0, mount.size(), mount) == 0 &&
      (path.size() == mount.size() || path[mount.size()] == '/'))
    path.erase(0, mount.size());
  std::vector<std::string> parts = Components(path);
  if (!parts.empty()) parts.pop_back();  // the target itself
  size_t level = size_t(index);
  // Counts upward from the target: for "/Users/me/f", 1 gives "me" and 2 gives "Users". From 3 on
  // the name stays empty and the call still succeeds.
  if (level <= parts.size()) SetRomanName(parts[parts.size() - level], theString);
  return noErr;
}

// Finds at most one match, by resolving the alias. The rules and the filter have no effect on the
// result.
OSErr MatchAlias(const FSSpec* fromFile, UInt32 rulesMask, AliasHandle alias, SInt16* aliasCount,
                 FSSpec* aliasList, Boolean* needsUpdate, AliasFilterProcPtr, void*) {
  (void)rulesMask;
  if (needsUpdate) *needsUpdate = false;
  // On entry the count is the room in the list, which must be at least 1; on return it is the
  // number of matches, 0 if resolving fails.
  if (!alias || !aliasCount || !aliasList || *aliasCount < 1) return paramErr;
  *aliasCount = 0;
  // Resolved on a copy: matching leaves the caller's record as it is.
  Handle h = reinterpret_cast<Handle>(alias);
  if (!*h) return paramErr;
  Size size = GetHandleSize(h);
  Handle copy = NewHandle(size);
  if (!copy) return memFullErr;
  std::memcpy(*copy, *h, size_t(size));
  Boolean changed = false;
  OSErr err = ResolveAlias(fromFile, reinterpret_cast<AliasHandle>(copy), &aliasList[0], &changed);
  DisposeHandle(copy);
  if (err) return err;
  *aliasCount = 1;
  // If the copy had to be rewritten, the caller's own record is out of date.
  if (needsUpdate) *needsUpdate = changed;
  return noErr;
}
