/*
 * Runs the dialog in which a volume is picked or ejected, and builds the texts that describe
 * volumes. ChooseVolume rebuilds the program's volume list, has the list pane copy it into rows
 * with Fill, then loops over dialog messages until a volume is accepted or the dialog is
 * cancelled. Each row carries facts taken when it was filled, and ChooserButtonsFor turns them
 * into what OK and Eject allow. A rebuild of the volume list reaches the loop through a listener's
 * flag, and the rows are filled again before the next message is awaited. Rows hold plain pointers
 * to the volumes, so they must be refilled after every rebuild.
 */
#include "wipe/app/YBSelectVolume.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "devices/ZPartitionDriver.h"
#include "foundation/NumberFormatting.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/text/ShownText.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/VolumeLocationText.h"
#include "ui/ZButtonKeyAttachment.h"
#include "ui/ZStDialogHandler.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/model/WipeAlerts.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"

namespace {

constexpr MessageT kSelectOK = 900;
constexpr MessageT kSelectCancel = 901;
// The columns of a row: marks and name, size, where the volume lies.
constexpr SInt16 kTextLeft = 8;
constexpr SInt16 kSizeLeft = 240;
constexpr SInt16 kPlaceLeft = 320;
// The gap is taken from the right end of the first two columns: the name runs from 8 to 232 and
// the size from 240 to 312, counted from the cell's left edge.
constexpr SInt16 kColumnGap = 8;

// The disk of the namespace a volume's partition lies on; -1 when unknown.
int DiskNumberOf(YBDisk* disk) {
  ZMacFsVolume* volume = disk != nullptr ? disk->GetVolume() : nullptr;
  ZPartitionDriver* driver = volume != nullptr ? volume->GetPartitionDriver() : nullptr;
  int number = -1, partition = -1;
  // Unknown disks share the answer -1, so a caller must test for it before it takes two equal
  // numbers for one disk.
  if (driver == nullptr || !DiskNamespace::ParseBSDName(driver->GetBSDName(), &number, &partition)) return -1;
  return number;
}

// Notes that the program's volume list was rebuilt.
class DiskListWatcher : public LListener {
 public:
  void ListenToMessage(MessageT message, void*) override {
    // Only a flag is set here. ChooseVolume refills the rows from its own loop, not in the middle
    // of the broadcast.
    if (message == msg_DisksRebuilt || message == msg_DiskAdded) fChanged = true;
  }
  bool fChanged = false;
};

}  // namespace

// No selection allows nothing. The startup volume and the program's own allow neither button; a
// lock takes away OK alone, so a locked ejectable volume can still be ejected.
YBChooserButtons ChooserButtonsFor(const YBVolumeFacts* selected) {
  YBChooserButtons b;
  if (selected == nullptr) return b;
  const bool own = selected->startup || selected->programVolume;
  b.ok = !own && !selected->locked;
  b.eject = !own && selected->ejectable;
  return b;
}

// The marks come in a fixed order, each with its own space: a locked startup volume called Work
// reads "[S] [L] Work".
std::string VolumeRowText(const YBVolumeFacts& facts, ConstStr255Param name) {
  std::string text;
  if (facts.startup) text += "[S] ";
  if (facts.programVolume) text += "[A] ";
  if (facts.locked) text += "[L] ";
  return text + ShownText(name);
}

namespace {

std::string NameOf(const YBDisk& disk) {
  Str255 name;
  disk.GetModelName(name);
  return ShownText(name);
}

// The disk a volume's node lies on ("disk3" of "disk3s2").
std::string DiskOfNode(const std::string& node) {
  int number = -1, partition = -1;
  return DiskNamespace::ParseBSDName(node.c_str(), &number, &partition) ? DiskNamespace::BSDName(number, 0)
                                                                         : std::string();
}

}  // namespace

std::string VolumePlaceText(const YBDisk& disk) { return VolumeLocationText(disk.GetPlace(), kYBVolumeTextsID, 1, 6); }

std::string VolumeDescription(const YBDisk& disk) {
  const YBDisk::Place& place = disk.GetPlace();
  // A volume with no known node gets the shorter text, since its disk's size and drive cannot be
  // told.
  if (place.node.empty()) return FillTextItem(kYBVolumeTextsID, 3, {NameOf(disk), SizeText(disk.GetVolumeBytes())});
  return FillTextItem(kYBVolumeTextsID, 2,
                      {NameOf(disk), SizeText(disk.GetVolumeBytes()), ShownText(place.node), SizeText(place.diskBytes),
                       DriveText(place)});
}

