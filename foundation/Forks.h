// Forks: opening them by FSSpec or FSRef, transfers at an offset that leave
// the fork's mark where it was, and questions about open forks.
// The names of the data and resource forks are fetched once per process.
#pragma once

#include "platform/files/Files.h"

// Fetches the two fork names once; the first error.
OSErr EnsureForkNames();
// Opens the data fork (resourceFork false) or the resource fork.
OSErr OpenForkOfFSSpec(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork);
// Open through the item's FSSpec; when none can be made, its error and nothing is opened.
OSErr OpenDataForkOfFSRef(const FSRef* ref, SInt8 permission, FSIORefNum* refNum);
OSErr OpenResourceForkOfFSRef(const FSRef* ref, SInt8 permission, FSIORefNum* refNum);

// Reads (writes) *count bytes (none: 0) at `offset` from the fork's start
// and puts the fork's mark back where it was, also when the transfer fails
// or ends short; *count becomes the bytes moved. Without a buffer only the
// mark is read and set back. The first error: of reading the mark, of the
// transfer, of setting the mark back.
OSErr ReadForkKeepingPosition(FSIORefNum refNum, UInt32* count, void* buffer, SInt64 offset);
OSErr WriteForkKeepingPosition(FSIORefNum refNum, UInt32* count, const void* buffer, SInt64 offset);

// The same with a 32-bit count and offset, bypassing the File Manager's
// cache; *count (none: paramErr) becomes the bytes moved. Errors in order:
// of reading the fork's size, posErr for a negative offset, eofErr for one
// past the end (nothing moved), paramErr for a negative count or a count
// without a buffer, then as above.
OSErr ReadForkAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset);
OSErr WriteForkAt(FSIORefNum refNum, SInt32* count, const void* buffer, SInt32 offset);

// Opens the data fork read-only, reads `count` bytes from its start into the
// buffer (when one is given) and closes it; the error of the open or the read.
OSErr ReadDataForkStart(const FSSpec* spec, void* buffer, UInt32 count);

// 0 for a data fork, 255 for a resource fork; other forks leave it alone.
OSErr GetForkKind(FSIORefNum refNum, UInt8* kind);
// The item of an open fork.
OSErr GetForkFSRef(FSIORefNum refNum, FSRef* ref);
OSErr GetForkFSSpec(FSIORefNum refNum, FSSpec* spec);
OSErr GetForkFSRefOnVolume(FSIORefNum refNum, FSVolumeRefNum volume, FSRef* ref);
OSErr GetForkFSSpecOnVolume(FSIORefNum refNum, FSVolumeRefNum volume, FSSpec* spec);

// Whether the fork is a resource fork (file control block flag 0x0200);
// false also when the control block cannot be read, whose error is returned.
OSErr IsResourceForkRefNum(FSIORefNum refNum, Boolean* isResourceFork);
// True when the control block cannot be read or its write flag (0x0100) is clear.
Boolean IsForkReadOnly(FSIORefNum refNum);
