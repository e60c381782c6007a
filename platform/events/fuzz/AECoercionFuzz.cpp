// Coerces arbitrary data between descriptor types: bytes 0-3 the source
// type, 4-7 the wanted type, the rest the data. Text becomes numbers, alias
// records are read by the Alias Manager; nothing may crash, and whatever
// coerces must also coerce through a one-item list to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/events/AppleEvents.h"

namespace {

OSType Code(const uint8_t* p) { return OSType(p[0]) << 24 | OSType(p[1]) << 16 | OSType(p[2]) << 8 | p[3]; }

std::vector<uint8_t> Bytes(const AEDesc* d) {
  std::vector<uint8_t> b(size_t(AEGetDescDataSize(d)));
  AEGetDescData(d, b.data(), Size(b.size()));
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const OSType from = Code(data), to = Code(data + 4);
  // Composite types are never made from bytes.
  if (from == typeAEList || from == typeAERecord || from == typeAppleEvent) return 0;
  AEDesc direct, item, list, viaList;
  AEInitializeDesc(&viaList);
  OSErr err = AECoercePtr(from, data + 8, Size(size - 8), to, &direct);
  if (AECreateDesc(from, data + 8, Size(size - 8), &item) != noErr) std::abort();
  if (AECreateList(nullptr, 0, false, &list) != noErr || AEPutDesc(&list, 0, &item) != noErr) std::abort();
  OSErr listErr = AECoerceDesc(&list, to, &viaList);
  if (to != typeAEList && to != typeWildCard) {
    if ((err == noErr) != (listErr == noErr)) std::abort();
    if (err == noErr && direct.descriptorType != typeAEList && !AEIsRecordDesc(&direct) &&
        from != typeAlias && Bytes(&direct) != Bytes(&viaList))
      std::abort();
  }
  AEDisposeDesc(&direct);
  AEDisposeDesc(&item);
  AEDisposeDesc(&list);
  AEDisposeDesc(&viaList);
  return 0;
}
