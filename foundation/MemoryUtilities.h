// Memory blocks, Memory Manager helpers, working buffers and checksums.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

// Stores the byte into every byte of the block; nothing when the address is null.
void FillMemory(void* address, size_t length, UInt8 value);
void ClearMemory(void* address, size_t length);
// True when both blocks hold the same bytes; a length of 0 is equal.
bool EqualMemory(const void* a, const void* b, size_t length);

// The Memory Manager's last error, or memFullErr when it reports none: call it
// right after an allocation failed so that the failure never reads as success.
OSErr MemErrorOrFull();

// SetHandleSize that also checks the size it got (memFullErr when it differs).
OSErr ResizeHandle(Handle h, Size newSize);
// Inserts length bytes of data at offset (offset == size appends); -1 when the
// offset lies past the end of the handle.
OSErr InsertIntoHandle(Handle h, size_t offset, const void* data, size_t length);
// Removes length bytes at offset, copying them to `removed` when given.
// nilHandleErr for an empty handle; memSCErr when the range does not lie
// within the handle.
OSErr RemoveFromHandle(Handle h, size_t offset, void* removed, size_t length);

// Upper bound of the wipers' working buffer, from the machine's RAM: 4 MB when
// unknown, RAM / 16 below 256 MB, else 16 MB. Computed once per process.
UInt32 GetMaxBufferSize();
// Tests only: forget the cached limit so that the next call asks Gestalt again.
void ForgetMaxBufferSize();

// Allocates up to `wanted` bytes (rounded down to a multiple of `unit` when
// unit > 1), quartering the request after each failure down to `minimum`.
// Stores the size obtained in *obtained and returns the block, or returns
// null (leaving *obtained alone) when even the minimum cannot be had. The
// block comes from the process heap: release it with free().
void* AllocateBuffer(size_t wanted, size_t* obtained, size_t unit, size_t minimum);

// CRC-16 with polynomial 0x1021, most significant bit first, no reflection
// and no final XOR (the XMODEM CRC when the initial value is 0).
UInt16 UpdateCrc16(const void* data, size_t length, UInt16 initial);
UInt16 Crc16(const void* data, size_t length);
// The initial byte XORed with every byte of the block.
UInt8 UpdateXorChecksum(const void* data, size_t length, UInt8 initial);
UInt8 XorChecksum(const void* data, size_t length);
