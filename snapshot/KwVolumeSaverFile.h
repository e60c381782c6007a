// A snapshot volume file ("Halvik KW Volume", "Halvik KW Volume 2"): a
// copy of everything needed to put a damaged volume's structures back,
// behind a 1024-byte header (KwVolumeHeader) that says where in the file
// each structure lies, the volume's geometry and the file's own extents.
//
// The writer (the snapshot tool) creates, sizes and places the file and
// appends the structures a save hands it. The reader (the recovery
// program) reads them back: there Create and FillHeader do nothing, and
// Open never replaces a header, so its callers judge the header
// themselves.
#pragma once

#include "snapshot/KwDataFile.h"
#include "snapshot/KwVolumeHeader.h"

class ZBasicDevice;
class ZBasicDeviceList;
class ZMacFsVolume;

class KwVolumeSaverFile : public KwDataFile {
 public:
  enum Variant { kWriter, kReader };

  // More extents than the header can list (a save still finishes its data).
  static constexpr OSErr kTooFragmentedErr = 18501;
  static constexpr UInt32 kInitialLength = 102400;
  static constexpr UInt32 kFloppyInitialLength = 5120;
  static constexpr UInt32 kHFSPlusExtraLength = 51200;
  static constexpr UInt32 kDefaultDataStartSector = 2;
  static constexpr UInt32 kMaxDataStartSector = 16;

  explicit KwVolumeSaverFile(const FSSpec& spec, Variant variant = kWriter);
  explicit KwVolumeSaverFile(ZIO* io, Variant variant = kReader);
  ~KwVolumeSaverFile() override;

  // `which` 0 places the file a third into the volume, 1 two thirds.
  OSErr Create(SInt16 which) override;
  OSErr Open() override;
  // FillHeader, then the header at offset 0; 18501 (nothing written) for a
  // file with more than 96 extents.
  OSErr WriteHeader() override;

  bool IsReader() const { return fVariant == kReader; }

  // The volume being saved (not retained); during a wrapper's save, the wrapper.
  void SetVolume(ZMacFsVolume* volume) { fVolume = volume; }
  ZMacFsVolume* GetVolume() const { return fVolume; }
  void SetDeviceList(ZBasicDeviceList* list) { fDeviceList = list; }
  // The device holding the volume, looked up once (not retained for the
  // caller); null when the list has none.
  ZBasicDevice* GetDevice();
  void ReleaseDevice();

  // Writing a snapshot, in this order: EnsureCapacity, BeginSave, the save
  // operations, FinishSave, GetLocation.
  OSErr EnsureCapacity();
  // kind: 0 HFS, 1 HFS Plus.
  OSErr BeginSave(UInt8 kind);
  OSErr SaveBlock0(const void* sector);
  OSErr SavePartitionMap(const void* map, UInt32 length);
  OSErr AppendDriverData(const void* data, UInt32 length);
  OSErr SaveHFSBootSector(const void* sector);
  OSErr SaveMDB(const void* sector, bool alternate);
  OSErr SaveHFSBitmap(Handle bitmap, UInt32 length);
  OSErr SaveHFSPlusHeader(const void* sector, bool alternate);
  OSErr SaveHFSPlusAllocation(Handle bitmap, UInt32 length);
  OSErr SaveHFSExtentsTree();
  OSErr SaveHFSCatalogTree();
  OSErr SaveHFSPlusExtentsTree();
  OSErr SaveHFSPlusCatalogTree();
  // The node bitmap into one run and node 0 plus every used node into the
  // other. Takes over (releases) the tree file's store.
  OSErr SaveTree(ZIO* treeFile, KwRun bitmapRun, KwRun nodesRun);
  void MarkPartitionSaved(UInt32 entry) { fHeader.MarkEntrySaved(entry); }
  OSErr FinishSave();

  OSErr FillHeader();
  OSErr CollectOwnExtents();
  // The volume's first 512-byte sector on its device; 0 when unknown.
  UInt64 GetVolumeStartOnDevice();
  // Where the file's first extent lies: sectors from the start of the
  // volume and of the device (the header's device sector, 0 when unknown).
  void GetLocation(UInt64* volumeSector, UInt64* deviceSector) const;

  // Reading a snapshot back: each reads at the run's first sector.
  OSErr ReadBlock0(void* sector);
  // fnfErr when no driver data was saved.
  OSErr ReadDriverData(void* buffer, UInt64 offset, UInt32 length);
  // The whole driver run (its sector count x 512 bytes).
  OSErr ReadAllDriverData(void* buffer);
  OSErr ReadHFSBootSector(void* sector);
  OSErr ReadMDB(void* sector, bool alternate);
  // The whole bitmap run.
  OSErr ReadHFSBitmap(void* buffer);
  OSErr ReadHFSPlusHeader(void* sector, bool alternate);
  // `length` bytes from `offset` within a run.
  OSErr ReadRun(KwRun run, UInt64 offset, void* buffer, UInt32 length);
  // The saved HFS Plus volume's name: the key of the root folder's record,
  // the first record of the saved catalog's first leaf node. fnfErr when
  // no catalog was saved; a B-tree error when what was saved is not sound.
  OSErr ReadHFSPlusVolumeName(HFSUniStr255* name);

  KwVolumeHeader& GetHeader() { return fHeader; }
  const KwVolumeHeader& GetHeader() const { return fHeader; }
  UInt64 GetAppendPosition() const { return fAppendPosition; }

 private:
  // One save operation: the bytes at the current position, then the run
  // set to where they went, or grown by them.
  OSErr SaveRun(const void* buffer, UInt32 length, KwRun run, bool grow);
  OSErr SaveSpecialTree(bool catalog, KwRun bitmapRun, KwRun nodesRun);
  OSErr WriteFreshHeader();
  // Reads the header from offset 0 into a zeroed header.
  OSErr ReadHeaderBytes(UInt32 count);

  Variant fVariant;
  UInt64 fAppendPosition;
  KwVolumeHeader fHeader;
  ZBasicDeviceList* fDeviceList;
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDevice;
  bool fDeviceLookedUp;
};
