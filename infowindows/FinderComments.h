// Finder comments kept in a volume's desktop file: 'FCMT' resources (a
// length-prefixed string each) whose IDs are the items' comment IDs from
// their extended Finder information.
//
// Errors: 50 when the desktop file cannot be opened or the item is not found
// (or a write fails), -5012 when the item's comment resource is missing.
#pragma once

#include "platform/files/FilesTypes.h"

// The desktop file's name (string list 25286, item 1) and the comments' type.
constexpr SInt16 kDesktopFileNameListID = 25286;
constexpr ResType kFinderCommentType = FourCC("FCMT");
// What the reopen step creates, in the volume's root, and deletes again.
constexpr const char* kDesktopTempFileName = "Halvik Utilities Temp";

constexpr OSErr kFinderCommentUnavailable = 50;
constexpr OSErr kFinderCommentMissing = -5012;

// Opens the desktop file of the volume with resource loading off: read-only
// on a locked volume, else read-write (through the temporary-file step when
// the plain open fails). `reopenedOut` says whether that step ran; pass it
// to CloseDesktopFile. A negative or zero answer is failure (-1).
SInt16 OpenDesktopFile(FSVolumeRefNum vRefNum, Boolean& reopenedOut);
void CloseDesktopFile(SInt16 refNum, FSVolumeRefNum vRefNum, Boolean reopened);

// The comment of the item (at most 255 bytes).
OSErr GetFinderComment(const FSSpec& spec, Str255 commentOut);
// Writes the comment, giving the item a new comment ID when it has none.
OSErr SetFinderComment(const FSSpec& spec, ConstStr255Param comment);
