// The preview disk's reader inside the plug-in: the description file's
// header and extent table, the device named there and the client of the
// recovery program's sector server. Sectors inside an extent come from the
// server, a run of them a request; all others from the device, in whole
// device blocks. The plug-in's interface table is a thin shell over this class.
//
// One instance serves one image and is not called from two threads at once.
// POSIX calls go through the seam and the tick clock is the platform's; the
// host process that loads the plug-in provides both.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "formats/PreviewImageFormat.h"
#include "platform/toolbox/ToolboxTypes.h"

class PreviewImageReader {
 public:
  // Limit of the sector client's wait for a reply, in ticks, and its
  // attempts per request.
  static constexpr UInt32 kReplyTicks = 30;
  static constexpr int kAttempts = 6;
  static constexpr int kServerFailed = -50;
  // More extents than any rebuild makes; a larger table is refused.
  static constexpr UInt32 kMaxExtents = 1u << 20;

  PreviewImageReader() = default;
  ~PreviewImageReader();
  PreviewImageReader(const PreviewImageReader&) = delete;
  PreviewImageReader& operator=(const PreviewImageReader&) = delete;

  // Reads of the description file: 0 or an error, with the bytes read.
  using DescriptionRead = std::function<int(UInt64 offset, UInt32 length, UInt32* got, void* buffer)>;
  // Reads and checks the header (76 bytes at 0) and the extent table (at
  // 72). The table's last byte is read before anything is allocated for it,
  // so a count the file cannot hold is refused (90) whatever its size. A
  // failing header read gives its error with a message made with
  // errorText; a failing table read gives its error alone.
  int LoadDescription(const DescriptionRead& readFile, const char* (*errorText)(int), std::string* message);
  // The header as read from offset 0 of a file that has at least
  // `provenLength` bytes. 0, or 90 with the reason in `message`: bad magic,
  // a path not terminated in its field, a block size that is not a power of
  // two from 512 to 64 KiB, more extents than the file holds or than
  // kMaxExtents.
  int SetHeader(const UInt8 bytes[kPreviewImageHeaderSize], UInt64 provenLength, std::string* message);
  // The extent table as read from offset 72 (extentCount x 16 bytes).
  void SetExtents(const UInt8* bytes, size_t length);
  // Opens the device read-only: 0 or errno (message set).
  int OpenDevice(std::string* message);

  const PreviewImageHeader& Header() const { return fHeader; }
  const std::vector<PreviewImageExtent>& Extents() const { return fExtents; }
  UInt64 SectorCount() const { return fHeader.deviceSize / kPreviewSectorSize; }

  // 0 or an error (5 for no sectors or a short device read, errno for a
  // failing seek or read, -50 when the server gave no sector); `read`
  // counts the sectors placed in the buffer.
  int Read64(UInt64 first, UInt64 count, UInt64* read, void* buffer);
  int ReadDeviceRun(UInt64 first, UInt64 count, UInt64* sectorsRead, UInt8* buffer);
  // Sectors [first, first + count) from the server in one request and one
  // reply; count from 1 to kSectorRunMaxSectors. 0 or -50.
  int RequestSectorsFromServer(UInt64 first, UInt32 count, UInt8* buffer);
  int RequestSectorFromServer(UInt64 sector, UInt8* buffer) { return RequestSectorsFromServer(sector, 1, buffer); }
  // The socket descriptor, or -1 at once when no connection could be made
  // (a server gone is not waited for).
  int ConnectSectorServer();

 private:
  // The first extent holding the sector (table order), or null.
  const PreviewImageExtent* ExtentHolding(UInt64 sector) const;
  // The first sector after `sector` where an extent starts (UINT64_MAX for none).
  UInt64 NextExtentStart(UInt64 sector) const;
  void CloseSocket();
  // Waits up to the tick limit since `start` for the descriptor to be ready.
  bool WaitReadable(int fd, UInt32 start, UInt32 limit);

  PreviewImageHeader fHeader;
  std::vector<PreviewImageExtent> fExtents;
  int fDevice = -1;
  int fSocket = -1;
  std::vector<UInt8> fBlock;
};
