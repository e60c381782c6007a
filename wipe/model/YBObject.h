// What the secure wipe program can wipe: the objects of its scriptable
// model, as far as the wipes use them. Every object has a name, a kind and
// a cancelled flag (set by a cancel, read by the progress window's check);
// files, folders and volumes are items of a mounted HFS or HFS Plus volume
// with their parent and own folder IDs; a volume holds its volume object
// and a device its device. Each answers Wipe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "appframework/ZModelObject.h"
#include "devices/VolumeLocation.h"
#include "wipe/engine/WipeHost.h"

class WipeProgress;
class ZBasicDevice;
class YBWipeTask;
class ZMacFsVolume;
class YBDisk;

// Object kinds.
enum : DescType {
  kWipeKindFile = 0x46696C65,    // 'File'
  kWipeKindFolder = 0x466F6C64,  // 'Fold'
  kWipeKindDisk = 0x4469736B,    // 'Disk'
  kWipeKindDevice = 0x44646576,  // 'Ddev'
  kWipeKindScsi = 0x53637369,    // 'Scsi'
  kWipeKindIde = 0x49646520,     // 'Ide '
  kWipeKindFireWire = 0x46576972,  // 'FWir'
  kWipeKindUSB = 0x55534264,     // 'USBd'
};

// The program's Apple events: class 'RWyb' with the IDs of wipe, free-space
// wipe, cancel and wait, and their event numbers.
enum : OSType {
  kWipeEventClass = 0x52577962,  // 'RWyb'
  kWipeEventID = 0x57697041,     // 'WipA'
  kWipeFreeEventID = 0x57697046,  // 'WipF'
  kWipeCancelEventID = 0x53544F50,  // 'STOP'
  kWipeWaitEventID = 0x57616974,    // 'Wait'
};
enum : SInt32 {
  kWipeEventNumber = 10001,
  kWipeFreeEventNumber = 10002,
  kWipeCancelEventNumber = 10003,
  kWipeWaitEventNumber = 10004,
  kWipeHandOverEventNumber = 10005,
};
// Parameters of the wipe events: secure, new name, wait.
enum : AEKeyword {
  keyWipeSecure = 0x476F7674,  // 'Govt'
  keyWipeNewName = 0x526E616D,  // 'Rnam'
  keyWipeWait = 0x57616974,     // 'Wait'
};

// Folder IDs of every volume.
enum : UInt32 { kRootParentID = 1, kRootFolderID = 2 };

class YBObject : public ZModelObject, public WipeSubject {
 public:
  // The name is copied (up to 255 characters).
  YBObject(LModelObject* container, DescType kind, ConstStr255Param name);
  ~YBObject() override;

  StringPtr GetModelName(Str255 outModelName) const override;
  ConstStringPtr GetName() const { return fName; }
  void SetName(ConstStr255Param name);
  bool IsCancelled() const { return fCancelled; }
  void SetCancelled(bool cancelled) { fCancelled = cancelled; }
  // The name shown in the progress window.
  virtual void GetDisplayName(Str255 outName) const { GetModelName(outName); }

  // The wipe task queued or running for the object, none when there is
  // none; the task sets and clears it.
  YBWipeTask* GetPendingTask() const { return fPendingTask; }
  void SetPendingTask(YBWipeTask* task) { fPendingTask = task; }
  // The key the object's suspended Apple events wait under.
  UInt32 GetDeferKey() const { return fDeferKey; }

  // Temporary objects (made for one lookup) are deleted after the Apple
  // event that made them unless something holds them: a pending task holds
  // its object, and every object holds its containers.
  void MakeTemporary();
  bool IsTemporary() const { return fTemporary; }
  void Hold();
  // A temporary object nothing holds any more is deleted with the next
  // release of temporary objects.
  void Release();
  bool IsHeld() const { return fHolds > 0; }

  // 10001 wipe, 10003 cancel, 10004 wait; others to the class library.
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) override;
  using ZModelObject::HandleAppleEvent;
  // Stops the running wipe of the object; a queued one is deleted and the
  // events waiting for it answered -128. Whether there was one.
  virtual bool CancelPendingWipe();
  // Sends the program a wipe ('WipA') or free-space wipe ('WipF') of this
  // object, recordable, not waiting; `newName` may be null.
  OSErr SendWipeEventToSelf(AEEventID eventID, ConstStr255Param newName) const;

  // Wipes the object with its progress window: three secure passes or one
  // of zeros. `newName` (UTF-8; empty for none) is the name a whole-volume
  // wipe gives the new volume.
  virtual OSErr Wipe(WipeProgress* window, bool secure, const std::string& newName) = 0;

 protected:
  // Queues a wipe task of the object (21002 when one is pending) and
  // answers or suspends the event as its 'Wait' says.
  void QueueWipe(const AppleEvent& event, AppleEvent& reply, bool freeSpace);

  Str255 fName;
  bool fCancelled;

 private:
  static UInt32 NewDeferKey();

  YBWipeTask* fPendingTask = nullptr;
  UInt32 fDeferKey = NewDeferKey();
  bool fTemporary = false;
  SInt32 fHolds = 0;
};

