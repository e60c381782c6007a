// The input decoder over any bytes, cut at any point: it never crashes,
// never answers a point off the screen, and ends every input at a timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/terminal/TerminalInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  terminal::TerminalInputDecoder decoder;
  const int columns = 1 + data[0] % 200, rows = 1 + data[0] / 2 % 60;
  decoder.SetScreenCells(columns, rows);
  size_t at = 1;
  UInt32 now = 0;
  auto check = [&](const std::vector<terminal::TerminalInputEvent>& events) {
    for (const auto& e : events) {
      if (e.where.h < 0 || e.where.v < 0 || e.where.h >= columns * 8 || e.where.v >= rows * 16) std::abort();
    }
  };
  while (at < size) {
    const size_t chunk = 1 + data[at] % 16;
    const size_t take = chunk < size - at ? chunk : size - at;
    check(decoder.Feed(data + at, take, now));
    at += take;
    now += data[at - 1] & 1 ? terminal::TerminalInputDecoder::kEscapeTicks : 0;
    check(decoder.Timeout(now));
  }
  check(decoder.Timeout(now + terminal::TerminalInputDecoder::kEscapeTicks));
  if (decoder.Waiting()) std::abort();
  return 0;
}
