/*
 * Reads a disk image by sector from two sources. LoadDescription checks the header and fills the
 * extent table, OpenDevice opens the device the header names, and Read64 walks the asked range,
 * taking stretches inside an extent from the sector server and the rest from ReadDeviceRun. The
 * calls must come in that order, since the later ones depend on the stored header. The server
 * connection is made at the first request and kept until a failed request or a newly opened device
 * drops it.
 */
#include "previewplugin/PreviewImageReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/posix/BlockRange.h"
#include "platform/posix/PosixSeam.h"
#include "platform/posix/PosixSockets.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr int kBadImage = 90;
constexpr int kShortRead = 5;
constexpr UInt32 kLargestDeviceRead = 0x20000;

// A failure that left errno at 0 becomes EIO, because a returned 0 would pass for success.
int LastErrno() { return errno != 0 ? errno : darwin::kEIO; }

std::string Printable(const char* field) { return std::string(field); }

}  // namespace

PreviewImageReader::~PreviewImageReader() {
  if (fDevice >= 0) seam::close(fDevice);
  CloseSocket();
}

// The header is stored and the old extents dropped before any check, so after a refusal Header()
// shows the refused values and the table is empty. The first problem found is the one reported.
int PreviewImageReader::SetHeader(const UInt8 bytes[kPreviewImageHeaderSize], UInt64 provenLength,
                                  std::string* message) {
  fHeader = GetPreviewImageHeader(bytes);
  fExtents.clear();
  char text[160];
  if (fHeader.magic != kPreviewImageMagic) {
    // The precision stops the print after four bytes, so the signature needs no terminating null.
    std::snprintf(text, sizeof(text), "JMCFPlugIn: image header signature not valid (%4.4s).",
                  reinterpret_cast<const char*>(bytes + kPIHMagic));
    *message = text;
    return kBadImage;
  }
  const char* problem = PreviewImageHeaderProblem(fHeader, provenLength);
  if (problem == nullptr && !PreviewBlockSizeValid(fHeader.blockSize)) problem = "device block size not valid";
  if (problem == nullptr && fHeader.extentCount > kMaxExtents) problem = "too many extents";
  if (problem != nullptr) {
    *message = std::string("JMCFPlugIn: image header not valid (") + problem + ").";
    return kBadImage;
  }
  return 0;
}

int PreviewImageReader::LoadDescription(const DescriptionRead& readFile, const char* (*errorText)(int),
                                        std::string* message) {
  UInt8 header[kPreviewImageCreatedSize];
  UInt32 got = 0;
  int err = readFile(0, sizeof(header), &got, header);
  // A short read without an error becomes one, so a partly filled header is never decoded.
  if (err == 0 && got != sizeof(header)) err = kShortRead;
  if (err != 0) {
    *message = std::string("JMCFPlugIn: unable to get read image header. ") + (errorText ? errorText(err) : "");
    return err;
  }
  // The file holds at least what was read; the table's last byte proves
  // the rest.
  UInt64 proven = sizeof(header);
  PreviewImageHeader h = GetPreviewImageHeader(header);
  if (h.magic == kPreviewImageMagic && h.extentCount != 0 && h.extentCount <= kMaxExtents) {
    // With 3 extents the table ends at 72 + 3 * 16 = 120, so byte 119 is probed. If that fails,
    // proven stays at the 76 bytes already read and SetHeader judges the count against those.
    UInt64 end = kPreviewImageHeaderSize + UInt64(h.extentCount) * kPreviewImageExtentSize;
    UInt8 last = 0;
    UInt32 one = 0;
    if (end > proven && readFile(end - 1, 1, &one, &last) == 0 && one == 1) proven = end;
  }
  int result = SetHeader(header, proven, message);
  if (result != 0 || fHeader.extentCount == 0) return result;
  std::vector<UInt8> table;
  try {
    // SetHeader has limited the count to 2^20, so the table takes at most 16 MiB and its size fits
    // the UInt32 length below.
    table.resize(size_t(fHeader.extentCount) * kPreviewImageExtentSize);
  } catch (const std::bad_alloc&) {
    return darwin::kENOMEM;
  }
  err = readFile(kPreviewImageHeaderSize, UInt32(table.size()), &got, table.data());
  if (err == 0 && got != table.size()) err = kShortRead;
  if (err != 0) return err;
  SetExtents(table.data(), table.size());
  return 0;
}

// Needs the header first, for its count. Only whole entries are taken: 40 bytes give 2 extents at
// most, and the last 8 bytes are ignored.
void PreviewImageReader::SetExtents(const UInt8* bytes, size_t length) {
  fExtents.clear();
  size_t count = std::min<size_t>(fHeader.extentCount, length / kPreviewImageExtentSize);
  fExtents.reserve(count);
  for (size_t i = 0; i < count; ++i) fExtents.push_back(GetPreviewImageExtent(bytes + i * kPreviewImageExtentSize));
}

