/*
 * Shows one record of a tree node in a window, lets its fields be edited in a private copy of the
 * node, and writes the record back. ShowRecord fills a working and a disk copy, locates the record
 * and binds the layout's fields to byte offsets; it has to succeed before the other methods have a
 * record to work on. Edits arrive as messages, go into the working copy and are judged by
 * comparing the two copies. WriteRecord reads the node again, replaces just the record's bytes and
 * tells the owning document, if there is one.
 */
#include "blockeditor/records/QXBTRecWindow.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZWindowMenu.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Shared by all record windows. An entry may be null, so each use tests it first and beeps instead
// of calling.
QXRecordWindowHooks sHooks;

constexpr CommandT kCloseCommand = 4;
constexpr CommandT kWriteCommand = 3030;
constexpr CommandT kGoToNodeCommand = FourCC("GoNo");
constexpr CommandT kMountCommand = FourCC("UNmt");
constexpr SInt16 kWindowMenuID = 136;
constexpr ResIDT kMountItemsID = 277;
constexpr SInt16 kUnmountFailedItem = 11;
constexpr SInt16 kMountFailedItem = 12;

// Appends to a Pascal string, whose length is in text[0], so that byte has to be valid on entry.
// Text past 255 characters is dropped without notice.
void AppendText(Str255 text, const char* more) {
  for (; *more != 0 && text[0] < 255; ++more) text[++text[0]] = UInt8(*more);
}

// The number in decimal, with thousands separators when asked.
void AppendNumber(Str255 text, UInt64 value, bool grouped) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left, giving 1,234,567. The test on i keeps 123456 from starting
    // with a comma.
    if (grouped && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  AppendText(text, out.c_str());
}

void AppendGrouped(Str255 text, UInt64 value) { AppendNumber(text, value, true); }

void NumberText(Str255 text, SInt64 value) {
  text[0] = 0;
  if (value < 0) AppendText(text, "-");
  // Negating in unsigned arithmetic also works for the lowest SInt64, which has no positive
  // counterpart.
  AppendNumber(text, value < 0 ? UInt64(0) - UInt64(value) : UInt64(value), false);
}

// The last two digits of the template number choose the title, so a number ending in 01 gets the
// file title; any remainder but 0, 1 and 2 gets the extents title.
SInt16 TitleItem(SInt16 recordTemplate) {
  switch (recordTemplate % 100) {
    case 0: return kQXFolderTitleItem;
    case 1: return kQXFileTitleItem;
    case 2: return kQXThreadTitleItem;
    default: return kQXExtentsTitleItem;
  }
}

// The first smart field or name field of a layout row.
LPane* RowField(LView* row) {
  // Only direct subpanes are looked at and the first match wins, so a row can have one bound
  // field. A row of plain captions gives null.
  for (LPane* pane : row->GetSubPanes())
    if (dynamic_cast<QXSmartField*>(pane) != nullptr || dynamic_cast<QXMLTENameField*>(pane) != nullptr) return pane;
  return nullptr;
}

// Calls f for each direct subpane of the layout that is a view. A null layout is allowed and does
// nothing.
template <typename F>
void ForEachRow(LView* layout, F&& f) {
  if (layout == nullptr) return;
  for (LPane* pane : layout->GetSubPanes())
    if (auto* row = dynamic_cast<LView*>(pane)) f(row);
}

}  // namespace

void SetRecordWindowHooks(const QXRecordWindowHooks& hooks) { sHooks = hooks; }

QXBTRecWindow::QXBTRecWindow(LStream* stream) : ZWindow(stream) {}

QXBTRecWindow::~QXBTRecWindow() {
  // The fields go before the buffers they are bound to.
  DeleteAllSubPanes();
  // Fetched before SetDevice clears it, because both the remount and the final RemoveUser need it.
  QXDevice* device = GetDevice();
  // Mounts the volume again if it is marked as unmounted from this window and the one remaining
  // use is the window's own; with other users left, the volume stays as it is.
  if (device != nullptr && IsUnmounted() && device->GetUseCount() == 1) {
    if (ZMacFsVolume* volume = device->GetVolume(); volume == nullptr || volume->Mount(false, false, nullptr) != noErr)
      ShowMessage(kMountFailedItem);
  }
  // Balances the Retain in ShowRecord.
  if (fIO != nullptr) fIO->Release();
  // A commander of its own (not a pane, which went with the panes) goes
  // with the window.
  if (fFieldCommander != nullptr && fFieldCommander != this && dynamic_cast<LPane*>(fFieldCommander) == nullptr) {
    const auto& subs = GetSubCommanderList();
    if (std::find(subs.begin(), subs.end(), fFieldCommander) != subs.end()) delete fFieldCommander;
  }
  SetDevice(nullptr);
  if (device != nullptr) device->RemoveUser(this);
}

