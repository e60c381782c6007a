#include "platform/toolbox/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The master pointer is the first member so that a Handle is the address of
// the record itself.
struct HandleRecord {
  Ptr block;
  Size size;
  uint32_t magic;
  SInt8 state;
};

constexpr uint32_t kHandleMagic = 0x48646C65;  // 'Hdle'
constexpr uint32_t kDeadMagic = 0x44656164;    // 'Dead'

// Pointer blocks carry their size in a header in front of the data.
struct PtrHeader {
  Size size;
  uint64_t magic;
};
constexpr uint64_t kPtrMagic = 0x50747242;  // 'PtrB'

thread_local OSErr gMemError = noErr;
thread_local long gFailCountdown = 0;
long gLiveHandles = 0;
long gLivePtrs = 0;

bool InjectedFailure() {
  if (gFailCountdown <= 0) return false;
  return --gFailCountdown == 0;
}

HandleRecord* Record(Handle h) {
  if (h == nullptr) return nullptr;
  HandleRecord* r = reinterpret_cast<HandleRecord*>(h);
  return r->magic == kHandleMagic ? r : nullptr;
}

PtrHeader* Header(Ptr p) {
  if (p == nullptr) return nullptr;
  PtrHeader* hdr = reinterpret_cast<PtrHeader*>(p) - 1;
  return hdr->magic == kPtrMagic ? hdr : nullptr;
}

Ptr AllocBlock(Size n, bool clear) {
  if (n < 0 || InjectedFailure()) return nullptr;
  void* b = clear ? std::calloc(1, n ? size_t(n) : 1) : std::malloc(n ? size_t(n) : 1);
  return static_cast<Ptr>(b);
}

}  // namespace

OSErr MemError() { return gMemError; }

void AllocateMasterPointers(SInt32) { gMemError = noErr; }

void SetMemoryFailureCountdown(long n) { gFailCountdown = n; }
bool InjectedHeapFailure() { return InjectedFailure(); }
long LiveHandleCount() { return gLiveHandles; }
long LivePtrCount() { return gLivePtrs; }

static Handle MakeHandle(Size n, bool clear) {
  if (n < 0) {
    gMemError = memSCErr;
    return nullptr;
  }
  HandleRecord* r = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
  Ptr b = r ? AllocBlock(n, clear) : nullptr;
  if (r == nullptr || b == nullptr) {
    std::free(r);
    std::free(b);
    gMemError = memFullErr;
    return nullptr;
  }
  r->block = b;
  r->size = n;
  r->magic = kHandleMagic;
  r->state = 0;
  ++gLiveHandles;
  gMemError = noErr;
  return &r->block;
}

Handle NewHandle(Size byteCount) { return MakeHandle(byteCount, false); }
Handle NewHandleClear(Size byteCount) { return MakeHandle(byteCount, true); }

Handle NewEmptyHandle() {
  HandleRecord* r = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
  if (r == nullptr) {
    gMemError = memFullErr;
    return nullptr;
  }
  r->block = nullptr;
  r->size = 0;
  r->magic = kHandleMagic;
  r->state = 0;
  ++gLiveHandles;
  gMemError = noErr;
  return &r->block;
}

bool IsValidHandle(Handle h) { return Record(h) != nullptr; }

void DisposeHandle(Handle h) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = h == nullptr ? nilHandleErr : memWZErr;
    return;
  }
  std::free(r->block);
  r->block = nullptr;
  r->magic = kDeadMagic;
  std::free(r);
  --gLiveHandles;
  gMemError = noErr;
}

Size GetHandleSize(Handle h) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = h == nullptr ? nilHandleErr : memWZErr;
    return 0;
  }
  gMemError = noErr;
  return r->block ? r->size : 0;
}

void SetHandleSize(Handle h, Size newSize) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = h == nullptr ? nilHandleErr : memWZErr;
    return;
  }
  if (newSize < 0) {
    gMemError = memSCErr;
    return;
  }
  if (r->block == nullptr) {
    // An empty (purged) handle cannot be resized; ReallocateHandle refills it.
    gMemError = nilHandleErr;
    return;
  }
  if (newSize <= r->size) {
    r->size = newSize;  // shrink in place: the block never moves
    gMemError = noErr;
    return;
  }
  if (r->state & (1 << kHandleLockedBit)) {
    gMemError = memLockedErr;  // a locked block cannot move to grow
    return;
  }
  if (InjectedFailure()) {
    gMemError = memFullErr;
    return;
  }
  void* nb = std::realloc(r->block, size_t(newSize));
  if (nb == nullptr) {
    gMemError = memFullErr;
    return;
  }
  r->block = static_cast<Ptr>(nb);
  r->size = newSize;
  gMemError = noErr;
}