std::string OtherVolumesText(const YBDisk& disk) {
  const std::string mine = DiskOfNode(disk.GetPlace().node);
  YBAppState* state = YBAppState::Current();
  YBDiskList* list = state != nullptr ? state->GetDiskList() : nullptr;
  std::string others;
  // The list counts from 1. An unreadable node gives an empty disk name, and two of those would
  // compare equal, so the search runs only when this volume's disk is known.
  for (UInt32 i = 1; list != nullptr && !mine.empty() && i <= list->Count(); ++i) {
    const YBDisk* other = list->DiskAt(i);
    if (other == nullptr || other == &disk || DiskOfNode(other->GetPlace().node) != mine) continue;
    if (!others.empty()) others += ", ";
    others += FillTextItem(kYBVolumeTextsID, 3, {NameOf(*other), SizeText(other->GetVolumeBytes())});
  }
  return others.empty() ? FillTextItem(kYBVolumeTextsID, 5, {}) : FillTextItem(kYBVolumeTextsID, 4, {others});
}

YBVolumeFacts FactsOfDisk(YBDisk* disk) {
  YBVolumeFacts facts;
  facts.startup = disk->IsStartupVolume();
  facts.programVolume = disk->IsProgramVolume();
  facts.ejectable = disk->IsEjectable();
  // The drive's lock, or a volume mounted for reading only.
  FSVolumeInfo info{};
  // The volume is asked by its reference number at the time of the call, so the answer is a
  // snapshot. The disk must not be null. A failed query counts as locked, which keeps OK disabled.
  if (FSGetVolumeInfo(disk->GetVRefNum(), 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr) == noErr)
    facts.locked = disk->IsLocked() ||
                   (info.flags & (kFSVolFlagHardwareLockedMask | kFSVolFlagSoftwareLockedMask)) != 0;
  else
    facts.locked = true;  // nothing known: not offered
  return facts;
}

// Returns nsvErr, with nothing closed or rebuilt, when the volume has no partition driver.
// Otherwise the list is rebuilt whether or not the eject worked, and the disk is not touched after
// that; callers should fetch it anew.
OSErr EjectDisk(YBDisk* disk) {
  YBAppState* state = YBAppState::Current();
  YBDiskList* list = state != nullptr ? state->GetDiskList() : nullptr;
  ZMacFsVolume* volume = disk->GetVolume();
  ZPartitionDriver* driver = volume != nullptr ? volume->GetPartitionDriver() : nullptr;
  if (driver == nullptr) return nsvErr;
  // The other volumes of the same disk let go of their devices first.
  const int number = DiskNumberOf(disk);
  for (UInt32 i = 1; list != nullptr && number >= 0 && i <= list->Count(); ++i) {
    YBDisk* other = list->DiskAt(i);
    // A null entry gives the number -1 and so cannot match here, as the loop runs only for numbers
    // from 0 up.
    if (other != disk && DiskNumberOf(other) == number && other->GetVolume() != nullptr)
      other->GetVolume()->CloseDevice();
  }
  const OSErr err = driver->Eject(&WipeWaitCallback);
  if (state != nullptr) state->RefreshDiskList();
  return err;
}

DiskEventAttachment::DiskEventAttachment() : LAttachment(msg_Event, true) {}

void DiskEventAttachment::ExecuteSelf(MessageT, void* ioParam) {
  const auto* event = static_cast<const EventRecord*>(ioParam);
  // The top byte of an operating-system event tells its kind, and the resume flag tells coming
  // back from going away: 0x01000001 is a resume, 0x01000000 a suspend.
  const bool resume = event != nullptr && event->what == osEvt &&
                      (event->message >> 24) == suspendResumeMessage && (event->message & resumeFlag) != 0;
  YBAppState* state = YBAppState::Current();
  if (resume && state != nullptr && state->GetFrontListKind() == kFrontListDisks) state->RefreshDiskList();
}

YBSelectVolList::YBSelectVolList(LStream* stream) : YBRowList(stream) {}

