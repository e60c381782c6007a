// Identifiers, catalog information, creation, deletion, renaming, moving and
// folder iteration.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/ForkTable.h"
#include "platform/files/SpecNames.h"
#include "platform/files/VolumeList.h"

// Carries out the FSRef-based catalog calls on top of the volume objects. A call turns its FSRef,
// FSSpec or path into a NodeRef, lets that node's volume do the work and packs the result into an
// FSRef or FSSpec. FillItem serves both the single and the bulk information call, and CreateItem
// both kinds of creation. An iterator holds the item IDs listed when it was opened, and its
// address is kept in LiveIterators so that an unknown or closed handle is refused before it is
// dereferenced.
struct OpaqueFSIterator {
  NodeRef container;
  std::vector<HFSCatalogNodeID> items;
  // Index of the next entry in `items`; it moves on past items that turn out to be gone as well.
  size_t next = 0;
};

namespace {

// The set is allocated once and never freed, so it is still there while static objects are
// destroyed at exit. It does not own the iterators; FSCloseIterator deletes them.
std::set<OpaqueFSIterator*>& LiveIterators() {
  static std::set<OpaqueFSIterator*>* live = new std::set<OpaqueFSIterator*>();
  return *live;
}

// A length of zero gives an empty name without touching the pointer, which the callers allow to be
// null in that case.
std::u16string NameOf(UniCharCount length, const UniChar* name) {
  std::u16string out;
  for (UniCharCount i = 0; i < length; ++i) out.push_back(char16_t(name[i]));
  return out;
}

// Copies the fields that `which` selects.
void CopySelected(FSCatalogInfoBitmap which, const FSCatalogInfo& from, FSCatalogInfo* to) {
  // Fields that are not selected keep what the caller had in them.
  if (which & kFSCatInfoTextEncoding) to->textEncodingHint = from.textEncodingHint;
  if (which & kFSCatInfoNodeFlags) to->nodeFlags = from.nodeFlags;
  if (which & kFSCatInfoVolume) to->volume = from.volume;
  if (which & kFSCatInfoParentDirID) to->parentDirID = from.parentDirID;
  if (which & kFSCatInfoNodeID) to->nodeID = from.nodeID;
  if (which & kFSCatInfoCreateDate) to->createDate = from.createDate;
  if (which & kFSCatInfoContentMod) to->contentModDate = from.contentModDate;
  if (which & kFSCatInfoAttrMod) to->attributeModDate = from.attributeModDate;
  if (which & kFSCatInfoAccessDate) to->accessDate = from.accessDate;
  if (which & kFSCatInfoBackupDate) to->backupDate = from.backupDate;
  if (which & kFSCatInfoPermissions) std::memcpy(to->permissions, from.permissions, sizeof to->permissions);
  if (which & kFSCatInfoFinderInfo) std::memcpy(to->finderInfo, from.finderInfo, sizeof to->finderInfo);
  if (which & kFSCatInfoFinderXInfo) std::memcpy(to->extFinderInfo, from.extFinderInfo, sizeof to->extFinderInfo);
  if (which & kFSCatInfoValence) to->valence = from.valence;
  if (which & kFSCatInfoDataSizes) {
    to->dataLogicalSize = from.dataLogicalSize;
    to->dataPhysicalSize = from.dataPhysicalSize;
  }
  if (which & kFSCatInfoRsrcSizes) {
    to->rsrcLogicalSize = from.rsrcLogicalSize;
    to->rsrcPhysicalSize = from.rsrcPhysicalSize;
  }
  if (which & kFSCatInfoSharingFlags) to->sharingFlags = from.sharingFlags;
  // Both bits are answered by the same field, so either one is enough to copy it.
  if (which & (kFSCatInfoUserPrivs | kFSCatInfoUserAccess)) to->userPrivileges = from.userPrivileges;
}

// Catalog information, name, FSSpec and parent of one node, as the catalog calls hand them out.
OSErr FillItem(const NodeRef& node, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo, HFSUniStr255* outName,
               FSSpec* fsSpec, FSRef* parentRef) {
  // The values are gathered in locals first, so a node that cannot be read leaves the caller's
  // records untouched. FSGetCatalogInfoBulk depends on this when it skips a vanished item and uses
  // the same slot for the next one.
  FSCatalogInfo info{};
  std::u16string name;
  HFSCatalogNodeID parentID = 0;
  if (OSErr err = GetNodeInfo(node, whichInfo, &info, &name, &parentID)) return err;
  if (catalogInfo) CopySelected(whichInfo, info, catalogInfo);
  if (outName) ToHFSUniStr255(name, outName);
  if (fsSpec) {
    fsSpec->vRefNum = node.vRefNum;
    fsSpec->parID = SInt32(parentID);
    CatalogNameToSpecName(name, node.nodeID, fsSpec->name);
  }
  if (parentRef) {
    if (parentID >= fsRtDirID)
      MakeFSRef(node, parentID, parentRef);
    else
      std::memset(parentRef, 0, sizeof *parentRef);  // the root has no parent item
  }
  return noErr;
}

// Only files count as locked; a folder with the flag set does not. If the flags cannot be read the
// answer is false, and the caller goes on to the volume call.
bool IsLocked(const NodeRef& node) {
  FSCatalogInfo info{};
  return node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr) == noErr &&
         (info.nodeFlags & kFSNodeLockedMask) && !(info.nodeFlags & kFSNodeIsDirectoryMask);
}

