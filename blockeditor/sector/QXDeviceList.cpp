/*
 * Fills a list box with either the HFS volumes, mounted and unmounted, or the devices of the
 * machine, and runs the dialog in which one of them is picked. Rebuild empties the list, gathers
 * objects into a shared array and adds rows in array order, so a row number doubles as an index
 * into the volumes, the devices and the row texts. Selecting a row stores a borrowed pointer and
 * broadcasts to the dialog, which sets its partition popup and wrapper box. A volume event during
 * a rebuild sets an abort flag, after which Rescan starts over.
 */
#include "blockeditor/sector/QXDeviceList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXVolumeBroadcast.h"
#include "blockeditor/data/QXWrite.h"
#include "devices/DeviceDiscovery.h"
#include "devices/MountedVolumeIterator.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ui/TextMeasuring.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/ShownText.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "ui/VolumeLocationText.h"
#include "ui/ZStDialogHandler.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// String 1 of this list stands in for a name that is missing or cannot be read.
constexpr SInt16 kNoNameList = 281;
constexpr CommandT kUnmountCommand = FourCC("UNmt");
// Bounds the loop in Rescan, so a steady stream of volume events cannot keep the list rebuilding
// without end.
constexpr SInt16 kMaxRebuilds = 3;
// The columns of a row: its name, the size, where it lies.
constexpr SInt16 kNameLeft = 8;
// Distances in pixels from the left edge of the cell, as kNameLeft is.
constexpr SInt16 kSizeLeft = 200;
constexpr SInt16 kPlaceLeft = 280;
constexpr SInt16 kColumnGap = 8;

// Shared by all lists in the program. A null collector given to SetDeviceCollector puts this
// default back, so the pointer can be called without a check.
QXDeviceList::DeviceCollector sCollector = &CollectAllDevices;

// Decodes by the length byte, not up to a terminator. A null string gives an empty result.
std::u16string FromMacRoman(ConstStr255Param text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (char32_t c : DecodeMacRoman(text + 1, text[0])) out.push_back(char16_t(c));
  return out;
}

