// Fixtures of the plug-in's tests: a device file of known sectors at a path
// short enough for the header's field, a scripted sector server on a real
// local socket, and description files.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/PreviewImageFormat.h"

namespace previewtest {

// Sector s of a source: 'D' the device, 'S' the server.
inline std::vector<UInt8> SectorBytes(UInt64 s, char source) {
  std::vector<UInt8> bytes(512);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = UInt8(source + s * 31 + (s >> 32) * 17 + i);
  return bytes;
}

// A device file of `sectors` sectors at /tmp/qdXXXXXX, removed afterwards.
class DeviceFile {
 public:
  explicit DeviceFile(UInt64 sectors) {
    char name[] = "/tmp/qdXXXXXX";
    int fd = mkstemp(name);
    fPath = name;
    for (UInt64 s = 0; s < sectors; s++) {
      auto bytes = SectorBytes(s, 'D');
      if (write(fd, bytes.data(), bytes.size()) != 512) break;
    }
    close(fd);
  }
  ~DeviceFile() { unlink(fPath.c_str()); }
  const std::string& path() const { return fPath; }

 private:
  std::string fPath;
};

struct ServerScript {
  UInt64 delaySector = ~0ull;   // the first request for it is answered late
  int delayMs = 0;
  bool splitReplies = false;    // each reply in two sends
};

// Answers every request, one sector or a run, with SectorBytes(s, 'S') of
// each sector in one reply, each connection on its own thread, until Stop.
class FakeSectorServer {
 public:
  FakeSectorServer(const std::string& hostPath, ServerScript script) : fScript(script), fPath(hostPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", hostPath.c_str());
    unlink(hostPath.c_str());
    fListen = socket(AF_UNIX, SOCK_STREAM, 0);
    bind(fListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fListen, 8);
    fAcceptor = std::thread([this] { AcceptLoop(); });
  }
  ~FakeSectorServer() { Stop(); }

  void Stop() {
    if (fStopped.exchange(true)) return;
    shutdown(fListen, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> hold(fLock);
      for (int fd : fClients) shutdown(fd, SHUT_RDWR);
    }
    fAcceptor.join();
    for (auto& t : fWorkers) t.join();
    close(fListen);
    std::lock_guard<std::mutex> hold(fLock);
    for (int fd : fClients) close(fd);
  }
  int Connections() const { return fConnections; }
  // Requests answered, of either form: one round trip each.
  int Requests() const { return fRequests; }

 private:
  void AcceptLoop() {
    for (;;) {
      int fd = accept(fListen, nullptr, nullptr);
      if (fd < 0 || fStopped) {
        if (fd >= 0) close(fd);
        return;
      }
      ++fConnections;
      std::lock_guard<std::mutex> hold(fLock);
      fClients.push_back(fd);
      fWorkers.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    UInt8 request[kSectorRunRequestSize];
    while (recv(fd, request, kSectorRequestSize, MSG_WAITALL) == ssize_t(kSectorRequestSize)) {
      UInt32 count = 1;
      if (IsSectorRunRequest(request)) {
        if (recv(fd, request + kSectorRequestSize, kSectorRunRequestSize - kSectorRequestSize, MSG_WAITALL) !=
            ssize_t(kSectorRunRequestSize - kSectorRequestSize))
          return;
        count = GetSectorRunCount(request);
      }
      ++fRequests;
      UInt64 first = GetSectorRequest(request);
      if (first == fScript.delaySector && !fDelayed.exchange(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(fScript.delayMs));
      std::vector<UInt8> reply;
      for (UInt32 i = 0; i < count; i++) {
        auto sector = SectorBytes(first + i, 'S');
        reply.insert(reply.end(), sector.begin(), sector.end());
      }
      size_t part = fScript.splitReplies ? 100 : reply.size();
      if (send(fd, reply.data(), part, MSG_NOSIGNAL) != ssize_t(part)) return;
      if (part < reply.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (send(fd, reply.data() + part, reply.size() - part, MSG_NOSIGNAL) != ssize_t(reply.size() - part)) return;
      }
    }
  }

  ServerScript fScript;
  std::string fPath;
  int fListen = -1;
  std::thread fAcceptor;
  std::vector<std::thread> fWorkers;
  std::vector<int> fClients;
  std::mutex fLock;
  std::atomic<bool> fStopped{false};
  std::atomic<bool> fDelayed{false};
  std::atomic<int> fConnections{0};
  std::atomic<int> fRequests{0};
};

// A description file's bytes.
inline std::vector<UInt8> Description(const std::string& device, UInt32 blockSize, const std::string& socketPath,
                                      UInt64 deviceSize, const std::vector<PreviewImageExtent>& extents) {
  PreviewImageHeader h;
  h.magic = kPreviewImageMagic;
  std::strncpy(h.devicePath, device.c_str(), sizeof(h.devicePath) - 1);
  h.blockSize = blockSize;
  std::strncpy(h.socketPath, socketPath.c_str(), sizeof(h.socketPath) - 1);
  h.deviceSize = deviceSize;
  h.extentCount = UInt32(extents.size());
  std::vector<UInt8> bytes(kPreviewImageHeaderSize + std::max<size_t>(4, extents.size() * kPreviewImageExtentSize));
  PutPreviewImageHeader(h, bytes.data());
  for (size_t i = 0; i < extents.size(); i++)
    PutPreviewImageExtent(extents[i], bytes.data() + kPreviewImageHeaderSize + i * kPreviewImageExtentSize);
  return bytes;
}

}  // namespace previewtest
