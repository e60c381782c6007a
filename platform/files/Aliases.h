// The Alias Manager, as far as the suite's alias files use it.
//
// An alias record (in a handle) remembers its target by the target's POSIX
// path, volume, node ID and inode number, and, when made relative to a file,
// by the path from that file's folder. The record is big-endian:
//   0  user type (4)     4  record size (2)     6  format version (2)
//   8  kind (2: 0 file, 1 folder)               10 volume creation date (4)
//   14 target node ID (4)                       18 parent folder ID (4)
//   22 target inode number (8)
//   30 tagged fields up to the size: tag (2), length (2), bytes, padded to
//      an even length; tag 0xFFFF ends the list.
// Records read from files are checked field by field; a malformed record
// gives paramErr.
#pragma once

#include "platform/files/FilesTypes.h"

struct AliasRecord;  // opaque: the handle's bytes are the record above
typedef AliasRecord* AliasPtr;
typedef AliasPtr* AliasHandle;

// Tags of the tagged fields.
enum : UInt16 {
  kAliasTagVolumeName = 1,    // UTF-8
  kAliasTagTargetName = 2,    // UTF-8 catalog name
  kAliasTagTargetPath = 3,    // absolute POSIX path
  kAliasTagRelativePath = 4,  // from the folder of the file the alias is relative to
  kAliasTagMountPath = 5,     // POSIX path of the volume's root
  kAliasTagEnd = 0xFFFF,
};

// A new record for `target`, relative to `fromFile` when it is given.
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* alias);

// Finds the target: by its path where the same item still is, else by the
// path relative to `fromFile`'s folder where the same item is, else by the
// node ID it had in this process, else by the path or the relative path
// alone. fnfErr when nothing is found. When the target was found elsewhere
// than the record says, the record is brought up to date and *wasChanged is true.
OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged);
OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged);

// Remakes the record for `target` (relative to `fromFile` when given).
OSErr UpdateAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle alias, Boolean* wasChanged);

OSType GetAliasUserType(AliasHandle alias);
void SetAliasUserType(AliasHandle alias, OSType userType);
Size GetAliasSize(AliasHandle alias);

// GetAliasInfo's indices: the zone and server (always empty here), the
// volume's name, the target's name, and 1 upwards the target's folders,
// nearest first (empty after the last).
typedef SInt16 AliasInfoType;
enum : AliasInfoType {
  asiZoneName = -3,
  asiServerName = -2,
  asiVolumeName = -1,
  asiAliasName = 0,
  asiParentName = 1,
};
// One name of the record, in Mac OS Roman of at most 63 bytes; paramErr
// (and an empty name) for a damaged record or an index below -3.
OSErr GetAliasInfo(AliasHandle alias, AliasInfoType index, Str63 theString);

// MatchAlias's rules; only "no user interaction" with "search" is taken,
// and one candidate is answered.
enum : UInt32 {
  kARMMountVol = 0x00000001,
  kARMNoUI = 0x00000002,
  kARMMultVols = 0x00000008,
  kARMSearch = 0x00000100,
  kARMSearchMore = 0x00000200,
  kARMSearchRelFirst = 0x00000400,
};
typedef void* AliasFilterProcPtr;
// The target as ResolveAlias finds it, as a list of one (*aliasCount must be
// at least 1 on entry); *needsUpdate when the record no longer says where it is.
OSErr MatchAlias(const FSSpec* fromFile, UInt32 rulesMask, AliasHandle alias, SInt16* aliasCount,
                 FSSpec* aliasList, Boolean* needsUpdate, AliasFilterProcPtr aliasFilter, void* yourDataPtr);
