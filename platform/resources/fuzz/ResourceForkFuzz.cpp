// Feeds arbitrary bytes to the resource fork parser and, when they parse,
// to the Resource Manager: every resource is read, one is changed, and the
// file written back must parse again with the same resources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rsrcfork::Fork fork;
  if (rsrcfork::Parse(data, size, &fork) != noErr) return 0;
  size_t count = 0;
  for (const rsrcfork::Type& type : fork.types) count += type.resources.size();

  auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
  SInt16 ref = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdWrPerm);
  if (ref <= 0) std::abort();  // what parses must open
  Handle first = nullptr;
  for (SInt16 t = 1; t <= Count1Types(); ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
      Handle h = Get1IndResource(type, i);
      if (h == nullptr) std::abort();
      ResID id;
      ResType got;
      Str255 name;
      GetResInfo(h, &id, &got, name);
      if (got != type) std::abort();
      if (first == nullptr) first = h;
    }
  }
  if (first) {
    SetHandleSize(first, GetHandleSize(first) + 1);
    ChangedResource(first);
  }
  UpdateResFile(ref);
  if (ResError() != noErr && ResError() != fsDataTooBigErr) std::abort();
  CloseResFile(ref);

  rsrcfork::Fork again;
  if (rsrcfork::Parse(bytes->data(), bytes->size(), &again) != noErr) std::abort();
  size_t countAgain = 0;
  for (const rsrcfork::Type& type : again.types) countAgain += type.resources.size();
  if (countAgain != count) std::abort();
  return 0;
}
