// The sector server on arbitrary request streams against a small store:
// the input goes out in chunks whose size its first byte chooses, the
// connection is closed after it, and exactly one reply must come back for
// every whole request (8 bytes, or 12 for a run), holding the store's
// sectors or zeros; a run the protocol refuses ends the connection there.
// A signal may interrupt any of its socket calls (libFuzzer's timer does):
// each is tried again, as the product code does.
#include <errno.h>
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
#include "tests/fixtures/RemovedAtExit.h"

namespace {

struct World {
  JMVirtualRebuild store{nullptr};
  JMDiskImage image;
  World() {
    char root[] = "/tmp/qsXXXXXX";
    setenv("HALVIK_ROOT", mkdtemp(root), 1);
    static const RemovedAtExit removed{root};
    std::vector<UInt8> bytes(3 * 512);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = UInt8(i * 7 + i / 512);
    store.MapPrimaryHeader(2);
    store.WritePrimaryHeader(bytes.data());
    store.MapFileRange(kHFSCatalogFileID, 8, 3);
    store.WriteFileData(kHFSCatalogFileID, bytes.data(), bytes.size());
    if (image.Create("rdisk9", 512, &store) != noErr) abort();
  }
};

ssize_t Receive(int fd, void* buffer, size_t count) {
  ssize_t got;
  do got = recv(fd, buffer, count, 0);
  while (got < 0 && errno == EINTR);
  return got;
}

bool SendAll(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    ssize_t n = send(fd, data, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= size_t(n);
  }
  return true;
}

// An interrupted connect goes on by itself: a later try finds it made.
bool ConnectRetrying(int fd, const sockaddr_un& address) {
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  while (result != 0 && (errno == EINTR || errno == EALREADY)) {
    result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (result != 0 && errno == EISCONN) return true;
  }
  return result == 0;
}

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
  if (fd < 0 || !ConnectRetrying(fd, address)) abort();
  // The whole requests of the input: where each ends and its run; the
  // server ends the connection at a run it refuses, and answers nothing
  // after it.
  struct Asked {
    size_t end;
    UInt64 first;
    UInt32 count;
  };
  std::vector<Asked> asked;
  size_t stop = size;
  for (size_t at = 0; at + kSectorRequestSize <= size;) {
    const bool run = IsSectorRunRequest(data + at);
    const size_t length = run ? kSectorRunRequestSize : kSectorRequestSize;
    if (at + length > size) break;
    const UInt32 count = run ? GetSectorRunCount(data + at) : 1;
    if (count == 0 || count > kSectorRunMaxSectors) {
      stop = at + length;
      break;
    }
    asked.push_back(Asked{at + length, GetSectorRequest(data + at), count});
    at += length;
  }
  // Requests go out in chunks while the replies are read, so that neither
  // side's buffer fills.
  std::vector<UInt8> replies;
  size_t sent = 0, due = 0, answered = 0;
  while (sent < stop) {
    size_t n = std::min(chunkSize, stop - sent);
    if (!SendAll(fd, data + sent, n)) abort();
    sent += n;
    for (; answered < asked.size() && asked[answered].end <= sent; ++answered) due += asked[answered].count * 512;
    while (replies.size() < due) {
      UInt8 chunk[4096];
      ssize_t got = Receive(fd, chunk, std::min(sizeof(chunk), due - replies.size()));
      if (got <= 0) abort();
      replies.insert(replies.end(), chunk, chunk + got);
    }
  }
  shutdown(fd, SHUT_WR);
  UInt8 extra;
  if (Receive(fd, &extra, 1) > 0) abort();  // no reply to a partial or refused request
  close(fd);
  size_t at = 0;
  for (const Asked& a : asked) {
    for (UInt32 i = 0; i < a.count; ++i, at += 512) {
      UInt8 expected[512];
      if (world.store.ReadSector(a.first + i, expected) != noErr) std::memset(expected, 0, 512);
      if (std::memcmp(expected, replies.data() + at, 512) != 0) abort();
    }
  }
  return 0;
}
