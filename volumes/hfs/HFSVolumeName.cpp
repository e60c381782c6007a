/*
 * Checks a UTF-8 volume name and converts it to the stored form of each format. Both Make
 * functions that take UTF-8 decode it to UTF-16 first and refuse malformed, empty or NUL-holding
 * names; the output name is set only on success. The wrapper's name starts from an HFS Plus name
 * instead and cannot fail, because it accepts substitutes, a cut name or a default.
 */
#include "volumes/hfs/HFSVolumeName.h"

#include <cstring>

#include "formats/HFSFormat.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/text/UTFConversion.h"
#include "platform/text/UnicodeDecomposition.h"

namespace {

// Mac OS Roman bytes of the units into at most `room` bytes. The converter's
// status: 0, kTECOutputBufferFullStatus when the rest did not fit,
// kTECUnmappableElementErr without fallbacks, kTECUsedFallbacksStatus.
OSStatus ToMacRoman(const std::u16string& units, bool fallbacks, UInt8* out, ByteCount room, ByteCount* written) {
  *written = 0;
  UnicodeToTextInfo info = nullptr;
  OSStatus status = CreateUnicodeToTextInfoByEncoding(
      CreateTextEncoding(kTextEncodingMacRoman, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat), &info);
  if (status != noErr) return status;
  std::u16string copy(units);
  ByteCount read = 0;
  status = ConvertFromUnicodeToText(info, copy.size() * 2, reinterpret_cast<const UniChar*>(copy.data()),
                                    fallbacks ? OptionBits(kUnicodeUseFallbacksMask) : OptionBits(0), 0, nullptr, nullptr, nullptr, room,
                                    &read, written, out);
  // Reached whether or not the conversion worked, so the converter is released on both paths.
  DisposeUnicodeToTextInfo(&info);
  return status;
}

}  // namespace

OSErr MakeHFSPlusVolumeName(std::string_view utf8, std::u16string* name, std::string* problem) {
  std::u16string units;
  if (!DecodeUTF8ToUTF16(utf8, &units)) {
    *problem = "the volume name is not valid UTF-8";
    return bdNamErr;
  }
  if (units.empty()) {
    *problem = "the volume name is empty";
    return bdNamErr;
  }
  if (units.find(u'\0') != std::u16string::npos) {
    *problem = "the volume name holds a NUL character";
    return bdNamErr;
  }
  for (char16_t& c : units)
    if (c == u':') c = u'/';
  std::u16string decomposed = HFSPlusDecompose(units);
  // The limit applies after decomposition, which can lengthen a name: 128 copies of U+00E9 become
  // 256 units, a base letter and an accent each, and are refused.
  if (decomposed.size() > kHFSPlusMaxNameLength) {
    *problem = "the volume name is longer than 255 UTF-16 units";
    return bdNamErr;
  }
  *name = std::move(decomposed);
  return noErr;
}

OSErr MakeHFSVolumeName(std::string_view utf8, Str27 name, std::string* problem) {
  std::u16string units;
  if (!DecodeUTF8ToUTF16(utf8, &units)) {
    *problem = "the volume name is not valid UTF-8";
    return bdNamErr;
  }
  if (units.empty()) {
    *problem = "the volume name is empty";
    return bdNamErr;
  }
  if (units.find(u'\0') != std::u16string::npos) {
    *problem = "the volume name holds a NUL character";
    return bdNamErr;
  }
  for (char16_t c : units) {
    if (c == u':') {
      *problem = "an HFS volume name cannot hold ':'";
      return bdNamErr;
    }
  }
  // The buffer's size is the length limit: a name of 28 ASCII letters overruns it, and the
  // converter reports a full buffer.
  UInt8 bytes[kHFSMaxVolumeNameLength];
  ByteCount written = 0;
  OSStatus status = ToMacRoman(units, false, bytes, sizeof bytes, &written);
  // Tested before the general failure so that a long name gets its own message.
  if (status == kTECOutputBufferFullStatus) {
    *problem = "the volume name is longer than the 27 bytes an HFS volume name holds";
    return bdNamErr;
  }
  if (status != noErr) {
    *problem = "the volume name holds characters that Mac OS Roman lacks";
    return bdNamErr;
  }
  // A Pascal string: the length byte comes first, and bytes after the text are left as they were.
  name[0] = UInt8(written);
  std::memcpy(name + 1, bytes, written);
  return noErr;
}

void MakeWrapperVolumeName(const std::u16string& plusName, Str27 name) {
  UInt8 bytes[kHFSMaxVolumeNameLength];
  ByteCount written = 0;
  // The status is ignored on purpose: with a full buffer, the part that fitted is the name.
  ToMacRoman(plusName, true, bytes, sizeof bytes, &written);
  if (written > kHFSMaxVolumeNameLength) written = 0;
  // Also covers a converter that could not be created, since the count is zeroed before that
  // attempt.
  if (written == 0) {
    static const char kUntitled[] = "untitled";
    // The terminating NUL is left out, which gives 8 bytes.
    written = sizeof kUntitled - 1;
    std::memcpy(bytes, kUntitled, written);
  }
  name[0] = UInt8(written);
  std::memcpy(name + 1, bytes, written);
}
