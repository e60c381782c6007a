// The preview description file ("image.qelplugin") and the sector socket's
// records. The recovery engine writes the file and serves the sectors; the
// preview plug-in, the disk-image loader and the privileged helper read it.
// Header-only: the plug-in links no library of the suite. Big-endian, read
// and written field by field.
//
// File: a 72-byte header, then extent count entries of 16 bytes (first
// 512-byte sector u64, sector count u64). A new file is 76 bytes: the header
// and 4 zero bytes, which the first extent overwrites.
// Socket: the client sends the sector as u32 high word then u32 low word
// and reads back exactly 512 bytes. A run of sectors is asked in one round
// trip: the high word with its top bit set (no sector number has it: 2^63
// sectors lie past any 64-bit byte offset), the low word, then a u32 count
// from 1 to kSectorRunMaxSectors (12 bytes); the reply is count x 512 bytes
// at once. A run request with any other count ends the connection.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

constexpr UInt32 kPreviewImageMagic = 0x4A4D7076;  // 'JMpv'
constexpr size_t kPreviewImageHeaderSize = 72;
constexpr size_t kPreviewImageCreatedSize = 76;
constexpr size_t kPreviewImageExtentSize = 16;
constexpr size_t kPreviewDevicePathSize = 20;
constexpr size_t kPreviewSocketPathSize = 32;
constexpr size_t kSectorRequestSize = 8;
constexpr size_t kSectorReplySize = 512;
constexpr size_t kSectorRunRequestSize = 12;
constexpr UInt32 kSectorRunFlag = 0x80000000u;
// The largest run a request may ask: both sides' reply buffer (128 KiB).
constexpr UInt32 kSectorRunMaxSectors = 256;
constexpr UInt32 kPreviewSectorSize = 512;
constexpr UInt32 kPreviewMinBlockSize = 512;
constexpr UInt32 kPreviewMaxBlockSize = 65536;

enum : UInt32 {
  kPIHMagic = 0,        // 'JMpv'
  kPIHDevicePath = 4,   // 20 bytes, "/dev/" and the raw name, zero-terminated
  kPIHBlockSize = 24,   // 32-bit: the device's preferred block size
  kPIHSocketPath = 28,  // 32 bytes, zero-terminated
  kPIHDeviceSize = 60,  // 64-bit: bytes of the device
  kPIHExtentCount = 68, // 32-bit
  kPIHExtents = 72,
};

struct PreviewImageExtent {
  UInt64 firstSector = 0;
  UInt64 sectorCount = 0;
};

// The header as held in memory. Path fields keep their raw bytes; they are
// terminated only when PreviewImageHeaderProblem says so.
struct PreviewImageHeader {
  UInt32 magic = 0;
  char devicePath[kPreviewDevicePathSize] = {};
  UInt32 blockSize = 0;
  char socketPath[kPreviewSocketPathSize] = {};
  UInt64 deviceSize = 0;
  UInt32 extentCount = 0;
};

inline void PutPreviewImageHeader(const PreviewImageHeader& h, UInt8 out[kPreviewImageHeaderSize]) {
  std::memset(out, 0, kPreviewImageHeaderSize);
  PutBE32(out + kPIHMagic, h.magic);
  std::memcpy(out + kPIHDevicePath, h.devicePath, kPreviewDevicePathSize);
  PutBE32(out + kPIHBlockSize, h.blockSize);
  std::memcpy(out + kPIHSocketPath, h.socketPath, kPreviewSocketPathSize);
  PutBE64(out + kPIHDeviceSize, h.deviceSize);
  PutBE32(out + kPIHExtentCount, h.extentCount);
}

inline PreviewImageHeader GetPreviewImageHeader(const UInt8 in[kPreviewImageHeaderSize]) {
  PreviewImageHeader h;
  h.magic = GetBE32(in + kPIHMagic);
  std::memcpy(h.devicePath, in + kPIHDevicePath, kPreviewDevicePathSize);
  h.blockSize = GetBE32(in + kPIHBlockSize);
  std::memcpy(h.socketPath, in + kPIHSocketPath, kPreviewSocketPathSize);
  h.deviceSize = GetBE64(in + kPIHDeviceSize);
  h.extentCount = GetBE32(in + kPIHExtentCount);
  return h;
}

inline void PutPreviewImageExtent(const PreviewImageExtent& e, UInt8 out[kPreviewImageExtentSize]) {
  PutBE64(out, e.firstSector);
  PutBE64(out + 8, e.sectorCount);
}

inline PreviewImageExtent GetPreviewImageExtent(const UInt8 in[kPreviewImageExtentSize]) {
  return PreviewImageExtent{GetBE64(in), GetBE64(in + 8)};
}

inline void PutSectorRequest(UInt64 sector, UInt8 out[kSectorRequestSize]) {
  PutBE32(out, UInt32(sector >> 32));
  PutBE32(out + 4, UInt32(sector));
}

// The first sector of a request of either form.
inline UInt64 GetSectorRequest(const UInt8 in[kSectorRequestSize]) {
  return (UInt64(GetBE32(in) & ~kSectorRunFlag) << 32) | GetBE32(in + 4);
}

inline void PutSectorRunRequest(UInt64 first, UInt32 count, UInt8 out[kSectorRunRequestSize]) {
  PutSectorRequest(first, out);
  PutBE32(out, GetBE32(out) | kSectorRunFlag);
  PutBE32(out + 8, count);
}

// Whether the first 8 bytes of a request begin a run request.
inline bool IsSectorRunRequest(const UInt8 in[kSectorRequestSize]) { return (GetBE32(in) & kSectorRunFlag) != 0; }

inline UInt32 GetSectorRunCount(const UInt8 in[kSectorRunRequestSize]) { return GetBE32(in + 8); }

inline bool PreviewFieldTerminated(const char* field, size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}

// Why a description file cannot be trusted, or null when its header can:
// the magic, both paths terminated inside their fields, and an extent
// table that lies within a file of fileLength bytes (the count is checked
// by division, so N x 16 cannot wrap). The block size and the device path's
// meaning are the reader's to check.
inline const char* PreviewImageHeaderProblem(const PreviewImageHeader& h, UInt64 fileLength) {
  if (h.magic != kPreviewImageMagic) return "image header signature not valid";
  if (!PreviewFieldTerminated(h.devicePath, kPreviewDevicePathSize)) return "device path not terminated";
  if (!PreviewFieldTerminated(h.socketPath, kPreviewSocketPathSize)) return "socket path not terminated";
  if (fileLength < kPreviewImageHeaderSize) return "file shorter than its header";
  if (h.extentCount > (fileLength - kPreviewImageHeaderSize) / kPreviewImageExtentSize)
    return "extent count larger than the file";
  return nullptr;
}

// A block size the readers accept: a power of two from 512 to 64 KiB.
inline bool PreviewBlockSizeValid(UInt32 blockSize) {
  return blockSize >= kPreviewMinBlockSize && blockSize <= kPreviewMaxBlockSize &&
         (blockSize & (blockSize - 1)) == 0;
}
