// The device picker: a modal dialog that lists the volumes (mounted, and
// those found unmounted on HFS partitions) or the devices, and for a
// device the partitions its editor window can open, each named. It follows
// volume events while it is up (at most three rebuilds in a row), renames
// and disappearances of listed volumes, and mounts or unmounts the
// selected volume on request.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/QXVolRenameDetector.h"
#include "blockeditor/data/QXDevice.h"
#include "devices/VolumeLocation.h"
#include "foundation/ZSharedObjectArray.h"
#include "ui/ZListBox.h"

class LControl;
class LPopupButton;
class LWindow;
class ZBasicDevice;
class ZBasicDeviceList;
class ZMacFsVolume;
class ZStDialogHandler;

enum : ResIDT {
  kQXPickerDialogID = 128,
  kQXPartitionItemsID = 270,
  kQXRowPlacesID = 290,
};

enum : PaneIDT {
  kQXPickerOKPane = 1,
  kQXPickerCancelPane = 2,
  kQXWrapperBoxPane = 3,
  kQXDeviceListPane = 1000,
  kQXModePopupPane = 1003,
  kQXPartitionPopupPane = 1004,
};

enum : MessageT {
  msg_QXDeviceSelected = FourCC("dlSC"),
  msg_QXListSelectionChanged = FourCC("dvLS"),
  msg_QXListDoubleClicked = FourCC("dlDC"),
  msg_QXListRebuilt = FourCC("UpMn"),
  msg_QXModeChanged = 1003,
  msg_QXPartitionChanged = 1004,
};

enum : SInt16 { kQXVolumesMode = 1, kQXDevicesMode = 2 };

// Every device of the five buses, in their order; the error of making the
// list, else the last enumerator's.
OSErr CollectAllDevices(ZBasicDeviceList** outList);
// The HFS partitions a window on the device can open (the model's
// numbering), each named from the map; empty when none or unreadable.
std::vector<QXHFSPartition> ListHFSPartitionsOf(ZBasicDevice* device);
// Whether the device's n-th HFS partition (the model's numbering) is an
// HFS wrapper around an HFS Plus volume.
Boolean IsWrappedHFSPlusPartition(ZBasicDevice* device, SInt32 n);
// The popup item of a partition: number, name and size.
void MakePartitionItem(const QXHFSPartition& partition, Str255 item);

class QXDeviceList : public ZListBox, public LListener {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXdl");

  explicit QXDeviceList(LStream* stream);
  ~QXDeviceList() override;

  virtual void Initialize();
  // 0 keeps the mode.
  virtual OSErr Rebuild(SInt16 mode);
  virtual ZBasicDeviceList* GetDeviceList() const { return fDevices; }
  virtual ZMacFsVolume* CopySelectedVolume();
  virtual ZMacFsVolume* GetSelectedVolume() const { return fSelectedVolume; }
  virtual ZBasicDevice* CopySelectedDevice();
  virtual ZBasicDevice* GetSelectedDevice() const { return fSelectedDevice; }
  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual Boolean IsBuilt() const { return fBuilt; }
  virtual Boolean IsAbortRequested() const { return fAbort; }
  virtual void SetAbortRequested(Boolean abort) { fAbort = abort; }
  virtual void ReleaseLists();
  virtual OSErr FillDevices();
  virtual OSErr FillVolumes();
  virtual OSErr AddUnmountedVolumes(ZBasicDeviceList* list);

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& event) override;

  SInt16 GetMode() const { return fMode; }
  ZSharedObjectArray<ZMacFsVolume>* GetVolumeList() const { return fVolumes; }
  // The text of a row as UTF-8 (tests).
  std::string RowText(SInt16 row) const;
  // The size and the place a row names beside its name (tests).
  std::string RowSizeText(SInt16 row) const;
  std::string RowPlaceText(SInt16 row) const;
  // Where the devices come from (tests replace it).
  typedef OSErr (*DeviceCollector)(ZBasicDeviceList** outList);
  static void SetDeviceCollector(DeviceCollector collector);

 protected:
  void SelectionChanged() override;
  void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) override;
  virtual void ShowListAlert(SInt16 item);

 private:
  // A row: the name, and the size and place of what it stands for.
  void AddRow(const std::u16string& name, const VolumeLocation& place, UInt64 bytes, SInt16 placeItem);
  SInt16 RowOf(ZMacFsVolume* volume) const;
  static std::u16string NameOf(ZMacFsVolume* volume);

  ZMacFsVolume* fSelectedVolume = nullptr;
  ZBasicDevice* fSelectedDevice = nullptr;
  ZBasicDeviceList* fDevices = nullptr;
  ZSharedObjectArray<ZMacFsVolume>* fVolumes = nullptr;
  // Where each listed volume lies, found while its device is at hand.
  std::map<const ZMacFsVolume*, VolumeLocation> fVolumePlaces;
  struct RowTexts {
    std::string size;
    std::string place;
  };
  std::vector<RowTexts> fRowTexts;  // by row
  SInt16 fMode = 0;
  std::unique_ptr<QXVolRenameDetector> fDetector;
  Boolean fBuilt = false;
  Boolean fAbort = false;
};

class QXDevicePickerDialog : public LCommander, public LListener {
 public:
  explicit QXDevicePickerDialog(LCommander* super);
  ~QXDevicePickerDialog() override;

  // Runs the dialog to its end; true when a choice was confirmed.
  virtual Boolean Run();
  Boolean IsConfirmed() const { return fConfirmed; }
  SInt16 GetMode() const { return fMode; }
  QXDeviceList* GetList() const { return fList; }
  Boolean GetOpenWrapper() const { return fOpenWrapper; }
  // 0 the whole device, n the n-th HFS partition (the model's numbering).
  SInt16 GetPartition() const { return fPartition; }
  SInt16 GetRebuildCount() const { return fRebuildCount; }
  const std::vector<QXHFSPartition>& GetPartitionChoices() const { return fPartitions; }
  LWindow* GetWindow() const { return fWindow; }

  // Makes the window and finds its panes (Run does it first).
  virtual void FinishCreate();
  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual void Rescan();
  virtual void UpdateWrapperCheckBox();
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  // One step of the dialog's loop; true when it ended.
  Boolean Step(MessageT message);
  // The popups by keyboard (the list keeps the keys otherwise): Command-
  // Left and Right choose the mode, Command-Up and Down the partition.
  Boolean HandleKeyPress(const EventRecord& event) override;

 private:
  void ResetPartitionPopup();
  void FillPartitionPopup();
  void EnableWrapperBox(Boolean enable);
  void SetPopupValue(LPopupButton* popup, SInt32 value, MessageT message);

  std::unique_ptr<ZStDialogHandler> fHandler;
  LBroadcaster* fVolumeEvents = nullptr;
  LWindow* fWindow = nullptr;
  QXDeviceList* fList = nullptr;
  LPopupButton* fModePopup = nullptr;
  LPopupButton* fPartitionPopup = nullptr;
  LControl* fWrapperBox = nullptr;
  SInt16 fMode = kQXVolumesMode;
  Boolean fConfirmed = false;
  Boolean fOpenWrapper = false;
  SInt16 fPartition = 0;
  std::vector<QXHFSPartition> fPartitions;
  SInt16 fRebuildCount = 0;
};
