// Linux errno values of host file calls as File Manager results.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

OSErr HostErrnoToOSErr(int linuxErrno);
// The same for AppleDouble companion calls: a damaged companion (EINVAL) is an I/O error.
OSErr CompanionErrnoToOSErr(int linuxErrno);
