// The helper's request parser on arbitrary messages.
#include <cstddef>
#include <cstdint>

#include "platform/helper/HelperWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HelperWireRequest request;
  if (ParseHelperRequest(data, size, &request) == 0) {
    uint8_t out[kHelperHeaderSize + kHelperMaxPath];
    size_t n = EncodeHelperRequest(request, out, sizeof out);
    HelperWireRequest again;
    if (n == 0 || ParseHelperRequest(out, n, &again) != 0 || again.path != request.path) __builtin_trap();
  }
  return 0;
}