// Takes at most 255 UTF-16 units, the same limit that AddRow puts on a cell's name.
std::u16string FromCFString(CFStringRef text) {
  std::u16string out;
  if (text == nullptr) return out;
  const CFIndex length = std::min<CFIndex>(CFStringGetLength(text), 255);
  out.resize(size_t(length));
  CFStringGetCharacters(text, CFRange{0, length}, reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// The length byte is cleared first, so the result is an empty name should the string not be filled
// in.
std::u16string NoName() {
  Str255 text;
  text[0] = 0;
  GetIndString(text, kNoNameList, 1);
  return FromMacRoman(text);
}

// Handed to Mount and Unmount as a callback; one call waits a tick at most for an event.
void Wait() {
  EventRecord event;
  (void)WaitNextEvent(everyEvent, &event, 1, nullptr);
}

// Whether two creation dates name the same volume: equal, or exactly one
// hour apart (a zone or summer-time change between the two readings).
bool SameCreation(UInt32 a, UInt32 b) {
  // The subtraction is done in signed 64 bits because the dates are unsigned. With a = 0 and b =
  // 3600 it gives -3600, a match; in 32 unsigned bits it would wrap to 4294963696 and miss.
  const SInt64 d = SInt64(a) - SInt64(b);
  return d == 0 || d == 3600 || d == -3600;
}

}  // namespace

OSErr CollectAllDevices(ZBasicDeviceList** outList) { return CollectEveryDevice(outList, DiskImages::kIncluded); }

// Reads the partitions through a temporary block reader, released before the return; the list is a
// copy of its own and outlives it. A null device, a reader that cannot be made or a block size of
// zero gives an empty list, so callers cannot tell these from a device without HFS partitions.
std::vector<QXHFSPartition> ListHFSPartitionsOf(ZBasicDevice* device) {
  if (device == nullptr) return {};
  ZBlockDeviceIO* io = nullptr;
  if (ZBlockDeviceIO::CreateForDevice(device, &io) != noErr || io == nullptr) return {};
  const UInt64 blockSize = io->GetBlockSize();
  std::vector<QXHFSPartition> list;
  if (blockSize != 0) list = QXDevice::ListHFSPartitions(io, blockSize, io->GetLength() / blockSize);
  io->Release();
  return list;
}

// Looks n up among the partitions' own index values, not as a position in the list. A number that
// is not found counts as not wrapped.
Boolean IsWrappedHFSPlusPartition(ZBasicDevice* device, SInt32 n) {
  for (const QXHFSPartition& partition : ListHFSPartitionsOf(device))
    if (partition.index == n) return partition.wrapped;
  return false;
}

// Builds the item from a pattern held in the resources: ^0 is replaced by the partition's number,
// ^1 by its name and ^2 by its size.
void MakePartitionItem(const QXHFSPartition& partition, Str255 item) {
  Str255 number, name, size;
  NumToString(partition.index, number);
  const std::string shownName = ShownText(partition.name, ' ');
  name[0] = UInt8(shownName.size());
  std::memcpy(name + 1, shownName.data(), shownName.size());
  // The count is in blocks of 512 bytes: 204800 blocks come to 100.0 MB, and 4194304 blocks to
  // 2048 MB, which the next lines show as 2.0 GB.
  const double megabytes = double(partition.count) * 512.0 / (1024.0 * 1024.0);
  char text[32];
  std::snprintf(text, sizeof text, megabytes < 1024 ? "%.1f MB" : "%.1f GB", megabytes < 1024 ? megabytes : megabytes / 1024);
  size[0] = UInt8(std::strlen(text));
  std::memcpy(size + 1, text, size[0]);
  item[0] = 0;
  GetIndString(item, kQXPartitionItemsID, 3);
  std::string pattern(reinterpret_cast<const char*>(item + 1), item[0]);
  std::string out;
  // One pass over the pattern. Inserted text is not scanned again, so a partition whose name
  // contains "^2" keeps those characters. A caret not followed by 0, 1 or 2 is copied as it
  // stands.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '^' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '2') {
      ConstStr255Param p = pattern[i + 1] == '0' ? number : pattern[i + 1] == '1' ? name : size;
      out.append(reinterpret_cast<const char*>(p + 1), p[0]);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  // A leading '-' would make a separator of the item.
  if (!out.empty() && out[0] == '-') out[0] = ' ';
  // A Str255 holds 255 bytes at most, and pattern, name and size together can be longer.
  out.resize(std::min<size_t>(out.size(), 255));
  item[0] = UInt8(out.size());
  std::memcpy(item + 1, out.data(), out.size());
}

// ---------------------------------------------------------------- the list

void QXDeviceList::SetDeviceCollector(DeviceCollector collector) { sCollector = collector ? collector : &CollectAllDevices; }

QXDeviceList::QXDeviceList(LStream* stream) : ZListBox(stream) {
  KeepRowsOnCellGrid();
  fDetector = std::make_unique<QXVolRenameDetector>(this, false);
}

// The detector goes first, while the volumes it watches still exist; ReleaseLists then finds it
// null and skips it.
QXDeviceList::~QXDeviceList() {
  fDetector.reset();
  ReleaseLists();
}

// Drops what the last build made, users before owners: the detector lets go of the volumes and the
// borrowed selection pointers are cleared before the arrays that keep those objects alive are
// deleted.
void QXDeviceList::ReleaseLists() {
  if (fDetector) fDetector->RemoveAllVolumes();
  fSelectedVolume = nullptr;
  fSelectedDevice = nullptr;
  // The keys are plain volume pointers. Left behind, an entry could be found again by a new volume
  // that happens to get the same address.
  fVolumePlaces.clear();
  delete fVolumes;
  fVolumes = nullptr;
  if (fDevices != nullptr) {
    // Files are closed while the devices can still be reached through the list.
    for (UInt32 i = 0; i < fDevices->GetCount(); ++i)
      if (ZBasicDevice* device = fDevices->ValueAt(i)) device->CloseAllFiles();
    delete fDevices;
  }
  fDevices = nullptr;
}

// Must run before the list is used: it limits the selection to one row, which the single selected
// volume or device relies on, and does the first build.
void QXDeviceList::Initialize() {
  if (ListHandle list = GetMacListH()) (*list)->selFlags = lOnlyOne;
  Rebuild(kQXVolumesMode);
  if (CountRows() > 0) SelectOnly(Cell{0, 0});
}

// A mode of 0 builds again in the current mode. The array of the other mode is not kept, so
// pointers taken from the list earlier must not be used after this call unless they were retained.
OSErr QXDeviceList::Rebuild(SInt16 mode) {
  // While this is false the dialog answers a volume event with an abort request instead of a
  // nested rebuild.
  fBuilt = false;
  // Cleared here and not at the end, so that Rescan can still see after the return that an abort
  // was asked for.
  fAbort = false;
  ReleaseLists();
  if (mode != 0) fMode = mode;
  ListHandle list = GetMacListH();
  if (list == nullptr) return paramErr;
  // To the List Manager a count of 0 means every row. The row texts are cleared with the rows
  // because both are looked up by the same number.
  LDelRow(0, 0, list);
  fRowTexts.clear();
  if (CountColumns() < 1) LAddColumn(1, 0, list);
  OSErr err = noErr;
  if (fMode == kQXDevicesMode) {
    // Device rows have no volume to watch for a new name, so the detector rests until the volumes
    // are shown again.
    fDetector->StopRepeating();
    err = FillDevices();
  } else {
    err = FillVolumes();
    fDetector->StartRepeating();
  }
  SetUpdateCommandStatus(true);
  BroadcastMessage(msg_QXListRebuilt, this);
  Refresh();
  // Set after the broadcast: listeners to msg_QXListRebuilt still find the list unbuilt.
  fBuilt = true;
  return err;
}

// Serves both modes. FillVolumes calls it just to have the devices collected, and it then returns
// before any row is added; in devices mode it goes on to make the rows. A collector that reports
// an error but still gives a list has its devices shown, and the error is returned.
OSErr QXDeviceList::FillDevices() {
  OSErr result = noErr;
  if (fDevices == nullptr) {
    result = sCollector(&fDevices);
    // A missing list must not pass for success, so noErr without a list becomes memFullErr.
    if (fDevices == nullptr) return result == noErr ? OSErr(memFullErr) : result;
  }
  if (fMode != kQXDevicesMode) return result;
  Boolean selected = false;
  for (UInt32 i = 0; i < fDevices->GetCount(); ++i) {
    ZBasicDevice* device = fDevices->ValueAt(i);
    const VolumeLocation place = LocationOfVolume(nullptr, device);
    // A null entry gets a row too, with an empty name; skipping it would shift the later rows away
    // from their device indexes.
    AddRow(FromMacRoman(device != nullptr ? device->GetDisplayName() : nullptr), place, place.diskBytes, 2);
    // The first device that is ready becomes the selection; when none is, no row is selected here.
    if (!selected && device != nullptr && device->IsReady(false)) {
      SelectOnly(Cell{SInt16(i), 0});
      selected = true;
    }
  }
  if (fDevices->GetCount() == 0) ShowListAlert(13);
  return result;
}

// Works in three steps: the mounted volumes go into the array, then the unmounted ones not already
// there, and last the rows are made from the finished array.
OSErr QXDeviceList::FillVolumes() {
  fDetector->RemoveAllVolumes();
  delete fVolumes;
  fVolumes = new ZSharedObjectArray<ZMacFsVolume>;
  if (OSErr err = fVolumes->Init(sizeof(void*), 4, 0)) return err;
  (void)FillDevices();
  MountedVolumeIterator mounted;
  ZPartitionDriver* driver = nullptr;
  // The iterator hands over a reference to the driver, released further down on the path of listed
  // and skipped volumes alike.
  while (mounted.Next(&driver)) {
    ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver, true);
    ZBasicDevice* device = nullptr;
    if (volume != nullptr && fDevices != nullptr) {
      SInt16 mapIndex = 0;
      device = LocatePartitionOnDevices(driver, fDevices, volume, &mapIndex, false);
    }
    // The place is worked out as a value here, while driver and device are still held; both are
    // released right after.
    const VolumeLocation place = LocationOfVolume(driver, device);
    if (device != nullptr) device->Release();
    driver->Release();
    if (volume == nullptr) continue;
    if (fVolumes->AppendValue(volume) == noErr) {
      fVolumePlaces[volume] = place;
      // A volume the detector refuses stays in the list; it is just not watched for renaming.
      try {
        fDetector->AddVolume(volume);
      } catch (const ToolboxException&) {
      }
    }
    // The array holds its own reference by now. If the append failed, this lets the volume go.
    volume->Release();
  }
  // Must come after the mounted volumes, since duplicates are looked for among what is already
  // listed and the mounted entry is the one to keep.
  const OSErr err = AddUnmountedVolumes(fDevices);
  // Rows are added in array order, null entries included, so that row n is volume n; RowOf and
  // SelectionChanged depend on it.
  for (UInt32 i = 0; i < fVolumes->GetCount(); ++i) {
    ZMacFsVolume* volume = fVolumes->ValueAt(i);
    const auto place = fVolumePlaces.find(volume);
    const UInt64 bytes = volume != nullptr ? volume->GetSectorCount() * volume->GetSectorSize() : 0;
    AddRow(NameOf(volume), place != fVolumePlaces.end() ? place->second : VolumeLocation{}, bytes, 1);
  }
  if (CountRows() > 0) SelectOnly(Cell{0, 0});
  return err;
}

