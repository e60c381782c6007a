// Finder alias files: files with the alias Finder flag whose resource fork
// holds the alias record as resource 'alis' 0.
#pragma once

#include "platform/files/Aliases.h"
#include "platform/files/Files.h"

// When the item is an alias file, replaces the FSSpec with its target's
// (following chains of alias files when asked, at most ten deep). Items
// that are not alias files are left as they are. The current resource file
// is kept.
OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);
OSErr FSResolveAliasFile(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);

// Mount flags of ResolveAliasFileWithMountFlags.
enum : UInt32 {
  kResolveAliasFileNoUI = 0x00000001,  // never ask the user (nobody is asked here anyway)
  kResolveAliasTryFileIDFirst = 0x00000002,
};
// ResolveAliasFile with mount flags: nothing is ever mounted or asked, so
// the flags change nothing; unknown bits are paramErr.
OSErr ResolveAliasFileWithMountFlags(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
                                     Boolean* wasAliased, UInt32 mountFlags);
