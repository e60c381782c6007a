// The string order of HFS (standard) catalog names and of the Operating
// System Utilities' RelString/EqualString: Mac OS Roman bytes compared one by
// one through a weight table that puts accented letters right behind their
// base letters, then by length. It is fixed, whatever the system script.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// -1, 0 or 1. Without caseSensitive, the case pairs of the original Macintosh
// character set (ASCII letters, the accented letters that had both forms
// there, and the non-breaking space with the space) compare equal. Without
// diacSensitive, accented letters compare as their base letters. A missing
// string sorts before any other.
SInt16 RelString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive, Boolean diacSensitive);
Boolean EqualString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive, Boolean diacSensitive);

// The weight one byte has in the catalog order (not case-sensitive,
// diacritical-sensitive).
UInt8 RelStringCatalogWeight(UInt8 byte);
