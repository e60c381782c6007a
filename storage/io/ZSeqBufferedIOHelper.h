// The buffer of a sequentially buffered store: read-ahead bytes in reading
// mode, bytes not yet written to the proxy in writing mode. It describes the
// stream bytes [start, start + valid), valid <= capacity.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZSeqBufferedIOHelper {
 public:
  enum : UInt8 { kReading = 0, kWriting = 1 };

  ZSeqBufferedIOHelper();
  virtual ~ZSeqBufferedIOHelper();
  ZSeqBufferedIOHelper(const ZSeqBufferedIOHelper&) = delete;
  ZSeqBufferedIOHelper& operator=(const ZSeqBufferedIOHelper&) = delete;

  // Frees an owned buffer; capacity, start and valid become 0.
  void Drop();
  // Drops the current buffer and takes this one, empty.
  void Take(void* memory, UInt32 capacity, bool owns);
  void Empty() {
    fStart = 0;
    fValid = 0;
  }
  UInt64 End() const { return fStart + fValid; }
  UInt8* Bytes() const { return static_cast<UInt8*>(fBuffer); }

  void* fBuffer;
  UInt32 fCapacity;
  bool fOwns;
  UInt8 fMode;
  UInt64 fStart;
  UInt32 fValid;
};
