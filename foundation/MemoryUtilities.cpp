#include "foundation/MemoryUtilities.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"

// The C library's fill and compare are already vectorised: results are the
// byte-wise definitions whatever path they take.
void FillMemory(void* address, size_t length, UInt8 value) {
  if (address == nullptr || length == 0) return;
  std::memset(address, value, length);
}

void ClearMemory(void* address, size_t length) { FillMemory(address, length, 0); }

bool EqualMemory(const void* a, const void* b, size_t length) {
  if (length == 0 || a == b) return true;
  return std::memcmp(a, b, length) == 0;
}

OSErr MemErrorOrFull() {
  OSErr err = MemError();
  return err != noErr ? err : OSErr(memFullErr);
}

OSErr ResizeHandle(Handle h, Size newSize) {
  SetHandleSize(h, newSize);
  OSErr err = MemError();
  if (err != noErr) return err;
  if (GetHandleSize(h) != newSize) return memFullErr;
  return noErr;
}

OSErr InsertIntoHandle(Handle h, size_t offset, const void* data, size_t length) {
  Size size = GetHandleSize(h);
  if (offset > size_t(size)) return -1;
  if (length == 0) return noErr;
  if (length > size_t(LONG_MAX - size)) return memFullErr;
  OSErr err = ResizeHandle(h, size + Size(length));
  if (err != noErr) return err;
  std::memmove(*h + offset + length, *h + offset, size_t(size) - offset);
  std::memcpy(*h + offset, data, length);
  return noErr;
}

OSErr RemoveFromHandle(Handle h, size_t offset, void* removed, size_t length) {
  if (h == nullptr || *h == nullptr) return nilHandleErr;
  if (length == 0) return noErr;
  size_t size = size_t(GetHandleSize(h));
  if (offset >= size) return memSCErr;
  // An over-long range would read and move bytes past the block.
  if (length > size - offset) return memSCErr;
  if (removed != nullptr) std::memcpy(removed, *h + offset, length);
  std::memmove(*h + offset, *h + offset + length, size - offset - length);
  SetHandleSize(h, Size(size - length));
  return MemError();
}

namespace {
UInt32 gMaxBufferSize = 0;

constexpr UInt32 kDefaultBufferLimit = 4 * 1024 * 1024;
constexpr UInt32 kLargeBufferLimit = 16 * 1024 * 1024;
constexpr unsigned long kSmallMachineRam = 256ul * 1024 * 1024;
}  // namespace

UInt32 GetMaxBufferSize() {
  if (gMaxBufferSize != 0) return gMaxBufferSize;
  long ram = 0;
  if (Gestalt('ram ', &ram) != noErr)
    gMaxBufferSize = kDefaultBufferLimit;
  else if ((unsigned long)ram < kSmallMachineRam)
    gMaxBufferSize = UInt32((unsigned long)ram / 16);
  else
    gMaxBufferSize = kLargeBufferLimit;
  return gMaxBufferSize;
}

void ForgetMaxBufferSize() { gMaxBufferSize = 0; }

void* AllocateBuffer(size_t wanted, size_t* obtained, size_t unit, size_t minimum) {
  if (unit > 1 && minimum < unit) minimum = unit;
  if (minimum < 4) minimum = 4;
  size_t w = wanted;
  if (unit > 1) w = w <= unit ? unit : w - w % unit;
  for (;;) {
    void* block = InjectedHeapFailure() ? nullptr : std::malloc(w ? w : 1);
    if (block != nullptr) {
      if (obtained != nullptr) *obtained = w;
      return block;
    }
    if (w <= minimum) return nullptr;
    w /= 4;
    if (unit > 1) w -= w % unit;
    if (w < minimum) w = minimum;
  }
}

UInt16 UpdateCrc16(const void* data, size_t length, UInt16 initial) {
  const UInt8* p = static_cast<const UInt8*>(data);
  UInt32 crc = initial;
  for (size_t i = 0; i < length; ++i) {
    crc = (crc ^ (UInt32(p[i]) << 8)) & 0xFFFF;
    for (int bit = 0; bit < 8; ++bit) {
      bool top = (crc & 0x8000) != 0;
      crc = (crc << 1) & 0xFFFF;
      if (top) crc ^= 0x1021;
    }
  }
  return UInt16(crc);
}

UInt16 Crc16(const void* data, size_t length) { return UpdateCrc16(data, length, 0); }

UInt8 UpdateXorChecksum(const void* data, size_t length, UInt8 initial) {
  const UInt8* p = static_cast<const UInt8*>(data);
  UInt8 x = initial;
  while (length > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    x ^= *p++;
    --length;
  }
  uint64_t words = 0;
  for (; length >= 8; length -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    words ^= w;
  }
  for (int shift = 0; shift < 64; shift += 8) x ^= UInt8(words >> shift);
  while (length-- > 0) x ^= *p++;
  return x;
}

UInt8 XorChecksum(const void* data, size_t length) { return UpdateXorChecksum(data, length, 0); }
