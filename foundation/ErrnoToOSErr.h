// The one table through which every POSIX error of the library becomes a
// Mac OS error number. Keyed by Darwin's errno numbering (the POSIX seam and
// the helper tool both hand out Darwin numbers).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// 29 values have their own codes, every other n from 1 to 88 gives -3199 - n,
// and values outside 0...88 give paramErr.
OSErr ErrnoToOSErr(int darwinErrno);