// Keeps fRows and the list's cells in step, row for row; selection and drawing both use the cell's
// row as the index into fRows. The selected volume must be read first, because that lookup needs
// the old rows.
void YBSelectVolList::Fill() {
  YBDisk* kept = GetSelectedDisk();
  ListHandle list = GetMacListH();
  if (list == nullptr) return;
  // Drawing is off while rows go and come, so half-built states do not show; the Refresh at the
  // end draws the result once.
  LSetDrawingMode(false, list);
  if (CountColumns() < 1) LAddColumn(1, 0, list);
  // A count of 0 tells the List Manager to delete every row.
  if (CountRows() > 0) LDelRow(0, 0, list);
  fRows.clear();
  YBAppState* state = YBAppState::Current();
  YBDiskList* disks = state != nullptr ? state->GetDiskList() : nullptr;
  // One order at every opening, whatever order the volumes were found in:
  // by disk, then partition; volumes of no known place last.
  std::vector<std::pair<std::pair<int, int>, YBDisk*>> ordered;
  for (UInt32 i = 1; disks != nullptr && i <= disks->Count(); ++i) {
    YBDisk* disk = disks->DiskAt(i);
    if (disk == nullptr) continue;
    int number = -1, partition = -1;
    // Numbers are compared, not names, so disk2s10 follows disk2s2. An unreadable node sorts as
    // the largest pair, and the stable sort leaves such volumes in the order they were found.
    if (!DiskNamespace::ParseBSDName(disk->GetPlace().node.c_str(), &number, &partition)) number = partition = INT_MAX;
    ordered.push_back({{number, partition}, disk});
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [place, disk] : ordered) {
    Str255 name;
    disk->GetModelName(name);
    // A volume whose name cannot be read is no row.
    if (name[0] == 0) continue;
    const YBVolumeFacts facts = FactsOfDisk(disk);
    fRows.push_back(Row{disk, facts, VolumeRowText(facts, name), SizeText(disk->GetVolumeBytes()),
                        VolumePlaceText(*disk)});
    // The new row is already in fRows, so the count passed lies past the list's last row, which
    // makes the List Manager append it.
    const SInt16 row = LAddRow(1, CountRows(), list);
    const SInt16 index = SInt16(fRows.size() - 1);
    LSetCell(&index, sizeof index, Cell{row, 0}, list);
  }
  LSetDrawingMode(true, list);
  bool found = false;
  // The old pointer is compared and not followed, since its volume may have left the list. When it
  // is gone the first row is selected; an empty list selects nothing, which disables both buttons.
  for (size_t i = 0; i < fRows.size(); ++i)
    if (fRows[i].disk == kept) {
      SelectOnly(Cell{SInt16(i), 0});
      found = true;
    }
  if (!found && !fRows.empty()) SelectOnly(Cell{0, 0});
  Refresh();
}

YBDisk* YBSelectVolList::GetSelectedDisk() const {
  Cell cell{0, 0};
  if (!GetFirstSelectedCell(cell) || cell.v < 0 || size_t(cell.v) >= fRows.size()) return nullptr;
  return fRows[size_t(cell.v)].disk;
}

// The pointer leads into fRows and goes stale at the next Fill, so use it at once and do not store
// it.
const YBVolumeFacts* YBSelectVolList::GetSelectedFacts() const {
  Cell cell{0, 0};
  if (!GetFirstSelectedCell(cell) || cell.v < 0 || size_t(cell.v) >= fRows.size()) return nullptr;
  return &fRows[size_t(cell.v)].facts;
}

void YBSelectVolList::SelectDisk(const YBDisk* disk) {
  for (size_t i = 0; i < fRows.size(); ++i)
    if (fRows[i].disk == disk) SelectOnly(Cell{SInt16(i), 0});
}

void YBSelectVolList::DrawRow(size_t row, const Rect& cellRect) {
  const Row& r = fRows[row];
  const SInt16 baseline = Baseline(cellRect);
  // Four edges bound three columns: each text ends at the next edge less the gap, the last at the
  // cell's own right side.
  const SInt16 columns[] = {SInt16(cellRect.left + kTextLeft), SInt16(cellRect.left + kSizeLeft),
                            SInt16(cellRect.left + kPlaceLeft), cellRect.right};
  const std::string* texts[] = {&r.text, &r.size, &r.place};
  for (int i = 0; i < 3; ++i) {
    Str255 line;
    // A Pascal string's length is one byte, so longer texts are cut at 255 before they are copied.
    line[0] = UInt8(std::min<size_t>(texts[i]->size(), 255));
    std::memcpy(line + 1, texts[i]->data(), line[0]);
    DrawColumn(line, baseline, columns[i], SInt16(columns[i + 1] - (i < 2 ? kColumnGap : 0)));
  }
}