// ---------------------------------------------------------------- alerts

void QXBTRecWindow::ShowRecordAlert(SInt16 item, ConstStr255Param first, ConstStr255Param second) {
  ShowParamTextAlert(kQXRecordTextsID, item, first, second, nullptr, nullptr, kAlertLayoutOneButton, kAlertIconStop);
}

// Serves failed reads of the node as well as failed writes.
void QXBTRecWindow::ShowWriteError(OSErr error) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, kQXRecordTextsID, kQXWriteFailedTextItem);
  ShowWriteFailedAlert(text, error);
}

// Returns the alert item hit. AskSave takes 1 as discard, 3 as write and anything else as staying
// open.
SInt16 QXBTRecWindow::RunSaveAlert() {
  Str255 number;
  NumberText(number, fRecordIndex);
  ParamText(number, nullptr, nullptr, nullptr);
  return CautionAlert(kQXAskSaveRecordAlertID, nullptr);
}

void QXBTRecWindow::ShowMessage(SInt16 item) { ShowEditorListAlert(kQXMessagesListID, item, nullptr); }

Boolean QXBTRecWindow::IsWritingMountedAllowed() { return QXPrefIsSet(kQXPrefWriteMountedVolumes); }

void QXBTRecWindow::Beep() { SysBeep(1); }

// ---------------------------------------------------------------- showing

Boolean QXBTRecWindow::RecordFits(const UInt8* node, QXRecordPlace* place) const {
  // Needs the node size, index and template already set. WriteRecord runs the same check on a
  // fresh copy of the node, with a place of its own to compare.
  return QXLocateRecord(node, fNodeSize, fRecordIndex, fTemplate, place) == QXRecordFault::kNone;
}

