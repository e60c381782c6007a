// The device dialog: the drives of the four buses (never disk images),
// each with the names of its volumes or why there are none, and Wipe,
// Eject, Refresh and Close. Wipe is offered only for a drive that can be
// written; Eject only for a removable one that is ready. Removable drives
// are asked again every three seconds while the program is idle.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/LPeriodical.h"
#include "wipe/app/YBRowList.h"
#include "wipe/app/YBWindows.h"

class ZBasicDevice;
class ZBasicDeviceList;

constexpr ResIDT kYBDeviceWindowID = 136;
constexpr ClassIDT kYBDeviceWindowClassID = FourCC("WDwn");
constexpr ClassIDT kYBDeviceListClassID = FourCC("WDdl");
constexpr SInt16 kYBDeviceStatusTextsID = 136;  // 1 no medium, 2 not ready, 3 no drive listed
// The dialog's busy cursor while its list fills and while it handles a
// message: 'acur' 129, a frame every 12 ticks.
constexpr SInt16 kYBDeviceCursorID = 129;
constexpr UInt32 kYBDeviceCursorFrameTicks = 12;
enum : PaneIDT {
  kYBDeviceWipePane = 1,
  kYBDeviceRefreshPane = 3,
  kYBDeviceEjectPane = 4,
  kYBDeviceListPane = 5,
  kYBDeviceNameTitlePane = 6,
  kYBDeviceVolumesTitlePane = 7,
};
enum : MessageT {
  msg_YBDeviceWipe = 900,
  msg_YBDeviceClose = 2021,
  msg_YBDeviceRefresh = 2022,
  msg_YBDeviceEject = 2023,
};
// Removable drives are asked at most this often (ticks).
constexpr UInt32 kYBReadyCheckInterval = 180;

// What the dialog knows of a listed drive.
struct YBDeviceFacts {
  bool writeProtected = false;
  bool cdrom = false;
  bool audioCD = false;
  bool removable = false;
  bool ready = false;
};
struct YBDeviceButtons {
  bool wipe = false;
  bool eject = false;
};
YBDeviceButtons DeviceButtonsFor(const YBDeviceFacts* selected);
// Whether the drive cannot be wiped (drawn grey with the lock mark).
bool IsDeviceProtected(const YBDeviceFacts& facts);
// Names as one line: each shown as text only, joined with ",", at most 255
// characters.
void JoinVolumeNames(const std::vector<std::string>& names, Str255 out);
// A name as text only: control characters replaced.
std::string ShownDeviceText(ConstStr255Param name);

class YBDeviceListBox : public YBRowList, public LPeriodical {
 public:
  explicit YBDeviceListBox(LStream* stream);
  ~YBDeviceListBox() override;

  // The columns: the titles and places of the two caption panes, which
  // then go.
  void TakeColumns(LPane* nameTitle, LPane* volumesTitle);
  // Every drive again: the rows rebuilt, the selection kept on the same
  // drive when it is still there. An empty list says why: disk images are
  // not drives of this dialog.
  void BuildList();
  // Asks the removable drives whether they are ready, at most every 180
  // ticks and only at a null event; rows whose answer changed are drawn
  // again.
  void CheckReadyStates(bool nullEvent);
  void SpendTime(const EventRecord& event) override;
  // Only removable devices are looked at again, every few seconds.
  UInt32 TicksUntilDue() const override;

  UInt32 CountDevices() const { return UInt32(fRows.size()); }
  ZBasicDevice* GetSelectedDevice() const;
  const YBDeviceFacts* GetSelectedFacts() const;
  // The row's texts: the drive's name and its volumes column (tests).
  std::string RowName(UInt32 row) const;
  std::string RowVolumes(UInt32 row) const;
  const YBDeviceFacts& RowFacts(UInt32 row) const { return fRows[row].facts; }

  // Where the drives come from (tests give their own).
  typedef OSErr (*DeviceCollector)(ZBasicDeviceList** outList);
  static void SetDeviceCollector(DeviceCollector collector);
  // The four buses, in their order, without disk images.
  static OSErr CollectDrives(ZBasicDeviceList** outList);

 protected:
  size_t CountRows() const override { return fRows.size(); }
  void DrawRow(size_t row, const Rect& cellRect) override;
  void DrawHeaderPlacard(const Rect& headerRect) override;
  void DrawSelf() override;
  void SelectionChanged() override;

 private:
  struct Row {
    ZBasicDevice* device;  // held by the list
    YBDeviceFacts facts;
    Str255 name;
    Str255 volumes;
  };
  struct Column {
    Str255 title;
    SInt16 left = 0;
  };
  void FillRowText(Row& row);
  void UpdateButtons();

  ZBasicDeviceList* fDevices = nullptr;
  std::vector<Row> fRows;
  Column fColumns[2];
  UInt32 fLastCheck = 0;
};

// The dialog (its layout's window class).
class YBDeviceWindow : public YBDialogBox {
 public:
  explicit YBDeviceWindow(LStream* stream);
  void FinishCreateSelf() override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  YBDeviceListBox* GetList() const;
};

// Runs the dialog until it is closed or a drive is chosen for its wipe:
// that drive (retained), else null.
ZBasicDevice* RunDeviceWindow();
// Ejects the drive's medium through the first of its partitions that holds
// a mounted volume, or through the disk layer when none does.
OSErr EjectDevice(ZBasicDevice* device);
// The main window's fourth command: the dialog, the confirmation, the
// wipe, and its result shown once.
void ShowDeviceWindowCommand();
void RegisterDeviceWindowClasses();
