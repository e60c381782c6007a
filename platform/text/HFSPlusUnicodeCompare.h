// The order of HFS Plus catalog names: UTF-16 units folded through the
// case-folding table published with the volume format, ignorable characters
// (joiners, direction marks, the byte order mark) skipped, U+0000 sorting
// after every other character.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

// The folded unit: 0 for an ignorable character, 0xFFFF for U+0000.
UniChar HFSPlusFoldUnit(UniChar unit);

// -1, 0 or 1. Reads exactly the given counts; no allocation.
SInt32 FastUnicodeCompare(const UniChar* a, size_t aLength, const UniChar* b, size_t bLength);
