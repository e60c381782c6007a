// The secure wipe program's own result codes and their texts. Showing
// them is the program's (wipe/model/WipeAlerts.h).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

enum : OSErr {
  kWipeErrBusy = 21001,             // a wipe is running
  kWipeErrPending = 21002,          // the object already waits for a wipe
  kWipeErrNothingPending = 21003,   // no wipe to wait for
  kWipeErrItemsLocked = 21004,      // locked items were left in place
  kWipeErrItemsLeft = 21005,        // other items were left in place
  kWipeErrItemsLockedAndLeft = 21006,
  kWipeErrInUse = 21007,            // the volume or device is in use
  kWipeErrBitmapDisagrees = 21008,  // the bitmap's used blocks differ from the header's count
  kWipeErrForkNotWholeBlocks = 21009,
  kWipeErrForkShorterThanData = 21010,
  kWipeErrUnused = 21011,           // listed, never raised
  kWipeErrTooManyNodes = 19001,     // a B-tree the layer's 16-bit node numbers cannot reach
};

// String lists of the program's resource file.
enum : SInt16 {
  kWipeErrorListID = 256,   // item 1 the alert's message, then 21001... (item = code - 20999)
  kBTreeErrorListID = 257,  // 23001... (item = code - 23000)
};

// The text of one of the program's codes (21001-21011) or of the B-tree
// layer's (23001-23044), from the program's own resource file; empty for
// any other code. It is the error-text provider the program registers.
void GetWipeErrorText(OSStatus code, Str255 text);
