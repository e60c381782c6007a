// Files' Finder type and creator, creating files with Unicode names, and
// unique names for new items.
#pragma once

#include "platform/files/Files.h"
#include "platform/text/CFString.h"

// The out code is written only on success.
OSErr GetFileType(const FSSpec* spec, OSType* fileType);
OSErr GetFileCreator(const FSSpec* spec, OSType* creator);
// Reads the Finder information, changes the one field and writes it back.
OSErr SetFileType(const FSSpec* spec, OSType fileType);
OSErr SetFileCreator(const FSSpec* spec, OSType creator);

// Creates the file in the folder with Finder information {type, creator, all
// else 0}. Names longer than 255 UTF-16 units are refused (errFSNameTooLong).
OSErr CreateFileWithCFStringName(const FSRef* parent, CFStringRef name, OSType creator, OSType fileType,
                                 FSRef* newRef, FSSpec* newSpec);

// The given FSSpec when nothing has its name; else the first of "name 1",
// "name 2", ... that does not exist, the name cut so that the whole stays
// within 31 characters.
OSErr MakeUniqueFSSpec(const FSSpec* spec, FSSpec* unique);
