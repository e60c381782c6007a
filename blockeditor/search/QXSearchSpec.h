// What the Find dialog asks for, read from its panes and written back to
// them: the dialog keeps one copy (Cancel restores it) and the search
// factory reads a fresh one.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

enum QXSearchKind : SInt32 {
  kQXFindBytes = 1,
  kQXFindSnapshotFiles = 2,
  kQXFindName = 3,
  kQXFindTypeCreator = 4,
  kQXFindFinderFlags = 5,
  kQXFindFileID = 6,
  kQXFindFolderID = 7,
  kQXFindPreset = 8
};

enum QXSearchScope : SInt32 { kQXScopeThisFile = 1, kQXScopeWholeDevice = 2 };

// Bits of QXSearchSpec::flags.
enum : UInt8 {
  kQXSpecIgnoreCase = 0x80,
  kQXSpecUnicode = 0x40,
  kQXSpecAtOffset = 0x20,
  kQXSpecAllocationBlocks = 0x10,
  kQXSpecForwards = 0x08,
  kQXSpecFromCurrent = 0x04
};

// Name modes (the popup's items 1-4 are begins, contains, ends, is).
enum : UInt8 { kQXNameBegins = 0, kQXNameEnds = 1, kQXNameContains = 2, kQXNameIs = 3 };
// Name kinds.
enum : SInt16 { kQXNameFiles = 1, kQXNameFolders = 2, kQXNameFilesAndFolders = 3 };

// Bits of QXSearchSpec::extraFlags: the three extra Finder flag boxes give
// the top three bits; the others say the type or creator field is whole.
enum : UInt8 { kQXExtraFinderFlagsMask = 0xE0, kQXTypeComplete = 0x10, kQXCreatorComplete = 0x08 };

struct QXSearchSpec {
  UInt8 findEnabled = 0;
  SInt32 kind = kQXFindBytes;
  SInt32 scope = kQXScopeWholeDevice;
  Str255 text = {};
  UInt16 unicodeLength = 0;  // the text in UTF-16 when the Unicode flag is set
  UniChar unicode[255] = {};
  Str255 hexText = {};
  UInt8 flags = kQXSpecForwards;
  UInt32 offset = 0;
  UInt16 nameLength = 0;  // UTF-16 units
  UniChar name[255] = {};
  SInt16 nameKind = kQXNameFilesAndFolders;
  UInt8 nameMode = kQXNameBegins;
  UInt8 finderFlags1 = 0;  // boxes 1-8, first box the top bit
  UInt8 finderFlags2 = 0;  // boxes 9-16
  UInt8 extraFlags = 0;
  OSType type = 0;
  OSType creator = 0;
  SInt32 typeMenuItem = 1;
  SInt32 creatorMenuItem = 1;
  UInt32 fileID = 0;
  UInt32 folderID = 0;
  UInt8 useCatalog = 0;

  bool IgnoresCase() const { return (flags & kQXSpecIgnoreCase) != 0; }
  bool IsForwards() const { return (flags & kQXSpecForwards) != 0; }
};
