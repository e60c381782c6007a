// The descriptor type codes that Apple events and Carbon event parameters
// share, declared once so that a file can use both managers.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

enum : UInt32 {
  typeWildCard = '****',
  typeChar = 'TEXT',
  typeBoolean = 'bool',
  typeSInt16 = 'shor',
  typeSInt32 = 'long',
  typeUInt32 = 'magn',
  typeFSVolumeRefNum = 'voln',
};