// Opens the partitions that are not mounted and appends those whose name and creation date match
// no listed volume. A missing device list is no error; the mounted volumes are then shown alone.
OSErr QXDeviceList::AddUnmountedVolumes(ZBasicDeviceList* list) {
  if (list == nullptr || fVolumes == nullptr) return noErr;
  for (UInt32 d = 0; d < list->GetCount(); ++d) {
    ZBasicDevice* device = list->ValueAt(d);
    if (device == nullptr) continue;
    for (const SInt16 mapIndex : UnmountedPartitionIndexes(device)) {
      auto* driver = new ZPartitionDriver(PartitionAddress(device, mapIndex), mapIndex);
      // Looked at once for each partition, since opening one can take a while. Stopping returns
      // noErr: the rows found so far are shown, and Rescan decides on a new build.
      if (fAbort) {
        driver->Release();
        return noErr;
      }
      ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver, true);
      // The volume keeps its own hold on the driver, which is asked for again below to find its
      // place.
      driver->Release();
      if (volume == nullptr) continue;
      Str255 name;
      if (volume->GetName(name) != noErr) GetIndString(name, kNoNameList, 1);
      UInt32 created = 0, modified = 0;
      (void)volume->GetDates(&created, &modified);
      Boolean listed = false;
      for (UInt32 k = 0; k < fVolumes->GetCount() && !listed; ++k) {
        ZMacFsVolume* other = fVolumes->ValueAt(k);
        Str255 otherName;
        UInt32 otherCreated = 0, otherModified = 0;
        if (other == nullptr || other->GetName(otherName) != noErr) continue;
        // Names are compared byte for byte, length first, so a difference in case makes two
        // volumes.
        if (otherName[0] != name[0] || std::memcmp(otherName + 1, name + 1, name[0]) != 0) continue;
        (void)other->GetDates(&otherCreated, &otherModified);
        UInt32 date = created;
        // The date is tried as read and, against an HFS Plus volume, also converted to UTC. In a
        // zone two hours ahead, a local date D becomes D - 7200 and equals a listed D - 7200,
        // while the plain comparison is 7200 seconds off and fails.
        if (other->IsHFSPlus()) (void)ConvertLocalTimeToUTC(created, &date);
        listed = SameCreation(date, otherCreated) || SameCreation(created, otherCreated);
      }
      if (!listed && fVolumes->AppendValue(volume) == noErr)
        fVolumePlaces[volume] = LocationOfVolume(volume->GetPartitionDriver(), device);
      volume->Release();
    }
  }
  return noErr;
}

