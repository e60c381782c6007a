// The format of a mounted volume as the applications name it.
#pragma once

#include "platform/files/Files.h"

enum : OSType {
  kVolumeFormatCodeHFS = 0x48465320,      // 'HFS '
  kVolumeFormatCodeHFSPlus = 0x4846532B,  // 'HFS+'
  kVolumeFormatOther = 0x4E686673,        // 'Nhfs'
};

// The volume's signature word ('BD' or 'H+') when the volume is an HFS or
// HFS Plus volume (file-system ID 0); 0 for every other volume, which is no
// error. The error is the File Manager's.
OSErr GetVolumeSignature(FSVolumeRefNum vRefNum, UInt16* signature);
// 'HFS ' or 'HFS+' for a local HFS or HFS Plus volume, else 'Nhfs'.
OSType GetVolumeFormatCode(FSVolumeRefNum vRefNum);