// `created` is set before the information is applied, so after a failed SetCatalogInfo it names a
// node that was taken back. Both callers return on an error without using it.
OSErr CreateItem(const FSRef* parentRef, const std::u16string& name, bool folder, FSCatalogInfoBitmap whichInfo,
                 const FSCatalogInfo* catalogInfo, NodeRef* created) {
  NodeRef parent;
  if (OSErr err = ResolveFSRef(parentRef, &parent)) return err;
  if (name.empty()) return errFSMissingName;
  if (name.size() > 255) return errFSNameTooLong;
  // Checked before Create, so that a bad bitmap leaves no new item behind. Without a record the
  // bitmap is ignored.
  if (catalogInfo && (whichInfo & ~kFSCatInfoSettableInfo)) return errFSBadInfoBitmap;
  HFSCatalogNodeID id = 0;
  if (OSErr err = parent.volume->Create(parent.nodeID, name, folder, &id)) return err;
  *created = parent;
  created->nodeID = id;
  if (catalogInfo && whichInfo) {
    if (OSErr err = parent.volume->SetCatalogInfo(id, whichInfo, *catalogInfo)) {
      // An item lacking the requested information is not left in the folder; the caller gets the
      // error of SetCatalogInfo, not the result of this deletion.
      parent.volume->Delete(id);
      return err;
    }
  }
  return noErr;
}

}  // namespace

// Here fnfErr comes with a filled spec, so a caller about to create the item can go on with it.
// OpenDeny, which needs an existing file, passes it on as an error.
OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
  if (!spec) return paramErr;
  NodeRef item, parent;
  std::u16string leaf;
  OSErr err = ResolveClassicName(vRefNum, dirID, fileName, &item, &parent, &leaf);
  if (err == fnfErr) {
    // The item is missing but its folder exists: an FSSpec for creating it.
    std::string roman;
    // A name that Mac Roman cannot express, or that is too long for a spec, is refused; a changed
    // or shortened name would later create a different item.
    if (!CatalogNameToMacRoman(leaf, &roman) || roman.size() > kMaxSpecNameLength) return bdNamErr;
    spec->vRefNum = parent.vRefNum;
    spec->parID = SInt32(parent.nodeID);
    // The name is a Pascal string: the length goes in byte 0 and the characters follow without a
    // terminating zero.
    spec->name[0] = UInt8(roman.size());
    std::memcpy(spec->name + 1, roman.data(), roman.size());
    return fnfErr;
  }
  if (err) return err;
  return MakeFSSpecOfNode(item, spec);
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
  if (!newRef) return paramErr;
  NodeRef item;
  if (OSErr err = ResolveFSSpec(source, &item, nullptr, nullptr)) return err;
  MakeFSRef(item, item.nodeID, newRef);
  return noErr;
}

// Looks up one name directly in the parent folder. The length is checked before NameOf copies the
// name, and the encoding hint is not used.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding /*textEncodingHint*/, FSRef* newRef) {
  if (!newRef || (nameLength && !name)) return paramErr;
  if (nameLength > 255) return errFSNameTooLong;
  NodeRef parent;
  if (OSErr err = ResolveFSRef(parentRef, &parent)) return err;
  HFSCatalogNodeID id = 0;
  if (nameLength == 0) {
    id = parent.nodeID;  // an empty name names the folder itself
  } else if (OSErr err = parent.volume->Lookup(parent.nodeID, NameOf(nameLength, name), &id)) {
    return err;
  }
  MakeFSRef(parent, id, newRef);
  return noErr;
}