// Returns false, after an alert, when the node can't be read or the record doesn't fit, and throws
// when the window lacks a required pane. A non-null working or disk buffer must hold at least the
// node size, capped at 32768 bytes. The device use and the retained io are given back in the
// destructor, on failure too.
Boolean QXBTRecWindow::ShowRecord(QXDevice* device, UInt32 node, UInt32 index, SInt16 recordTemplate,
                                  const UInt8* working, const UInt8* disk, ZIO* io, UInt32 nodeSize,
                                  UInt64 nodeSector) {
  if (device != nullptr) device->AddUser(this);
  SetDevice(device);
  fRecordIndex = index;
  fTemplate = recordTemplate;
  fNodeNumber = node;
  if (io != nullptr) io->Retain();
  fIO = io;
  fNodeSector = nodeSector;
  // A sector size of zero or above 32768 is ignored and fSectorSize keeps its value, since
  // ReadNode and WriteRecord divide by it.
  if (device != nullptr && device->GetSectorSize() != 0 && device->GetSectorSize() <= 32768)
    fSectorSize = UInt32(device->GetSectorSize());
  // The buffers the window holds are the node: every offset is checked
  // against this size, whatever the tree's header says.
  fNodeSize = std::min<UInt32>(nodeSize, 32768);
  SetBufferSize(fNodeSize);
  // Offsets in a 4096-byte node end at 4095, which is FFF in hexadecimal and takes three digits;
  // larger nodes need a fourth.
  SetOffsetDigits(fNodeSize > 4096 ? 4 : 3);
  fWorking.assign(fNodeSize, 0);
  fDisk.assign(fNodeSize, 0);
  if (working != nullptr) {
    std::memcpy(fWorking.data(), working, fNodeSize);
  } else if (OSErr err = ReadNode(); err != noErr) {
    ShowWriteError(err);
    return false;
  }
  // Without a separate disk copy the working bytes become the baseline, so the record starts out
  // unchanged. With one, changes the caller has not yet written show up as differences at once.
  std::memcpy(fDisk.data(), disk != nullptr ? disk : fWorking.data(), fNodeSize);

  Str255 number;
  NumberText(number, index);
  // This has to pass before any binding: later code uses fPlace to index both buffers without
  // checking it again.
  if (!RecordFits(fWorking.data(), &fPlace)) {
    Str255 nodeText;
    NumberText(nodeText, node);
    ShowRecordAlert(kQXRecordDoesNotFitItem, number, nodeText);
    return false;
  }

  Str255 title{}, part{};
  GetIndString(title, kQXRecordTitlesID, TitleItem(recordTemplate));
  AppendGrouped(title, index);
  // Node number 0 stands for a record without a node, and the title then says so instead of giving
  // a number.
  if (node != 0) {
    GetIndString(part, kQXRecordTitlesID, kQXOfNodeItem);
    for (UInt8 i = 1; i <= part[0] && title[0] < 255; ++i) title[++title[0]] = part[i];
    AppendGrouped(title, node);
  } else {
    GetIndString(part, kQXRecordTitlesID, kQXNoNodeItem);
    for (UInt8 i = 1; i <= part[0] && title[0] < 255; ++i) title[++title[0]] = part[i];
  }
  SetDescriptor(title);

  auto* scroller = dynamic_cast<LScrollerView*>(FindPaneByID(FourCC("scrl")));
  auto* pane = dynamic_cast<LView*>(FindPaneByID(FourCC("pane")));
  fDecimalButton = dynamic_cast<LControl*>(FindPaneByID(kQXDecimalPaneID));
  fHexButton = dynamic_cast<LControl*>(FindPaneByID(kQXHexPaneID));
  if (scroller == nullptr || pane == nullptr || fDecimalButton == nullptr || fHexButton == nullptr)
    ThrowOSErr(kErrNilPointer);
  fDecimalButton->AddListener(this);
  fHexButton->AddListener(this);
  fDecimalButton->SetValue(1);
  SetHexDisplay(false);

  // The fields hang under the window's first subcommander, or under the window itself when it has
  // none.
  fFieldCommander = GetSubCommanderList().empty() ? static_cast<LCommander*>(this) : GetSubCommanderList().front();
  SetFieldCommander(fFieldCommander);
  SetFieldListener(this);
  fLayout = UReanimator::CreateView(ResIDT(recordTemplate + kQXRecordLayoutOffset), pane, fFieldCommander);
  if (fLayout == nullptr) ThrowOSErr(kErrNilPointer);
  BindFields(true);
  FitToRecord(pane);
  SetStandardSize(GetFrameSize());
  fLayout->Show();
  // The window listens to its own broadcasts: that is how the edited and reverted messages it
  // sends come back to set fModified.
  AddListener(this);
  Show();
  Select();
  Refresh();
  LCommander::SwitchTarget(this);
  SetUpdateCommandStatus(true);
  return true;
}

// Takes the buffers, io and node size from the document. The document is remembered only once the
// record is showing, so that WriteRecord can pass changes on to it; it must outlive any write from
// this window.
Boolean QXBTRecWindow::ShowRecordOf(QXBlockDocument* document, QXDevice* device, UInt32 node, UInt32 index,
                                    SInt16 recordTemplate, UInt64 nodeSector) {
  if (document == nullptr) ThrowOSErr(kErrNilPointer);
  if (!ShowRecord(device, node, index, recordTemplate, document->GetWorking(), document->GetDiskCopy(),
                  document->GetIO(), document->GetBufferSize(), nodeSector))
    return false;
  fOwnerDocument = document;
  return true;
}

