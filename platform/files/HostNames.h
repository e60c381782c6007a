// The one rule between Linux names and catalog names.
//
// Linux file names are UTF-8 bytes. Catalog names are Unicode (UTF-16) of 1
// to 255 units, in which '/' may appear but ':' may not; as on Mac OS X, a
// ':' of a Linux name is a '/' of the catalog name and the other way round.
// POSIX paths of the File Manager (FSRefMakePath, FSPathMakeRef) use the
// Linux form for each component.
#pragma once

#include <string>
#include <string_view>

// False when the name is not valid UTF-8, is empty, "." or "..", or is
// longer than 255 UTF-16 units.
bool HostNameToCatalogName(std::string_view hostName, std::u16string* catalogName);

// False when the catalog name is empty, longer than 255 units, holds a NUL,
// a ':' or an unpaired surrogate, or would be "." or "..".
bool CatalogNameToHostName(std::u16string_view catalogName, std::string* hostName);
