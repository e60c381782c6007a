// The volume name handed to the formatter (UTF-8 bytes, one argument
// whatever it holds) in the form each format stores it.
#pragma once

#include <string>
#include <string_view>

#include "platform/toolbox/ToolboxTypes.h"

// HFS Plus: a ':' becomes '/' (a POSIX name's ':' is the catalog's '/'),
// the name is decomposed as HFS Plus stores names and holds 1 to 255 units.
// bdNamErr with a reason for malformed UTF-8, an empty or a too long name.
OSErr MakeHFSPlusVolumeName(std::string_view utf8, std::u16string* name, std::string* problem);

// HFS: Mac OS Roman, 1 to 27 bytes, no ':' (the separator of HFS paths).
// bdNamErr with a reason otherwise, also for characters Mac OS Roman lacks.
OSErr MakeHFSVolumeName(std::string_view utf8, Str27 name, std::string* problem);

// The name of the HFS wrapper around an HFS Plus volume of that name: Mac OS
// Roman with a substitute for what it lacks, cut to 27 bytes between
// characters. Never empty: a name that gives no byte becomes "untitled".
void MakeWrapperVolumeName(const std::u16string& plusName, Str27 name);
