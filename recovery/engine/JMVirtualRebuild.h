// What a preview rebuild would have written to the damaged volume (both
// headers, the allocation bitmap, the new extents and catalog files), kept
// in one memory store with a sector map saying which sectors of the volume's
// partition it replaces. The preview image lists the mapped runs as its
// extents and the sector server answers each of their sectors from here;
// every other sector comes from the real device.
//
// The rebuild maps and fills the store on the main thread; afterwards the
// sector server's thread reads it. Reads and writes of the store are
// serialised, and a read never moves the store's position.
#pragma once

#include <mutex>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;
class ZVolume;

// One run of 512-byte sectors, counted from the start of the partition that
// holds the volume, and where its first sector lies in the store. Held in
// memory only, so its offset is as wide as the store can be long.
struct VirtualMapEntry {
  UInt64 firstSector = 0;
  UInt64 sectorCount = 0;
  UInt64 storeOffset = 0;
};

class JMVirtualRebuild {
 public:
  // The volume is not retained. The store is a new memory store.
  explicit JMVirtualRebuild(ZVolume* volume);
  // Over a store of the caller's (retained), e.g. one that is already long.
  JMVirtualRebuild(ZVolume* volume, ZIO* store);
  ~JMVirtualRebuild();
  JMVirtualRebuild(const JMVirtualRebuild&) = delete;
  JMVirtualRebuild& operator=(const JMVirtualRebuild&) = delete;

  // One zeroed sector reserved for a header at that sector (not shifted by
  // the volume sector base). paramErr when the sector is mapped already.
  OSErr MapPrimaryHeader(UInt64 sector);
  OSErr MapAlternateHeader(UInt64 sector);
  // 512 bytes into the header's sector; eofErr when it was never mapped.
  OSErr WritePrimaryHeader(const void* bytes);
  OSErr WriteAlternateHeader(const void* bytes);

  // Zeroed sectors reserved for a run of a special file (file ID 3 extents,
  // 4 catalog, 6 allocation bitmap), shifted by the volume sector base.
  // paramErr for another file, an empty run, a run that overlaps one
  // mapped before (no sector may be served two ways) or one past 2^64.
  OSErr MapFileRange(UInt32 fileID, UInt64 firstSector, UInt64 sectorCount);
  // Fills the file's reserved runs front to back, in the order they were
  // mapped. eofErr when no run is left to fill, also when only part of the
  // data found room (the runs are filled then).
  OSErr WriteFileData(UInt32 fileID, const void* bytes, UInt64 length);

  // One sector of a mapped run; eofErr when the sector is not mapped.
  // Runs on the sector server's thread.
  OSErr ReadSector(UInt64 sector, void* buffer);

  UInt32 CountMapEntries() const;
  // The run at that index of the sector map, in mapping order; paramErr
  // past the end.
  OSErr GetMapEntry(UInt32 index, UInt64* firstSector, UInt64* sectorCount) const;

  // 0 for HFS, the primary header sector - 2 for HFS Plus, so that an HFS
  // Plus volume inside a wrapper lands at its place in the partition.
  UInt64 GetVolumeSectorBase() const { return fVolumeSectorBase; }
  void SetVolumeSectorBase(UInt64 base) { fVolumeSectorBase = base; }

  ZVolume* GetVolume() const { return fVolume; }
  ZIO* GetStore() const { return fStore; }

 private:
  // The runs of one special file not yet filled.
  std::vector<VirtualMapEntry>* RangeList(UInt32 fileID);
  bool Overlaps(UInt64 first, UInt64 count) const;
  // Appends the run to the sector map with zeroed sectors at the store's end.
  OSErr AppendRun(UInt64 first, UInt64 count, VirtualMapEntry* outEntry);
  OSErr WriteHeader(const VirtualMapEntry& entry, bool mapped, const void* bytes);
  // Positioned transfers of the store, with its position left as it was.
  OSErr WriteStore(UInt64 offset, const void* bytes, UInt64 length);
  OSErr ReadStore(UInt64 offset, void* buffer, UInt32 length);

  ZVolume* fVolume;
  ZIO* fStore;
  UInt64 fVolumeSectorBase;
  std::vector<VirtualMapEntry> fSectorMap;
  std::vector<VirtualMapEntry> fExtentsRuns;
  std::vector<VirtualMapEntry> fCatalogRuns;
  std::vector<VirtualMapEntry> fBitmapRuns;
  VirtualMapEntry fPrimaryHeader;
  VirtualMapEntry fAlternateHeader;
  bool fPrimaryMapped;
  bool fAlternateMapped;
  mutable std::mutex fStoreLock;
};
