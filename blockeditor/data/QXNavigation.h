// Turns the numbers disk structures hold (allocation blocks, B-tree node
// numbers of the catalog, extents and attributes trees) into sectors of a
// device's view, and sectors back into allocation blocks. Every
// conversion answers 0 or false when the device shows no file system or
// its header gives an allocation block size that is 0, below 512 or no
// multiple of 512.
#pragma once

#include "blockeditor/data/QXExtents.h"

class QXDevice;

class QXDeviceNavigationHandler {
 public:
  QXDeviceNavigationHandler() = default;
  explicit QXDeviceNavigationHandler(QXDevice* device) : fDevice(device) {}
  virtual ~QXDeviceNavigationHandler() = default;

  virtual UInt64 BlockToSector(UInt32 block);
  virtual bool SectorToBlock(UInt64 sector, UInt64* outBlock);
  virtual UInt64 CatalogNodeToSector(UInt32 node);
  virtual UInt64 ExtentsNodeToSector(UInt32 node);
  virtual UInt64 AttributesNodeToSector(UInt32 node);
  virtual UInt64 NodeToSectorHFSPlus(QXExtentList list, UInt32 node, UInt32 nodeSize);
  virtual UInt64 NodeToSectorHFS(QXExtentList list, UInt32 node);

  void SetDevice(QXDevice* device) { fDevice = device; }
  QXDevice* GetDevice() const { return fDevice; }
  // Set by the record window while it has the device's volume unmounted;
  // the conversions do not read it.
  bool IsUnmounted() const { return fUnmounted; }
  void SetUnmounted(bool unmounted) { fUnmounted = unmounted; }

 private:
  // The device's allocation block size and first block sector, when usable.
  bool Geometry(UInt32* blockSize, UInt64* firstSector, UInt64* blockCount);

  QXDevice* fDevice = nullptr;
  bool fUnmounted = false;
};
