// A forwarding store that concatenates byte ranges of its proxy into one
// stream: the extents of a special file, each a range. A range starting at
// kHoleStart is a hole: it reads as zeros and refuses writes. The length is
// the sum of the ranges and cannot change.
#pragma once

#include <vector>

#include "storage/io/ZUsesProxyIO.h"

struct IORange {
  UInt64 start;   // byte offset in the proxy, or kHoleStart
  UInt64 length;
};

class ZMultiRangeIO : public ZUsesProxyIO {
 public:
  static constexpr UInt64 kHoleStart = 0xDEADBEEF0BABE0FFULL;
  static constexpr UInt32 kMaxRanges = 65535;

  // The ranges are copied; the store never keeps the caller's table. On
  // failure *outIO is null.
  static OSErr Create(ZMultiRangeIO** outIO, ZIO* proxy, UInt32 rangeCount, const IORange* ranges);

  // SetRanges' error is lost here: use Create when it matters.
  ZMultiRangeIO(ZIO* proxy, UInt32 rangeCount, const IORange* ranges);

  OSErr Clone(ZIO** outIO, bool deep) override;
  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;

  // Replaces the table (a null table is empty). More than kMaxRanges
  // ranges, or lengths whose sum does not fit 64 bits, answer paramErr and
  // keep the old table.
  virtual OSErr SetRanges(UInt32 rangeCount, const IORange* ranges);
  UInt32 GetRangeCount() const { return UInt32(fRanges.size()); }
  const IORange* GetRanges() const { return fRanges.data(); }

 protected:
  ZIO* NewCopy() override;

 private:
  // Finds the proxy offset (or kHoleStart) of stream position p and the
  // bytes left in its range; eofErr at or past the end.
  OSErr Locate(UInt64 p, UInt64* proxyOffset, UInt64* left) const;
  OSErr Transfer(void* buffer, UInt32 count, UInt32* outCount, bool write);

  std::vector<IORange> fRanges;
  std::vector<UInt64> fEnds;  // stream offset just past each range
  UInt64 fTotalLength;
};

class ZMultiRangeIORef : public TSharedRef<ZMultiRangeIO> {
 public:
  ZMultiRangeIORef(ZIO* proxy, UInt32 rangeCount, const IORange* ranges)
      : TSharedRef<ZMultiRangeIO>(new ZMultiRangeIO(proxy, rangeCount, ranges), false) {}
};
