// Names of file specifications (FSSpec): length-prefixed Mac OS Roman of at
// most 31 bytes. A catalog name that does not fit (too long, or characters
// that Mac OS Roman lacks) gets a short form that stays unique in its folder:
// the beginning of the name, '#', the node ID in hexadecimal, and the
// extension, together within 31 bytes ("A very long document nam#1F3.txt").
#pragma once

#include <string>
#include <string_view>

#include "platform/toolbox/ToolboxTypes.h"

constexpr size_t kMaxSpecNameLength = 31;

// The FSSpec name of a catalog name (Unicode, either normalisation) of node `nodeID`.
void CatalogNameToSpecName(std::u16string_view catalogName, UInt32 nodeID, Str63 specName);

// The Unicode name that a length-prefixed Mac OS Roman name spells.
std::u16string SpecNameToCatalogName(const unsigned char* bytes, size_t length);

// The node ID of a short form ("...#1F3.txt"), or 0 when the name is not one.
UInt32 ShortFormNodeID(std::u16string_view name);

// Mac OS Roman bytes of a name; false when a character has none. With
// `fallbacks`, such characters become their base letter or '?' instead.
bool CatalogNameToMacRoman(std::u16string_view name, std::string* bytes, bool fallbacks = false);
