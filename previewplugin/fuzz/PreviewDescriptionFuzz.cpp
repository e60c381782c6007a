// The plug-in's reader on arbitrary description files: the header and
// table checks run on the input as it is; an accepted input is then read
// with its paths replaced by a small device file and a scripted server, at
// ranges taken from its last bytes. Nothing may be read or allocated
// beyond what the file proves, and every read must end.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/PlatformRoot.h"
#include "previewplugin/PreviewImageReader.h"
#include "tests/fixtures/RemovedAtExit.h"

namespace {

constexpr UInt64 kDeviceSectors = 40;

struct World {
  std::string device;  // short enough for the header's field
  std::string socketPath = "/s";
  World() {
    char root[] = "/tmp/qfXXXXXX";
    setenv("HALVIK_ROOT", mkdtemp(root), 1);
    static const RemovedAtExit removed{root};
    device = std::string(root) + "/d";
    std::vector<UInt8> bytes(kDeviceSectors * 512, 0x44);
    FILE* f = fopen(device.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // A server answering every request at once.
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", PlatformPath(socketPath).c_str());
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 8);
    std::thread([listener] {
      for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::thread([fd] {
          UInt8 request[8], reply[512] = {0x53};
          while (recv(fd, request, 8, MSG_WAITALL) == 8)
            if (send(fd, reply, sizeof(reply), MSG_NOSIGNAL) != 512) break;
          close(fd);
        }).detach();
      }
    }).detach();
  }
};

int ReadFrom(const std::vector<UInt8>& file, UInt64 offset, UInt32 length, UInt32* got, void* buffer) {
  *got = 0;
  if (offset >= file.size()) return 0;
  size_t n = std::min<size_t>(length, file.size() - offset);
  std::memcpy(buffer, file.data() + offset, n);
  *got = UInt32(n);
  return 0;
}

const char* NoText(int) { return ""; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::vector<UInt8> file(data, data + size);
  auto read = [&](UInt64 offset, UInt32 length, UInt32* got, void* buffer) {
    return ReadFrom(file, offset, length, got, buffer);
  };
  std::string message;
  {
    PreviewImageReader reader;
    if (reader.LoadDescription(read, NoText, &message) != 0) return 0;
  }
  // Accepted: the same file with our device and server, read in a few ranges.
  std::memset(file.data() + kPIHDevicePath, 0, kPreviewDevicePathSize);
  std::memcpy(file.data() + kPIHDevicePath, world.device.c_str(),
              std::min(world.device.size(), kPreviewDevicePathSize - 1));
  std::memset(file.data() + kPIHSocketPath, 0, kPreviewSocketPathSize);
  std::memcpy(file.data() + kPIHSocketPath, world.socketPath.c_str(), world.socketPath.size());
  PreviewImageReader reader;
  if (reader.LoadDescription(read, NoText, &message) != 0 || reader.OpenDevice(&message) != 0) return 0;
  std::vector<UInt8> buffer(64 * 512);
  for (size_t i = 0; i + 3 <= std::min<size_t>(size, 12); i += 3) {
    UInt64 first = data[size - 1 - i] % (kDeviceSectors + 8);
    if (data[size - 2 - i] & 1) first += UInt64(data[size - 3 - i]) << 32;
    UInt64 count = data[size - 2 - i] % 64;
    UInt64 got = 0;
    reader.Read64(first, count, &got, buffer.data());
    if (got > count) abort();
  }
  return 0;
}
