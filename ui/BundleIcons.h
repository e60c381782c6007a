// A program's bundle icons (the recovery program's toolbar and disk table,
// the wipe program's windows): icon families stored as "<name>.icns" files
// among the program's resources, registered with Icon Services under a
// creator and type so that the user interface can ask for them by those two
// codes.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Registers the resource file "<name>.icns" (UTF-8 base name) of the main
// bundle. memFullErr (or the Memory Manager's last error) when the bundle
// has no such file, fnfErr when its URL names no file, else Icon Services'
// answer. Callers may ignore the result: the icon is then missing.
OSErr RegisterBundleIconRef(OSType creator, OSType iconType, const char* name);
