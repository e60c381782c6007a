// Finder alias files: a resource file whose 'alis' 0 resource is the alias
// record of its target, with the alias Finder flag set.
#pragma once

#include "platform/files/Aliases.h"
#include "platform/files/Files.h"

// Makes (or, when it exists, updates) the alias file `aliasFile` for
// `target`, the record relative to `relativeTo` (none: absolute). The Finder
// flags are the target's without has-bundle, with the alias flag, and with
// has-been-initialised as `initialised` says. On success the folder holding
// the alias file gets the current time as its modification date. On an
// error a file this call created is deleted again. 0 or the first error.
OSErr CreateAliasFile(const FSSpec* target, const FSSpec* aliasFile, OSType fileType, OSType creator,
                      Boolean initialised, const FSSpec* relativeTo);

// The steps, for callers that need one alone.
// Creates the alias file as a resource file (an existing one is used as it
// is; *created says which) and sets its Finder flags from the target's.
OSErr PrepareAliasFileInfo(const FSSpec* target, const FSSpec* aliasFile, OSType fileType, OSType creator,
                           Boolean initialised, Boolean* created);
// Replaces the 'alis' 0 resource of the alias file with the record. On
// success the resource file owns the record (*owned true); the current
// resource file is kept.
OSErr WriteAliasResource(const FSSpec* aliasFile, AliasHandle alias, Boolean* owned);
// Sets the folder's modification date to now.
OSErr TouchFolderModDate(FSVolumeRefNum vRefNum, SInt32 dirID);