// The window takes the record's whole height and the width its fields
// reach, as far as the screen has room below and beside it; never wider
// than that room or narrower than its layout. A short record shrinks it; a
// long or wide one scrolls in it.
void QXBTRecWindow::FitToRecord(LView* pane) {
  SInt32 right = 0;
  const SInt32 left = fLayout->GetFrameLocation().h;
  // Views with subpanes are entered rather than measured, so an empty stretch of a wide row
  // doesn't count, just the right edge of its innermost panes. It is a std::function because it
  // calls itself.
  std::function<void(const LView*)> reach = [&](const LView* view) {
    for (const LPane* sub : view->GetSubPanes()) {
      if (const auto* inner = dynamic_cast<const LView*>(sub); inner != nullptr && !inner->GetSubPanes().empty())
        reach(inner);
      else
        right = std::max<SInt32>(right, sub->GetFrameLocation().h + sub->GetFrameSize().width - left);
    }
  };
  reach(fLayout);
  // The image holds every field, those laid past the layout's edge too.
  const SDimension16 layout = fLayout->GetFrameSize();
  pane->ResizeImageTo(std::max<SInt32>(layout.width, right), layout.height, false);
  const SDimension16 window = GetFrameSize(), frame = pane->GetFrameSize();
  // The difference between window and pane is what surrounds the record. With a window 400 high, a
  // pane of 300 and a layout of 500, the window wants 600.
  const SInt32 wantHeight = fLayout->GetFrameSize().height + window.height - frame.height;
  const SInt32 wantWidth = std::max<SInt32>(right + window.width - frame.width, window.width);
  Rect bounds, screen;
  GetGlobalBounds(bounds);
  SInt32 roomHeight = std::max<SInt32>(wantHeight, window.height), roomWidth = wantWidth;
  // Room is counted from the window's present top left corner, as the window is resized but not
  // moved. If the screen can't be asked, the wanted size stands.
  if (GetAvailableWindowPositioningBounds(GetMainDevice(), &screen) == noErr) {
    roomHeight = std::max<SInt32>(screen.bottom - bounds.top, window.height);
    roomWidth = std::max<SInt32>(screen.right - bounds.left, window.width);
  }
  // However short the record, the pane keeps a height of at least 16.
  const SInt32 height = std::clamp<SInt32>(wantHeight, window.height - frame.height + 16, roomHeight);
  const SInt32 width = std::min(wantWidth, roomWidth);
  if (height == window.height && width == window.width) return;
  bounds.bottom = SInt16(bounds.top + height);
  bounds.right = SInt16(bounds.left + width);
  DoSetBounds(bounds);
}

// With adjust set, turns each field's offset within its part of the record into an offset within
// the node, then fills the rows from the working copy. The base is added to the offset the field
// already has, so adjust may be true just once for a layout; later calls pass false and only
// refill.
void QXBTRecWindow::BindFields(Boolean adjust) {
  ForEachRow(fLayout, [&](LView* row) {
    if (adjust) {
      if (LPane* pane = RowField(row)) {
        // A field with this pane ID lies in the key and counts from the record's start; the others
        // count from the start of the data. With data at 120, a data field at 4 ends up at 124.
        const Boolean key = pane->GetPaneID() == FourCC("inky");
        const UInt32 base = key ? fPlace.offset : fPlace.dataOffset;
        // A name is never stored past its part of the record: the key's
        // name ends at the data, a thread's name at the record's end.
        const UInt32 end = key ? fPlace.dataOffset : fPlace.offset + fPlace.length;
        if (auto* field = dynamic_cast<QXSmartField*>(pane)) {
          const UInt32 offset = base + field->GetOffset();
          // Capping stops the 16-bit value from wrapping: 70000 would otherwise become 4464, a
          // place inside many nodes, while 65535 lies past the largest buffer.
          field->SetOffset(UInt16(std::min<UInt32>(offset, 0xFFFF)));
          const Boolean text = field->GetKind() != kSmartInteger;
          // Text is cut to the bytes left in its part: a width of 32 with 8 bytes left becomes 8.
          // Integers keep their width.
          if (text) field->SetWidth(UInt16(offset < end ? std::min<UInt32>(end - offset, field->GetWidth()) : 1));
          field->SetSuperCommander(fFieldCommander);
        } else if (auto* name = dynamic_cast<QXMLTENameField*>(pane)) {
          const UInt32 offset = base + name->GetOffset();
          name->SetOffset(UInt16(std::min<UInt32>(offset, 0xFFFF)));
          const UInt32 room = offset < end ? end - offset : 0;
          // A width of 0 in the layout means all the room up to the end of the part.
          name->SetWidth(UInt16(name->GetWidth() == 0 ? room : std::min<UInt32>(room, name->GetWidth())));
          name->SetSuperCommander(fFieldCommander);
        }
      }
    }
    FillView(row, fWorking.data(), fTextEncoding);
  });
}

