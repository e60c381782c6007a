#include "recovery/engine/JMDiskImage.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "devices/DeviceNode.h"
#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/PosixSeam.h"
#include "platform/posix/PosixSockets.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/RecoveryHost.h"

namespace {

constexpr const char* kImageFileName = "image.qelplugin";
constexpr const char* kSocketFileName = "s";
// Each process that reads the preview keeps one connection: a few at most.
constexpr size_t kMaxClients = 32;

OSErr LastErrnoOSErr() {
  OSErr err = ErrnoToOSErr(errno);
  return err != noErr ? err : OSErr(ioErr);
}

// The socket address of a system path: the platform root applies. False when
// the host path does not fit.
bool MakeSocketAddress(const char* systemPath, sockaddr_un* address) {
  std::string host = PlatformPath(systemPath);
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (host.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, host.c_str(), host.size() + 1);
  return true;
}

bool WriteAll(int fd, const UInt8* bytes, size_t length, off_t offset) {
  while (length > 0) {
    ssize_t n = seam::pwrite(fd, bytes, length, offset);
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= size_t(n);
    offset += n;
  }
  return true;
}

// The seam leaves Darwin's numbers in errno.
bool Transient(int darwinErrno) {
  return darwinErrno == darwin::kEAGAIN || darwinErrno == darwin::kEINTR;
}

// One connection of the server: the request being gathered and the reply
// being sent. A new request is read only once the reply has gone out.
struct Connection {
  int fd = -1;
  UInt8 request[kSectorRunRequestSize] = {};
  size_t requestLength = 0;
  std::vector<UInt8> reply;
  size_t replySent = 0;  // equal to reply.size(): nothing pending

  bool Replying() const { return replySent < reply.size(); }
  // Bytes of the request being gathered: 8, or 12 once it shows a run.
  size_t RequestSize() const {
    return requestLength >= kSectorRequestSize && IsSectorRunRequest(request) ? kSectorRunRequestSize
                                                                                : kSectorRequestSize;
  }
};

// The reply to a whole request: each sector from the store, zeros for an
// unmapped one (or without a store). False for a run the protocol refuses.
bool AnswerRequest(JMVirtualRebuild* store, const UInt8* request, std::vector<UInt8>* reply) {
  const UInt64 first = GetSectorRequest(request);
  const UInt32 count = IsSectorRunRequest(request) ? GetSectorRunCount(request) : 1;
  if (count == 0 || count > kSectorRunMaxSectors) return false;
  reply->resize(size_t(count) * kSectorReplySize);
  for (UInt32 i = 0; i < count; ++i) {
    UInt8* sector = reply->data() + size_t(i) * kSectorReplySize;
    if (store == nullptr || store->ReadSector(first + i, sector) != noErr)
      std::memset(sector, 0, kSectorReplySize);
  }
  return true;
}

}  // namespace

JMDiskImage::JMDiskImage()
    : fFolderPath{},
      fStore(nullptr),
      fListenFD(-1),
      fWakeRead(-1),
      fWakeWrite(-1),
      fThread(),
      fThreadRunning(false) {}

JMDiskImage::~JMDiskImage() { StopServer(); }

std::string JMDiskImage::GetImagePath() const {
  if (fFolderPath[0] == 0) return "";
  return std::string(fFolderPath) + "/" + kImageFileName;
}

std::string JMDiskImage::GetSocketPath() const {
  if (fFolderPath[0] == 0) return "";
  return std::string(fFolderPath) + "/" + kSocketFileName;
}

