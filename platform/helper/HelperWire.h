// The helper tool's wire format, shared by the tool and its client: the
// start-up record and status, requests (a 16-byte header and the path's
// bytes, one sequenced packet each), replies, and the Darwin numbering of
// open flags and file flags that travel in them. Every field is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The installed tool, a system path under the platform root.
constexpr const char* kHelperToolPath =
    "/Library/Application Support/Halvik Solutions Support/Halvik Utilities/VekHelper";
constexpr const char* kHelperArgv0 = "VekHelper";
// The descriptor on which the tool finds its socket.
constexpr int kHelperSocketFd = 3;

constexpr uint32_t kHelperDeferredBit = 0x10000000;
constexpr size_t kHelperHeaderSize = 16;
constexpr size_t kHelperStartupSize = 8;
constexpr size_t kHelperReplySize = 8;
// Longest path a request carries (Darwin's PATH_MAX).
constexpr size_t kHelperMaxPath = 1024;

enum HelperCode : uint32_t {
  kHelperLoadPrivateFs = 1,
  kHelperUnloadPrivateFs = 2,
  kHelperRestart = 4,
  kHelperRunDeferred = 5,
  kHelperUnmount = 9,
  kHelperUnmountAndEject = 10,
  kHelperMount = 11,
  kHelperEjectImage = 12,
  kHelperSetOwnerAndMode = 16,
  kHelperOpen = 17,
  kHelperSetModificationDate = 19,
  kHelperSetFinderFlags = 23,
  kHelperSetFileFlags = 24,
  kHelperAttachImage = 25,
};

struct HelperWireRequest {
  uint32_t code = 0;  // without the deferred bit
  bool deferred = false;
  int32_t arg1 = 0;
  int32_t arg2 = 0;
  uint16_t arg3 = 0;
  uint16_t arg4 = 0;
  std::string path;
};

// Whether a code carries a path (9-14 a BSD name, 16-25 an absolute path).
bool HelperCodeTakesPath(uint32_t code);

// One request message; `out` gets the header and path bytes.
size_t EncodeHelperRequest(const HelperWireRequest& request, uint8_t* out, size_t room);
// Parses one message; 0, or a Darwin errno (EINVAL for anything malformed:
// short header, a path where none belongs or none where one does, a path
// too long or holding a zero byte).
int ParseHelperRequest(const uint8_t* message, size_t length, HelperWireRequest* request);

void EncodeHelperReply(int32_t status, int32_t value, uint8_t out[kHelperReplySize]);

// The start-up proof: from the client's and the tool's process IDs. It shows
// the tool was started by its client; it is no protection by itself.
uint32_t HelperProofWord(uint32_t clientPid, uint32_t toolPid);

// Darwin open flags.
enum : int32_t {
  kDarwinO_RDONLY = 0x0000,
  kDarwinO_WRONLY = 0x0001,
  kDarwinO_RDWR = 0x0002,
  kDarwinO_ACCMODE = 0x0003,
  kDarwinO_NONBLOCK = 0x0004,
  kDarwinO_APPEND = 0x0008,
  kDarwinO_SHLOCK = 0x0010,
  kDarwinO_EXLOCK = 0x0020,
  kDarwinO_NOFOLLOW = 0x0100,
  kDarwinO_CREAT = 0x0200,
  kDarwinO_TRUNC = 0x0400,
  kDarwinO_EXCL = 0x0800,
};
// Host open flags to the wire's Darwin numbering and back (the helper's
// own table: close-on-exec stays with the client); false when a flag has
// no counterpart. DarwinFiles.h has the seam's full translation.
bool WireOpenFlagsFromHost(int hostFlags, int32_t* darwinFlags);
bool HostOpenFlagsFromWire(int32_t darwinFlags, int* hostFlags);

// Darwin file flags (chflags).
enum : uint32_t {
  kDarwinUF_NODUMP = 0x00000001,
  kDarwinUF_IMMUTABLE = 0x00000002,
  kDarwinUF_APPEND = 0x00000004,
  kDarwinSF_IMMUTABLE = 0x00020000,
  kDarwinSF_APPEND = 0x00040000,
};
