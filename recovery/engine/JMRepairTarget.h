// The store every write of a restore goes through. While the restore is
// checked, it writes nothing: each write must lie inside the allowed span
// and off the forbidden ranges (the snapshot file being read, and for the
// device the volume's partition), and is recorded. While the restore
// writes, each write must lie inside what was recorded, and goes to the
// real store at the position less the shift (a partition store starts
// where its partition does).
#pragma once

#include <vector>

#include "storage/io/ZIO.h"
#include "storage/io/ZMultiRangeIO.h"

class JMRepairTarget : public ZIO {
 public:
  // Positions are bytes of the base store; [allowedStart, allowedEnd) may be written.
  JMRepairTarget(UInt64 allowedStart, UInt64 allowedEnd);
  ~JMRepairTarget() override;

  void AddForbidden(const IORange& range) { fForbidden.push_back(range); }
  // Ends the check: what was recorded becomes what may be written.
  void BeginWriting(ZIO* store, UInt64 shift);
  bool IsChecking() const { return fStore == nullptr; }
  // The recorded writes, merged and sorted.
  const std::vector<IORange>& GetPlanned() const { return fPlanned; }
  bool Allows(UInt64 position, UInt64 length) const;

  bool IsWritable() override { return true; }
  UInt64 GetLength() override { return fAllowedEnd; }
  OSErr SetLength(UInt64 length) override;
  OSErr SetPosition(UInt64 position) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;

 protected:
  ZIO* NewCopy() override { return nullptr; }

 private:
  void Record(UInt64 position, UInt64 length);
  void MergePlanned();

  UInt64 fAllowedStart;
  UInt64 fAllowedEnd;
  std::vector<IORange> fForbidden;
  std::vector<IORange> fPlanned;
  ZIO* fStore;
  UInt64 fShift;
};
