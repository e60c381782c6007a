// How the File Manager's identifiers name a node of a volume: the inside of
// an FSRef, and the resolution of FSRefs and FSSpecs to (volume, node).
#pragma once

#include <memory>
#include <string>

#include "platform/files/FileVolume.h"
#include "platform/files/FilesTypes.h"

struct NodeRef {
  std::shared_ptr<FileVolume> volume;
  FSVolumeRefNum vRefNum = 0;
  UInt32 serial = 0;
  HFSCatalogNodeID nodeID = 0;
};

void MakeFSRef(const NodeRef& node, HFSCatalogNodeID nodeID, FSRef* ref);
// nsvErr for a volume no longer mounted, errFSBadFSRef for anything else wrong.
OSErr ResolveFSRef(const FSRef* ref, NodeRef* node);
// The volume of a reference number (0 is the system disk's).
OSErr ResolveVolume(FSVolumeRefNum vRefNum, NodeRef* volume);

// An FSSpec's item. When the item does not exist but its parent does, the
// answer is fnfErr with `parent` set and `leaf` holding the missing name.
OSErr ResolveFSSpec(const FSSpec* spec, NodeRef* item, NodeRef* parent, std::u16string* leaf);

// The item of a length-prefixed name in a folder, the way the older calls
// take names: a plain name, a partial path (":a:b", "::" goes up) or a full
// path ("Volume:a:b"); an empty name is the folder itself. Missing items
// answer as ResolveFSSpec does.
OSErr ResolveClassicName(FSVolumeRefNum vRefNum, SInt32 dirID, const unsigned char* name, NodeRef* item,
                         NodeRef* parent, std::u16string* leaf);

// The FSSpec of a node (parent ID and the name's FSSpec form).
OSErr MakeFSSpecOfNode(const NodeRef& node, FSSpec* spec);

// Catalog information of a node with the File Manager's own parts filled in
// (volume reference number, open-fork flags).
OSErr GetNodeInfo(const NodeRef& node, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, std::u16string* name,
                  HFSCatalogNodeID* parentID);

void ToHFSUniStr255(std::u16string_view name, HFSUniStr255* out);
std::u16string FromHFSUniStr255(const HFSUniStr255& name);