// Two refs are equal when volume and node ID agree; names and paths play no part. A ref that
// cannot be resolved returns its own error and not errFSRefsDifferent, so callers can tell the two
// apart.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) {
  NodeRef a, b;
  if (OSErr err = ResolveFSRef(ref1, &a)) return err;
  if (OSErr err = ResolveFSRef(ref2, &b)) return err;
  return a.volume == b.volume && a.nodeID == b.nodeID ? noErr : errFSRefsDifferent;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  if (!path || maxPathSize == 0) return paramErr;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  std::string p;
  if (OSErr err = node.volume->PathOf(node.nodeID, &p)) return err;
  // maxPathSize includes the terminating zero: a path of 10 bytes needs 11. When it does not fit,
  // nothing is written to the buffer.
  if (p.size() + 1 > maxPathSize) return kPathTooLongErr;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return noErr;
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref) return paramErr;
  std::string given(reinterpret_cast<const char*>(path));
  if (given.empty()) return fnfErr;
  // Volumes of the suite are matched by name first; host paths are resolved
  // by the kernel (symbolic links, "..", relative paths).
  VolumeList& list = VolumeList::Instance();
  VolumeList::Entry entry;
  std::string relative;
  bool found = false;
  // A match whose mountID is zero or more still goes through realpath, and `entry` and `relative`
  // are then filled again from the resolved path.
  if (given[0] == '/' && list.ForPath(given, &entry, &relative) && entry.mountID < 0) {
    found = true;
  } else {
    char* real = ::realpath(given.c_str(), nullptr);
    // A missing item and a path that runs through something other than a folder both count as not
    // found; other failures, such as denied access, become ioErr.
    if (!real) return errno == ENOENT || errno == ENOTDIR ? fnfErr : OSStatus(ioErr);
    std::string resolved(real);
    ::free(real);
    found = list.ForPath(resolved, &entry, &relative);
  }
  if (!found) return nsvErr;
  NodeRef node;
  node.volume = entry.volume;
  node.vRefNum = entry.refNum;
  node.serial = entry.serial;
  if (OSErr err = entry.volume->LookupPath(relative, &node.nodeID)) return err;
  if (isDirectory) {
    // The flags are read only on request, and before the ref is made, so a failure here leaves
    // `ref` unwritten.
    FSCatalogInfo info{};
    if (OSErr err = entry.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr))
      return err;
    *isDirectory = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  }
  MakeFSRef(node, node.nodeID, ref);
  return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  if (whichInfo & ~kFSCatInfoGettableInfo) return errFSBadInfoBitmap;
  // A null record is fine with an empty bitmap, for callers that want only the name, the spec or
  // the parent.
  if (whichInfo && !catalogInfo) return errFSMissingCatInfo;
  return FillItem(node, whichInfo, catalogInfo, outName, fsSpec, parentRef);
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo) {
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  if (whichInfo & ~kFSCatInfoSettableInfo) return errFSBadInfoBitmap;
  // Without a record an empty bitmap succeeds and changes nothing; a bitmap that selects something
  // is an error.
  if (!catalogInfo) return whichInfo ? OSErr(errFSMissingCatInfo) : OSErr(noErr);
  return node.volume->SetCatalogInfo(node.nodeID, whichInfo, *catalogInfo);
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec) {
  if (nameLength && !name) return paramErr;
  NodeRef created;
  if (OSErr err = CreateItem(parentRef, NameOf(nameLength, name), false, whichInfo, catalogInfo, &created))
    return err;
  // The ref is filled before the spec, so it already names the new file if making the spec returns
  // an error.
  if (newRef) MakeFSRef(created, created.nodeID, newRef);
  if (newSpec) return MakeFSSpecOfNode(created, newSpec);
  return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               FSSpec* newSpec, UInt32* newDirID) {
  if (nameLength && !name) return paramErr;
  NodeRef created;
  if (OSErr err = CreateItem(parentRef, NameOf(nameLength, name), true, whichInfo, catalogInfo, &created))
    return err;
  if (newRef) MakeFSRef(created, created.nodeID, newRef);
  // The new folder's node ID serves as its directory ID in the classic calls.
  if (newDirID) *newDirID = created.nodeID;
  if (newSpec) return MakeFSSpecOfNode(created, newSpec);
  return noErr;
}

