// The alert that reports a wipe's failure, with the program's text for its
// code (wipe/engine/WipeErrors.h).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// The wipe error alert for the code; nothing for 0 and -128.
void ShowWipeError(OSErr code);