std::u16string QXDeviceList::NameOf(ZMacFsVolume* volume) {
  if (volume == nullptr) return std::u16string();
  CFStringRef name = nullptr;
  if (volume->CopyNameString(&name) != noErr || name == nullptr) {
    Str255 pascal;
    if (volume->GetName(pascal) != noErr) return std::u16string();
    return FromMacRoman(pascal);
  }
  std::u16string text = FromCFString(name);
  CFRelease(name);
  return text;
}

// Appends a row whose cell holds the name as raw UTF-16, while size and place go to fRowTexts
// under the same row number. placeItem is passed on to VolumeLocationText and differs between
// volumes and devices.
void QXDeviceList::AddRow(const std::u16string& name, const VolumeLocation& place, UInt64 bytes, SInt16 placeItem) {
  ListHandle list = GetMacListH();
  if (list == nullptr) return;
  const std::u16string shown = name.substr(0, 255);
  const SInt16 row = LAddRow(1, CountRows(), list);
  // The List Manager counts bytes, hence twice the units: 255 units make 510 bytes, which fit the
  // 256-unit buffers the cells are read into.
  LSetCell(shown.data(), SInt16(shown.size() * 2), Cell{row, 0}, list);
  fRowTexts.resize(size_t(CountRows()));
  fRowTexts[size_t(row)] = {SizeText(bytes), VolumeLocationText(place, kQXRowPlacesID, placeItem, 3)};
}

std::string QXDeviceList::RowSizeText(SInt16 row) const {
  return row >= 0 && size_t(row) < fRowTexts.size() ? fRowTexts[size_t(row)].size : std::string();
}

std::string QXDeviceList::RowPlaceText(SInt16 row) const {
  return row >= 0 && size_t(row) < fRowTexts.size() ? fRowTexts[size_t(row)].place : std::string();
}

// Gives the name as UTF-8, or an empty string for a row out of range.
std::string QXDeviceList::RowText(SInt16 row) const {
  ListHandle list = GetMacListH();
  if (list == nullptr || row < 0 || row >= CountRows()) return std::string();
  char16_t units[256] = {};
  // In bytes: 512 less 2, so one zero unit remains at the end. LGetCell puts the cell's real
  // length here, and half of it is the number of units.
  SInt16 length = sizeof units - 2;
  LGetCell(units, &length, Cell{row, 0}, list);
  CFStringRef text = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units), length / 2);
  std::string utf8;
  if (text != nullptr) {
    (void)CFStringCopyUTF8(text, &utf8);
    CFRelease(text);
  }
  return utf8;
}

// The caller gets a reference of its own and must release it; null means no volume is selected.
ZMacFsVolume* QXDeviceList::CopySelectedVolume() {
  if (fSelectedVolume != nullptr) fSelectedVolume->Retain();
  return fSelectedVolume;
}

ZBasicDevice* QXDeviceList::CopySelectedDevice() {
  if (fSelectedDevice != nullptr) fSelectedDevice->Retain();
  return fSelectedDevice;
}

// A negative result means the volume is not in the list, which callers must test before using it
// as a row.
SInt16 QXDeviceList::RowOf(ZMacFsVolume* volume) const {
  return fVolumes != nullptr ? SInt16(fVolumes->IndexOfValue(volume)) : SInt16(-1);
}

// Stores the selected object by its row number, without retaining it. With no row selected the
// stored pointers stay as they were. For a device, msg_QXDeviceSelected goes out before the
// general message, so the dialog has its partitions ready by then.
void QXDeviceList::SelectionChanged() {
  ZListBox::SelectionChanged();
  Cell cell{0, 0};
  if (GetFirstSelectedCell(cell)) {
    if (fMode == kQXVolumesMode && fVolumes != nullptr && UInt32(cell.v) < fVolumes->GetCount()) {
      fSelectedVolume = fVolumes->ValueAt(UInt32(cell.v));
    } else if (fMode == kQXDevicesMode && fDevices != nullptr && UInt32(cell.v) < fDevices->GetCount()) {
      fSelectedDevice = fDevices->ValueAt(UInt32(cell.v));
      BroadcastMessage(msg_QXDeviceSelected, this);
    }
  }
  BroadcastMessage(msg_QXListSelectionChanged, this);
  SetUpdateCommandStatus(true);
}