// The open check comes first, so a file that is both open and locked gives fBsyErr.
OSErr FSDeleteObject(const FSRef* ref) {
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  if (ForkTable::Instance().IsOpen(node, true, ForkKind::kData)) return fBsyErr;
  if (IsLocked(node)) return fLckdErr;
  return node.volume->Delete(node.nodeID);
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding /*textEncodingHint*/, FSRef* newRef) {
  if (nameLength && !name) return paramErr;
  // An empty name is an error here, whereas FSMakeFSRefUnicode takes it for the folder itself.
  if (nameLength == 0) return errFSMissingName;
  if (nameLength > 255) return errFSNameTooLong;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  if (IsLocked(node)) return fLckdErr;
  if (OSErr err = node.volume->Rename(node.nodeID, NameOf(nameLength, name))) return err;
  // Renaming keeps the node ID, so the new ref is built from the node resolved before the change.
  if (newRef) MakeFSRef(node, node.nodeID, newRef);
  return noErr;
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef) {
  NodeRef node, dest;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  if (OSErr err = ResolveFSRef(destDirectory, &dest)) return err;
  // Node IDs mean something only within their volume, and Move takes both from the same one; going
  // to another volume would need a copy.
  if (node.volume != dest.volume) return kDiffVolErr;
  if (OSErr err = node.volume->Move(node.nodeID, dest.nodeID)) return err;
  if (newRef) MakeFSRef(node, node.nodeID, newRef);
  return noErr;
}

// kFSIterateDelete is accepted but changes nothing: the IDs are listed up front, so deleting
// visited items does not shift the rest. Subtree iteration is a known flag that gets its own
// error, while unknown bits give errFSBadIteratorFlags.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator) {
  if (!iterator) return paramErr;
  if (iteratorFlags & ~FSIteratorFlags(kFSIterateDelete | kFSIterateSubtree)) return errFSBadIteratorFlags;
  if (iteratorFlags & kFSIterateSubtree) return errFSIteratorNotSupported;
  NodeRef folder;
  if (OSErr err = ResolveFSRef(container, &folder)) return err;
  // The unique_ptr frees the iterator if the listing fails; ownership passes to the caller only
  // after it succeeded.
  auto it = std::make_unique<OpaqueFSIterator>();
  it->container = folder;
  if (OSErr err = folder.volume->ListFolder(folder.nodeID, &it->items)) return err;
  *iterator = it.release();
  LiveIterators().insert(*iterator);
  return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  // Erasing first makes a second close of the same handle, or a null one, return an error before
  // `delete` is reached.
  if (LiveIterators().erase(iterator) == 0) return errFSIteratorNotFound;
  delete iterator;
  return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, FSSpec* specs, HFSUniStr255* names) {
  if (containerChanged) *containerChanged = false;
  if (actualObjects) *actualObjects = 0;
  // The handle is compared by address only, so this must come before any use of its fields.
  if (LiveIterators().count(iterator) == 0) return errFSIteratorNotFound;
  if (maximumObjects == 0 || !actualObjects) return errFSBadItemCount;
  if (whichInfo & ~kFSCatInfoGettableInfo) return errFSBadInfoBitmap;
  if (whichInfo && !catalogInfos) return errFSMissingCatInfo;
  ItemCount done = 0;
  // With 5 items and room for 2, the calls give 2, 2 and then 1 together with errFSNoMoreItems, so
  // callers must use the returned items before acting on that error. With 4 items the second call
  // still gives noErr, and a third gives none and errFSNoMoreItems.
  while (done < maximumObjects && iterator->next < iterator->items.size()) {
    NodeRef node = iterator->container;
    node.nodeID = iterator->items[iterator->next++];
    OSErr err = FillItem(node, whichInfo, catalogInfos ? catalogInfos + done : nullptr, names ? names + done : nullptr,
                         specs ? specs + done : nullptr, nullptr);
    if (err == fnfErr) {
      if (containerChanged) *containerChanged = true;  // gone since the iterator was opened
      // `done` stays where it is, so the results have no gaps and the next item takes this slot.
      continue;
    }
    // The entries before this one are complete and counted. The failing item has already been
    // stepped over, so a further call resumes after it.
    if (err) {
      *actualObjects = done;
      return err;
    }
    if (refs) MakeFSRef(node, node.nodeID, refs + done);
    ++done;
  }
  *actualObjects = done;
  return done < maximumObjects ? errFSNoMoreItems : noErr;
}
