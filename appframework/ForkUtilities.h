// The application framework's fork utilities: transfers at an offset that
// leave the fork's mark where it was, and questions about an open fork.
#pragma once

#include "platform/files/Files.h"

// Reads (writes) *count bytes at `offset` from the fork's start, bypassing
// the File Manager's cache, and puts the mark back where it was whatever
// happened. *count becomes the bytes moved. The error of getting the mark
// comes back at once; otherwise the error of moving to the offset, else of
// the transfer, else of moving back.
OSErr ReadForkAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset);
OSErr WriteForkAt(FSIORefNum refNum, SInt32* count, const void* buffer, SInt32 offset);

// Whether the fork is a resource fork (file control block flag 0x0200);
// false also when the control block cannot be read, whose error is returned.
OSErr IsResourceForkRefNum(FSIORefNum refNum, Boolean* isResourceFork);

// True when the control block cannot be read or its write flag (0x0100) is clear.
Boolean IsForkReadOnly(FSIORefNum refNum);
