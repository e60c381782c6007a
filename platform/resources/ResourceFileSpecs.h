// The Resource Manager's File Manager forms: resource files in the resource
// forks of items named by FSSpec or FSRef. Results go to ResError as for
// the other Resource Manager calls.
#pragma once

#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission);
SInt16 FSOpenResFile(const FSRef* ref, SInt8 permission);
// Creates the file when it is missing (Finder type and creator set) and
// gives its resource fork an empty resource map; dupFNErr when the resource
// fork holds something already.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
void FSCreateResFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                     FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec);