void YBSelectVolList::DrawSelf() {
  YBRowList::DrawSelf();
  if (!fRows.empty()) return;
  Str255 text;
  text[0] = 0;
  GetIndString(text, kYBVolumeTextsID, 7);
  DrawEmptyNote(text, kTextLeft);
}

YBDisk* ChooseVolume(ResIDT layout) {
  // Stays in scope until the function returns; DiskEventAttachment refreshes the list on a resume
  // only while this kind is in front.
  StFrontListKind front(kFrontListDisks);
  YBAppState* state = YBAppState::Current();
  YBDiskList* disks = state != nullptr ? state->GetDiskList() : nullptr;
  ZStDialogHandler handler(layout, LCommander::GetTopCommander());
  auto* dialog = dynamic_cast<YBSelectVolume*>(handler.GetDialog());
  if (dialog == nullptr) return nullptr;
  auto* list = dynamic_cast<YBSelectVolList*>(dialog->FindPaneByID(kYBChooserListPane));
  LPane* ok = dialog->FindPaneByID(kYBChooserOKPane);
  LPane* eject = dialog->FindPaneByID(kYBChooserEjectPane);
  if (list == nullptr) return nullptr;
  // The key reaches the target first: the list holds the attachment too.
  // A command key comes as typed: lower case without Shift; the layout's
  // character, none when it has none.
  if (dialog->GetEjectKey() > 0x20) {
    new ZButtonKeyAttachment(dialog, dialog->GetEjectKey(), cmdKey, false, kYBChooserEjectPane);
    new ZButtonKeyAttachment(list, dialog->GetEjectKey(), cmdKey, false, kYBChooserEjectPane);
  }
  handler.AddAttachment(new DiskEventAttachment);
  DiskListWatcher watcher;
  // The listener is added after the first rebuild, so that rebuild does not raise the flag and
  // cause a second Fill.
  if (disks != nullptr) {
    (void)disks->Rebuild();
    disks->AddListener(&watcher);
  }
  list->Fill();
  LCommander::SwitchTarget(list);
  handler.ShowDialogNow();
  YBDisk* chosen = nullptr;
  for (;;) {
    if (watcher.fChanged) {
      // Cleared before the refill, so a change that arrives during Fill is seen on the next turn.
      watcher.fChanged = false;
      list->Fill();
    }
    // Worked out anew on each turn, because the last message may have followed a change of
    // selection.
    const YBChooserButtons buttons = ChooserButtonsFor(list->GetSelectedFacts());
    SetPaneEnabled(ok, buttons.ok);
    SetPaneEnabled(eject, buttons.eject);
    const MessageT message = handler.DoDialog();
    // A double click or Return on a row does not go through the OK button, so the disabled button
    // alone would not hold it back; the facts are tested again.
    if ((message == kSelectOK || message == msg_YBSelectVolume) &&
        ChooserButtonsFor(list->GetSelectedFacts()).ok) {
      chosen = list->GetSelectedDisk();
      break;
    }
    if (message == kSelectCancel) break;
    if (message == msg_YBEjectVolume && ChooserButtonsFor(list->GetSelectedFacts()).eject) {
      YBDisk* disk = list->GetSelectedDisk();
      if (disk != nullptr)
        if (OSErr err = EjectDisk(disk)) ShowWipeError(err);
      // EjectDisk may have rebuilt the volume list, so the rows are renewed even after an error.
      list->Fill();
    }
  }
  // The watcher lives on this stack frame and must be taken off the list before it goes. Both ways
  // out of the loop pass here.
  if (disks != nullptr) disks->RemoveListener(&watcher);
  return chosen;
}

// The base class reads its part of the layout data first; the key is the byte that follows.
YBSelectVolume::YBSelectVolume(LStream* stream) : YBDialogBox(stream) { *stream >> fEjectKey; }

void RegisterVolumeChooserClasses() {
  URegistrar::RegisterClass<YBSelectVolume>(kYBSelectVolumeClassID);
  URegistrar::RegisterClass<YBSelectVolList>(kYBSelectVolListClassID);
}
