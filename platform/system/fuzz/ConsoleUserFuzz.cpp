// The console readers on any bytes: the first byte picks the reader, the
// rest is the seat file and the session file (split at the first NUL), or
// utmp records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/ConsoleUser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const ConsoleSession console = ConsoleSessionFromUtmp(bytes);
    if (console.kind == ConsoleSession::Kind::kGreeter) __builtin_trap();
    return 0;
  }
  const size_t split = bytes.find('\0');
  const std::string seat = bytes.substr(0, split);
  const std::string session = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  const ConsoleSession console = ConsoleSessionFromLogind(seat, [&](const std::string& id) {
    if (id.find('/') != std::string::npos || id.find('.') != std::string::npos) __builtin_trap();
    return std::optional<std::string>(session);
  });
  if (console.kind == ConsoleSession::Kind::kNone && !console.user.empty()) __builtin_trap();
  return 0;
}