// Once a device is open, further calls succeed and keep it. After a fresh open the old connection
// is dropped, so the next request connects to the socket the current header names.
int PreviewImageReader::OpenDevice(std::string* message) {
  if (fDevice >= 0) return 0;
  fDevice = seam::open(fHeader.devicePath, O_RDONLY | O_CLOEXEC);
  if (fDevice < 0) {
    int err = LastErrno();
    char text[200];
    // The error is in Darwin numbering and is mapped back for the host's strerror; the caller
    // still gets the Darwin number.
    std::snprintf(text, sizeof(text), "JMCFPlugIn: cannot open %s (%s).", Printable(fHeader.devicePath).c_str(),
                  std::strerror(LinuxErrnoFromDarwin(err)));
    *message = text;
    return err;
  }
  CloseSocket();
  return 0;
}

const PreviewImageExtent* PreviewImageReader::ExtentHolding(UInt64 sector) const {
  // Measuring the distance from the extent's start avoids adding start and count, which could
  // overflow. An extent of no sectors holds nothing.
  for (const PreviewImageExtent& e : fExtents)
    if (sector >= e.firstSector && sector - e.firstSector < e.sectorCount) return &e;
  return nullptr;
}

// Scans the whole table, as nothing here requires it to be sorted. Empty extents are skipped
// because they would only split a device run.
UInt64 PreviewImageReader::NextExtentStart(UInt64 sector) const {
  UInt64 next = UINT64_MAX;
  for (const PreviewImageExtent& e : fExtents)
    if (e.sectorCount != 0 && e.firstSector > sector) next = std::min(next, e.firstSector);
  return next;
}

// Example: with one extent at sectors 100 to 109, a read of 20 from 95 takes 95 to 99 from the
// device, 100 to 109 from the server and 110 to 114 from the device. The result starts as an
// error, so a count of 0 returns 5.
int PreviewImageReader::Read64(UInt64 first, UInt64 count, UInt64* read, void* buffer) {
  UInt64 done = 0;
  int result = kShortRead;
  UInt8* out = static_cast<UInt8*>(buffer);
  // The end is capped at UINT64_MAX, so a huge count cannot wrap round to a small end.
  const UInt64 end = count > UINT64_MAX - first ? UINT64_MAX : first + count;
  UInt64 s = first;
  while (s < end) {
    if (const PreviewImageExtent* e = ExtentHolding(s)) {
      // From sector 103 of an extent at 100 with 10 sectors, 7 are left. They are compared with
      // end - s, so s + left is only formed when it cannot pass end.
      UInt64 left = e->sectorCount - (s - e->firstSector);
      UInt64 stop = left > end - s ? end : s + left;
      // The extent's part in runs, each one round trip.
      while (s < stop) {
        const UInt32 run = UInt32(std::min<UInt64>(stop - s, kSectorRunMaxSectors));
        result = RequestSectorsFromServer(s, run, out);
        if (result != 0) {
          if (read != nullptr) *read = done;
          return result;
        }
        s += run;
        done += run;
        out += size_t(run) * kPreviewSectorSize;
      }
    } else {
      // A run of device sectors up to the next extent.
      UInt64 stop = std::min(end, NextExtentStart(s));
      UInt64 got = 0;
      result = ReadDeviceRun(s, stop - s, &got, out);
      // Added before the result is checked, so sectors that arrived ahead of a device error still
      // count in read.
      done += got;
      out += got * kPreviewSectorSize;
      if (result != 0) {
        if (read != nullptr) *read = done;
        return result;
      }
      s = stop;
    }
  }
  if (read != nullptr) *read = done;
  return result;
}

