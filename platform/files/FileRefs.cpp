/*
 * Turns the ways of naming an item (FSRef, FSSpec, or volume, folder ID and classic path) into a
 * NodeRef, and back again. A NodeRef pairs a volume from VolumeList with a catalog node ID, and
 * the volume object answers the lookups. ResolveFSSpec goes through ResolveClassicName, which
 * walks a path one name at a time, while MakeFSRef and ResolveFSRef must agree on one byte layout.
 * GetNodeInfo adds the open-fork state kept in ForkTable.
 */
#include "platform/files/FileRefs.h"

#include <algorithm>
#include <cstring>

#include "platform/files/ForkTable.h"
#include "platform/files/SpecNames.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/BigEndian.h"

namespace {
constexpr UInt32 kRefMarker = 0x48764652;  // "HvFR"
}  // namespace

// Layout, big-endian: marker at 0, volume number at 4, volume serial at 6, node ID at 10. The
// other bytes are zeroed, so two refs to the same node of the same mounted volume are equal byte
// for byte. nodeID is passed separately, so node may be any item on that volume.
void MakeFSRef(const NodeRef& node, HFSCatalogNodeID nodeID, FSRef* ref) {
  std::memset(ref->hidden, 0, sizeof ref->hidden);
  PutBE32(ref->hidden, kRefMarker);
  PutBE16(ref->hidden + 4, UInt16(node.vRefNum));
  PutBE32(ref->hidden + 6, node.serial);
  PutBE32(ref->hidden + 10, nodeID);
}

OSErr ResolveFSRef(const FSRef* ref, NodeRef* node) {
  if (!ref || GetBE32(ref->hidden) != kRefMarker) return errFSBadFSRef;
  VolumeList::Entry e;
  // The serial has to match too, so a ref is refused with nsvErr if its volume number now belongs
  // to a different entry. Whether the item still exists is not checked here.
  if (!VolumeList::Instance().ByRefNum(FSVolumeRefNum(GetBE16(ref->hidden + 4)), &e) ||
      e.serial != GetBE32(ref->hidden + 6))
    return nsvErr;
  node->volume = e.volume;
  node->vRefNum = e.refNum;
  node->serial = e.serial;
  node->nodeID = GetBE32(ref->hidden + 10);
  if (node->nodeID < fsRtDirID) return errFSBadFSRef;
  return noErr;
}

OSErr ResolveVolume(FSVolumeRefNum vRefNum, NodeRef* volume) {
  VolumeList::Entry e;
  VolumeList& list = VolumeList::Instance();
  bool found = vRefNum == 0 ? list.SystemVolume(&e) : list.ByRefNum(vRefNum, &e);
  if (!found) return nsvErr;
  volume->volume = e.volume;
  volume->vRefNum = e.refNum;
  volume->serial = e.serial;
  volume->nodeID = fsRtDirID;
  return noErr;
}

namespace {

// The item `name` of folder `folder`, trying the short form of long names too.
OSErr LookupComponent(const NodeRef& folder, const std::u16string& name, const unsigned char* pascal, size_t length,
                      HFSCatalogNodeID* id) {
  // The exact name is tried first, so an item really called that wins over a long name whose short
  // form looks the same.
  OSErr err = folder.volume->Lookup(folder.nodeID, name, id);
  if (err != fnfErr) return err;
  // A result of 0 means the name is not a short form, and the first lookup's fnfErr stands.
  UInt32 shortID = ShortFormNodeID(name);
  if (!shortID) return err;
  std::u16string realName;
  HFSCatalogNodeID realParent = 0;
  if (folder.volume->GetCatalogInfo(shortID, kFSCatInfoNone, nullptr, &realName, &realParent) != noErr ||
      realParent != folder.nodeID)
    return err;
  Str63 shortName;
  CatalogNameToSpecName(realName, shortID, shortName);
  // Finding a node by the embedded ID is not proof enough: it must lie in this folder, and its
  // short form, built afresh, must equal the given bytes. Otherwise a name that merely resembles a
  // short form could reach the wrong item.
  if (shortName[0] != length || std::memcmp(shortName + 1, pascal, length) != 0) return err;
  *id = shortID;
  return noErr;
}

// A node that cannot be read counts as no folder, which callers report as dirNFErr.
bool IsFolder(const NodeRef& node) {
  FSCatalogInfo info;
  return node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr) == noErr &&
         (info.nodeFlags & kFSNodeIsDirectoryMask);
}

// The volume whose FSSpec-form name is `name`.
bool VolumeByName(const unsigned char* name, size_t length, NodeRef* volume) {
  VolumeList& list = VolumeList::Instance();
  VolumeList::Entry e;
  for (size_t i = 1; list.ByIndex(i, &e); ++i) {
    Str63 specName;
    CatalogNameToSpecName(e.volume->Name(), fsRtDirID, specName);
    std::u16string given = SpecNameToCatalogName(name, length);
    // Accepts either the exact bytes of the FSSpec form or the full name after conversion. The
    // first matching volume in list order is taken.
    if ((specName[0] == length && std::memcmp(specName + 1, name, length) == 0) || given == e.volume->Name()) {
      volume->volume = e.volume;
      volume->vRefNum = e.refNum;
      volume->serial = e.serial;
      volume->nodeID = fsRtDirID;
      return true;
    }
  }
  return false;
}

}  // namespace

