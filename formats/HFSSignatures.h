// The signature words at byte 1024 of HFS and HFS Plus volumes, which the
// File Manager also reports as the volumes' signatures.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

enum : UInt16 {
  kHFSSigWord = 0x4244,      // 'BD'
  kHFSPlusSigWord = 0x482B,  // 'H+'
  kHFSXSigWord = 0x4858,     // 'HX': HFS Plus with case-sensitive names
};
