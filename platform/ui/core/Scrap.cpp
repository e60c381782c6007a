/*
 * Keeps one process-wide list of flavours with a generation number, and hands that number out,
 * cast to a pointer, as the scrap reference. Clearing empties the list and moves the number on, so
 * references fetched before no longer match. A copy therefore clears first, then fetches the
 * reference and puts its flavours; a paste fetches the reference, asks for the size and reads the
 * data. Bytes are copied both ways, so callers keep their own buffers.
 */
#include "platform/ui/core/Scrap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/toolbox/MemoryManager.h"

namespace {

struct Flavor {
  ScrapFlavorType type;
  ScrapFlavorFlags flags;
  std::vector<UInt8> bytes;
};

// The current scrap: a generation number (its reference) and its flavours.
struct CurrentScrap {
  // Starts at 1 so that a null reference does not match even before the first clear.
  uintptr_t generation = 1;
  std::vector<Flavor> flavors;
};

CurrentScrap& Current() {
  static CurrentScrap scrap;
  return scrap;
}

// The reference is only compared as a number and never followed as a pointer.
bool IsCurrentScrap(ScrapRef scrap) { return reinterpret_cast<uintptr_t>(scrap) == Current().generation; }

// The pointer goes into the vector, so it holds only until a flavour is put or the scrap is
// cleared.
Flavor* FindScrapFlavor(ScrapFlavorType type) {
  for (Flavor& f : Current().flavors) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

}  // namespace

OSStatus ClearCurrentScrap() {
  CurrentScrap& s = Current();
  s.flavors.clear();
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // never the null reference
  return noErr;
}

OSStatus GetCurrentScrap(ScrapRef* scrap) {
  if (!scrap) return paramErr;
  *scrap = reinterpret_cast<ScrapRef>(Current().generation);
  return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flavorFlags, Size flavorSize,
                        const void* flavorData) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  if (flavorType == 0) return illegalScrapFlavorTypeErr;
  // Any bit outside the two known flags is refused: 3 passes, 4 does not.
  if (flavorFlags & ~ScrapFlavorFlags(kScrapFlavorMaskSenderOnly | kScrapFlavorMaskTranslated)) {
    return illegalScrapFlavorFlagsErr;
  }
  if (flavorSize < 0) return illegalScrapFlavorSizeErr;
  if (flavorSize > 0 && !flavorData) return nilScrapFlavorDataErr;
  if (FindScrapFlavor(flavorType)) return duplicateScrapFlavorErr;
  if (InjectedHeapFailure()) return memFullErr;
  try {
    const UInt8* bytes = static_cast<const UInt8*>(flavorData);
    // An empty flavour may come with null data; the range is then empty and nothing is read.
    Current().flavors.push_back(Flavor{flavorType, flavorFlags, std::vector<UInt8>(bytes, bytes + flavorSize)});
  } catch (const std::bad_alloc&) {
    // The failed put adds nothing, and the flavours already there stay as they were.
    return memFullErr;
  }
  return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags* flavorFlags) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  if (!flavorFlags) return paramErr;
  const Flavor* f = FindScrapFlavor(flavorType);
  if (!f) return noTypeErr;
  *flavorFlags = f->flags;
  return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  if (!byteCount) return paramErr;
  const Flavor* f = FindScrapFlavor(flavorType);
  if (!f) return noTypeErr;
  *byteCount = Size(f->bytes.size());
  return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount, void* destination) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  if (!byteCount || *byteCount < 0) return paramErr;
  const Flavor* f = FindScrapFlavor(flavorType);
  if (!f) return noTypeErr;
  Size n = std::min(*byteCount, Size(f->bytes.size()));
  // A null destination is accepted when nothing would be copied, as with an empty flavour or a
  // count of 0.
  if (n > 0 && !destination) return paramErr;
  if (n > 0) std::memcpy(destination, f->bytes.data(), size_t(n));
  *byteCount = n;
  return noErr;
}

OSStatus GetScrapFlavorCount(ScrapRef scrap, UInt32* infoCount) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  if (!infoCount) return paramErr;
  *infoCount = UInt32(Current().flavors.size());
  return noErr;
}

OSStatus GetScrapFlavorInfoList(ScrapRef scrap, UInt32* infoCount, ScrapFlavorInfo info[]) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  // A null list is accepted with a count of 0. The number of entries to make room for comes from
  // GetScrapFlavorCount.
  if (!infoCount || (*infoCount > 0 && !info)) return paramErr;
  const std::vector<Flavor>& all = Current().flavors;
  UInt32 n = std::min<UInt32>(*infoCount, UInt32(all.size()));
  for (UInt32 i = 0; i < n; ++i) info[i] = ScrapFlavorInfo{all[i].type, all[i].flags};
  *infoCount = n;
  return noErr;
}