void EmptyHandle(Handle h) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  std::free(r->block);
  r->block = nullptr;
  r->size = 0;
  gMemError = noErr;
}

void ReallocateHandle(Handle h, Size byteCount) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  Ptr b = AllocBlock(byteCount, false);
  if (b == nullptr) {
    gMemError = memFullErr;
    return;
  }
  std::free(r->block);
  r->block = b;
  r->size = byteCount;
  gMemError = noErr;
}

static void ChangeState(Handle h, SInt8 set, SInt8 clear) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  r->state = SInt8((r->state | set) & ~clear);
  gMemError = noErr;
}

void HLock(Handle h) { ChangeState(h, SInt8(1 << kHandleLockedBit), 0); }
void HLockHi(Handle h) { HLock(h); }
void HUnlock(Handle h) { ChangeState(h, 0, SInt8(1 << kHandleLockedBit)); }
void HPurge(Handle h) { ChangeState(h, SInt8(1 << kHandlePurgeableBit), 0); }
void HNoPurge(Handle h) { ChangeState(h, 0, SInt8(1 << kHandlePurgeableBit)); }
void MoveHHi(Handle h) { ChangeState(h, 0, 0); }
void SetHandleResourceFlag(Handle h, bool isResource) {
  if (isResource)
    ChangeState(h, SInt8(1 << kHandleIsResourceBit), 0);
  else
    ChangeState(h, 0, SInt8(1 << kHandleIsResourceBit));
}

SInt8 HGetState(Handle h) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return r->state;
}

void HSetState(Handle h, SInt8 flags) {
  HandleRecord* r = Record(h);
  if (r == nullptr) {
    gMemError = nilHandleErr;
    return;
  }
  r->state = flags;
  gMemError = noErr;
}

OSErr HandToHand(Handle* theHndl) {
  if (theHndl == nullptr || Record(*theHndl) == nullptr) return gMemError = nilHandleErr;
  Handle src = *theHndl;
  Size n = GetHandleSize(src);
  Handle copy = NewHandle(n);
  if (copy == nullptr) return gMemError;
  if (n) std::memcpy(*copy, *src, size_t(n));
  *theHndl = copy;
  return gMemError = noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size) {
  if (dstHndl == nullptr || size < 0) return gMemError = paramErr;
  Handle h = NewHandle(size);
  if (h == nullptr) {
    *dstHndl = nullptr;
    return gMemError;
  }
  if (size) std::memcpy(*h, srcPtr, size_t(size));
  *dstHndl = h;
  return gMemError = noErr;
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size) {
  if (Record(dstHndl) == nullptr || size < 0) return gMemError = nilHandleErr;
  if (*dstHndl == nullptr) {
    ReallocateHandle(dstHndl, size);
  } else {
    SetHandleSize(dstHndl, size);
  }
  if (gMemError) return gMemError;
  if (size) std::memmove(*dstHndl, srcPtr, size_t(size));
  return gMemError = noErr;
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, long size) {
  if (Record(hand2) == nullptr || size < 0) return gMemError = nilHandleErr;
  Size old = GetHandleSize(hand2);
  SetHandleSize(hand2, old + size);
  if (gMemError) return gMemError;
  if (size) std::memmove(*hand2 + old, ptr1, size_t(size));
  return gMemError = noErr;
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
  if (Record(hand1) == nullptr) return gMemError = nilHandleErr;
  Size n = GetHandleSize(hand1);
  if (hand1 == hand2) {
    Size old = n;
    SetHandleSize(hand2, old * 2);
    if (gMemError) return gMemError;
    if (old) std::memcpy(*hand2 + old, *hand2, size_t(old));
    return gMemError = noErr;
  }
  return PtrAndHand(n ? *hand1 : "", hand2, n);
}