OSErr JMDiskImage::MakeTempName(char* buffer, bool privateTmp) {
  if (buffer == nullptr) return paramErr;
  buffer[0] = 0;
  const std::string base = privateTmp ? "/private/tmp" : "/var/tmp";
  std::string hostBase = PlatformPath(base);
  struct stat st;
  if (seam::stat(hostBase.c_str(), &st) != 0) {
    // A fresh platform root may lack it; made as the system has it.
    std::string parent = hostBase.substr(0, hostBase.find_last_of('/'));
    seam::mkdir(parent.c_str(), 0755);
    if (seam::mkdir(hostBase.c_str(), 01777) == 0) seam::chmod(hostBase.c_str(), 01777);
  }
  const std::string systemTemplate = base + "/qelXXXXXX";
  std::string host = PlatformPath(systemTemplate);
  std::vector<char> name(host.begin(), host.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return fnfErr;  // made 0700
  std::string made = systemTemplate.substr(0, systemTemplate.size() - 6) + (name.data() + host.size() - 6);
  if (made.size() >= 256) return fnfErr;
  std::memcpy(buffer, made.c_str(), made.size() + 1);
  return noErr;
}

UInt64 JMDiskImage::GetDeviceSize(const char* devicePath, UInt32 blockSize) {
  if (devicePath == nullptr) return 0;
  // Opened as any node is: the privileged helper is asked when it is refused.
  DeviceNode device;
  if (device.OpenPath(devicePath, O_RDONLY) != 0) return 0;
  if (blockSize < 512 || blockSize > (1u << 20)) blockSize = 512;
  std::vector<UInt8> block(blockSize);
  // Bytes a read of one block at offset answers: -1 for a failed read.
  auto readAt = [&](UInt64 offset) -> ssize_t { return device.ReadAt(offset, block.data(), blockSize); };
  UInt64 size = 0;
  ssize_t first = readAt(0);
  if (first > 0 && size_t(first) < blockSize) {
    size = UInt64(first);  // shorter than one block
  } else if (first > 0) {
    // good: a read there returns data; probe: a read there returns none.
    UInt64 good = 0;
    UInt64 probe = 0x80000000ull;
    ssize_t goodRead = first;
    for (;;) {
      ssize_t n = readAt(probe);
      if (n <= 0) break;
      good = probe;
      goodRead = n;
      if (probe > (UINT64_MAX >> 2)) break;
      probe *= 2;
    }
    // Bisection on 512-byte steps, so that the size comes out exact whatever
    // the block size.
    while (good + 512 < probe) {
      UInt64 mid = ((good + probe) / 2) & ~UInt64(511);
      if (mid <= good) mid = good + 512;
      ssize_t n = readAt(mid);
      if (n > 0) {
        good = mid;
        goodRead = n;
      } else {
        probe = mid;
      }
    }
    // A short read at good ends the device there; a full one reaches probe.
    size = size_t(goodRead) < blockSize ? good + UInt64(goodRead) : probe;
  }
  return size;
}

OSErr JMDiskImage::Create(const char* rawDeviceName, UInt32 blockSize) {
  RecoveryController* controller = GetRecoveryHost().controller;
  JMVirtualRebuild* store = controller != nullptr ? controller->GetVirtualRebuild() : nullptr;
  return Create(rawDeviceName, blockSize, store);
}

OSErr JMDiskImage::Create(const char* rawDeviceName, UInt32 blockSize, JMVirtualRebuild* store) {
  // One image per object: its server is bound to the folder made here.
  if (rawDeviceName == nullptr || fThreadRunning) return paramErr;
  std::string devicePath = std::string("/dev/") + rawDeviceName;
  if (devicePath.size() >= kPreviewDevicePathSize) return bdNamErr;
  RecoveryController* controller = GetRecoveryHost().controller;
  bool privateTmp = controller != nullptr && controller->UsesPrivateTmp();
  if (MakeTempName(fFolderPath, privateTmp) != noErr) return fnfErr;
  std::string hostImage = PlatformPath(GetImagePath());
  int fd = seam::open(hostImage.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return fnfErr;

  fStore = store;
  fHeader = PreviewImageHeader{};
  fHeader.magic = kPreviewImageMagic;
  std::memcpy(fHeader.devicePath, devicePath.c_str(), devicePath.size() + 1);
  fHeader.blockSize = blockSize;
  fHeader.extentCount = 0;
  fHeader.deviceSize = GetDeviceSize(devicePath.c_str(), blockSize);

  OSErr err = StartServer();  // fills the socket path
  UInt8 bytes[kPreviewImageCreatedSize] = {};
  PutPreviewImageHeader(fHeader, bytes);
  bool written = WriteAll(fd, bytes, sizeof(bytes), 0);
  seam::close(fd);
  if (!written) {
    StopServer();
    return eofErr;
  }
  return err;
}

OSErr JMDiskImage::WriteHeader(int fd) {
  UInt8 bytes[kPreviewImageHeaderSize];
  PutPreviewImageHeader(fHeader, bytes);
  return WriteAll(fd, bytes, sizeof(bytes), 0) ? noErr : eofErr;
}

OSErr JMDiskImage::AddExtent(UInt64 firstSector, UInt64 sectorCount) {
  if (fFolderPath[0] == 0) return fnfErr;
  if (fHeader.extentCount == UINT32_MAX) return paramErr;
  std::string hostImage = PlatformPath(GetImagePath());
  int fd = seam::open(hostImage.c_str(), O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return LastErrnoOSErr();
  UInt8 extent[kPreviewImageExtentSize];
  PutPreviewImageExtent(PreviewImageExtent{firstSector, sectorCount}, extent);
  off_t at = off_t(kPreviewImageHeaderSize + kPreviewImageExtentSize * UInt64(fHeader.extentCount));
  OSErr err = WriteAll(fd, extent, sizeof(extent), at) ? noErr : eofErr;
  if (err == noErr) {
    fHeader.extentCount++;
    err = WriteHeader(fd);
    if (err != noErr) fHeader.extentCount--;  // the table's end stays where the file says
  }
  seam::close(fd);
  return err;
}

OSErr JMDiskImage::StartServer() {
  if (fThreadRunning) return noErr;
  if (fFolderPath[0] == 0) return fnfErr;
  std::string socketPath = GetSocketPath();
  if (socketPath.size() >= kPreviewSocketPathSize) return bdNamErr;
  sockaddr_un address;
  if (!MakeSocketAddress(socketPath.c_str(), &address)) return bdNamErr;
  std::memset(fHeader.socketPath, 0, sizeof(fHeader.socketPath));
  std::memcpy(fHeader.socketPath, socketPath.c_str(), socketPath.size() + 1);

  int fd = seam::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return LastErrnoOSErr();
  if (seam::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      seam::listen(fd, 8) != 0) {
    OSErr err = LastErrnoOSErr();
    seam::close(fd);
    return err;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    seam::close(fd);
    return ioErr;
  }
  fListenFD = fd;
  fWakeRead = wake[0];
  fWakeWrite = wake[1];
  int rc = pthread_create(&fThread, nullptr, &JMDiskImage::ServerThread, this);
  if (rc != 0) {
    seam::close(fListenFD);
    seam::close(fWakeRead);
    seam::close(fWakeWrite);
    fListenFD = fWakeRead = fWakeWrite = -1;
    return memFullErr;
  }
  fThreadRunning = true;
  return noErr;
}

OSErr JMDiskImage::StopServer() {
  if (!fThreadRunning) return noErr;
  UInt8 one = 1;
  while (seam::write(fWakeWrite, &one, 1) < 0 && errno == darwin::kEINTR) {
  }
  pthread_join(fThread, nullptr);
  fThreadRunning = false;
  seam::close(fListenFD);
  seam::close(fWakeRead);
  seam::close(fWakeWrite);
  fListenFD = fWakeRead = fWakeWrite = -1;
  return noErr;
}

void* JMDiskImage::ServerThread(void* self) {
  static_cast<JMDiskImage*>(self)->ServeRequests();
  return nullptr;
}

void JMDiskImage::ServeRequests() {
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  // After an accept that failed for want of descriptors or memory, the
  // waiting connection keeps the socket readable: leave it out of the next
  // poll (a tenth of a second at most) instead of spinning on it.
  bool acceptPaused = false;
  for (;;) {
    fds.clear();
    fds.push_back(pollfd{fWakeRead, POLLIN, 0});
    fds.push_back(pollfd{fListenFD, short(acceptPaused ? 0 : POLLIN), 0});
    for (const Connection& c : connections)
      fds.push_back(pollfd{c.fd, short(c.Replying() ? POLLOUT : POLLIN), 0});
    int ready = seam::poll(fds.data(), nfds_t(fds.size()), acceptPaused ? 100 : -1);
    if (ready < 0) {
      if (errno == darwin::kEINTR) continue;
      break;
    }
    acceptPaused = false;
    if (fds[0].revents != 0) break;  // StopServer
    if (fds[1].revents & POLLIN) {
      for (;;) {
        int client = seam::accept4(fListenFD, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
          acceptPaused = !Transient(errno) && errno != darwin::kECONNABORTED;
          break;
        }
        if (connections.size() >= kMaxClients) {
          seam::close(client);  // past the cap: its reads end at once
          continue;
        }
        Connection c;
        c.fd = client;
        connections.push_back(c);
      }
    }
    // fds[2 + i] belongs to connections[i] as they were before the accepts.
    size_t polled = fds.size() - 2;
    for (size_t i = 0; i < polled; ++i) {
      Connection& c = connections[i];
      short events = fds[2 + i].revents;
      if (events == 0) continue;
      bool drop = false;
      if (c.Replying()) {
        ssize_t n = seam::send(c.fd, c.reply.data() + c.replySent, c.reply.size() - c.replySent, MSG_DONTWAIT);
        if (n > 0) {
          c.replySent += size_t(n);
        } else if (n < 0 && Transient(errno)) {
        } else {
          drop = true;
        }
      } else {
        ssize_t n = seam::recv(c.fd, c.request + c.requestLength, c.RequestSize() - c.requestLength, MSG_DONTWAIT);
        if (n > 0) {
          c.requestLength += size_t(n);
        } else if (n < 0 && Transient(errno)) {
        } else {
          drop = true;  // closed, or a short request at its end
        }
        if (!drop && c.requestLength == c.RequestSize()) {
          c.requestLength = 0;
          drop = !AnswerRequest(fStore, c.request, &c.reply);
          if (!drop) {
            fRequestsAnswered.fetch_add(1, std::memory_order_relaxed);
            c.replySent = 0;
            ssize_t s = seam::send(c.fd, c.reply.data(), c.reply.size(), MSG_DONTWAIT);
            if (s > 0) c.replySent = size_t(s);
            else if (s < 0 && !Transient(errno)) drop = true;
          }
        }
      }
      if (drop) {
        seam::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
  }
  for (Connection& c : connections) seam::close(c.fd);
}
