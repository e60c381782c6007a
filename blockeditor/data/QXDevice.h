// The opened object behind an editor window: a whole device, the n-th
// Apple_HFS partition of a device, or a volume object. It owns the I/O of
// the window's view (512-byte sectors once a partition or volume is
// chosen), says what it found there (no file system, HFS, HFS Plus, or an
// HFS wrapper around an HFS Plus volume), and keeps copies of the volume
// header, the three B-trees' node sizes and the special files' extents.
// Windows share one through the use count.
#pragma once

#include <vector>

#include "blockeditor/data/QXExtents.h"
#include "platform/ui/core/LSharable.h"
#include "storage/io/ZIO.h"

class ZBasicDevice;
class ZIOBTree;
class ZMacFsVolume;

enum : UInt8 { kQXNoFileSystem = 0, kQXFileSystemHFS = 1, kQXFileSystemHFSPlus = 2 };
enum : UInt8 { kQXNoHeader = 0, kQXHeaderMDB = 1, kQXHeaderVolumeHeader = 2 };
constexpr UInt32 kQXMDBCopySize = 162;
constexpr UInt32 kQXVolumeHeaderCopySize = 512;

// An Apple_HFS partition as SelectHFSPartition numbers it: index n for the
// n-th entry so typed (in any case); start and count in 512-byte sectors.
struct QXHFSPartition {
  SInt32 index = 0;
  UInt64 start = 0;
  UInt64 count = 0;
  Str32 name = {0};
  // An HFS wrapper around an HFS Plus volume.
  bool wrapped = false;
};

class QXDevice : public LSharable {
 public:
  // A volume object; the embedded HFS Plus volume of a wrapper is shown
  // unless the wrapper is wanted and the object is not an HFS volume object.
  QXDevice(ZMacFsVolume* volume, bool wrapperWanted);
  // Partition index 0: the whole device; n >= 1: its n-th Apple_HFS
  // partition. A device that is not ready beeps and stays unopened.
  QXDevice(ZBasicDevice* device, SInt32 partitionIndex, bool wrapperWanted);
  // Unopened: for OpenDeviceStore.
  QXDevice() = default;
  ~QXDevice() override;
  QXDevice(const QXDevice&) = delete;
  QXDevice& operator=(const QXDevice&) = delete;

  virtual UInt64 GetSectorCount() { return fSectorCount; }
  virtual UInt64 GetSectorSize() { return fSectorSize; }
  virtual UInt8 GetFileSystemKind() { return fFileSystemKind; }
  virtual UInt8 GetHeaderKind() { return fHeaderKind; }
  // Unsigned: 32768 is a valid node size. 0 when not known.
  virtual UInt16 GetExtentsNodeSize() { return fExtentsNodeSize; }
  virtual UInt16 GetCatalogNodeSize() { return fCatalogNodeSize; }
  virtual UInt16 GetAttributesNodeSize() { return fAttributesNodeSize; }
  virtual QXExtentList GetHFSCatalogExtents() { return fHFSCatalogExtents; }
  virtual QXExtentList GetHFSPlusCatalogExtents() { return fHFSPlusCatalogExtents; }
  virtual QXExtentList GetHFSExtentsFileExtents() { return fHFSExtentsFileExtents; }
  virtual QXExtentList GetHFSPlusExtentsFileExtents() { return fHFSPlusExtentsFileExtents; }
  virtual QXExtentList GetAttributesFileExtents() { return fAttributesFileExtents; }
  virtual QXExtentList GetAllocationFileExtents() { return fAllocationFileExtents; }
  virtual QXExtentList GetStartupFileExtents() { return fStartupFileExtents; }
  virtual ZIO* GetIO() { return fIO; }
  virtual const UInt8* GetMasterDirectoryBlock() { return fMDB; }
  virtual const UInt8* GetVolumeHeader() { return fVolumeHeader; }
  virtual ZMacFsVolume* GetVolume() { return fVolume; }
  virtual ZBasicDevice* GetDevice() { return fDevice; }