// ---------------------------------------------------------------- editing

Boolean QXBTRecWindow::RecordDiffers() const {
  // Until a record has been placed there is nothing to compare, and the answer is false. Bytes of
  // the node outside the record are not looked at.
  if (fWorking.size() != fNodeSize || fDisk.size() != fNodeSize || fPlace.length == 0) return false;
  return std::memcmp(fWorking.data() + fPlace.offset, fDisk.data() + fPlace.offset, fPlace.length) != 0;
}

void QXBTRecWindow::StoreField(LPane* pane) {
  if (fWorking.empty()) return;
  if (auto* field = dynamic_cast<QXSmartField*>(pane))
    QXSmartFieldInterpreter::StoreSmartField(field, fWorking.data(), fTextEncoding);
  else if (auto* name = dynamic_cast<QXMLTENameField*>(pane))
    QXSmartFieldInterpreter::StoreNameField(name, fWorking.data());
}

// Decides by content, not by the fact of an edit: typing the original value back makes the copies
// equal and sends the reverted message. After a real change the rows are refilled, so fields over
// the same bytes agree.
void QXBTRecWindow::TellEditState() {
  if (RecordDiffers()) {
    BindFields(false);
    BroadcastMessage(msg_BlockEdited, this);
  } else {
    BroadcastMessage(msg_BlockReverted, this);
  }
}

// Brings the working copy up to date before a write or close. The field with the focus is
// committed first, since its typed text may not have been stored yet.
void QXBTRecWindow::CollectFields() {
  LCommander* target = LCommander::GetTarget();
  if (auto* field = dynamic_cast<QXSmartField*>(target)) field->CommitText();
  else if (auto* name = dynamic_cast<QXMLTENameField*>(target)) name->CommitName();
  ForEachRow(fLayout, [&](LView* row) {
    LPane* pane = RowField(row);
    if (pane == nullptr || !pane->IsEnabled()) return;
    // An untouched smart field is skipped so that its bytes stay exactly as read. Name fields have
    // no such test and are stored whenever they are enabled.
    if (auto* field = dynamic_cast<QXSmartField*>(pane); field != nullptr && !field->ChangedSinceBound()) return;
    StoreField(pane);
  });
  if (RecordDiffers()) BroadcastMessage(msg_BlockEdited, this);
}

void QXBTRecWindow::SetRadix(Boolean hex) {
  SetHexDisplay(hex);
  ForEachRow(fLayout, [&](LView* row) {
    if (auto* field = dynamic_cast<QXSmartField*>(RowField(row))) field->SetHexDisplay(hex ? 1 : 0);
  });
}

void QXBTRecWindow::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_DecimalChosen:
      // The message counts only while its button is on, so a button being switched off doesn't
      // change the radix.
      if (fDecimalButton != nullptr && fDecimalButton->GetValue() != 0) SetRadix(false);
      break;
    case msg_HexChosen:
      if (fHexButton != nullptr && fHexButton->GetValue() != 0) SetRadix(true);
      break;
    case msg_SmartTextChanged:
      // The sender must pass the pane as exactly this pointer type, because a cast from void
      // pointer adjusts nothing.
      StoreField(static_cast<QXSmartField*>(ioParam));
      TellEditState();
      break;
    case msg_NameChanged:
      StoreField(static_cast<QXMLTENameField*>(ioParam));
      TellEditState();
      break;
    case msg_BlockEdited:
      fModified = true;
      break;
    case msg_BlockReverted:
      fModified = false;
      break;
    case msg_GoToAllocationBlock: {
      const auto* target = static_cast<const QXJumpTarget*>(ioParam);
      if (target == nullptr) return;
      if (sHooks.openEditorAtSector == nullptr || GetDevice() == nullptr) {
        Beep();
        return;
      }
      sHooks.openEditorAtSector(GetDevice(), BlockToSector(target->second));
      break;
    }
    default:
      break;
  }
}

