// The Resource Manager over real resource files (ResourceForkFormat.h).
//
// Open files form the resource chain, the most recently opened on top and
// the system resource file (read-only, never closed; SystemResources.h says
// what it holds) at the bottom.
// One file is current: the Get1... and Count1... calls and AddResource work
// on it alone; GetResource and GetNamedResource search from it down the
// chain. Every call leaves its result in ResError.
//
// A file is read whole when it is opened; changes stay in memory until
// UpdateResFile or CloseResFile writes the whole file again. Nothing is
// written at process exit: close or update what you change.
//
// Resource handles are Memory Manager handles marked as resource handles.
// They belong to their file, which disposes of them when it is closed,
// unless they were detached (DetachResource) or removed (RemoveResource).
//
// Opening a file that is open already gives its reference number again and
// counts the open; the file is closed by the matching number of
// CloseResFile calls. A second open does not make the file current.
//
// Paths: OpenResFileAtPath and CreateResFileAtPath take a host path and a
// fork: the data fork (a flat resource file, as rez writes them) or the
// resource fork (kept in the AppleDouble companion "._name" beside the
// file). The File Manager's FSSpec and FSRef forms open through
// OpenResFileWithStore.
#pragma once

#include <memory>

#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxTypes.h"

class ResourceForkStore;

// Resource attributes (GetResAttrs, SetResAttrs).
enum : SInt16 {
  resSysHeap = 64,
  resPurgeable = 32,
  resLocked = 16,
  resProtected = 8,
  resPreload = 4,
  resChanged = 2,
};

// Resource file attributes, as kept in the map.
enum : UInt16 {
  mapReadOnly = 128,
  mapCompact = 64,
  mapChanged = 32,
};

// The system resource file's reference number; UseResFile(0) selects it too.
constexpr SInt16 kSystemResFile = 1;

// Which fork of a host file holds the resource file.
enum ResFileFork : SInt8 {
  kResFileDataFork = 0,
  kResFileResourceFork = -1,
};

// Current file and chain.
SInt16 CurResFile();
void UseResFile(SInt16 refNum);  // an unknown number changes nothing (resFNotFound)
OSErr GetTopResourceFile(SInt16* refNum);
// The file below `curRefNum` in the chain; 0 below the bottom.
OSErr GetNextResourceFile(SInt16 curRefNum, SInt16* nextRefNum);
OSErr ResError();
// With false, Get... calls answer empty handles that LoadResource fills.
void SetResLoad(Boolean load);
// The application's own resource file, recorded by its start-up code after
// opening it; -1 until then.
SInt16 LMGetCurApRefNum();
void LMSetCurApRefNum(SInt16 refNum);

// Opening and closing. Opens answer the reference number, or -1 with the
// error in ResError: fnfErr for a missing file, eofErr for an empty fork,
// mapReadErr for a damaged one, permErr when write permission is refused.
SInt16 OpenResFileAtPath(const char* path, ResFileFork fork, SInt8 permission);
// Takes the store in every case. For the File Manager's FSSpec/FSRef forms.
SInt16 OpenResFileWithStore(std::unique_ptr<ResourceForkStore> store, SInt8 permission);
// Creates the file when it is missing (with the given type and creator in
// its Finder information, for the resource fork) and gives it an empty
// resource map. dupFNErr when the fork holds something already.
OSErr CreateResFileAtPath(const char* path, ResFileFork fork, OSType creator, OSType fileType);
// Writes the changes (UpdateResFile), disposes of the file's resource
// handles and closes it. The system file is never closed.
void CloseResFile(SInt16 refNum);
// Writes the changed resources and the map, when anything changed.
void UpdateResFile(SInt16 refNum);

// Getting resources.
Handle GetResource(ResType type, ResID id);
Handle Get1Resource(ResType type, ResID id);
// Names compare without regard to ASCII case.
Handle GetNamedResource(ResType type, ConstStr255Param name);
Handle Get1NamedResource(ResType type, ConstStr255Param name);
Handle Get1IndResource(ResType type, SInt16 index);  // index from 1, in map order
SInt16 Count1Resources(ResType type);
SInt16 Count1Types();
void Get1IndType(ResType* type, SInt16 index);  // 0 when out of range
void LoadResource(Handle resource);

// Information about a resource.
void GetResInfo(Handle resource, ResID* id, ResType* type, Str255 name);
// A null name keeps the name; an empty one removes it.
void SetResInfo(Handle resource, ResID id, ConstStr255Param name);
SInt16 GetResAttrs(Handle resource);
void SetResAttrs(Handle resource, SInt16 attrs);
SInt16 HomeResFile(Handle resource);
long GetResourceSizeOnDisk(Handle resource);
// A random ID that no resource of the type has, in the current file
// (Unique1ID) or in the chain from the current file down (UniqueID).
ResID Unique1ID(ResType type);
ResID UniqueID(ResType type);

// Changing resources. Files opened read-only refuse: addResFailed,
// rmvResFailed, or wrPermErr for the others.
void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name);
// The handle becomes an ordinary handle that the caller disposes of.
void RemoveResource(Handle resource);
void ChangedResource(Handle resource);
// Takes the resource's data for the next update of its file.
void WriteResource(Handle resource);
// Does nothing to a resource whose data changed and was not written yet.
void ReleaseResource(Handle resource);
void DetachResource(Handle resource);
