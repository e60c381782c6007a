// Whole transfers through a byte store: a store may move fewer bytes than
// asked in one call, and the snapshot files need to know whether a header
// or a run went through completely.
#pragma once

#include "storage/io/ZIO.h"

// Reads until `count` bytes arrived or the store ends. eofErr when it ended
// first (*outCount says how far it got), else the store's error or 0.
OSErr KwReadFully(ZIO* io, void* buffer, UInt32 count, UInt32* outCount = nullptr);
// The same at a byte position.
OSErr KwReadFullyAt(ZIO* io, UInt64 position, void* buffer, UInt32 count, UInt32* outCount = nullptr);
// Writes all of `count` bytes at the position; ioErr when the store stops
// taking bytes without saying why.
OSErr KwWriteFully(ZIO* io, const void* buffer, UInt32 count);
