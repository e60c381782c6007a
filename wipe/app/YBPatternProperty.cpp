/*
 * Translates the user pattern between the preferences and Apple event descriptors, as text or as a
 * list mixing text with numbers. GetPatternProperty picks the form from the requested types and
 * the bytes themselves; SetPatternProperty has PatternBytesFromDesc decode the whole value into a
 * local buffer and stores it only if that succeeds. Random items in a list draw on one shared
 * generator, whose state carries over from one call to the next until it is reset.
 */
#include "wipe/app/YBPatternProperty.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wipe/model/YBAppState.h"
#include "wipe/model/YBPrefs.h"

namespace {

constexpr OSStatus kNoPreferences = 0x6E696C50;  // 'nilP'
constexpr DescType kRandom1 = 0x526E6431;  // 'Rnd1'
constexpr DescType kRandom4 = 0x526E6434;  // 'Rnd4'

UInt32 gPatternValue = 0;

bool IsControlByte(UInt8 b) { return b < 0x20 || b == 0x7F; }

// The request is one type or a list of them; a descriptor of another kind asks for nothing. List
// items that cannot be read as a type are passed over.
bool Requests(const AEDesc& requested, DescType type) {
  if (requested.descriptorType == typeType) {
    DescType t = 0;
    return AEGetDescData(&requested, &t, 4) == noErr && t == type;
  }
  if (requested.descriptorType != typeAEList) return false;
  long count = 0;
  if (AECountItems(&requested, &count) != noErr) return false;
  for (long i = 1; i <= count; ++i) {
    DescType t = 0;
    if (AEGetNthPtr(&requested, i, typeType, nullptr, nullptr, &t, 4, nullptr) == noErr && t == type) return true;
  }
  return false;
}

}  // namespace

// Unsigned arithmetic wraps at 32 bits. After a reset the first value is 15959, or 0x3E57, and the
// same sequence follows each time.
UInt32 NextPatternValue() {
  gPatternValue = gPatternValue * 16139u + 15959u;
  return gPatternValue;
}

void ResetPatternGenerator() { gPatternValue = 0; }

OSStatus GetPatternProperty(const AEDesc& requestedTypes, AEDesc* outValue) {
  YBPrefs* prefs = CurrentWipePrefs();
  if (prefs == nullptr) return kNoPreferences;
  UInt8 pattern[kMaxUserPatternLength];
  UInt32 length = 0;
  prefs->GetUserPattern(pattern, &length);
  // An explicit wish for text wins, even over control bytes or a list asked for as well.
  if (Requests(requestedTypes, typeChar)) return AECreateDesc(typeChar, pattern, Size(length), outValue);
  bool control = false;
  for (UInt32 i = 0; i < length; ++i) control = control || IsControlByte(pattern[i]);
  if (!control && !Requests(requestedTypes, typeAEList)) return AECreateDesc(typeChar, pattern, Size(length), outValue);
  AEDescList list;
  if (OSErr err = AECreateList(nullptr, 0, false, &list)) return err;
  OSErr err = noErr;
  UInt32 run = 0;
  // The extra round at i == length writes out the last run: 41 42 0D 43 becomes "AB", 13, "C".
  for (UInt32 i = 0; i <= length && err == noErr; ++i) {
    if (i < length && !IsControlByte(pattern[i])) continue;
    if (i > run) err = AEPutPtr(&list, 0, typeChar, pattern + run, Size(i - run));
    if (i < length && err == noErr) {
      const SInt32 value = pattern[i];
      err = AEPutPtr(&list, 0, typeSInt32, &value, 4);
    }
    run = i + 1;
  }
  if (err != noErr) {
    AEDisposeDesc(&list);
    return err;
  }
  *outValue = list;
  return noErr;
}

// The caller's buffer needs room for kMaxUserPatternLength bytes. On an error it may be partly
// overwritten, and outLength is not set.
OSErr PatternBytesFromDesc(const AEDesc& value, UInt8* bytes, UInt32* outLength) {
  UInt32 length = 0;
  if (value.descriptorType == typeChar) {
    const Size size = AEGetDescDataSize(&value);
    std::vector<UInt8> all(size_t(size > 0 ? size : 0));
    if (size > 0) {
      if (OSErr err = AEGetDescData(&value, all.data(), size)) return err;
    }
    length = UInt32(std::min<size_t>(all.size(), kMaxUserPatternLength));
    if (length > 0) std::memcpy(bytes, all.data(), length);  // an empty vector's data may be null
  } else if (value.descriptorType == typeAEList) {
    long count = 0;
    if (OSErr err = AECountItems(&value, &count)) return err;
    // Every item is checked, so that a bad one anywhere leaves the pattern
    // as it was; bytes past 512 are not kept.
    auto add = [&](UInt8 b) {
      if (length < kMaxUserPatternLength) bytes[length++] = b;
    };
    for (long i = 1; i <= count; ++i) {
      AEDesc item;
      if (OSErr err = AEGetNthDesc(&value, i, typeWildCard, nullptr, &item)) return err;
      const DescType type = item.descriptorType;
      const Size size = AEGetDescDataSize(&item);
      std::vector<UInt8> data(size_t(size > 0 ? size : 0));
      if (size > 0) (void)AEGetDescData(&item, data.data(), size);
      // Disposed before the type is looked at, so the error returns below need not release the
      // item.
      AEDisposeDesc(&item);
      if (type == typeChar) {
        for (UInt8 b : data) add(b);
      } else if (type == typeBoolean && data.size() == 1) {
        add(data[0]);
      } else if (type == typeSInt16 && data.size() == 2) {
        SInt16 v = 0;
        std::memcpy(&v, data.data(), 2);
        // Only the low byte counts: 0x0141 adds 0x41.
        add(UInt8(v));
      } else if ((type == typeSInt32 || type == typeUInt32) && data.size() == 4) {
        UInt32 v = 0;
        std::memcpy(&v, data.data(), 4);
        add(UInt8(v));
      } else if (type == typeEnumerated && data.size() == 4) {
        DescType e = 0;
        std::memcpy(&e, data.data(), 4);
        if (e < kRandom1 || e > kRandom4) return errAEWrongDataType;
        const int n = int(e - kRandom1) + 1;
        const UInt32 v = NextPatternValue();
        // One draw serves the whole item, high byte first: 'Rnd2' right after a reset adds 3E 57.
        for (int k = n - 1; k >= 0; --k) add(UInt8(v >> (8 * k)));
      } else {
        return errAEWrongDataType;
      }
    }
  } else {
    return errAEWrongDataType;
  }
  if (length == 0) bytes[length++] = kDefaultUserPatternByte;
  *outLength = length;
  return noErr;
}

OSStatus SetPatternProperty(const AEDesc& value) {
  YBPrefs* prefs = CurrentWipePrefs();
  if (prefs == nullptr) return kNoPreferences;
  UInt8 bytes[kMaxUserPatternLength];
  UInt32 length = 0;
  if (OSErr err = PatternBytesFromDesc(value, bytes, &length)) return err;
  return prefs->SetUserPattern(bytes, length);
}
