// What a preview rebuild would have written to the damaged volume (both
// headers, the allocation bitmap, the new extents and catalog files), kept
// in one memory store with a sector map saying which sectors of the volume's
// partition it replaces. The preview image lists the mapped runs as its
// extents and the sector server answers each of their sectors from here;
// every other sector comes from the real device.
//
// A mapped sector reads as zeros until something is written there, and the
// store holds only what was written (in pieces of up to 64 KB): a special
// file sized to its clump keeps no memory for the free nodes at its end.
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
// holds the volume, and where in the store each of its pieces lies (the
// store's offsets are as wide as the store can be long).
struct VirtualMapEntry {
  UInt64 firstSector = 0;
  UInt64 sectorCount = 0;
  std::vector<UInt64> pieces;  // store offset of each piece; kNotStored when nothing was written there
};

class JMVirtualRebuild {
 public:
  // Sectors of a piece of a run.
  static constexpr UInt64 kPieceSectors = 128;
  static constexpr UInt64 kNotStored = ~UInt64(0);

  // The volume is not retained. The store is a new memory store that keeps
  // its bytes in blocks of a piece each.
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
  // A store of the file's bytes: its runs end to end, in mapping order,
  // read and written anywhere (the length is fixed: the runs' bytes).
  // paramErr for a file that is not one of the three.
  OSErr OpenFileStore(UInt32 fileID, ZIO** outStore);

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
  class FileStore;
  class MemoryStore;
  // One special file's runs (indexes into the sector map) in mapping order,
  // and how many of its sectors WriteFileData has filled.
  struct FileRuns {
    std::vector<size_t> runs;
    UInt64 filledSectors = 0;
  };
  FileRuns* Runs(UInt32 fileID);
  bool Overlaps(UInt64 first, UInt64 count) const;
  // Appends the run to the sector map; nothing is stored for it yet.
  OSErr AppendRun(UInt64 first, UInt64 count, size_t* outIndex);
  // `length` bytes at byte `offset` of run `index`, which holds them.
  // Writing allocates the pieces it changes, except that zeros need no
  // piece; reading a piece never written gives zeros.
  OSErr WriteRun(size_t index, UInt64 offset, const UInt8* bytes, UInt64 length);
  OSErr ReadRun(size_t index, UInt64 offset, UInt8* buffer, UInt64 length);
  // A file's bytes at a byte offset of the file (its runs end to end).
  OSErr TransferFile(const FileRuns& file, UInt64 offset, UInt8* buffer, UInt64 length, bool write);
  UInt64 FileBytes(const FileRuns& file) const;
  OSErr WriteHeader(size_t index, bool mapped, const void* bytes);
  // Positioned transfers of the store, with its position left as it was.
  OSErr WriteStore(UInt64 offset, const void* bytes, UInt64 length);
  OSErr ReadStore(UInt64 offset, void* buffer, UInt64 length);

  ZVolume* fVolume;
  ZIO* fStore;
  UInt64 fVolumeSectorBase;
  std::vector<VirtualMapEntry> fSectorMap;
  FileRuns fExtents;
  FileRuns fCatalog;
  FileRuns fBitmap;
  size_t fPrimaryHeader;
  size_t fAlternateHeader;
  bool fPrimaryMapped;
  bool fAlternateMapped;
  MemoryStore* fMemory;  // the store, when it is the memory store made here
  mutable std::mutex fStoreLock;
};
