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