OSErr QXBTRecWindow::ReadNode() {
  if (fIO == nullptr) ThrowOSErr(kErrNilPointer);
  // Keeps the byte position from overflowing 64 bits: with 512-byte sectors the last sector
  // accepted is 2^55 - 1.
  if (fNodeSector > ~UInt64(0) / fSectorSize) return paramErr;
  UInt32 done = 0;
  OSErr err = fIO->ReadAt(fWorking.data(), fNodeSector * fSectorSize, fNodeSize, &done);
  // A short read counts as a failure, so a partly filled node is never shown.
  if (err == noErr && done != fNodeSize) err = eofErr;
  if (err == noErr) std::memcpy(fDisk.data(), fWorking.data(), fNodeSize);
  return err;
}

// Gives the driver only when the device has a volume, the volume sits on a partition driver and
// that driver is mounted; otherwise null.
ZPartitionDriver* QXBTRecWindow::MountedDriver() const {
  QXDevice* device = GetDevice();
  ZMacFsVolume* volume = device != nullptr ? device->GetVolume() : nullptr;
  auto* driver = volume != nullptr ? dynamic_cast<ZPartitionDriver*>(volume->GetDevice()) : nullptr;
  return driver != nullptr && driver->IsMounted() ? driver : nullptr;
}

// Returns noErr without touching the disk when the record is unchanged. On any error the two
// copies keep their contents, so the edits stay in the window and can be tried again.
OSErr QXBTRecWindow::WriteRecord() {
  CollectFields();
  if (fWorking.size() != fNodeSize || fPlace.length == 0) return fnOpnErr;
  const std::vector<UInt8> record(fWorking.begin() + fPlace.offset, fWorking.begin() + fPlace.offset + fPlace.length);
  if (!RecordDiffers()) return noErr;
  // A mounted volume is written behind its file system only when the user
  // allowed it.
  if (MountedDriver() != nullptr && !IsWritingMountedAllowed()) {
    ShowMessage(kQXMountedVolumeItem);
    return kQXErrWriteRefused;
  }
  if (fIO == nullptr) return fnOpnErr;
  // The node as it is on the disk now: other records may have changed since
  // the window read it, and only this record's bytes go back.
  std::vector<UInt8> fresh(fNodeSize, 0);
  OSErr err = paramErr;
  if (fNodeSector <= ~UInt64(0) / fSectorSize) {
    UInt32 done = 0;
    err = fIO->ReadAt(fresh.data(), fNodeSector * fSectorSize, fNodeSize, &done);
    if (err == noErr && done != fNodeSize) err = eofErr;
  }
  if (err != noErr) {
    ShowWriteError(err);
    return err;
  }
  QXRecordPlace now;
  // The bytes go back to the old offset, so the record must still be there with the same length.
  // Had an earlier record grown by 10 bytes, one read at 200 would now start at 210, and writing
  // at 200 would damage its neighbour.
  if (!RecordFits(fresh.data(), &now) || now.offset != fPlace.offset || now.length != fPlace.length) {
    Str255 number, nodeText;
    NumberText(number, fRecordIndex);
    NumberText(nodeText, fNodeNumber);
    ShowRecordAlert(kQXRecordMovedItem, number, nodeText);
    return paramErr;
  }
  std::memcpy(fresh.data() + fPlace.offset, record.data(), record.size());
  std::unique_ptr<QXWrite> writer;
  ZMacFsVolume* volume = GetDevice() != nullptr ? GetDevice()->GetVolume() : nullptr;
  if (volume != nullptr && volume->GetDevice() != nullptr)
    writer.reset(new QXWrite(QXWrite::Direct{}, fIO, fSectorSize, volume->GetDevice()));
  else
    writer.reset(new QXWrite(QXWrite::Queued{}, fIO, fSectorSize));
  err = writer->Write(fresh.data(), fNodeSize, fNodeSector);
  if (err == noErr) err = writer->Flush();
  // A refusal comes back without an alert from here; other errors are shown.
  if (err == kQXErrWriteRefused) return err;
  if (err != noErr) {
    ShowWriteError(err);
    return err;
  }
  // The document is given the previous disk bytes next to the new ones, so they are kept before
  // fDisk is replaced.
  const std::vector<UInt8> old = fDisk;
  // The whole fresh node is taken over, including changes made to other records since the window
  // read it.
  fWorking = fresh;
  fDisk = fresh;
  BindFields(false);
  // A window opened without a document looks for one in the template view of its owner window;
  // finding none is fine, and the write still counts.
  QXBlockDocument* document = fOwnerDocument;
  if (document == nullptr && fOwnerWindow != nullptr)
    if (auto* pane = dynamic_cast<LView*>(fOwnerWindow))
      if (auto* view = dynamic_cast<QXTemplateView*>(pane->FindPaneByID(kTemplateViewPaneID)))
        document = &view->Document();
  if (document != nullptr)
    document->ApplyExternalChange(fresh.data(), fNodeSector, old.data(), SInt32(fPlace.offset), SInt32(fPlace.length));
  BroadcastMessage(msg_BlockReverted, this);
  return noErr;
}

