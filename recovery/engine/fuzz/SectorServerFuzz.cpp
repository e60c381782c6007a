// The sector server on arbitrary request streams against a small store:
// the input goes out in chunks whose size its first byte chooses, the
// connection is closed after it, and exactly one 512-byte reply must come
// back for every whole 8-byte request, holding the store's sector or zeros.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "formats/PreviewImageFormat.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"

namespace {

struct World {
  JMVirtualRebuild store{nullptr};
  JMDiskImage image;
  World() {
    char root[] = "/tmp/qsXXXXXX";
    setenv("HALVIK_ROOT", mkdtemp(root), 1);
    std::vector<UInt8> bytes(3 * 512);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = UInt8(i * 7 + i / 512);
    store.MapPrimaryHeader(2);
    store.WritePrimaryHeader(bytes.data());
    store.MapFileRange(kHFSCatalogFileID, 8, 3);
    store.WriteFileData(kHFSCatalogFileID, bytes.data(), bytes.size());
    if (image.Create("rdisk9", 512, &store) != noErr) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size == 0) return 0;
  size_t chunkSize = data[0] % 13 + 1;
  data++;
  size--;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", PlatformPath(world.image.GetSocketPath()).c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) abort();
  // Requests go out in chunks while the replies are read, so that neither
  // side's buffer fills.
  std::vector<UInt8> replies;
  size_t sent = 0;
  const size_t wanted = size / 8 * 512;
  while (sent < size) {
    size_t n = std::min(chunkSize, size - sent);
    if (send(fd, data + sent, n, MSG_NOSIGNAL) != ssize_t(n)) abort();
    sent += n;
    while (replies.size() < sent / 8 * 512) {
      UInt8 chunk[4096];
      ssize_t got = recv(fd, chunk, std::min(sizeof(chunk), sent / 8 * 512 - replies.size()), 0);
      if (got <= 0) abort();
      replies.insert(replies.end(), chunk, chunk + got);
    }
  }
  shutdown(fd, SHUT_WR);
  UInt8 extra;
  if (recv(fd, &extra, 1, 0) != 0) abort();  // no reply to a partial request
  close(fd);
  if (replies.size() != wanted) abort();
  for (size_t r = 0; r < size / 8; r++) {
    UInt8 expected[512];
    if (world.store.ReadSector(GetSectorRequest(data + r * 8), expected) != noErr) std::memset(expected, 0, 512);
    if (std::memcmp(expected, replies.data() + r * 512, 512) != 0) abort();
  }
  return 0;
}
