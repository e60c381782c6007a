// What differs between HFS and HFS Plus for the File Manager's back-end:
// the volume header (HFS Plus) or master directory block (HFS) and the
// fields kept there, the catalog's keys, records and threads, the extent
// records, names and dates. The back-end is written once over this.
//
// The header is kept decoded in memory; Write... puts it back on the volume.
// Everything on disk is read and written field by field (HFSFormat.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "volumes/hfsmount/HFSCatalogEntry.h"

class ZBTree;
class ZIO;
class ZIOBTree;

class HFSVolumeFormat {
 public:
  enum class RecordKind { kFolder, kFile, kFolderThread, kFileThread, kOther };

  virtual ~HFSVolumeFormat() = default;
  // An HFS Plus ('H+') or HFS ('BD') volume; null for another signature.
  static std::unique_ptr<HFSVolumeFormat> ForSignature(UInt16 signature);

  virtual bool IsPlus() const = 0;

  // --- Header -------------------------------------------------------------
  // Reads and checks the header of the volume (the store begins at the
  // volume's first byte). badMDBErr for a header no volume can have.
  virtual OSErr ReadHeader(ZIO* volume) = 0;
  // What the last ReadHeader found wrong, for the user; "" after a success.
  const std::string& ReadProblem() const { return fReadProblem; }
  // The primary header, and the alternate (second-last sector) when asked.
  virtual OSErr WriteHeader(ZIO* volume, bool alternate) = 0;
  virtual UInt32 BlockSize() const = 0;
  virtual UInt32 TotalBlocks() const = 0;
  virtual UInt32 FreeBlocks() const = 0;
  virtual void SetFreeBlocks(UInt32 count) = 0;
  virtual UInt32 NextAllocation() const = 0;
  virtual void SetNextAllocation(UInt32 block) = 0;
  virtual UInt32 NextCatalogID() const = 0;
  virtual void SetNextCatalogID(UInt32 id) = 0;
  virtual UInt32 Attributes() const = 0;
  virtual void SetAttributes(UInt32 attributes) = 0;
  // The modification date and the write count of a changed volume.
  virtual void NoteChange() = 0;
  // Byte offset in the volume of allocation block 0.
  virtual UInt64 FirstBlockOffset() const = 0;
  UInt64 BlockOffset(UInt32 block) const { return FirstBlockOffset() + UInt64(block) * BlockSize(); }
  // A special file's fork (extents 3, catalog 4, allocation 6, attributes
  // 8); false when the format or the volume has none.
  virtual bool GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const = 0;
  virtual void SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) = 0;
  // Where the HFS volume bitmap begins (bytes into the volume); HFS Plus
  // keeps it in the allocation file instead (0).
  virtual UInt64 BitmapOffset() const = 0;
  // The header's counts of files and folders (HFS: also the root's).
  virtual void CountItem(bool folder, UInt32 parentID, int delta) = 0;
  virtual void SetItemCounts(UInt32 files, UInt32 folders, UInt32 rootFiles, UInt32 rootFolders) = 0;
  // Dates, counts, clumps, Finder information and signature.
  virtual void FillVolumeInfo(FSVolumeInfo* info) const = 0;
  // HFS keeps the volume's name in its header too (Mac OS Roman, 27 bytes).
  virtual void SetVolumeName(ConstStr31Param) {}
  // Default clump sizes of new forks.
  virtual UInt32 ClumpSize(bool resourceFork) const = 0;

  // --- Catalog ------------------------------------------------------------
  virtual OSErr OpenCatalogTree(ZIOBTree** outTree, ZIO* file) const = 0;
  virtual OSErr OpenExtentsTree(ZIOBTree** outTree, ZIO* file) const = 0;
  // The key of an item; bdNamErr for a name the format cannot hold.
  virtual OSErr MakeKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) const = 0;
  virtual RecordKind KindOf(const UInt8* record, UInt32 length) const = 0;
  // A folder or file record (key and data). badMDBErr when it is damaged.
  virtual OSErr DecodeEntry(const UInt8* record, UInt32 length, HFSCatalogEntry* entry) const = 0;
  // The record (key and data) of an entry: its stored data with the
  // decoded fields put in.
  virtual OSErr EncodeEntry(const HFSCatalogEntry& entry, std::vector<UInt8>* record) const = 0;
  // A new entry's data and defaults (dates now, empty forks).
  virtual void InitEntry(HFSCatalogEntry* entry) const = 0;
  virtual OSErr DecodeThread(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name) const = 0;
  virtual OSErr EncodeThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name,
                             std::vector<UInt8>* record) const = 0;
  // Whether a file record says it has a thread (every HFS Plus file has one).
  virtual bool FileHasThread(const HFSCatalogEntry& entry) const = 0;

  // --- Extents ------------------------------------------------------------
  virtual UInt32 ExtentsPerRecord() const = 0;
  virtual UInt32 MaxExtentBlocks() const = 0;
  // Appends a fork's overflow runs in order.
  virtual OSErr CollectOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                                std::vector<HFSExtent>* extents) const = 0;
  // Replaces a fork's overflow records by those of its complete run list.
  virtual OSErr ReplaceOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                                const std::vector<HFSExtent>& all) const = 0;
  // The longest fork the format holds.
  virtual UInt64 MaxForkSize() const = 0;

  // --- Dates --------------------------------------------------------------
  // Now, and conversions of catalog dates (HFS: local time; HFS Plus: UTC).
  virtual UInt32 Now() const = 0;
  virtual UTCDateTime ToUTC(UInt32 date) const = 0;
  virtual UInt32 FromUTC(const UTCDateTime& date) const = 0;

 protected:
  // ReadHeader's answer: a refusal with its reason.
  OSErr Refuse(std::string problem) {
    fReadProblem = std::move(problem);
    return badMDBErr;
  }
  std::string fReadProblem;
};

// The current time as seconds since 1904 in UTC and in local time.
UInt32 UTCNow1904();
UInt32 LocalNow1904();