// Answers false without a device and throws when a mounted volume can't give its attributes, so
// callers must be ready for an exception.
Boolean QXBTRecWindow::IsLocked() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return false;
  ZMacFsVolume* volume = device->GetVolume();
  if (volume != nullptr && volume->IsMounted()) {
    // The file system's word: a volume mounted read-only is locked too.
    UInt16 attributes = 0;
    if (OSErr err = volume->GetVolumeAttributes(&attributes)) ThrowOSErr(err);
    // Either bit 7 or bit 15 is enough: 0x0080 and 0x8000 count as locked, 0x0100 does not.
    return (attributes & 0x8080) != 0;
  }
  // When not mounted, the device below is asked: the volume's if it has one, otherwise the window
  // device's own.
  ZBlockedDevice* blocked = volume != nullptr ? volume->GetDevice() : nullptr;
  if (blocked == nullptr) blocked = device->GetDevice();
  return blocked != nullptr && blocked->IsLocked();
}

void QXBTRecWindow::ToggleMount() {
  QXDevice* device = GetDevice();
  ZMacFsVolume* volume = device != nullptr ? device->GetVolume() : nullptr;
  if (volume == nullptr) {
    Beep();
    return;
  }
  if (volume->IsMounted()) {
    // A successful unmount leaves a mark that makes the destructor mount the volume again;
    // mounting from here clears it.
    if (volume->Unmount(true, false, nullptr, true) != noErr) ShowMessage(kUnmountFailedItem);
    else SetUnmounted(true);
  } else {
    // An error is ignored if the volume ends up mounted all the same.
    if (volume->Mount(true, false, nullptr) != noErr && !volume->IsMounted()) ShowMessage(kMountFailedItem);
    else SetUnmounted(false);
  }
  SetUpdateCommandStatus(true);
}

// ---------------------------------------------------------------- closing

SInt16 QXBTRecWindow::AskSave() {
  const SInt16 answer = RunSaveAlert();
  if (answer == 1) {
    // Puts back the record's own bytes and then refills the fields, so that neither the comparison
    // nor a later collect finds the dropped edits.
    std::memcpy(fWorking.data() + fPlace.offset, fDisk.data() + fPlace.offset, fPlace.length);
    BindFields(false);
    BroadcastMessage(msg_BlockReverted, this);
    return 1;
  }
  if (answer == 3) {
    const OSErr err = WriteRecord();
    if (err != noErr) return 2;
    fModified = false;
    return 3;
  }
  return 2;
}

Boolean QXBTRecWindow::AllowClose() {
  // Comes before the test so that text still being typed counts as a change.
  CollectFields();
  if (!fModified && !RecordDiffers()) return true;
  return AskSave() != 2;
}

void QXBTRecWindow::AttemptClose() {
  if (!AllowClose()) return;
  ZWindow::AttemptClose();
}

// ---------------------------------------------------------------- keys

