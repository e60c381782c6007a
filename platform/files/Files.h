// The File Manager: files, folders, forks and volumes through FSRef and
// FSSpec, over the volumes of VolumeList (host file systems, and the volumes
// the suite mounts itself). Results are Mac OS error numbers.
//
// Host volumes: node IDs last for the life of the process; Finder
// information, creation and backup dates and the resource fork of an item
// live in its AppleDouble companion. A locked file is a file nobody may write.
#pragma once

#include "platform/files/FilesParamBlocks.h"
#include "platform/files/FilesTypes.h"

// --- Identifiers -------------------------------------------------------

// The FSSpec of `fileName` in folder `dirID` of volume `vRefNum` (0: the
// system disk; dirID 0: the root). The name may be a partial path with ':'
// separators ("::" goes up a level) or a full path starting with a volume
// name. When the item does not exist but its folder does, the answer is
// fnfErr and `spec` is filled in, ready for a create call.
OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);
// noErr when both name the same item, errFSRefsDifferent when not.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);
// The POSIX path (UTF-8, zero-terminated) of an item.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);

// --- Catalog -----------------------------------------------------------

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               FSSpec* newSpec, UInt32* newDirID);
OSErr FSDeleteObject(const FSRef* ref);
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding textEncodingHint, FSRef* newRef);
OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);

// Items of a folder (flat; kFSIterateDelete is accepted), in catalog order
// as they were when the iterator was opened. FSGetCatalogInfoBulk answers
// errFSNoMoreItems together with the last items.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, FSSpec* specs, HFSUniStr255* names);

// --- Forks -------------------------------------------------------------

OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName);
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum);
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount);
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSFlushFork(FSIORefNum forkRefNum);
OSErr FSCloseFork(FSIORefNum forkRefNum);
// Information on an open fork: by reference number, or (desiredRefNum 0)
// the next open fork after *iterator (start with 0), optionally of one volume.
OSErr FSGetForkCBInfo(FSIORefNum desiredRefNum, FSVolumeRefNum volume, SInt16* iterator,
                      FSIORefNum* actualRefNum, FSForkInfo* forkInfo, FSRef* ref, HFSUniStr255* outForkName);
// Whether a fork of the file is open in any program of the suite (the
// in-use query of the suite's private file system): notAFileErr for a
// folder, wrgVolTypErr on a volume that keeps no record shared between
// programs.
OSErr FSIsFileOpenInSuite(const FSRef* ref, Boolean* inUse);
// The forks of an item: the data fork, then the resource fork when it is not empty.
OSErr FSIterateForks(const FSRef* ref, CatPositionRec* forkIterator, HFSUniStr255* forkName, SInt64* forkSize,
                     UInt64* forkPhysicalSize);
// Every file has a data and a resource fork (empty until written): creating
// either answers noErr. The volumes here keep no other forks, so any other
// name is errFSBadForkName.
OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName);
// Space for a fork of an open file. Host volumes allocate as bytes are
// written, so there the call only checks the request against the volume's
// free space; HFS volumes the suite mounts reserve the blocks. A request
// that does not fit is dskFulErr, with *actualCount saying how much fits (0
// with kFSAllocAllOrNothingMask).
enum : UInt16 {
  kFSAllocAllOrNothingMask = 0x0001,
  kFSAllocContiguousMask = 0x0002,
  kFSAllocNoRoundUpMask = 0x0004,
  kFSAllocReservedMask = 0xFFF8,
};
OSErr FSAllocateFork(FSIORefNum forkRefNum, UInt16 flags, UInt16 positionMode, SInt64 positionOffset,
                     UInt64 requestCount, UInt64* actualCount);

// --- Volumes -----------------------------------------------------------

// A volume by index (volumeIndex > 0) or by reference number.
OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                      FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName,
                      FSRef* rootDirectory);
OSErr FlushVol(ConstStr63Param volName, FSVolumeRefNum vRefNum);

// --- FSSpec calls --------------------------------------------------------

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum);
OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
OSErr FSpDirCreate(const FSSpec* spec, ScriptCode scriptTag, SInt32* createdDirID);
OSErr FSpDelete(const FSSpec* spec);
OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName);
// The item named `oldName` in folder `dirID` (a partial path as FSMakeFSSpec
// takes it) gets `newName`; dupFNErr when that name is taken.
OSErr HRename(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param oldName, ConstStr255Param newName);
// Moves the item into the folder that `dest` names.
OSErr FSpCatMove(const FSSpec* source, const FSSpec* dest);
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo);

// --- Reference-number calls with 32-bit positions --------------------------

OSErr FSClose(FSIORefNum refNum);
OSErr FSRead(FSIORefNum refNum, SInt32* count, void* buffPtr);
OSErr FSWrite(FSIORefNum refNum, SInt32* count, const void* buffPtr);
OSErr GetFPos(FSIORefNum refNum, SInt32* filePos);
OSErr SetFPos(FSIORefNum refNum, SInt16 posMode, SInt32 posOff);
OSErr GetEOF(FSIORefNum refNum, SInt32* logEOF);
OSErr SetEOF(FSIORefNum refNum, SInt32 logEOF);

// Result of FSRefMakePath when the path does not fit the buffer.
constexpr OSStatus kPathTooLongErr = -2110;
// Result of a move between two volumes.
constexpr OSErr kDiffVolErr = -1303;
