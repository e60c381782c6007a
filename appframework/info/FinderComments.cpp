/*
 * Answers each Finder comment call without touching a disk: no desktop file opens, and reads give
 * an empty string with kFinderCommentUnavailable.
 */
#include "appframework/info/FinderComments.h"

SInt16 OpenDesktopFile(FSVolumeRefNum, Boolean& reopenedOut) {
  reopenedOut = false;
  return -1;
}

void CloseDesktopFile(SInt16, FSVolumeRefNum, Boolean) {}

OSErr GetFinderComment(const FSSpec&, Str255 commentOut) {
  commentOut[0] = 0;
  return kFinderCommentUnavailable;
}

OSErr SetFinderComment(const FSSpec&, ConstStr255Param) { return kFinderCommentUnavailable; }