void QXDeviceList::ListenToMessage(MessageT message, void* ioParam) {
  // The pointer arrives as a ZVolume, so it is turned back into that type before the step down to
  // the HFS class; a direct cast from void could give a wrong address.
  auto* volume = static_cast<ZMacFsVolume*>(static_cast<ZVolume*>(ioParam));
  if (volume == nullptr || fVolumes == nullptr) return;
  const SInt16 row = RowOf(volume);
  if (row < 0) return;
  if (message == msg_QXVolumeRenamed) {
    Str255 name;
    // Serves as a check that the name can be read, and throws if not; the text shown comes from
    // NameOf.
    ThrowIfOSErr(volume->GetName(name));
    const std::u16string text = NameOf(volume).substr(0, 255);
    LSetCell(text.data(), SInt16(text.size() * 2), Cell{row, 0}, GetMacListH());
    Refresh();
  } else if (message == msg_QXVolumeGone) {
    // The order matters: the detector and the selection let go before RemoveAt, which may free the
    // volume. After that the pointer serves as a map key and must not be followed. Row text and
    // list row go together to keep the numbering in step.
    fDetector->RemoveVolume(volume);
    if (fSelectedVolume == volume) fSelectedVolume = nullptr;
    fVolumes->RemoveAt(UInt32(row));
    fVolumePlaces.erase(volume);
    if (size_t(row) < fRowTexts.size()) fRowTexts.erase(fRowTexts.begin() + row);
    LDelRow(1, row, GetMacListH());
    Refresh();
  }
}

void QXDeviceList::DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 offset, SInt16 length) {
  EraseRect(&cellRect);
  char16_t units[256] = {};
  SInt16 bytes = 512;
  LGetCell(units, &bytes, cell, GetMacListH());
  std::u16string text(units, size_t(std::max<SInt16>(bytes, 0) / 2));
  // Covers volumes and devices without a readable name; the cell itself stays empty.
  if (text.empty()) text = NoName();
  text = ShownText(text, u' ');
  const Point pen{SInt16(cellRect.bottom - 2 - 1), SInt16(cellRect.left + kNameLeft)};
  if (CFStringRef name = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                                      CFIndex(text.size()))) {
    // The name may take 200 - 8 - 8 = 184 pixels before it is truncated, which leaves the gap to
    // the size column.
    DrawTruncatedThemeCFString(name, pen, SInt16(kSizeLeft - kColumnGap - kNameLeft));
    CFRelease(name);
  }
  // The size and where it lies tell rows of one name apart.
  const std::string columns[] = {RowSizeText(cell.v), RowPlaceText(cell.v)};
  // The third entry is no column but the end of the last one, so one formula gives both widths:
  // the size gets 280 - 8 - 200 = 72 pixels, and in a cell 500 wide the place gets 508 - 8 - 280 =
  // 220.
  const SInt16 lefts[] = {kSizeLeft, kPlaceLeft, SInt16(cellRect.right - cellRect.left + kColumnGap)};
  for (size_t i = 0; i < std::size(columns); ++i) {
    Str255 line;
    line[0] = UInt8(std::min<size_t>(columns[i].size(), 255));
    std::memcpy(line + 1, columns[i].data(), line[0]);
    DrawTruncatedThemeText(line, Point{pen.v, SInt16(cellRect.left + lefts[i])},
                           SInt16(lefts[i + 1] - kColumnGap - lefts[i]));
  }
  // Comes last because it highlights what has been drawn; the erase at the top would wipe it out.
  if (selected) HiliteCell(selected, cellRect, cell, offset, length);
}

Boolean QXDeviceList::HandleKeyPress(const EventRecord& event) {
  const UInt8 ch = UInt8(event.message & charCodeMask);
  const bool arrow = ch >= kLeftArrowCharCode && ch <= kDownArrowCharCode;
  // Sent up the command chain to the dialog, where Command with an arrow switches the mode or the
  // partition. The list box would otherwise take the arrow as a move of the selection.
  if ((event.modifiers & cmdKey) != 0 && arrow) return LCommander::HandleKeyPress(event);
  // Tab moves on to the dialog's controls (the mode popup among them).
  if (ch == '\t') return LCommander::HandleKeyPress(event);
  return ZListBox::HandleKeyPress(event);
}

void QXDeviceList::ShowListAlert(SInt16 item) {
  ShowListTextAlert(kQXMessagesListID, item, kAlertLayoutOneButton, kAlertIconCaution);
}

void QXDeviceList::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     StringPtr outName) {
  if (command != kUnmountCommand) {
    ZListBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    return;
  }
  outEnabled = fMode == kQXVolumesMode && fSelectedVolume != nullptr;
  if (outName == nullptr) return;
  // The name follows the state of the selected volume: string 3 for a mounted one, string 4 for
  // one that is not. With no volume selected in volumes mode the name is left alone.
  if (fMode == kQXDevicesMode || (fSelectedVolume != nullptr && fSelectedVolume->IsMounted()))
    GetIndString(outName, 277, 3);
  else if (fSelectedVolume != nullptr)
    GetIndString(outName, 277, 4);
}