int PreviewImageReader::ReadDeviceRun(UInt64 first, UInt64 count, UInt64* sectorsRead, UInt8* buffer) {
  *sectorsRead = 0;
  const UInt32 blockSize = fHeader.blockSize;
  if (blockSize == 0 || fDevice < 0) return kShortRead;
  // The scratch block passed to ReadBlockRange is kept between calls and only grows.
  if (fBlock.size() < blockSize) {
    try {
      fBlock.resize(blockSize);
    } catch (const std::bad_alloc&) {
      return darwin::kENOMEM;
    }
  }
  // Byte counts are 64-bit: a run may be longer than 2^23 sectors.
  if (first > UINT64_MAX / kPreviewSectorSize || count > UINT64_MAX / kPreviewSectorSize ||
      first * kPreviewSectorSize > UINT64_MAX - count * kPreviewSectorSize ||
      first * kPreviewSectorSize > UInt64(INT64_MAX))
    return darwin::kEINVAL;
  // Whole blocks at most 128 KiB a read. A read that comes short ends the
  // run and counts nothing: what it brought is not taken for the device's.
  int failure = 0;
  // Returns -1 only if nothing was read before the error; otherwise it returns the bytes of the
  // full reads so far. The error itself waits in failure until ReadBlockRange is done. A 4096-byte
  // block gives reads of up to 32 blocks.
  auto readWhole = [&](UInt64 at, UInt8* into, size_t bytes) -> ssize_t {
    const UInt64 most = std::max<UInt64>(blockSize, kLargestDeviceRead / blockSize * blockSize);
    size_t done = 0;
    while (done < bytes) {
      size_t take = size_t(std::min<UInt64>(bytes - done, most));
      ssize_t n = seam::pread(fDevice, into + done, take, off_t(at + done));
      if (n < 0) {
        failure = LastErrno();
        return done != 0 ? ssize_t(done) : -1;
      }
      if (size_t(n) < take) break;
      done += take;
    }
    return ssize_t(done);
  };
  const size_t bytes = size_t(count * kPreviewSectorSize);
  BlockRangeRead r = ReadBlockRange(first * kPreviewSectorSize, buffer, bytes, blockSize, fBlock, readWhole);
  *sectorsRead = r.moved / kPreviewSectorSize;
  // A device error comes before the plain short-read result, so the caller learns the cause.
  if (failure != 0) return failure;
  return r.moved == bytes ? 0 : kShortRead;
}

void PreviewImageReader::CloseSocket() {
  if (fSocket >= 0) seam::close(fSocket);
  fSocket = -1;
}

// Polls before looking at the clock, so a reply already waiting is taken even when the limit has
// passed. A closed connection also counts as ready; the recv that follows reports it.
bool PreviewImageReader::WaitReadable(int fd, UInt32 start, UInt32 limit) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // One tick at a time, so that a driven clock can count the wait too.
    int ready = seam::poll(&p, 1, 17);
    if (ready > 0) return true;
    if (ready < 0 && errno != darwin::kEINTR) return false;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    if (TickCount() - start > limit) return false;
    if (ready == 0) Delay(1, nullptr);
  }
}

int PreviewImageReader::ConnectSectorServer() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = PlatformPath(fHeader.socketPath);
  // The path must be shorter than sun_path, because its terminating null is copied too.
  if (fHeader.socketPath[0] == 0 || path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = seam::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The server listens before the description names its socket: a refused
  // connect means its program is gone, and no wait brings it back.
  for (;;) {
    if (seam::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    if (errno != darwin::kEINTR) break;
  }
  seam::close(fd);
  return -1;
}

int PreviewImageReader::RequestSectorsFromServer(UInt64 first, UInt32 count, UInt8* buffer) {
  if (count == 0 || count > kSectorRunMaxSectors) return kServerFailed;
  // One sector in the single-sector form, which every server answers.
  UInt8 request[kSectorRunRequestSize];
  size_t requestSize = kSectorRequestSize;
  if (count == 1) {
    PutSectorRequest(first, request);
  } else {
    PutSectorRunRequest(first, count, request);
    requestSize = kSectorRunRequestSize;
  }
  const size_t replySize = size_t(count) * kSectorReplySize;
  // A failed connect gives up at once, while a failed send or reply uses up one attempt. A server
  // that accepts but stays silent therefore costs about 6 * 30 = 180 ticks, or three seconds, per
  // request.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (fSocket < 0) fSocket = ConnectSectorServer();
    if (fSocket < 0) return kServerFailed;
    const UInt32 start = TickCount();
    ssize_t sent = seam::send(fSocket, request, requestSize, 0);
    size_t got = 0;
    if (sent == ssize_t(requestSize)) {
      // The whole reply, gathered under one time limit from the send.
      while (got < replySize && WaitReadable(fSocket, start, kReplyTicks)) {
        // MSG_DONTWAIT keeps a wakeup without data from blocking past the limit: it gives EAGAIN
        // and the loop goes back to the timed wait. Each attempt fills the buffer from its start,
        // overwriting what a failed one left.
        ssize_t n = seam::recv(fSocket, buffer + got, replySize - got, MSG_DONTWAIT);
        if (n > 0) {
          got += size_t(n);
        } else if (n == 0 || (errno != darwin::kEAGAIN && errno != darwin::kEINTR)) {
          break;
        }
      }
    }
    if (got == replySize) return 0;
    // A late reply to this request must never be taken for the next one:
    // start again on a new connection.
    CloseSocket();
  }
  return kServerFailed;
}