// Resolves a Pascal-string path. "Disk:A:f" is a full path and ignores vRefNum and dirID; ":A:f"
// and a plain "f" start at dirID. A null or empty name means the folder itself. parent and leaf
// are optional.
OSErr ResolveClassicName(FSVolumeRefNum vRefNum, SInt32 dirID, const unsigned char* name, NodeRef* item,
                         NodeRef* parent, std::u16string* leaf) {
  size_t length = name ? name[0] : 0;
  const unsigned char* text = name ? name + 1 : nullptr;
  const unsigned char* colon = length ? static_cast<const unsigned char*>(std::memchr(text, ':', length)) : nullptr;
  NodeRef current;
  size_t pos = 0;
  if (colon && colon != text) {
    // A full path: the volume's name, then names from its root.
    if (!VolumeByName(text, size_t(colon - text), &current)) return nsvErr;
    pos = size_t(colon - text) + 1;
  } else {
    if (OSErr err = ResolveVolume(vRefNum, &current)) return err;
    if (dirID == SInt32(fsRtParID) && !colon) {
      // The parent of the root: only the volume's own name names anything.
      if (length && SpecNameToCatalogName(text, length) != current.volume->Name()) return nsvErr;
      *item = current;
      if (parent) *parent = current;
      if (leaf) leaf->clear();
      return noErr;
    }
    // Folder ID 0 stands for the root of the volume.
    current.nodeID = dirID == 0 ? fsRtDirID : HFSCatalogNodeID(dirID);
    if (!IsFolder(current)) return dirNFErr;
    if (colon) pos = 1;  // a partial path starts with its colon
  }
  while (true) {
    // Each pass takes the text up to the next colon. For ":A::B" from folder F, the passes enter
    // A, go back up to F on the empty part, then look up B in F.
    size_t end = pos;
    while (end < length && text[end] != ':') ++end;
    bool last = end >= length;
    if (end == pos) {
      if (last) break;  // a trailing colon: the folder itself
      // "::": up one level (never above the root).
      if (current.nodeID != fsRtDirID) {
        HFSCatalogNodeID up = fsRtDirID;
        if (OSErr err = current.volume->GetCatalogInfo(current.nodeID, kFSCatInfoNone, nullptr, nullptr, &up))
          return err;
        current.nodeID = up;
      }
      pos = end + 1;
      continue;
    }
    std::u16string component = SpecNameToCatalogName(text + pos, end - pos);
    HFSCatalogNodeID id = 0;
    OSErr err = LookupComponent(current, component, text + pos, end - pos, &id);
    if (last) {
      // Set before the error is returned, so that with fnfErr the caller still learns where the
      // item would go. NewItemPlace depends on this order.
      if (parent) *parent = current;
      if (leaf) *leaf = component;
      if (err) return err;
      *item = current;
      item->nodeID = id;
      return noErr;
    }
    // A folder not found in the middle of the path gives dirNFErr, which keeps fnfErr for the last
    // name alone.
    if (err) return err == fnfErr ? OSErr(dirNFErr) : err;
    current.nodeID = id;
    if (!IsFolder(current)) return dirNFErr;
    pos = end + 1;
  }
  *item = current;
  // When the path names a folder itself, parent is that same folder and leaf is empty.
  if (parent) *parent = current;
  if (leaf) leaf->clear();
  return noErr;
}

OSErr ResolveFSSpec(const FSSpec* spec, NodeRef* item, NodeRef* parent, std::u16string* leaf) {
  if (!spec) return paramErr;
  // The name field holds at most 63 bytes, whatever its length byte says:
  // nothing past the FSSpec is read.
  Str63 name;
  // A length byte of 200 becomes 63, the most a Str63 can hold.
  name[0] = std::min<UInt8>(spec->name[0], sizeof name - 1);
  std::memcpy(name + 1, spec->name + 1, name[0]);
  // With a colon the name would be read as a path and could leave the folder parID.
  if (std::memchr(name + 1, ':', name[0])) return bdNamErr;
  return ResolveClassicName(spec->vRefNum, spec->parID, name, item, parent, leaf);
}

OSErr MakeFSSpecOfNode(const NodeRef& node, FSSpec* spec) {
  std::u16string name;
  HFSCatalogNodeID parentID = 0;
  if (OSErr err = node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNone, nullptr, &name, &parentID)) return err;
  spec->vRefNum = node.vRefNum;
  spec->parID = SInt32(parentID);
  // The node ID goes in so that a shortened long name can carry it, which is how LookupComponent
  // finds the item again.
  CatalogNameToSpecName(name, node.nodeID, spec->name);
  return noErr;
}

OSErr GetNodeInfo(const NodeRef& node, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, std::u16string* name,
                  HFSCatalogNodeID* parentID) {
  if (OSErr err = node.volume->GetCatalogInfo(node.nodeID, whichInfo, info, name, parentID)) return err;
  // The volume number and open flags do not come from the catalog, so they are added here,
  // whatever whichInfo asks for. Either open fork also sets the general fork-open flag.
  if (info) {
    info->volume = node.vRefNum;
    ForkTable& forks = ForkTable::Instance();
    if (forks.IsOpen(node, false, ForkKind::kData)) info->nodeFlags |= kFSNodeDataOpenMask | kFSNodeForkOpenMask;
    if (forks.IsOpen(node, false, ForkKind::kResource)) info->nodeFlags |= kFSNodeResOpenMask | kFSNodeForkOpenMask;
  }
  return noErr;
}

void ToHFSUniStr255(std::u16string_view name, HFSUniStr255* out) {
  // Longer names are cut to 255 units, the size of the array; units past the length are left as
  // they were.
  size_t n = name.size() < 255 ? name.size() : 255;
  out->length = UInt16(n);
  for (size_t i = 0; i < n; ++i) out->unicode[i] = name[i];
}

std::u16string FromHFSUniStr255(const HFSUniStr255& name) {
  // The length field can claim more than the array holds, so it is limited before reading.
  size_t n = name.length < 255 ? name.length : 255;
  std::u16string out(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = char16_t(name.unicode[i]);
  return out;
}
