// Whether a volume header read from the primary copy may be written back:
// a header that passes ReadHeader can still hold values that only damage
// gives (a special file claiming more blocks than the volume has, runs past
// its end). Such a volume is served for reading only, and no header that
// fails here is ever written, the alternate copy least of all: it is what a
// repair falls back on.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class HFSVolumeFormat;

// "" when the header is sound, else what is wrong with it, for the user:
// the block size and count (within `volumeLength` bytes), the free count
// not above the total, and every special file's runs inside the volume and
// consistent with its block count and size.
std::string HFSHeaderProblem(const HFSVolumeFormat& format, UInt64 volumeLength);