// The program's progress window maker and stop reporter (WipeProgress.h),
// told the model's object the engine hands on: every WipeSubject of the
// program is a YBObject.
using YBProgressWindowFactory = std::function<OSErr(YBObject* object, bool freeSpace, WipeProgress** outWindow)>;
void SetProgressWindowFactory(YBProgressWindowFactory factory);
void SetProgressWindowFactory(std::nullptr_t);
using YBWipeStopReporter = std::function<void(YBObject* object, const WipeProgress& window)>;
void SetWipeStopReporter(YBWipeStopReporter reporter);

class YBHFSObject : public YBObject {
 public:
  YBHFSObject(LModelObject* container, DescType kind, ConstStr255Param name, UInt32 parentID, UInt32 ownID);

  UInt32 GetParentID() const { return fParentID; }
  void SetParentID(UInt32 id) { fParentID = id; }
  void SetOwnID(UInt32 id) { fOwnID = id; }
  // The volume object this item lies on: its own (a volume) or the one its
  // containers lead to; null when there is none.
  virtual YBDisk* GetDisk() const;
  // The mounted volume's reference number, 0 when it is not mounted.
  FSVolumeRefNum GetVRefNum() const;
  // The folder whose items are this object's elements (0: none).
  virtual UInt32 GetElementFolderID() { return 0; }

  // Elements: the folder's items through the catalog.
  SInt32 CountSubModels(DescType kind) const override;
  void GetSubModelByPosition(DescType kind, SInt32 position, AEDesc& outToken) const override;
  void GetSubModelByName(DescType kind, ConstStr255Param name, AEDesc& outToken) const override;
  SInt32 GetPositionOfSubModel(DescType kind, const LModelObject* sub) const override;
  // The item of that name in this folder or volume (any kind for '****'),
  // an object already made for it when there is one; none when it is not
  // there or is of another kind.
  YBHFSObject* FindElement(DescType kind, ConstStr255Param name) const;

  bool AEPropertyExists(DescType property) const override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const override;
  // Files and folders by name in their container.
  void MakeSelfSpecifier(AEDesc& superSpecifier, AEDesc& outSelfSpecifier) const override;

 protected:
  UInt32 fParentID;
  UInt32 fOwnID;
};

class YBFile : public YBHFSObject {
 public:
  YBFile(LModelObject* container, ConstStr255Param name, UInt32 parentID);
  // Refuses the snapshot index (-54), then wipes and removes the file.
  OSErr Wipe(WipeProgress* window, bool secure, const std::string& newName) override;
};

class YBFolder : public YBHFSObject {
 public:
  // An own ID of 0 is looked up on first use.
  YBFolder(LModelObject* container, ConstStr255Param name, UInt32 parentID, UInt32 ownID = 0);
  // Wipes everything inside, then removes the folder; 21004-21006 when
  // items were left in place.
  OSErr Wipe(WipeProgress* window, bool secure, const std::string& newName) override;
  // The folder's own ID from the catalog, cached (0 when it cannot be found).
  UInt32 GetOwnID();
  UInt32 GetElementFolderID() override { return GetOwnID(); }
};

class YBDisk : public YBHFSObject {
 public:
  // The volume is retained.
  YBDisk(LModelObject* container, ConstStr255Param name, ZMacFsVolume* volume);
  ~YBDisk() override;

  YBDisk* GetDisk() const override { return const_cast<YBDisk*>(this); }
  ZMacFsVolume* GetVolume() const { return fVolume; }

  OSErr Wipe(WipeProgress* window, bool secure, const std::string& newName) override {
    return WipeDisk(window, secure, newName);
  }
  // The whole volume, then a new empty volume in its place, mounted again.
  OSErr WipeDisk(WipeProgress* window, bool secure, const std::string& newName);
  // What no file uses: free blocks, free B-tree space and the forks' slack.
  OSErr WipeFreeSpace(WipeProgress* window, bool secure);
  UInt32 GetElementFolderID() override { return kRootFolderID; }

