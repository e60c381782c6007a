// Creating or opening a B-tree file named by an FSSpec: a new file gets
// its first nodes and a fresh header node, an existing one is checked (or
// given a fresh header when asked), and a tree kept in the file is opened.
#pragma once

#include "platform/files/Files.h"

class ZBTreeRecord;
class ZIOBTree;

// A key choice that follows the descriptor (false without one).
enum : UInt8 { kBTreeKeyChoiceFromDescriptor = 19 };

// `openFlags` are POSIX open flags in Darwin's values (2 = read and write).
// Node sizes are clamped to 512..32768 and rounded down to a multiple of
// 512; a size that is not a power of two is then refused by the tree
// (23002). Errors: 23002 when an existing file's node size differs, 23022
// when its key attributes differ from the choices, 23001 for an existing
// file of more than 65,535 nodes, memory, File Manager and POSIX errors.
// *outCreated (may be null) tells whether the file was created, also on
// failure; a created file stays when a later step fails.
OSErr CreateBTreeFile(ZIOBTree** outTree, ZBTreeRecord* descriptor, const FSSpec& spec, OSType creator,
                      OSType fileType, UInt8 openFlags, UInt8* outCreated, UInt16 growthIncrement,
                      bool initialise, UInt16 nodeSize, UInt8 bigKeysChoice, UInt8 variableIndexKeysChoice,
                      bool skipCheck);
