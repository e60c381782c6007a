// Copying and comparing bytes between two stores, and writing with a read
// back, in 1024-byte pieces. The buffered forms put a sequentially buffered
// store over each side first.
#pragma once

#include "storage/io/ZIO.h"

// Read verify compare failed: the stores (or the data read back) differ.
constexpr OSErr kIOErrCompareFailed = -68;

// Copies `length` bytes from the source at `sourceStart` to the destination
// at `destinationStart`, then flushes the destination.
OSErr CopyIO(ZIO* source, UInt64 sourceStart, ZIO* destination, UInt64 destinationStart,
             UInt64 length);
OSErr CopyIOBuffered(ZIO* source, UInt64 sourceStart, ZIO* destination, UInt64 destinationStart,
                     UInt64 length, UInt32 bufferSize);
// Gives the destination the source's length and copies every byte.
OSErr CopyWholeIO(ZIO* source, ZIO* destination);
OSErr CopyWholeIOBuffered(ZIO* source, ZIO* destination, UInt32 bufferSize);
// Compares `length` bytes of both stores from `start`. A length of 0 means
// to the end: the stores must then have the same length (else eofErr), and
// the bytes from `start` to that end are compared.
OSErr CompareIO(ZIO* a, ZIO* b, UInt64 start, UInt64 length);
OSErr CompareIOBuffered(ZIO* a, ZIO* b, UInt64 start, UInt64 length, UInt32 bufferSize);
// Writes the data at the store's position, flushes, and reads it back in
// pieces of the scratch buffer (1024 bytes of its own without one).
OSErr WriteAndVerify(ZIO* store, const void* data, UInt32 length, void* scratch,
                     UInt32 scratchSize);