  // 10002 free-space wipe; the others as every object.
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) override;
  using YBHFSObject::HandleAppleEvent;
  // By name, or by position when another listed volume has the same name.
  void MakeSelfSpecifier(AEDesc& superSpecifier, AEDesc& outSelfSpecifier) const override;

  // What tells the volume from another: its creation date, size and format.
  struct Identity {
    UInt32 created = 0;
    UInt64 sectors = 0;
    bool plus = false;
    bool operator==(const Identity&) const = default;
  };
  // Reads what the volume list shows of the volume: its identity, the lock
  // of its drive (hardware or medium), whether it can be ejected, and
  // whether it holds the system or this program.
  void SetUp();
  // Reads the identity, the lock and the name again; whether the name (case
  // ignored) or the lock changed.
  bool Refresh();
  const Identity& GetIdentity() const { return fIdentity; }
  // The volume's size in bytes.
  UInt64 GetVolumeBytes() const { return fIdentity.sectors * 512; }
  // Where the volume lies, so that volumes of one name can be told apart
  // (devices/VolumeLocation.h). Empty when no listed device holds the volume.
  using Place = VolumeLocation;
  const Place& GetPlace() const { return fPlace; }
  void SetPlace(const Place& place) { fPlace = place; }
  bool IsLocked() const { return fLocked; }
  bool IsEjectable() const { return fEjectable; }
  bool IsStartupVolume() const { return fStartup; }
  bool IsProgramVolume() const { return fProgramVolume; }

 private:
  ZMacFsVolume* fVolume;
  Identity fIdentity;
  Place fPlace;
  bool fLocked = false;
  bool fEjectable = false;
  bool fStartup = false;
  bool fProgramVolume = false;
};

class YBDevice : public YBObject {
 public:
  // The device is retained.
  YBDevice(LModelObject* container, DescType kind, ConstStr255Param name, ZBasicDevice* device);
  ~YBDevice() override;

  ZBasicDevice* GetDevice() const { return fDevice; }
  // Refused (errAEEventNotHandled): scripts are not authorised to wipe a
  // device; only the device dialog does (WipeDevice).
  OSErr Wipe(WipeProgress*, bool, const std::string&) override;
  // Bus, ID and logical unit of the device's ID word, by kind.
  UInt32 GetBus() const;
  UInt32 GetID() const;
  UInt32 GetLUN() const;
  // Whether a script's name ("bus.id.lun" and its shorter forms) names it.
  bool MatchesName(ConstStr255Param name) const;

  bool AEPropertyExists(DescType property) const override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const override;
  // A wipe of a device is refused before any task is queued.
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) override;
  using YBObject::HandleAppleEvent;

 private:
  ZBasicDevice* fDevice;
};

// The device classes, one per bus. SCSI and ATA drives show their bus
// before their name.
class YBScsiDevice : public YBDevice {
 public:
  YBScsiDevice(LModelObject* container, ConstStr255Param name, ZBasicDevice* device)
      : YBDevice(container, kWipeKindScsi, name, device) {}
  void GetDisplayName(Str255 outName) const override;
};
class YBIdeDevice : public YBDevice {
 public:
  YBIdeDevice(LModelObject* container, ConstStr255Param name, ZBasicDevice* device)
      : YBDevice(container, kWipeKindIde, name, device) {}
  void GetDisplayName(Str255 outName) const override;
};
class YBFWDevice : public YBDevice {
 public:
  YBFWDevice(LModelObject* container, ConstStr255Param name, ZBasicDevice* device)
      : YBDevice(container, kWipeKindFireWire, name, device) {}
};
class YBUSBDevice : public YBDevice {
 public:
  YBUSBDevice(LModelObject* container, ConstStr255Param name, ZBasicDevice* device)
      : YBDevice(container, kWipeKindUSB, name, device) {}
};
// The device object of the drive's bus, named `name`; none for a kind the
// model has no class for (a disk image).
YBDevice* NewDeviceObject(LModelObject* container, ConstStr255Param name, ZBasicDevice* device);
// 'STR#' 129: 1 before a SCSI drive's name, 2 before an ATA drive's.
constexpr SInt16 kDeviceNamePrefixesID = 129;

// The numbers of a device name from a script: up to three decimal numbers
// separated by anything else; 0 numbers when the text has none, and false
// for a number past the kind's limit (a byte for SCSI, the low 16 bits of
// the ID word for ATA, 32 bits for FireWire).
struct DeviceNameNumbers {
  int count = 0;
  UInt32 values[3] = {0, 0, 0};
};
bool ParseDeviceName(ConstStr255Param name, DeviceNameNumbers* out, UInt32 limit = 255);
UInt32 DeviceNameLimit(DescType kind);

// The model object of an item: parent ID 1 the listed volume of the
// reference number, else the item of that name in its folder; none when
// there is none. The result may be temporary.
YBHFSObject* FindObjectForSpec(const FSSpec& spec);
YBHFSObject* FindFileObject(const FSSpec& spec);
YBHFSObject* FindFolderObject(const FSSpec& spec);
