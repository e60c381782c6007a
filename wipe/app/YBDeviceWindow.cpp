/*
 * Lists the drives and runs the dialog in which the user picks one to wipe or eject. BuildList
 * collects the devices and makes a row for each drive; the rows borrow their device pointers from
 * fDevices, so both are replaced together. Between events CheckReadyStates notices media put in or
 * taken out, and UpdateButtons sets the buttons from the selected row's facts. RunDeviceWindow
 * acts on the dialog's messages and hands the device to wipe to its caller, who owns a reference
 * to it.
 */
#include "wipe/app/YBDeviceWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "devices/DeviceDiscovery.h"
#include "devices/DeviceInfo.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "devices/privileged/HelperClient.h"
#include "foundation/ErrnoToOSErr.h"
#include "foundation/ZBusyCursorHost.h"
#include "foundation/ui/TextMeasuring.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZStDialogHandler.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/app/YBChooseAndConfirm.h"
#include "wipe/engine/WipeDevice.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"

namespace {

constexpr SInt16 kMarkLeft = 1;
constexpr SInt16 kGap = 8;
// A Pascal string: the length 3, then "[L]".
const UInt8 kLockMark[] = {3, '[', 'L', ']'};

// Shared by all list boxes and read at each BuildList.
YBDeviceListBox::DeviceCollector sCollector = &YBDeviceListBox::CollectDrives;

// A range test, so it relies on the drive kinds lying side by side from SCSI to USB. Other kinds
// get no row.
bool IsDriveKind(SInt32 kind) { return kind >= kBlockedDeviceKindSCSI && kind <= kBlockedDeviceKindUSB; }

// A Str255 holds 255 bytes at most; longer text is cut.
void CopyShown(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

YBDeviceFacts FactsOf(ZBasicDevice* device) {
  YBDeviceFacts facts;
  // Either source is enough to mark the device write-protected, and a protected device cannot be
  // wiped.
  facts.writeProtected = device->IsLocked() || DeviceInfoIsReadOnly(device->GetIOObject());
  facts.cdrom = device->IsCD();
  // The device layer does not tell an audio CD from a data CD: both are CDs.
  facts.audioCD = false;
  // Not every bus sets the flag: the medium says whether it can be ejected.
  facts.removable = device->IsEjectable() || DeviceInfoIsEjectable(device->GetIOObject());
  facts.ready = device->IsReady(true);
  return facts;
}

}  // namespace

// Wiping and ejecting are judged apart: a CD that is removable and ready can be ejected but not
// wiped. With no selection the struct's defaults stand.
YBDeviceButtons DeviceButtonsFor(const YBDeviceFacts* selected) {
  YBDeviceButtons b;
  if (selected == nullptr) return b;
  b.wipe = !IsDeviceProtected(*selected);
  b.eject = selected->removable && selected->ready;
  return b;
}

bool IsDeviceProtected(const YBDeviceFacts& facts) { return facts.writeProtected || facts.cdrom || facts.audioCD; }

std::string ShownDeviceText(ConstStr255Param name) { return ShownText(name); }

// Commas go between the names, so "A" and "B" give "A,B". Each name is made showable before it is
// joined, and an empty list gives an empty string.
void JoinVolumeNames(const std::vector<std::string>& names, Str255 out) {
  std::string line;
  for (const std::string& name : names) {
    if (!line.empty()) line += ',';
    line += ShownText(name);
    // The string has no room for more, so further names would be cut anyway.
    if (line.size() >= 255) break;
  }
  CopyShown(line, out);
}

// The list ---------------------------------------------------------------------

OSErr YBDeviceListBox::CollectDrives(ZBasicDeviceList** outList) {
  // A bus that fails hides only its own drives; disk images are not drives.
  const OSErr err = CollectEveryDevice(outList, DiskImages::kLeftOut);
  // The error is passed on only when there is no list at all; otherwise BuildList would throw away
  // the drives that were found.
  return *outList == nullptr ? err : OSErr(noErr);
}

// Null brings back the standard collector. Rows already built stay as they are until the next
// BuildList.
void YBDeviceListBox::SetDeviceCollector(DeviceCollector collector) {
  sCollector = collector != nullptr ? collector : &CollectDrives;
}

YBDeviceListBox::YBDeviceListBox(LStream* stream) : YBRowList(stream) {
  fColumns[0].title[0] = fColumns[1].title[0] = 0;
  // Stand-by positions of 33 (1 + 32) and 225 (33 + 192), used until TakeColumns reads the real
  // ones from the layout.
  fColumns[0].left = SInt16(kMarkLeft + 4 * 8);
  fColumns[1].left = SInt16(fColumns[0].left + 24 * 8);
  // Set before the repeating starts, so the first check comes a full interval later.
  fLastCheck = TickCount();
  StartRepeating();
}

YBDeviceListBox::~YBDeviceListBox() {
  // The repeated check reads devices through the rows, so it has to stop before fDevices goes.
  StopRepeating();
  delete fDevices;
}

// Column positions are kept relative to the list's left edge: a title at 52 over a list at 20
// gives 32. A missing title pane leaves that column's default from the constructor.
void YBDeviceListBox::TakeColumns(LPane* nameTitle, LPane* volumesTitle) {
  Rect list{};
  CalcPortFrameRect(list);
  LPane* panes[2] = {nameTitle, volumesTitle};
  for (int i = 0; i < 2; ++i) {
    if (panes[i] == nullptr) continue;
    Rect frame{};
    panes[i]->CalcPortFrameRect(frame);
    panes[i]->GetDescriptor(fColumns[i].title);
    fColumns[i].left = SInt16(std::max<SInt32>(0, frame.left - list.left));
    // The list draws the titles in its header from now on.
    panes[i]->Hide();
  }
}

void YBDeviceListBox::FillRowText(Row& row) {
  CopyShown(ShownDeviceText(row.device->GetDisplayName()), row.name);
  // Without a medium there is no partition map to read, so a status text takes the place of the
  // volume names, one for removable drives and another for the rest.
  if (!row.facts.ready) {
    Str255 status;
    status[0] = 0;
    GetIndString(status, kYBDeviceStatusTextsID, row.facts.removable ? 1 : 2);
    CopyShown(ShownDeviceText(status), row.volumes);
    return;
  }
  // The names of the partitions' volumes: the mounted volume's when there
  // is one, else the name its header holds.
  ZMacFsVolume::InstallPartitionVolumeFactory();
  std::vector<std::string> names;
  // The map is read only if the device has no partitions yet. If there are still none afterwards,
  // the volume column stays empty.
  if (row.device->GetPartitions() == nullptr) (void)row.device->ReadPartitionMap(true);
  if (ZObjectArray<ZBasicPartition>* partitions = row.device->GetPartitions()) {
    for (UInt32 i = 0; i < partitions->GetCount(); ++i) {
      ZBasicPartition* record = partitions->ValueAt(i);
      if (record == nullptr) continue;
      Str255 name;
      name[0] = 0;
      if (ZPartitionVolume* volume = record->GetVolume())
        (void)volume->GetName(name);
      // The length byte is copied along with the text, hence the 1 added.
      if (name[0] == 0 && record->GetName() != nullptr) std::memcpy(name, record->GetName(), record->GetName()[0] + 1u);
      // Nameless partitions are left out, so no empty entry appears between the commas.
      if (name[0] != 0) names.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
  }
  JoinVolumeNames(names, row.volumes);
}

void YBDeviceListBox::BuildList() {
  ListHandle list = GetMacListH();
  if (list == nullptr) return;
  StBusyCursor cursor(kYBDeviceCursorID, true, kYBDeviceCursorFrameTicks);
  // The selected device belongs to the list that is about to be deleted. The extra reference keeps
  // it alive for the comparison after the rebuild and is given back at the end.
  ZBasicDevice* kept = GetSelectedDevice();
  if (kept != nullptr) kept->Retain();
  // Drawing stays off while the rows change, so the half-built list is not shown.
  LSetDrawingMode(false, list);
  if (CountColumns() < 1) LAddColumn(1, 0, list);
  // To the List Manager a count of 0 means every row.
  if (CountRows() > 0) LDelRow(0, 0, list);
  // The rows go before the devices they point to.
  fRows.clear();
  delete fDevices;
  fDevices = nullptr;
  ZBasicDeviceList* devices = nullptr;
  if (sCollector(&devices) == noErr && devices != nullptr) {
    fDevices = devices;
    for (UInt32 i = 0; i < fDevices->GetCount(); ++i) {
      ZBasicDevice* device = fDevices->ValueAt(i);
      // A skipped device stays in fDevices without a row, so a position in fDevices is not a row
      // number.
      if (device == nullptr || !IsDriveKind(device->GetDeviceKind())) continue;
      Row row{};
      row.device = device;
      row.facts = FactsOf(device);
      FillRowText(row);
      fRows.push_back(row);
      const SInt16 at = LAddRow(1, CountRows(), list);
      // A row is added to fRows and to the list together, so the cell's row number and the index
      // stored in it agree. GetSelectedDevice and GetSelectedFacts depend on this when they index
      // fRows by cell.
      const SInt16 index = SInt16(fRows.size() - 1);
      LSetCell(&index, sizeof index, Cell{at, 0}, list);
    }
  } else {
    // A collector may report an error and still leave a list behind.
    delete devices;
  }
  // The ready states have just been read, so the interval starts anew.
  fLastCheck = TickCount();
  LSetDrawingMode(true, list);
  bool found = false;
  // The collector made new device objects, so the old selection is found by IsSameDevice and not
  // by its pointer.
  for (size_t i = 0; kept != nullptr && i < fRows.size() && !found; ++i)
    if (fRows[i].device->IsSameDevice(kept)) {
      SelectOnly(Cell{SInt16(i), 0});
      found = true;
    }
  if (!found) DeselectAll();
  if (kept != nullptr) kept->Release();
  Refresh();
  // The same drive may be selected again with other facts, so the buttons are set even if the
  // selection looks unchanged.
  UpdateButtons();
}

void YBDeviceListBox::CheckReadyStates(bool nullEvent) {
  const UInt32 now = TickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  if (now - fLastCheck < kYBReadyCheckInterval) return;
  // Noted before the event is looked at: a check that falls due during a real event is dropped and
  // comes up again one interval later.
  fLastCheck = now;
  if (!nullEvent) return;
  bool changed = false;
  for (size_t i = 0; i < fRows.size(); ++i) {
    Row& row = fRows[i];
    // Fixed drives keep the state that BuildList found.
    if (!row.facts.removable) continue;
    const bool ready = row.device->IsReady(true);
    if (ready == row.facts.ready) continue;
    row.facts.ready = ready;
    // A medium put in or taken out: its map is read again.
    row.device->ForgetPartitions();
    row.device->ResetPartitionCount();
    FillRowText(row);
    RefreshCell(Cell{SInt16(i), 0});
    changed = true;
  }
  if (changed) UpdateButtons();
}

// Tells how long the program may wait before the next check. The test for an overdue check comes
// first, because the unsigned subtraction would otherwise wrap to a huge wait.
UInt32 YBDeviceListBox::TicksUntilDue() const {
  if (std::none_of(fRows.begin(), fRows.end(), [](const Row& row) { return row.facts.removable; })) return kNeverDue;
  const UInt32 since = TickCount() - fLastCheck;
  return since >= kYBReadyCheckInterval ? 0 : kYBReadyCheckInterval - since;
}

void YBDeviceListBox::SpendTime(const EventRecord& event) { CheckReadyStates(event.what == nullEvent); }

// The pointer is borrowed. BuildList deletes the list behind it, so a caller that keeps the device
// longer must retain it.
ZBasicDevice* YBDeviceListBox::GetSelectedDevice() const {
  Cell cell{0, 0};
  if (!GetFirstSelectedCell(cell) || cell.v < 0 || size_t(cell.v) >= fRows.size()) return nullptr;
  return fRows[size_t(cell.v)].device;
}

const YBDeviceFacts* YBDeviceListBox::GetSelectedFacts() const {
  Cell cell{0, 0};
  if (!GetFirstSelectedCell(cell) || cell.v < 0 || size_t(cell.v) >= fRows.size()) return nullptr;
  // Points into fRows, so it must not be kept across a BuildList.
  return &fRows[size_t(cell.v)].facts;
}

std::string YBDeviceListBox::RowName(UInt32 row) const {
  return row < fRows.size() ? std::string(reinterpret_cast<const char*>(fRows[row].name + 1), fRows[row].name[0])
                            : std::string();
}

std::string YBDeviceListBox::RowVolumes(UInt32 row) const {
  return row < fRows.size()
             ? std::string(reinterpret_cast<const char*>(fRows[row].volumes + 1), fRows[row].volumes[0])
             : std::string();
}

void YBDeviceListBox::DrawHeaderPlacard(const Rect& headerRect) {
  YBRowList::DrawHeaderPlacard(headerRect);
  const SInt16 baseline = Baseline(headerRect);
  for (int i = 0; i < 2; ++i) {
    const SInt16 left = SInt16(headerRect.left + fColumns[i].left);
    // The first column ends 8 short of the second: with the constructor's positions it runs from
    // 33 to 217. DrawRow uses the same limits, which keeps titles and rows in line.
    const SInt16 right = i == 0 ? SInt16(headerRect.left + fColumns[1].left - kGap) : headerRect.right;
    DrawColumn(fColumns[i].title, baseline, left, right);
  }
}

void YBDeviceListBox::DrawSelf() {
  YBRowList::DrawSelf();
  if (!fRows.empty()) return;
  Str255 text;
  text[0] = 0;
  GetIndString(text, kYBDeviceStatusTextsID, 3);
  DrawEmptyNote(text, fColumns[0].left);
}

void YBDeviceListBox::DrawRow(size_t index, const Rect& cellRect) {
  const Row& row = fRows[index];
  // A protected drive is drawn grey but can still be selected, as ejecting it may be allowed. The
  // whole list turns grey when it is disabled or inactive.
  const bool grey = IsDeviceProtected(row.facts) || !IsEnabled() || !IsActive();
  const ThemeDrawState state = grey ? kThemeStateInactive : kThemeStateActive;
  const SInt16 baseline = Baseline(cellRect);
  if (IsDeviceProtected(row.facts))
    DrawColumn(kLockMark, baseline, SInt16(cellRect.left + kMarkLeft), SInt16(cellRect.left + fColumns[0].left), state);
  DrawColumn(row.name, baseline, SInt16(cellRect.left + fColumns[0].left),
             SInt16(cellRect.left + fColumns[1].left - kGap), state);
  DrawColumn(row.volumes, baseline, SInt16(cellRect.left + fColumns[1].left), cellRect.right, state);
}

void YBDeviceListBox::SelectionChanged() {
  YBRowList::SelectionChanged();
  UpdateButtons();
}

void YBDeviceListBox::UpdateButtons() {
  // The buttons lie outside the list, so the search for them starts at the outermost view.
  LView* top = GetSuperView();
  while (top != nullptr && top->GetSuperView() != nullptr) top = top->GetSuperView();
  if (top == nullptr) return;
  const YBDeviceButtons buttons = DeviceButtonsFor(GetSelectedFacts());
  SetPaneEnabled(top->FindPaneByID(kYBDeviceWipePane), buttons.wipe);
  SetPaneEnabled(top->FindPaneByID(kYBDeviceEjectPane), buttons.eject);
}

// The dialog ------------------------------------------------------------------------

YBDeviceWindow::YBDeviceWindow(LStream* stream) : YBDialogBox(stream) {}

void YBDeviceWindow::FinishCreateSelf() {
  YBDialogBox::FinishCreateSelf();
  YBDeviceListBox* list = GetList();
  if (list == nullptr) return;
  // The columns are taken over first, so the rows are built with the layout's positions in place.
  list->TakeColumns(FindPaneByID(kYBDeviceNameTitlePane), FindPaneByID(kYBDeviceVolumesTitlePane));
  list->BuildList();
}

void YBDeviceWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                       StringPtr outName) {
  switch (command) {
    case msg_YBDeviceWipe:
    case msg_YBDeviceClose:
    case msg_YBDeviceRefresh:
    // The commands stay enabled whatever is selected; RunDeviceWindow tests the selection again
    // before it wipes or ejects.
    case msg_YBDeviceEject: outEnabled = true; return;
    default: YBDialogBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

YBDeviceListBox* YBDeviceWindow::GetList() const {
  return dynamic_cast<YBDeviceListBox*>(const_cast<YBDeviceWindow*>(this)->FindPaneByID(kYBDeviceListPane));
}

// The first partition whose volume has a driver settles the matter: its driver ejects, and that
// result is returned without trying the others.
OSErr EjectDevice(ZBasicDevice* device) {
  ZObjectArray<ZBasicPartition>* partitions = device->GetPartitions();
  DeviceAddress address;
  device->GetDeviceAddress(&address);
  for (UInt32 i = 0; partitions != nullptr && i < partitions->GetCount(); ++i) {
    ZBasicPartition* record = partitions->ValueAt(i);
    ZPartitionVolume* volume = record != nullptr ? record->GetVolume() : nullptr;
    ZPartitionDriver* driver = volume != nullptr ? volume->GetPartitionDriver() : nullptr;
    if (driver == nullptr) continue;
    // The driver has to be attached to this device before it can eject it; the map index tells it
    // which partition it serves.
    if (!driver->IsOnDevice(address)) driver->AttachToDevice(record->GetMapIndex(), device);
    return driver->Eject(&WipeWaitCallback);
  }
  // Nothing of it is mounted (a wiped drive, a volume never mounted): the
  // medium goes all the same, through the disk layer.
  char name[kDeviceBSDNameSize] = {};
  if (DeviceInfoGetBSDName(address.ioObject, name, 0) != 0 || name[0] == 0) return nsvErr;
  // Root asks the disk layer directly; any other user goes through the privileged helper, whose
  // errno is turned into an OSErr.
  if (geteuid() == 0) return DiskArbUnmountAndEjectRequest_async_auto(name, kDiskArbUnmountAllFlag) != 0 ? ioErr : noErr;
  return ErrnoToOSErr(HelperUnmountAndEjectDisk(name, kDiskArbUnmountAllFlag));
}

// Returns the drive to wipe with a reference the caller must release, or null when the user closed
// the window or it could not be made.
ZBasicDevice* RunDeviceWindow() {
  StFrontListKind front(kFrontListDevices);
  ZStDialogHandler handler(kYBDeviceWindowID, LCommander::GetTopCommander());
  auto* dialog = dynamic_cast<YBDeviceWindow*>(handler.GetDialog());
  YBDeviceListBox* list = dialog != nullptr ? dialog->GetList() : nullptr;
  if (list == nullptr) return nullptr;
  LCommander::SwitchTarget(list);
  handler.ShowDialogNow();
  YBAppState* state = YBAppState::Current();
  for (;;) {
    const MessageT message = handler.DoDialog();
    switch (message) {
      case msg_YBDeviceWipe: {
        const YBDeviceFacts* facts = list->GetSelectedFacts();
        ZBasicDevice* device = list->GetSelectedDevice();
        if (facts == nullptr || device == nullptr || !DeviceButtonsFor(facts).wipe) break;
        // Leaving the function takes down the dialog and with it the list that owns the device;
        // without this reference the caller would get a dead pointer.
        device->Retain();
        return device;
      }
      case msg_YBDeviceEject: {
        ZBasicDevice* device = list->GetSelectedDevice();
        if (device == nullptr || !DeviceButtonsFor(list->GetSelectedFacts()).eject) break;
        StBusyCursor cursor(kYBDeviceCursorID, true, kYBDeviceCursorFrameTicks);
        // The state is marked busy for the length of the eject, and the disk list is refreshed
        // once the mark is off again.
        if (state != nullptr) state->SetBusy(true);
        const OSErr err = EjectDevice(device);
        if (state != nullptr) {
          state->SetBusy(false);
          state->RefreshDiskList();
        }
        // A failed eject is not reported; the rows show what is left.
        (void)err;
        // Rebuilt after a failure too, since some volumes may be gone. The device pointer from
        // above must not be used after this.
        list->BuildList();
        break;
      }
      case msg_YBDeviceRefresh: list->BuildList(); break;
      case msg_YBDeviceClose:
      case msg_Cancel: return nullptr;
      default: break;
    }
  }
}

// Has to run before the window's layout is loaded, because the layout names its classes by these
// IDs.
void RegisterDeviceWindowClasses() {
  URegistrar::RegisterClass<YBDeviceWindow>(kYBDeviceWindowClassID);
  URegistrar::RegisterClass<YBDeviceListBox>(kYBDeviceListClassID);
}
