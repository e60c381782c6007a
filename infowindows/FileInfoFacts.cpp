/*
 * Reads version, memory-size and code facts out of resources, and writes a new preferred size
 * back, all against the current resource file. The calls that take an FSSpec open the item's fork
 * first and keep the opener alive while the workers run. Lookups go through Get1Resource, so a
 * resource of another open file is not taken for the item's. Handles are measured before their
 * bytes are used.
 */
#include "infowindows/FileInfoFacts.h"

#include <cstring>
#include <memory>

#include "foundation/ZResFileOpener.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// Opens with resource loading off, so that preloaded resources of a big or
// damaged fork are not read before we ask for the few we need.
std::unique_ptr<ZResFileOpener> OpenQuietly(const FSSpec& spec, SInt8 permission) {
  SetResLoad(false);
  auto opener = std::make_unique<ZResFileOpener>(&spec, permission);
  // Loading must be on again before the first Get1Resource: with it off, the handles would come
  // back empty and the null checks on their contents would refuse them.
  SetResLoad(true);
  return opener;
}

// The preferred size of a 'SIZE' resource; false when it is too short.
bool PreferredSizeOf(Handle h, UInt32* size) {
  if (!h || !*h || GetHandleSize(h) < kSizeResourceLength) return false;
  *size = GetBE32(*h + 2);
  return true;
}

void ReadVersion(FileResourceFacts* facts) {
  Handle h = Get1Resource(kVersionResType, 1);
  if (!h || !*h) return;
  const long size = GetHandleSize(h);
  const auto* bytes = reinterpret_cast<const UInt8*>(*h);
  // Numeric version (4), region (2), short string, long string.
  if (size < 7) return;
  // The short string's length byte is at 6, so the long string starts after its text: a short
  // length of 3 puts the long length byte at 10, and a long length of 5 then needs at least 16
  // bytes.
  const long longAt = 7 + long(bytes[6]);
  if (longAt >= size) return;
  const long longLength = bytes[longAt];
  if (longLength == 0 || longAt + 1 + longLength > size) return;
  facts->hasLongVersion = true;
  facts->longVersion[0] = UInt8(longLength);
  std::memcpy(facts->longVersion + 1, bytes + longAt + 1, size_t(longLength));
}

void ReadMemory(FileResourceFacts* facts) {
  Handle own = Get1Resource(kSizeResType, -1);
  if (own && *own && GetHandleSize(own) >= kSizeResourceLength) {
    facts->hasMemorySizes = true;
    facts->preferredSize = GetBE32(*own + 2);
    facts->minimumSize = GetBE32(*own + 6);
  }
  // The first resource that is long enough wins; a short 'SIZE' 0 is passed over just as a missing
  // one is.
  for (ResID id : {ResID(0), ResID(1), ResID(-1)}) {
    if (PreferredSizeOf(Get1Resource(kSizeResType, id), &facts->editableSize)) {
      facts->hasEditableSize = true;
      break;
    }
  }
}

void ReadCode(FileResourceFacts* facts) {
  facts->hasCode68K = Get1Resource(kCodeResType, 1) != nullptr;
  Handle h = Get1Resource(kFragmentResType, 0);
  if (!h || !*h || GetHandleSize(h) < kFragmentArchitectureEnd) return;
  const UInt32 architecture = GetBE32(*h + 32);
  facts->firstFragment68K = architecture == FourCC("m68k");
  facts->firstFragmentPPC = architecture == FourCC("pwpc");
}

}  // namespace

void ReadFileResourceFacts(FileResourceFacts* facts) {
  *facts = FileResourceFacts{};
  ReadVersion(facts);
  ReadMemory(facts);
  ReadCode(facts);
}

void LoadFileResourceFacts(const FSSpec& spec, FileResourceFacts* facts) {
  *facts = FileResourceFacts{};
  auto opener = OpenQuietly(spec, fsRdPerm);
  // Stops here because the lookups would otherwise search whichever file was current before.
  if (opener->GetRefNum() <= 0) return;
  ReadFileResourceFacts(facts);
}

Boolean ParsePreferredSizeKB(ConstStr255Param text, UInt32* kb) {
  if (!text) return false;
  size_t i = 1, end = size_t(text[0]) + 1;
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i == end) return false;
  UInt64 value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + UInt64(text[i] - '0');
    // Checked after each digit, so a long run of digits is refused before the value can overflow.
    if (value > kMaxPreferredSizeKB) return false;
  }
  if (value == 0) return false;
  *kb = UInt32(value);
  return true;
}

OSErr WritePreferredMemorySize(UInt32 bytes) {
  Handle own = Get1Resource(kSizeResType, -1);
  // Tested before anything is changed, since this resource is the pattern for both copies.
  if (!own || !*own || GetHandleSize(own) < kSizeResourceLength) return resNotFound;
  for (ResID id : {ResID(0), ResID(1)}) {
    Handle h = Get1Resource(kSizeResType, id);
    bool added = false;
    if (h && (!*h || GetHandleSize(h) < kSizeResourceLength)) {
      // Too short to hold the sizes: replaced by a copy of 'SIZE' -1.
      RemoveResource(h);
      if (OSErr err = ResError()) return err;
      // Once removed from the map the handle belongs to this code, so it is disposed of here.
      DisposeHandle(h);
      h = nullptr;
    }
    if (!h) {
      h = own;
      // A handle that is already a resource cannot be added again, so the new entry needs its own
      // copy.
      if (OSErr err = HandToHand(&h)) return err;
      added = true;
    }
    PutBE32(*h + 2, bytes);
    if (added) {
      AddResource(h, kSizeResType, id, reinterpret_cast<ConstStr255Param>("\0"));
      if (OSErr err = ResError()) {
        DisposeHandle(h);
        return err;
      }
    } else {
      ChangedResource(h);
      if (OSErr err = ResError()) return err;
    }
    // Writes only data marked as changed; AddResource and ChangedResource both set that mark.
    WriteResource(h);
    if (OSErr err = ResError()) return err;
    ReleaseResource(h);
  }
  return noErr;
}

OSErr SavePreferredMemorySize(const FSSpec& spec, UInt32 bytes) {
  auto opener = OpenQuietly(spec, fsRdWrPerm);
  if (opener->GetRefNum() <= 0) {
    OSErr err = ResError();
    return err ? err : OSErr(resFNotFound);
  }
  OSErr err = WritePreferredMemorySize(bytes);
  if (err) return err;
  UpdateResFile(opener->GetRefNum());
  // The result is taken before the opener's destructor runs, so closing the file cannot replace
  // it.
  return ResError();
}