// Toggles the selected volume between mounted and unmounted. The command counts as handled even
// when nothing is selected.
Boolean QXDeviceList::ObeyCommand(CommandT command, void* ioParam) {
  if (command != kUnmountCommand) return ZListBox::ObeyCommand(command, ioParam);
  if (fMode != kQXVolumesMode || fSelectedVolume == nullptr) return true;
  ZMacFsVolume* volume = fSelectedVolume;
  if (volume->IsMounted()) {
    // While this is set, Run holds back its message about changed volumes. It is cleared before
    // the result is looked at, so a failed unmount does not leave it on.
    gVolumeBroadcastSuppressed = true;
    const OSErr err = volume->Unmount(true, false, &Wait, false);
    gVolumeBroadcastSuppressed = false;
    if (err == noErr) SelectionChanged();
    else ShowListAlert(11);
  } else {
    // The mount's own volume event rebuilds the list while the mount runs:
    // a reference of our own keeps the volume alive through that, and goes
    // with it (the rebuilt list holds volumes of its own).
    volume->Retain();
    const OSErr err = volume->Mount(true, false, &Wait);
    // From here on the pointer must not be used, as this may have been the last reference.
    volume->Release();
    if (err != noErr) {
      ShowListAlert(12);
      Refresh();
    } else {
      SelectionChanged();
    }
  }
  return true;
}

// ---------------------------------------------------------------- the dialog

QXDevicePickerDialog::QXDevicePickerDialog(LCommander* super) {
  SetSuperCommander(super);
  // The application broadcasts the volume events ('RSBS').
  for (LCommander* c = super; c != nullptr; c = c->GetSuperCommander())
    if (auto* broadcaster = dynamic_cast<LBroadcaster*>(c)) {
      fVolumeEvents = broadcaster;
      broadcaster->AddListener(this);
      break;
    }
}

QXDevicePickerDialog::~QXDevicePickerDialog() {
  if (fVolumeEvents != nullptr) fVolumeEvents->RemoveListener(this);
  fHandler.reset();
}

// Makes the dialog and finds its panes; a missing window, popup, list or wrapper box throws, so
// later code can rely on them.
void QXDevicePickerDialog::FinishCreate() {
  if (!fHandler) fHandler = std::make_unique<ZStDialogHandler>(kQXPickerDialogID, this);
  fWindow = fHandler->GetDialog();
  if (fWindow == nullptr) ThrowOSErr(kErrNilPointer);
  fModePopup = dynamic_cast<LPopupButton*>(fWindow->FindPaneByID(kQXModePopupPane));
  fPartitionPopup = dynamic_cast<LPopupButton*>(fWindow->FindPaneByID(kQXPartitionPopupPane));
  if (fModePopup == nullptr || fPartitionPopup == nullptr) ThrowOSErr(kErrNilPointer);
  fModePopup->AddListener(this);
  fPartitionPopup->AddListener(this);
  ResetPartitionPopup();
  fList = dynamic_cast<QXDeviceList*>(fWindow->FindPaneByID(kQXDeviceListPane));
  if (fList == nullptr) ThrowOSErr(kErrNilPointer);
  // Runs before the dialog listens to the list, so the messages of the first build do not reach
  // it; Run updates the wrapper box itself to make up for that.
  fList->Initialize();
  fList->SetDoubleClickMessage(msg_QXListDoubleClicked);
  fList->AddListener(this);
  for (PaneIDT id : {kQXPickerOKPane, kQXPickerCancelPane})
    if (auto* button = dynamic_cast<LControl*>(fWindow->FindPaneByID(id))) button->AddListener(this);
  fWrapperBox = dynamic_cast<LControl*>(fWindow->FindPaneByID(kQXWrapperBoxPane));
  if (fWrapperBox == nullptr) ThrowOSErr(kErrNilPointer);
  if (fList->CountRows() == 0)
    if (auto* ok = fWindow->FindPaneByID(kQXPickerOKPane)) ok->Disable();
  LCommander::SwitchTarget(fList);
  fWindow->Show();
}

// Creates the dialog on first use and loops until Step says to stop. The result is true after a
// confirmed choice.
Boolean QXDevicePickerDialog::Run() {
  if (fWindow == nullptr) FinishCreate();
  UpdateWrapperCheckBox();
  SetUpdateCommandStatus(true);
  for (;;) {
    const MessageT message = fHandler->DoDialog();
    if (gVolumeBroadcastPending && !gVolumeBroadcastSuppressed) {
      // Cleared before the broadcast, so an event that comes in while the listeners work is kept
      // for the next turn of the loop.
      gVolumeBroadcastPending = false;
      if (fVolumeEvents != nullptr) fVolumeEvents->BroadcastMessage(msg_QXVolumesChanged, nullptr);
    }
    if (Step(message)) break;
  }
  return fConfirmed;
}

