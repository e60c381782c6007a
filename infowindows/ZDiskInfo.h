// The information windows of a volume on a device: what the volume is
// (format, capacity from its header on disk, counts, dates, allocation block
// size, bad blocks, the drive's product name) and what the device is. The
// generic window ('Zdin', layout 25203) serves any device; one window per
// bus kind adds that bus's numbers. Only the root folder's custom-icon and
// name-locked flags can be edited, and only while the volume is mounted;
// the name can be edited only on volumes whose name may change.
#pragma once

#include "infowindows/DeviceInfoFacts.h"
#include "infowindows/ZFolderInfo.h"

class LCommander;
class ZBasicDevice;
class ZMLTEPane;
class ZVolume;

class ZDiskInfo : public ZFolderInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zdin");

  explicit ZDiskInfo(LStream* stream);
  // Releases the volume.
  ~ZDiskInfo() override;

  void FinishCreateSelf() override;
  // Writes nothing for a volume that is not mounted (its boxes are disabled
  // then). A rename, then the two flags; only a written change is success.
  Boolean SaveChanges() override;
  // The name field and boxes 8006 and 8007.
  void DisableEditing() override;
  // The volume's own name.
  void GetNameString(Str255 nameOut) const override;

  // Operations of their own, in this order. Fills the window (each bus
  // window fills its numbers first); the context is not used.
  virtual void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable);
  // The laid-out kind text followed by the format's name.
  virtual void SetFormatText(Boolean isHFSPlus);

  // The volume shown (not retained for the caller).
  void GetVolume(ZVolume*& volumeOut) const { volumeOut = fVolume; }
  // Whether the volume's name may be edited here; clears the writable flag
  // of a locked volume.
  Boolean CanRenameVolume(ZVolume* volume);

  Boolean IsWritable() const { return fWritable; }
  SInt16 GetVolumeRefNum() const { return fVRefNum; }
  // The catalog calls of the save (tests put failing ones in).
  void SetRootFlagsWriter(const RootFlagsWriter& writer) { fWriter = writer; }

 protected:
  // The bus numbers of the device for a window of that layout.
  void ShowBusFields(ZBasicDevice* device, SInt16 layout);
  bool IsVolumeMounted() const;
  ZMLTEPane* NameField();
  // Text or a decimal number into a pane (nothing when missing).
  void SetDeviceText(PaneIDT id, ConstStr255Param text);
  void SetDeviceNumber(PaneIDT id, UInt64 value);

  ZVolume* fVolume = nullptr;
  SInt16 fVRefNum = 0;
  Boolean fWritable = false;
  FSSpec fRootSpec{};
  RootFlagsWriter fWriter;
};

class ZATAInfo : public ZDiskInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Ztin");
  explicit ZATAInfo(LStream* stream) : ZDiskInfo(stream) {}
  void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) override;
};

class ZSCSIInfo : public ZATAInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zsin");
  explicit ZSCSIInfo(LStream* stream) : ZATAInfo(stream) {}
  void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) override;
};

class ZFWInfo : public ZDiskInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("ZFWi");
  explicit ZFWInfo(LStream* stream) : ZDiskInfo(stream) {}
  void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) override;
};

class ZUSBInfo : public ZDiskInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("ZUSi");
  explicit ZUSBInfo(LStream* stream) : ZDiskInfo(stream) {}
  void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) override;
};

class ZDiskImageInfo : public ZDiskInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("ZDIi");
  explicit ZDiskImageInfo(LStream* stream) : ZDiskInfo(stream) {}
  void LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) override;
};

// Builds the window of the device's kind under `superCommander`, loads it
// under the busy cursor ('acur' 22800) and shows it. Null when the layout
// cannot be built.
ZDiskInfo* OpenDeviceInfoWindow(ZVolume* volume, ZBasicDevice* device, void* context, LCommander* superCommander,
                                Boolean writable);
