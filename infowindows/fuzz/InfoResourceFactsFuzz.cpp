// An arbitrary resource fork as an item's resource fork: the facts the file
// and application windows read from it, then the memory size they write
// into it. Bytes that parse as a fork are used as they are; any others
// become the contents of the resources the windows read ('vers' 1, 'SIZE'
// -1, 0 and 1, 'CODE' 1, 'cfrg' 0), each taking a length byte and that many
// bytes (0xFF: missing), so that short and odd resources are met often. The
// sanitizers catch any read past a resource; a written size must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "infowindows/FileInfoFacts.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceManager.h"

namespace {

std::vector<uint8_t> ForkOf(const uint8_t* data, size_t size) {
  rsrcfork::Fork parsed;
  if (rsrcfork::Parse(data, size, &parsed) == noErr) return std::vector<uint8_t>(data, data + size);
  struct Slot {
    ResType type;
    ResID id;
  };
  static const Slot kSlots[] = {{kVersionResType, 1}, {kSizeResType, -1}, {kSizeResType, 0},
                                {kSizeResType, 1},    {kCodeResType, 1},  {kFragmentResType, 0}};
  std::vector<rsrcfork::TypeData> types;
  size_t at = 0;
  for (const Slot& slot : kSlots) {
    if (at >= size) break;
    const size_t length = data[at++];
    if (length == 0xFF) continue;  // this one is missing
    const size_t take = length < size - at ? length : size - at;
    rsrcfork::TypeData* type = nullptr;
    for (auto& t : types) {
      if (t.type == slot.type) type = &t;
    }
    if (!type) {
      types.push_back({slot.type, {}});
      type = &types.back();
    }
    rsrcfork::ResourceData r;
    r.id = slot.id;
    r.data = data + at;
    r.length = take;
    type->resources.push_back(r);
    at += take;
  }
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  std::vector<uint8_t> out;
  if (rsrcfork::Build(reserved, 0, types, &out) != noErr) return {};
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(ForkOf(data, size));
  const SInt16 saved = CurResFile();
  const SInt16 file = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdWrPerm);
  FileResourceFacts facts;
  if (file <= 0) return 0;  // a damaged map: the windows show their defaults
  UseResFile(file);
  ReadFileResourceFacts(&facts);

  const UInt32 written = (size > 0 ? data[0] : 1) * 1024u + 1024u;
  const OSErr err = WritePreferredMemorySize(written);
  if (err == noErr) {
    FileResourceFacts after;
    ReadFileResourceFacts(&after);
    if (!after.hasEditableSize || after.editableSize != written) std::abort();
  } else if (err == resNotFound && facts.hasMemorySizes) {
    std::abort();  // a whole 'SIZE' -1 is always written through
  }
  CloseResFile(file);
  UseResFile(saved);
  return 0;
}
