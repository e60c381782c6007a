// What the system resource file holds (compiled from resources/system/ and
// built into every program, so that the bottom of the resource chain needs
// no file):
//   'CURS' 1 to 4        the standard cursors: I-beam, cross, plus, watch
//   'icns'               the system icons, by Icon Services type, for the
//                        creator 'macs' (the table below)
//   'Txtr' 0 and 1       default text traits: the system font at 12 points
//                        and the application font at 10, plain, black
//   'aedt' 128           the class library's Apple events ('core' 'getd'
//                        2008, 'dsiz' 2009, 'setd' 2013)
// Later layers add theirs (keyboard tables, dialog layouts) as more sources
// in resources/system/.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

constexpr OSType kSystemIconCreator = FourCC("macs");

struct SystemIconEntry {
  OSType type;      // Icon Services type, creator 'macs'
  ResID familyID;   // its 'icns' resource in the system file
  const char* name;
};

// Every system icon, and the entry of one type (null when none).
const SystemIconEntry* SystemIcons(size_t* count);
const SystemIconEntry* FindSystemIcon(OSType type);

enum : ResID {
  kSystemCursorIBeam = 1,
  kSystemCursorCross = 2,
  kSystemCursorPlus = 3,
  kSystemCursorWatch = 4,
};

enum : ResID {
  kSystemFontTextTraits = 0,
  kApplicationFontTextTraits = 1,
};