  virtual void OpenDevice(ZBasicDevice* device, SInt32 partitionIndex, bool wrapperWanted);
  // The rest of OpenDevice, over the device's store (taken over: one
  // reference) of blocks of that size.
  void OpenDeviceStore(ZIO* store, UInt64 blockSize, SInt32 partitionIndex, bool wrapperWanted);
  virtual void OpenVolume(ZMacFsVolume* volume);
  // May run twice.
  virtual void Close();
  virtual void ReadHeaders();
  virtual void ReadMasterDirectoryBlock();
  virtual void ReadHFSSpecialFiles(ZIOBTree* extentsTree);
  virtual void ReadHFSPlusSpecialFiles(ZIOBTree* extentsTree);

  // Makes the view the window onto the n-th entry typed Apple_HFS (in any
  // case) of the device's map (of a disk that is one volume, the one entry
  // it presents: devices/WholeDiskVolume.h); throws paramErr when the map is
  // not one or holds fewer such entries, or when that partition starts past
  // the device. A partition running past the device is cut at its end.
  void SelectHFSPartition(SInt32 index);
  // The partitions SelectHFSPartition can open on a device's store of
  // blocks of that size, by its numbering: an entry that cannot be read
  // ends the list, one that starts past the device is left out. Empty for
  // a device without a partition map that is not one volume.
  static std::vector<QXHFSPartition> ListHFSPartitions(ZIO* io, UInt64 sectorSize, UInt64 sectorCount);

 protected:
  // The extents tree for each form: the volume object's own when it is of
  // that form, else one of a shell of that form over the current view,
  // kept until Close. Null when none opens.
  ZIOBTree* HFSExtentsTree();
  ZIOBTree* HFSPlusExtentsTree();
  ZIOBTree* ExtentsTreeOfForm(bool hfsPlus);
  // Bytes of the current view, never past its end.
  OSErr ReadView(UInt64 offset, void* buffer, UInt32 count);
  // Makes the embedded volume the view; false (view unchanged) when its
  // extent does not lie inside the wrapper.
  bool SwitchToEmbeddedVolume();
  void SetView(ZIO* io, bool belongsToVolume);

  ZMacFsVolume* fVolume = nullptr;
  ZIO* fIO = nullptr;
  bool fIOBelongsToVolume = false;
  ZBasicDevice* fDevice = nullptr;
  ZMacFsVolume* fShell = nullptr;  // the other form's shell (see above)
  QXExtentList fStartupFileExtents = nullptr;
  QXExtentList fAllocationFileExtents = nullptr;
  QXExtentList fAttributesFileExtents = nullptr;
  QXExtentList fHFSPlusExtentsFileExtents = nullptr;
  QXExtentList fHFSExtentsFileExtents = nullptr;
  QXExtentList fHFSCatalogExtents = nullptr;
  QXExtentList fHFSPlusCatalogExtents = nullptr;
  UInt8 fMDB[kQXMDBCopySize] = {};
  UInt8 fVolumeHeader[kQXVolumeHeaderCopySize] = {};
  UInt64 fSectorCount = 0;
  UInt64 fSectorSize = 0;
  UInt8 fFileSystemKind = kQXNoFileSystem;
  UInt8 fHeaderKind = kQXNoHeader;
  UInt16 fAttributesNodeSize = 0;
  UInt16 fExtentsNodeSize = 0;
  UInt16 fCatalogNodeSize = 0;
};

// Whether an allocation block size can be converted with: a non-zero
// multiple of 512. Every sector conversion of the editor checks it.
inline bool QXIsUsableBlockSize(UInt32 blockSize) { return blockSize >= 512 && blockSize % 512 == 0; }
// Whether a B-tree node size is one a volume can have: a power of two
// from 512 to 32768.
inline bool QXIsUsableNodeSize(UInt32 nodeSize) {
  return nodeSize >= 512 && nodeSize <= 32768 && (nodeSize & (nodeSize - 1)) == 0;
}
