// What the file and application info windows show of an item's resource
// fork, and the one thing they write there (an application's preferred
// memory size). The fork is outside input: short or damaged resources give
// the defaults below, never a read past their data.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

struct FileResourceFacts {
  // The long version string of 'vers' 1 (the string after the short one).
  bool hasLongVersion = false;
  Str255 longVersion = {};
  // 'SIZE' -1: preferred size (bytes 2-5) and minimum size (bytes 6-9).
  bool hasMemorySizes = false;
  UInt32 preferredSize = 0;
  UInt32 minimumSize = 0;
  // The preferred size of 'SIZE' 0, else 1, else -1: what the window edits.
  bool hasEditableSize = false;
  UInt32 editableSize = 0;
  // 'CODE' 1 exists.
  bool hasCode68K = false;
  // The first fragment's architecture in 'cfrg' 0 (32 bits at byte 32).
  bool firstFragment68K = false;
  bool firstFragmentPPC = false;
};

constexpr ResType kVersionResType = FourCC("vers");
constexpr ResType kSizeResType = FourCC("SIZE");
constexpr ResType kCodeResType = FourCC("CODE");
constexpr ResType kFragmentResType = FourCC("cfrg");
// A 'SIZE' resource holds flags, the preferred and the minimum size.
constexpr long kSizeResourceLength = 10;
// The first fragment's architecture field ends here.
constexpr long kFragmentArchitectureEnd = 36;

// The facts of the current resource file (Get1 calls only).
void ReadFileResourceFacts(FileResourceFacts* facts);
// The facts of an item's resource fork, opened read-only with resource
// loading off while it opens. A fork that is missing, empty or damaged
// gives the defaults. The current resource file is kept.
void LoadFileResourceFacts(const FSSpec& spec, FileResourceFacts* facts);

// The largest preferred size in KB that keeps the size, in bytes, a
// positive 32-bit number.
constexpr UInt32 kMaxPreferredSizeKB = 2097151;
// A KB count typed by the user: digits only (spaces around them allowed),
// 1 to kMaxPreferredSizeKB. False for anything else.
Boolean ParsePreferredSizeKB(ConstStr255Param text, UInt32* kb);

// Writes `bytes` as the preferred size of 'SIZE' 0 and 1 of the current
// resource file, each made as a copy of 'SIZE' -1 when it is missing (or too
// short to hold the sizes). resNotFound, writing nothing, when there is no
// whole 'SIZE' -1; else the Resource Manager's first error.
OSErr WritePreferredMemorySize(UInt32 bytes);
// The same on an item's resource fork, opened read-write (resource loading
// off while it opens) and closed again; the current resource file is kept.
OSErr SavePreferredMemorySize(const FSSpec& spec, UInt32 bytes);
