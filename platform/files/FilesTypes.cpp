/*
 * Converts Finder information between its 16-byte big-endian records and the unpacked structs, and
 * catalog dates between Unix seconds and seconds since 1904. Each Pack function writes the whole
 * record at the offsets its Unpack partner reads, so a change to one layout must be made in both.
 * The functions keep no state and can be called in any order.
 */
#include "platform/files/FilesTypes.h"

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"

void UnpackFInfo(const UInt8 b[16], FInfo* info) {
  info->fdType = GetBE32(b);
  info->fdCreator = GetBE32(b + 4);
  info->fdFlags = GetBE16(b + 8);
  // The vertical coordinate comes first in the record, here and in the other points.
  info->fdLocation.v = GetBES16(b + 10);
  info->fdLocation.h = GetBES16(b + 12);
  info->fdFldr = GetBES16(b + 14);
}

void PackFInfo(const FInfo& info, UInt8 b[16]) {
  PutBE32(b, info.fdType);
  PutBE32(b + 4, info.fdCreator);
  PutBE16(b + 8, info.fdFlags);
  // The cast keeps the bit pattern of a negative coordinate: -1 is stored as FF FF.
  PutBE16(b + 10, UInt16(info.fdLocation.v));
  PutBE16(b + 12, UInt16(info.fdLocation.h));
  PutBE16(b + 14, UInt16(info.fdFldr));
}

void UnpackFXInfo(const UInt8 b[16], FXInfo* info) {
  info->fdIconID = GetBES16(b);
  // The reserved words at offsets 2, 4 and 6 are carried along so that repacking does not lose
  // them.
  for (int i = 0; i < 3; ++i) info->fdReserved[i] = GetBES16(b + 2 + 2 * i);
  info->fdScript = SInt8(b[8]);
  info->fdXFlags = SInt8(b[9]);
  info->fdComment = GetBES16(b + 10);
  info->fdPutAway = GetBES32(b + 12);
}

void PackFXInfo(const FXInfo& info, UInt8 b[16]) {
  PutBE16(b, UInt16(info.fdIconID));
  for (int i = 0; i < 3; ++i) PutBE16(b + 2 + 2 * i, UInt16(info.fdReserved[i]));
  b[8] = UInt8(info.fdScript);
  b[9] = UInt8(info.fdXFlags);
  PutBE16(b + 10, UInt16(info.fdComment));
  PutBE32(b + 12, UInt32(info.fdPutAway));
}

void UnpackDInfo(const UInt8 b[16], DInfo* info) {
  info->frRect.top = GetBES16(b);
  info->frRect.left = GetBES16(b + 2);
  info->frRect.bottom = GetBES16(b + 4);
  info->frRect.right = GetBES16(b + 6);
  info->frFlags = GetBE16(b + 8);
  info->frLocation.v = GetBES16(b + 10);
  info->frLocation.h = GetBES16(b + 12);
  info->frView = GetBES16(b + 14);
}

void PackDInfo(const DInfo& info, UInt8 b[16]) {
  PutBE16(b, UInt16(info.frRect.top));
  PutBE16(b + 2, UInt16(info.frRect.left));
  PutBE16(b + 4, UInt16(info.frRect.bottom));
  PutBE16(b + 6, UInt16(info.frRect.right));
  PutBE16(b + 8, info.frFlags);
  PutBE16(b + 10, UInt16(info.frLocation.v));
  PutBE16(b + 12, UInt16(info.frLocation.h));
  PutBE16(b + 14, UInt16(info.frView));
}

void UnpackDXInfo(const UInt8 b[16], DXInfo* info) {
  info->frScroll.v = GetBES16(b);
  info->frScroll.h = GetBES16(b + 2);
  info->frOpenChain = GetBES32(b + 4);
  info->frScript = SInt8(b[8]);
  info->frXFlags = SInt8(b[9]);
  info->frComment = GetBES16(b + 10);
  info->frPutAway = GetBES32(b + 12);
}

void PackDXInfo(const DXInfo& info, UInt8 b[16]) {
  PutBE16(b, UInt16(info.frScroll.v));
  PutBE16(b + 2, UInt16(info.frScroll.h));
  PutBE32(b + 4, UInt32(info.frOpenChain));
  b[8] = UInt8(info.frScript);
  b[9] = UInt8(info.frXFlags);
  PutBE16(b + 10, UInt16(info.frComment));
  PutBE32(b + 12, UInt32(info.frPutAway));
}

UTCDateTime UnixToUTCDateTime(SInt64 seconds, long nanoseconds) {
  UTCDateTime d{};
  SInt64 mac = seconds + SInt64(kMacEpochOffset);
  // The answer is then all zero, which IsZeroUTCDateTime recognises.
  if (mac < 0) return d;  // before 1904: the catalog has no such date
  // The count is split at 32 bits: 4294967296 seconds gives highSeconds 1 and lowSeconds 0.
  d.highSeconds = UInt16(UInt64(mac) >> 32);
  d.lowSeconds = UInt32(UInt64(mac));
  // Scales to 1/65536 s, rounding down: 500000000 ns gives 32768. Nanoseconds must lie in 0 to
  // 999999999, as a full 1000000000 would give 65536 and wrap to 0.
  d.fraction = UInt16((UInt64(nanoseconds) << 16) / 1000000000u);
  return d;
}

// Drops the fraction. An all-zero date gives -kMacEpochOffset, not 0, so test for it beforehand
// where zero means no date.
SInt64 UTCDateTimeToUnix(const UTCDateTime& date) {
  // Widening comes before the shift, since a 16-bit value promotes only to int, too narrow to
  // shift by 32.
  SInt64 mac = (SInt64(date.highSeconds) << 32) | date.lowSeconds;
  return mac - SInt64(kMacEpochOffset);
}

// Midnight at the start of 1904 is also all zero and cannot be told from an unset date.
bool IsZeroUTCDateTime(const UTCDateTime& d) { return d.highSeconds == 0 && d.lowSeconds == 0 && d.fraction == 0; }