// Up and Down step through the fields (the radix buttons take Left and
// Right); Page Up and Page Down scroll the record a page and keep the
// focus on a field the page shows.
Boolean QXBTRecWindow::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  // Shift is not tested, so shifted arrow and page keys act like plain ones.
  const Boolean plain = (keyEvent.modifiers & (cmdKey | optionKey | controlKey)) == 0;
  const Boolean step = ch == kUpArrowCharCode || ch == kDownArrowCharCode;
  const Boolean page = ch == kPageUpCharCode || ch == kPageDownCharCode;
  if (!plain || !(step || page)) return ZWindow::HandleKeyPress(keyEvent);
  if (step) {
    RotateKeyFocus(ch == kUpArrowCharCode);
    return true;
  }
  auto* scroller = dynamic_cast<LScrollerView*>(FindPaneByID(FourCC("scrl")));
  if (scroller == nullptr || scroller->GetScrollingView() == nullptr) return ZWindow::HandleKeyPress(keyEvent);
  const Boolean up = ch == kPageUpCharCode;
  LView* view = scroller->GetScrollingView();
  // At least 1, because the page size below divides by it.
  const SInt32 unit = std::max<SInt32>(view->GetScrollUnit().v, 1);
  // A page is one row less than the view shows, which keeps a row of context: 200 high with rows
  // of 16 gives 12 - 1 = 11 rows, or 176. A very low view still moves one row.
  const SInt32 rows = std::max<SInt32>(view->GetFrameSize().height / unit - 1, 1) * unit;
  if (view->ScrollPinnedImageBy(0, up ? -rows : rows, false)) view->Refresh();
  scroller->AdjustScrollBars();
  // Runs after the scroll, since the field to focus depends on what the view now shows.
  FocusStopWithin(view, up);
  return true;
}

// ---------------------------------------------------------------- commands

Boolean QXBTRecWindow::ObeyCommand(CommandT command, void* ioParam) {
  // The window's own commands come first, then the owner view's. What is left goes to the owner
  // window if there is one, and to ZWindow only without one.
  if (command == kCloseCommand) {
    AttemptClose();
    return true;
  }
  if (command == kWriteCommand) {
    // On a locked disk the command is taken as handled and nothing is written.
    if (!IsLocked()) {
      WriteRecord();
      fModified = false;
    }
    return true;
  }
  if (command == kGoToNodeCommand) {
    if (sHooks.openEditorAtCatalogNode != nullptr && GetDevice() != nullptr)
      sHooks.openEditorAtCatalogNode(GetDevice(), fNodeNumber, fRecordIndex);
    else
      Beep();
    return true;
  }
  if (command == kMountCommand) {
    ToggleMount();
    return true;
  }
  if (fOwnerView != nullptr && fOwnerView->ObeyWindowCommand(command)) return true;
  if (fOwnerWindow != nullptr) return fOwnerWindow->ObeyCommand(command, ioParam);
  return ZWindow::ObeyCommand(command, ioParam);
}

void QXBTRecWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
  if (command == kCloseCommand || command == kGoToNodeCommand) {
    outEnabled = true;
    return;
  }
  if (command == kWriteCommand) {
    // Offers writing for a flagged edit or for bytes that already differed when the window opened,
    // but not on a locked disk.
    outEnabled = (fModified || RecordDiffers()) && !IsLocked();
    return;
  }
  if (command == kMountCommand) {
    outEnabled = true;
    QXDevice* device = GetDevice();
    ZMacFsVolume* volume = device != nullptr ? device->GetVolume() : nullptr;
    // String 3 names the command while the volume is mounted, string 4 otherwise. Without a volume
    // the command stays enabled and ToggleMount beeps.
    GetIndString(outName, kMountItemsID, volume != nullptr && volume->IsMounted() ? 3 : 4);
    return;
  }
  SInt16 menu = 0, item = 0;
  // Item 0 stands for the menu itself, so this keeps the whole Window menu enabled.
  if (IsSyntheticCommand(command, menu, item) && menu == kWindowMenuID && item == 0) {
    outEnabled = true;
    return;
  }
  // Follows ObeyCommand in asking the owner window before ZWindow, so a command's status comes
  // from the window that would carry it out.
  if (fOwnerWindow != nullptr) {
    fOwnerWindow->FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    return;
  }
  ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// Has to run before a record window is built from its layout resource, which finds the class by
// its registered ID.
void RegisterRecordWindowClasses() {
  RegisterWindowMenuClasses();  // the layout carries the Window menu attachment
  URegistrar::RegisterClass<QXBTRecWindow>(QXBTRecWindow::class_ID);
}
