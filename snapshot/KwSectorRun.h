// A run of 512-byte sectors inside a snapshot volume file: where one saved
// structure lies. Sectors 0 and 1 hold the file's header, so a run whose
// first sector is 0 was never saved.
#pragma once

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

// A sector number as the files' 32-bit fields hold it. One past 32 bits
// (disks over 2 TiB) is 0, "not known": cut to 32 bits it would name the
// wrong sector, and a reader would take the wrong blocks for a snapshot.
inline UInt32 KwSectorField(UInt64 sector) { return sector > 0xFFFFFFFFull ? 0 : UInt32(sector); }

struct KwSectorRun {
  static constexpr UInt32 kSize = 8;

  UInt32 firstSector = 0;
  UInt32 sectorCount = 0;

  static KwSectorRun Read(const UInt8* field) { return KwSectorRun{GetBE32(field), GetBE32(field + 4)}; }
  void Write(UInt8* field) const {
    PutBE32(field, firstSector);
    PutBE32(field + 4, sectorCount);
  }
  bool IsEmpty() const { return firstSector == 0 || sectorCount == 0; }
  UInt64 ByteOffset() const { return UInt64(firstSector) * 512; }
  UInt64 ByteLength() const { return UInt64(sectorCount) * 512; }
};