Boolean QXDevicePickerDialog::Step(MessageT message) {
  switch (message) {
    case msg_OK:
    case msg_QXListDoubleClicked: {
      if (fList == nullptr) return true;
      // Without a selection, OK and a double click do nothing and the dialog stays open.
      if (fModePopup->GetValue() == kQXVolumesMode ? fList->GetSelectedVolume() == nullptr
                                                  : fList->GetSelectedDevice() == nullptr)
        return false;
      fOpenWrapper = fWrapperBox != nullptr && fWrapperBox->GetValue() != 0;
      const SInt32 value = fPartitionPopup->GetValue();
      fPartition = 0;
      // The popup starts with two fixed items, so partitions begin at value 3: value 4 is
      // fPartitions[1]. What is stored is that partition's own index; 0 means none was chosen.
      if (value > 2 && size_t(value - 3) < fPartitions.size()) fPartition = SInt16(fPartitions[size_t(value - 3)].index);
      fMode = SInt16(fModePopup->GetValue());
      fConfirmed = true;
      return true;
    }
    case msg_Cancel:
      return true;
    case msg_QXModeChanged:
      // A change made by the user gets the full number of rebuilds again.
      fRebuildCount = 0;
      Rescan();
      return false;
    default:
      return false;
  }
}

Boolean QXDevicePickerDialog::HandleKeyPress(const EventRecord& event) {
  const UInt8 ch = UInt8(event.message & charCodeMask);
  if ((event.modifiers & cmdKey) == 0 || fModePopup == nullptr || fPartitionPopup == nullptr)
    return LCommander::HandleKeyPress(event);
  switch (ch) {
    case kLeftArrowCharCode:  // volumes
    case kRightArrowCharCode:  // devices
      // Pressing the arrow of the mode already shown does not rebuild the list.
      if (fModePopup->GetValue() != (ch == kLeftArrowCharCode ? kQXVolumesMode : kQXDevicesMode)) {
        SetPopupValue(fModePopup, ch == kLeftArrowCharCode ? kQXVolumesMode : kQXDevicesMode, msg_QXModeChanged);
        fRebuildCount = 0;
        Rescan();
      }
      return true;
    case kUpArrowCharCode:
    case kDownArrowCharCode: {  // the next item, past the separator
      if (!fPartitionPopup->IsVisible()) return true;
      const SInt32 count = SInt32(fPartitions.size()) + 2;
      SInt32 value = fPartitionPopup->GetValue() + (ch == kUpArrowCharCode ? -1 : 1);
      // Item 2 is the separator: up from 3 lands on 2 and moves to 1, down from 1 goes to 3.
      // Without partitions the count is 2, so that 3 is out of range and the value stays.
      if (value == 2) value += ch == kUpArrowCharCode ? -1 : 1;
      if (value >= 1 && value <= count) SetPopupValue(fPartitionPopup, value, msg_QXPartitionChanged);
      return true;
    }
    default:
      return LCommander::HandleKeyPress(event);
  }
}

void QXDevicePickerDialog::SetPopupValue(LPopupButton* popup, SInt32 value, MessageT message) {
  popup->SetValue(value);
  // The popups broadcast their own changes; told again here in case a
  // value set from code is not broadcast.
  ListenToMessage(message, &value);
}

void QXDevicePickerDialog::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_QXListRebuilt:
      SetUpdateCommandStatus(true);
      break;
    case msg_QXModeChanged: {
      // Both popup messages may carry a pointer to the new value; without one the popup is asked.
      const SInt32 value = ioParam != nullptr ? *static_cast<SInt32*>(ioParam) : fModePopup->GetValue();
      // Partitions belong to a device, so they go when volumes are shown. For devices the popup is
      // filled once one is selected.
      if (value == kQXVolumesMode) ResetPartitionPopup();
      EnableWrapperBox(value == kQXVolumesMode);
      break;
    }
    case msg_QXPartitionChanged: {
      const SInt32 value = ioParam != nullptr ? *static_cast<SInt32*>(ioParam) : fPartitionPopup->GetValue();
      const Boolean wrapped = value > 2 && size_t(value - 3) < fPartitions.size() && fPartitions[size_t(value - 3)].wrapped;
      EnableWrapperBox(wrapped);
      break;
    }
    case msg_QXVolumesChanged:
      if (fList == nullptr) break;
      // A finished list is rebuilt at once. One still being built is asked to stop instead,
      // because a nested rebuild would delete the arrays the outer one is walking through.
      if (fList->IsBuilt()) {
        fRebuildCount = 0;
        Rescan();
      } else if (fRebuildCount < kMaxRebuilds) {
        fList->SetAbortRequested(true);
      }
      break;
    case msg_QXDeviceSelected:
      if (fModePopup != nullptr && fModePopup->GetValue() == kQXDevicesMode) {
        UpdateWrapperCheckBox();
        FillPartitionPopup();
      }
      break;
    case msg_QXListSelectionChanged:
      UpdateWrapperCheckBox();
      break;
    default:
      break;
  }
}