long Munger(Handle h, long offset, const void* ptr1, long len1, const void* ptr2, long len2) {
  // Only the forms the suite needs: replace len1 bytes at offset by ptr2/len2
  // (ptr1 null), or find ptr1 from offset and replace it.
  if (Record(h) == nullptr || offset < 0) return -1;
  Size size = GetHandleSize(h);
  if (offset > size) return -1;
  if (ptr1 != nullptr) {
    if (len1 <= 0) return -1;
    long found = -1;
    for (long i = offset; i + len1 <= size; ++i) {
      if (std::memcmp(*h + i, ptr1, size_t(len1)) == 0) {
        found = i;
        break;
      }
    }
    if (found < 0) return -1;
    offset = found;
  } else if (len1 < 0 || offset + len1 > size) {
    len1 = size - offset;
  }
  if (ptr2 == nullptr) return offset;  // a search only
  long delta = len2 - len1;
  if (delta > 0) {
    SetHandleSize(h, size + delta);
    if (gMemError) return -1;
  }
  std::memmove(*h + offset + len2, *h + offset + len1, size_t(size - offset - len1));
  if (len2) std::memmove(*h + offset, ptr2, size_t(len2));
  if (delta < 0) SetHandleSize(h, size + delta);
  return offset + len2;
}

Ptr NewPtr(Size byteCount) {
  if (byteCount < 0 || InjectedFailure()) {
    gMemError = byteCount < 0 ? memSCErr : memFullErr;
    return nullptr;
  }
  PtrHeader* hdr = static_cast<PtrHeader*>(std::malloc(sizeof(PtrHeader) + size_t(byteCount)));
  if (hdr == nullptr) {
    gMemError = memFullErr;
    return nullptr;
  }
  hdr->size = byteCount;
  hdr->magic = kPtrMagic;
  ++gLivePtrs;
  gMemError = noErr;
  return reinterpret_cast<Ptr>(hdr + 1);
}

Ptr NewPtrClear(Size byteCount) {
  Ptr p = NewPtr(byteCount);
  if (p) std::memset(p, 0, size_t(byteCount));
  return p;
}

void DisposePtr(Ptr p) {
  PtrHeader* hdr = Header(p);
  if (hdr == nullptr) {
    gMemError = p == nullptr ? noErr : memWZErr;
    return;
  }
  hdr->magic = 0;
  std::free(hdr);
  --gLivePtrs;
  gMemError = noErr;
}

Size GetPtrSize(Ptr p) {
  PtrHeader* hdr = Header(p);
  if (hdr == nullptr) {
    gMemError = memWZErr;
    return 0;
  }
  gMemError = noErr;
  return hdr->size;
}

void SetPtrSize(Ptr p, Size newSize) {
  PtrHeader* hdr = Header(p);
  if (hdr == nullptr || newSize < 0) {
    gMemError = memWZErr;
    return;
  }
  if (newSize > hdr->size) {
    gMemError = memFullErr;  // a pointer block never moves
    return;
  }
  hdr->size = newSize;
  gMemError = noErr;
}

void BlockMove(const void* src, void* dst, Size byteCount) {
  if (byteCount > 0) std::memmove(dst, src, size_t(byteCount));
}
void BlockMoveData(const void* src, void* dst, Size byteCount) { BlockMove(src, dst, byteCount); }
void BlockZero(void* dst, Size byteCount) {
  if (byteCount > 0) std::memset(dst, 0, size_t(byteCount));
}

namespace {

std::atomic<SInt64> gTempFreeMemOverride{-1};

Size ClampToSigned32(SInt64 bytes) {
  if (bytes < 0) return 0;
  return bytes > 0x7FFFFFFF ? Size(0x7FFFFFFF) : Size(bytes);
}

}  // namespace

SInt64 ParseMemAvailable(const char* meminfo) {
  static const char kKey[] = "MemAvailable:";
  for (const char* line = meminfo; line != nullptr && *line != 0;) {
    if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
      const char* p = line + sizeof kKey - 1;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p < '0' || *p > '9') return -1;
      SInt64 kilobytes = 0;
      for (; *p >= '0' && *p <= '9'; ++p) {
        if (kilobytes > (INT64_MAX - 9) / 10) return -1;
        kilobytes = kilobytes * 10 + (*p - '0');
      }
      while (*p == ' ' || *p == '\t') ++p;
      // The kernel counts in kB; any other unit is not a figure we know.
      if (std::strncmp(p, "kB", 2) != 0) return -1;
      return kilobytes > INT64_MAX / 1024 ? INT64_MAX : kilobytes * 1024;
    }
    line = std::strchr(line, '\n');
    if (line != nullptr) ++line;
  }
  return -1;
}

Size TempFreeMem() {
  const SInt64 forced = gTempFreeMemOverride.load();
  if (forced >= 0) return ClampToSigned32(forced);
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return 0;
  char text[8192];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = 0;
  return ClampToSigned32(ParseMemAvailable(text));
}

Size FreeMem() { return TempFreeMem(); }

void SetTempFreeMemOverride(SInt64 bytes) { gTempFreeMemOverride.store(bytes < 0 ? -1 : bytes); }
