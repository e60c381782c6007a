// Memory Manager handles and pointers on the process heap.
//
// A handle points at a master pointer; the master pointer points at the
// block (null for an empty handle). The block may move when it is resized
// unless the handle is locked. MemError answers the result of the last
// Memory Manager call of this thread.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle NewEmptyHandle();
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
void EmptyHandle(Handle h);
void ReallocateHandle(Handle h, Size byteCount);
void HLock(Handle h);
void HLockHi(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void MoveHHi(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size);
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size);
OSErr HandAndHand(Handle hand1, Handle hand2);
OSErr PtrAndHand(const void* ptr1, Handle hand2, long size);
long Munger(Handle h, long offset, const void* ptr1, long len1, const void* ptr2, long len2);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
void SetPtrSize(Ptr p, Size newSize);

void BlockMove(const void* src, void* dst, Size byteCount);
void BlockMoveData(const void* src, void* dst, Size byteCount);
void BlockZero(void* dst, Size byteCount);

OSErr MemError();
// Handles here need no master pointer blocks made ahead: nothing to do but
// report success.
void AllocateMasterPointers(SInt32 blockCount);

// Free temporary memory in bytes: the system's MemAvailable, clamped to
// 0..0x7FFFFFFF (callers compare it as a signed 32-bit count); 0 when it
// cannot be read.
Size TempFreeMem();
// The application heap's free count: the heap is the process's, so the same
// figure (and the same test override) as TempFreeMem.
Size FreeMem();

// HGetState bits.
enum : SInt8 {
  kHandleIsResourceBit = 5,
  kHandlePurgeableBit = 6,
  kHandleLockedBit = 7,
};

// Platform extras.
// Marks a handle as a resource handle (the Resource Manager's business).
void SetHandleResourceFlag(Handle h, bool isResource);
// Whether a pointer is a live handle made by NewHandle (tests and checks).
bool IsValidHandle(Handle h);
// Fault injection for tests: the n-th following allocation or growth (1 = the
// next one) fails with memFullErr; 0 turns it off.
void SetMemoryFailureCountdown(long n);
// The same countdown for blocks taken straight from the process heap (array
// storage, working buffers): true when this allocation is the one that fails.
bool InjectedHeapFailure();
// Makes TempFreeMem answer `bytes` (clamped as above); a negative value
// goes back to the system's figure.
void SetTempFreeMemOverride(SInt64 bytes);
// MemAvailable of a /proc/meminfo text in bytes, -1 when it has none.
SInt64 ParseMemAvailable(const char* meminfo);
// Number of live handles and pointers, for leak checks in tests.
long LiveHandleCount();
long LivePtrCount();
