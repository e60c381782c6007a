#include "platform/helper/HelperWire.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "platform/posix/DarwinErrno.h"
#include "platform/toolbox/BigEndian.h"

namespace {

struct FlagPair {
  int host;
  int32_t darwin;
};

const FlagPair kOpenFlags[] = {
    {O_WRONLY, kDarwinO_WRONLY},     {O_RDWR, kDarwinO_RDWR},   {O_NONBLOCK, kDarwinO_NONBLOCK},
    {O_APPEND, kDarwinO_APPEND},     {O_NOFOLLOW, kDarwinO_NOFOLLOW}, {O_CREAT, kDarwinO_CREAT},
    {O_TRUNC, kDarwinO_TRUNC},       {O_EXCL, kDarwinO_EXCL},
};

}  // namespace

bool HelperCodeTakesPath(uint32_t code) { return code >= 9 && code <= 25 && code != 15; }

size_t EncodeHelperRequest(const HelperWireRequest& r, uint8_t* out, size_t room) {
  size_t pathBytes = HelperCodeTakesPath(r.code) ? r.path.size() : 0;
  if (room < kHelperHeaderSize + pathBytes) return 0;
  PutBE32(out, r.code | (r.deferred ? kHelperDeferredBit : 0));
  PutBE32(out + 4, uint32_t(r.arg1));
  PutBE32(out + 8, uint32_t(r.arg2));
  PutBE16(out + 12, r.arg3);
  PutBE16(out + 14, r.arg4);
  if (pathBytes) std::memcpy(out + kHelperHeaderSize, r.path.data(), pathBytes);
  return kHelperHeaderSize + pathBytes;
}

int ParseHelperRequest(const uint8_t* message, size_t length, HelperWireRequest* r) {
  *r = HelperWireRequest();
  if (message == nullptr || length < kHelperHeaderSize) return darwin::kEINVAL;
  uint32_t code = GetBE32(message);
  r->deferred = (code & kHelperDeferredBit) != 0;
  r->code = code & ~kHelperDeferredBit;
  r->arg1 = GetBES32(message + 4);
  r->arg2 = GetBES32(message + 8);
  r->arg3 = GetBE16(message + 12);
  r->arg4 = GetBE16(message + 14);
  if (r->code == 0 || r->code > 25 || r->code == 8 || r->code == 15) return darwin::kEINVAL;
  size_t pathBytes = length - kHelperHeaderSize;
  if (!HelperCodeTakesPath(r->code)) return pathBytes == 0 ? 0 : darwin::kEINVAL;
  if (pathBytes == 0 || pathBytes > kHelperMaxPath) return darwin::kEINVAL;
  const char* path = reinterpret_cast<const char*>(message + kHelperHeaderSize);
  if (std::memchr(path, 0, pathBytes) != nullptr) return darwin::kEINVAL;
  r->path.assign(path, pathBytes);
  return 0;
}

void EncodeHelperReply(int32_t status, int32_t value, uint8_t out[kHelperReplySize]) {
  PutBE32(out, uint32_t(status));
  PutBE32(out + 4, uint32_t(value));
}

uint32_t HelperProofWord(uint32_t clientPid, uint32_t toolPid) {
  constexpr uint32_t kC1 = 0x7A3B91C5u, kC2 = 0x2D4F6E81u;
  uint32_t x = clientPid * kC1 ^ (toolPid + kC2);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return x;
}

bool WireOpenFlagsFromHost(int hostFlags, int32_t* darwinFlags) {
  int32_t out = 0;
  int rest = hostFlags & ~O_CLOEXEC;
  for (const FlagPair& p : kOpenFlags) {
    if ((rest & p.host) == p.host && p.host != 0) {
      out |= p.darwin;
      rest &= ~p.host;
    }
  }
  *darwinFlags = out;
  return rest == 0;
}

bool HostOpenFlagsFromWire(int32_t darwinFlags, int* hostFlags) {
  int out = 0;
  int32_t rest = darwinFlags;
  for (const FlagPair& p : kOpenFlags) {
    if ((rest & p.darwin) == p.darwin) {
      out |= p.host;
      rest &= ~p.darwin;
    }
  }
  *hostFlags = out;
  return rest == 0;
}