void QXDevicePickerDialog::Rescan() {
  if (fList == nullptr || fModePopup == nullptr) return;
  // A volume event during a rebuild asks it to stop; it is then started
  // again, three rebuilds in a row at most.
  do {
    // Read again for each round, so a mode changed during a rebuild takes effect in the next one.
    fMode = SInt16(fModePopup->GetValue());
    fList->Rebuild(fMode);
    ++fRebuildCount;
  } while (fList->IsAbortRequested() && fRebuildCount < kMaxRebuilds);
  if (auto* ok = fWindow != nullptr ? fWindow->FindPaneByID(kQXPickerOKPane) : nullptr) {
    if (fList->CountRows() > 0) ok->Enable();
    else ok->Disable();
  }
  // The rebuild has replaced the devices. If none is selected now, this leaves the popup with its
  // two fixed items.
  if (fMode == kQXDevicesMode) FillPartitionPopup();
  UpdateWrapperCheckBox();
  fList->Refresh();
}

// Decides from the disk whether the selected HFS Plus volume sits in an HFS wrapper. In devices
// mode it does nothing, as the chosen partition governs the box there.
void QXDevicePickerDialog::UpdateWrapperCheckBox() {
  if (fModePopup == nullptr || fModePopup->GetValue() != kQXVolumesMode) return;
  ZMacFsVolume* volume = fList != nullptr ? fList->GetSelectedVolume() : nullptr;
  Boolean wrapped = false;
  if (volume != nullptr && volume->IsHFSPlus()) {
    UInt8 header[512] = {};
    UInt32 done = 0;
    ZIO* io = volume->GetIO();
    // An HFS Plus volume header lies at byte 1024 and starts with "H+"; in a wrapped volume the
    // HFS header is found there instead. A failed or short read leaves the box disabled.
    if (io != nullptr && io->ReadAt(header, 1024, 512, &done) == noErr && done == 512)
      wrapped = !(header[0] == 'H' && header[1] == '+');
  }
  EnableWrapperBox(wrapped);
}

void QXDevicePickerDialog::EnableWrapperBox(Boolean enable) {
  if (fWrapperBox == nullptr) return;
  // Unchecked on each call, so a choice made for one volume does not carry over to the next.
  fWrapperBox->SetValue(0);
  if (enable) fWrapperBox->Enable();
  else fWrapperBox->Disable();
  fWrapperBox->Refresh();
}

void QXDevicePickerDialog::ResetPartitionPopup() {
  if (fPartitionPopup == nullptr) return;
  // Quietly: this runs while "Show:" tells of its change, and a message of
  // the partition popup would take that one's place in the dialog loop,
  // which then rebuilt no list.
  const Boolean broadcasting = fPartitionPopup->IsBroadcasting();
  fPartitionPopup->StopBroadcasting();
  MenuRef menu = fPartitionPopup->GetMacMenuH();
  while (menu != nullptr && CountMenuItems(menu) > 0) fPartitionPopup->DeleteMenuItem(1);
  // Emptied along with the menu, since popup values are turned into indexes of this vector.
  fPartitions.clear();
  fPartitionPopup->SetMenuMinMax();
  fPartitionPopup->SetValue(0);
  fPartitionPopup->Hide();
  // Turned on again only if it was on before, which keeps a caller's own silence intact.
  if (broadcasting) fPartitionPopup->StartBroadcasting();
}

void QXDevicePickerDialog::FillPartitionPopup() {
  ResetPartitionPopup();
  if (fPartitionPopup == nullptr || fList == nullptr) return;
  Str255 item;
  for (SInt16 i : {1, 2}) {
    item[0] = 0;
    GetIndString(item, kQXPartitionItemsID, i);
    fPartitionPopup->AppendMenu(item);
  }
  // Exactly the partitions the window can open, by its own numbering.
  fPartitions = ListHFSPartitionsOf(fList->GetSelectedDevice());
  // Map names are any bytes: the text is set as it is, never read for the
  // menu's metacharacters (";" or "(" in a name would make other items).
  const UInt8 placeholder[2] = {1, ' '};
  for (const QXHFSPartition& partition : fPartitions) {
    MakePartitionItem(partition, item);
    fPartitionPopup->AppendMenu(placeholder);
    // The item just appended is the last one, so the count is its number.
    if (MenuRef menu = fPartitionPopup->GetMacMenuH()) SetMenuItemText(menu, MenuItemIndex(CountMenuItems(menu)), item);
  }
  fPartitionPopup->SetMenuMinMax();
  // Starts on the first fixed item, which Step reads as no particular partition.
  fPartitionPopup->SetValue(1);
  fPartitionPopup->Show();
}

void QXDevicePickerDialog::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                             UInt16& outMark, StringPtr outName) {
  switch (command) {
    case 2:
    case 3:
    case 3200:
    case FourCC("DRwn"):
    case FourCC("OpnR"):
      // These commands end here and are not passed up, so the application cannot enable them while
      // the dialog is in the command chain.
      outEnabled = false;
      return;
    default:
      LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}
