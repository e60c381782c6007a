/*
 * Shows one block of a device, lets the user edit it as a hex or text page or as rows of fields,
 * and writes it back. The bytes live in fDocument: SetIO gives it the I/O, LoadBlock reads the
 * sector the location field names, picks a template and hands it to LoadTemplate, which builds
 * either the page or the field structure. RefreshPanes carries bytes to the panes and CommitEdits
 * carries field text back to the bytes. Edits, jumps and location changes arrive as messages in
 * ListenToMessage, menu commands in ObeyWindowCommand. The automatic choice of templates is one
 * switch shared by the views of all windows.
 */
#include "blockeditor/templates/QXTemplateView.h"

#include <algorithm>
#include <cstring>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "devices/ZBlockedDevice.h"
#include "devices/ZPartitionDriver.h"
#include "formats/BTreeFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/text/TextUtilities.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

Boolean sAutoTemplate = true;
// The Templates menu belongs to the program, not to a view. The first view fills it; without this
// flag a second one would append the names again.
Boolean sMenuFilled = false;

// Largest block the view holds: a node of the largest size, or the 16
// sectors of the fixed-size mode.
constexpr UInt32 kMaxBufferSize = 32768;
// Above this many bytes a copy to the scrap is refused: the scrap holds one
// block of memory and a 32-bit size.
constexpr UInt64 kMaxScrapCopy = 64ull << 20;

// The limits are powers of 16: a block of 4096 bytes ends at offset 0xFFF, three hex digits, and
// one of 65536 bytes at 0xFFFF, four.
UInt8 OffsetDigits(UInt32 size) { return size > 65536 ? 5 : size > 4096 ? 4 : 3; }

void PascalFromIndex(Str255 text, SInt16 list, SInt16 index) {
  // The length byte is cleared first, so the text is a valid empty string whatever the lookup
  // does.
  text[0] = 0;
  GetIndString(text, list, index);
}

// Every smart field and name field among the view's sub-views and their
// sub-panes.
template <typename F>
void ForEachField(LView* structure, F&& f) {
  // Goes two levels deep, to the panes of the structure and the panes inside its rows; a field
  // nested deeper is not reached. The function gets panes of any class and has to test for the
  // fields it wants.
  if (structure == nullptr) return;
  for (LPane* pane : structure->GetSubPanes()) {
    f(pane);
    if (auto* row = dynamic_cast<LView*>(pane))
      for (LPane* sub : row->GetSubPanes()) f(sub);
  }
}

}  // namespace

// A rule list holds a big-endian count less one, then four bytes for each rule: a signed offset,
// the byte wanted, and a flag for counting from the end. All rules must hold. With size 512, the
// bytes 00 00, 00 02 42 01 are a single rule that asks for 0x42 at position 512 - 2 = 510.
Boolean MatchTemplateRuleList(const UInt8* rules, UInt32 rulesLength, const UInt8* buffer, UInt32 bufferSize,
                              UInt64 size) {
  if (rules == nullptr || buffer == nullptr || size == 0 || rulesLength < 2) return false;
  const SInt32 n = SInt16(GetBE16(rules));
  // A stored count of -1 is a list without rules, which matches nothing. The length is worked out
  // in 64 bits before a rule is read, so a short resource is refused whole.
  if (n < 0 || 2 + 4 * (UInt64(n) + 1) > rulesLength) return false;
  for (SInt32 k = 0; k <= n; ++k) {
    const UInt8* rule = rules + 2 + 4 * k;
    const SInt64 offset = SInt16(GetBE16(rule));
    const UInt8 value = rule[2];
    const Boolean fromEnd = rule[3] != 0;
    // The end is that of the size passed in, not of the buffer. In a 4096-byte buffer, offset 2
    // from the end is byte 510 for size 512 and byte 4094 for size 4096, which is why
    // ChooseTemplate tries several sizes.
    const SInt64 position = fromEnd ? SInt64(UInt32(size)) - offset : offset;
    if (position < 0 || position >= SInt64(bufferSize)) return false;
    if (buffer[position] != value) return false;
  }
  return true;
}

QXTemplateView::QXTemplateView(LStream* stream) : LView(stream) { InitView(); }

QXTemplateView::QXTemplateView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {
  InitView();
}

// The view stops listening before the document drops its writer, so a change told during that step
// cannot call into a view that is being destroyed.
QXTemplateView::~QXTemplateView() {
  StopRepeating();
  fDocument.RemoveListener(this);
  fDocument.DropWriter();
  SetDevice(nullptr);
}

void QXTemplateView::InitView() {
  // A string list resource starts with its number of strings, so the list of names also says how
  // many templates there are.
  if (Handle names = GetResource(FourCC("STR#"), kQXTemplateNamesID); names != nullptr && GetHandleSize(names) >= 2)
    fTemplateCount = SInt16(GetBE16(reinterpret_cast<const UInt8*>(*names)));
  if (!sMenuFilled) {
    MenuRef menu = GetMenuHandle(kQXTemplatesMenuID);
    if (menu == nullptr) {
      // Hosts without the program's menu bar (the gallery, tests) get the
      // menu from its resource.
      menu = GetMenu(kQXTemplatesMenuID);
      if (menu != nullptr) InsertMenu(menu, 0);
    }
    if (menu == nullptr) ThrowOSErr(kErrNilPointer);
    FillTemplatesMenu(fTemplateCount);
    sMenuFilled = true;
  }
  SetFieldListener(this);
  fDocument.AddListener(this);
  // A record window's write names the node by the sector field's value.
  fDocument.SetShownSector([this] { return GetBlockFieldValue(); });
}

// An unnamed template gets no menu item, so an item's position need not be its template number.
// The command ID carries the number instead: template 5 gets kQXFirstTemplateCommand + 4, and
// ObeyWindowCommand reverses that sum.
void QXTemplateView::FillTemplatesMenu(SInt16 templateCount) {
  MenuRef menu = GetMenuHandle(kQXTemplatesMenuID);
  if (menu == nullptr) return;
  for (SInt16 i = 1; i <= templateCount; ++i) {
    Str255 name;
    PascalFromIndex(name, kQXTemplateNamesID, i);
    if (name[0] == 0) continue;
    AppendMenuItemText(menu, name);
    const MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
    SetMenuItemCommandID(menu, item, MenuCommand(kQXFirstTemplateCommand - 1 + i));
    if (i == 1) SetItemCmd(menu, item, 'J');
  }
}

// The pane ID of the enclosing scroller tells the editor window from the other windows that use
// this view. Only there does FindPanes run, so the block and node fields stay null elsewhere and
// their users have to test for that.
Boolean QXTemplateView::IsInEditor() const {
  return GetSuperView() != nullptr && GetSuperView()->GetPaneID() == kEditorScrollerPaneID;
}

// The view must sit two levels below its window, inside a scroller, by the time this runs. A
// missing window or page frame throws in any kind of window; a scroller of another class is
// accepted and leaves fScroller null.
void QXTemplateView::FinishCreateSelf() {
  LView::FinishCreateSelf();
  LView* scroller = GetSuperView();
  fWindowView = scroller != nullptr ? scroller->GetSuperView() : nullptr;
  if (fWindowView == nullptr) ThrowOSErr(kErrNilPointer);
  fScroller = dynamic_cast<QXTemplateScroller*>(scroller);
  if (IsInEditor()) FindPanes();
  fPageFrame = dynamic_cast<LView*>(fWindowView->FindPaneByID(kQXPageFramePaneID));
  if (fPageFrame == nullptr) ThrowOSErr(kErrNilPointer);
}

void QXTemplateView::DrawSelf() {
  Rect frame;
  if (CalcLocalFrameRect(frame)) EraseRect(&frame);
}

void QXTemplateView::FindPanes() {
  auto find = [&](PaneIDT id) { return ThrowIfNil(fWindowView->FindPaneByID(id)); };
  fSectorField = ThrowIfNil(dynamic_cast<QX64SmartField*>(find(kQXSectorFieldPaneID)));
  fSectorCount = ThrowIfNil(dynamic_cast<QX64SmartCaption*>(find(kQXSectorCountPaneID)));
  fNodeCount = ThrowIfNil(dynamic_cast<QX64SmartCaption*>(find(kQXNodeCountPaneID)));
  // Here only the presence of the pane counts: a window layout without it throws now, not at a
  // later use.
  find(kEditorScrollerPaneID);
  find(kQXPageFramePaneID);
  fBlockField = ThrowIfNil(dynamic_cast<QX64SmartField*>(find(kQXBlockFieldPaneID)));
  fNodeField = ThrowIfNil(dynamic_cast<QX64SmartField*>(find(kQXNodeFieldPaneID)));
  find(kQXRadioGroupPaneID);
  fDecimalButton = ThrowIfNil(dynamic_cast<LControl*>(find(kQXDecimalPaneID)));
  fHexButton = ThrowIfNil(dynamic_cast<LControl*>(find(kQXHexPaneID)));
  fBlockCount = dynamic_cast<QX64SmartCaption*>(fWindowView->FindPaneByID(kQXBlockCountPaneID));
  fSectorCount->SetHex(fSectorField->IsHex());
  fDecimalButton->AddListener(this);
  fHexButton->AddListener(this);
  fDecimalButton->SetValue(1);
  SetHexDisplay(false);
  if (LPane* button = fWindowView->FindPaneByID(FourCC("btDN"))) button->Hide();
}

// The counterpart of FindPanes for a window that brings its own panes. Any of them may be null,
// and the number format follows the hex button as it stands, where FindPanes starts in decimal.
void QXTemplateView::BindForkPanes(QX64SmartField* sectorField, QX64SmartCaption* sectorCount, LControl* decimalButton,
                                   LControl* hexButton) {
  fSectorField = sectorField;
  fSectorCount = sectorCount;
  fDecimalButton = decimalButton;
  fHexButton = hexButton;
  if (fSectorField != nullptr && fSectorCount != nullptr) fSectorCount->SetHex(fSectorField->IsHex());
  for (LControl* button : {fDecimalButton, fHexButton})
    if (button != nullptr) button->AddListener(this);
  SetHexDisplay(fHexButton != nullptr && fHexButton->GetValue() != 0);
}

void QXTemplateView::SetWindowCommander(LCommander* commander) {
  fWindowCommander = commander;
  SetFieldCommander(commander);
}

// The commander for new panes, and the one that takes the keys when the pane holding them goes
// away. The order is the commander set for the window, then the window itself if it is one, then
// the top commander.
LCommander* QXTemplateView::PaneCommander() const {
  if (fWindowCommander != nullptr) return fWindowCommander;
  if (auto* commander = dynamic_cast<LCommander*>(fWindowView)) return commander;
  return LCommander::GetTopCommander();
}

void QXTemplateView::ListenToLocationFields() {
  for (QX64SmartField* field : {fSectorField, fBlockField, fNodeField})
    if (field != nullptr) field->AddListener(this);
  SetFieldListener(this);
}

// ---------------------------------------------------------------- alerts

void QXTemplateView::ShowMessage(SInt16 item, OSErr error) {
  Str255 number{};
  if (error != noErr) NumToString(error, number);
  ShowEditorListAlert(kQXMessagesListID, item, error != noErr ? number : nullptr);
}

void QXTemplateView::ShowWriteError(OSErr error) {
  Str255 what;
  GetIndString(what, kQXWriteFailedAlertID, 2);
  ShowWriteFailedAlert(what, error);
}

Boolean QXTemplateView::AskWriteUnreadBlock() {
  Str255 number;
  NumToString(fDocument.GetReadError(), number);
  // Cancel is the default: the block holds zeros where the disk could not
  // be read. This layout exchanges the answers: Cancel answers 1, the
  // other button 2.
  return ShowParamTextAlert(kQXMessagesListID, kQXWriteUnreadItem, number, nullptr, nullptr, nullptr,
                            kAlertLayoutCancelDefault, kAlertIconCaution) == 2;
}

Boolean QXTemplateView::ConfirmPaste() { return ConfirmLargePaste(); }

Boolean QXTemplateView::IsWritingMountedAllowed() { return QXPrefIsSet(kQXPrefWriteMountedVolumes); }

void QXTemplateView::Beep() { SysBeep(1); }

Boolean QXTemplateView::RunFixedSizeDialog(SInt64* number) {
  StDialogHandler dialog(kQXFixedSizeDialogID, fWindowCommander != nullptr ? fWindowCommander : LCommander::GetTopCommander());
  LWindow* window = dialog.GetDialog();
  if (window == nullptr) return false;
  window->Show();
  // Runs until item 900 accepts or item 901 cancels; other hits are ignored. On cancel the
  // caller's number is left as it was.
  for (;;) {
    const MessageT hit = dialog.DoDialog();
    if (hit == 901) return false;
    if (hit != 900) continue;
    *number = 0;
    if (auto* field = dynamic_cast<LEditField*>(window->FindPaneByID(100))) {
      Str255 text;
      field->GetDescriptor(text);
      SInt32 value = 0;
      // An empty entry, or one longer than ten characters, is not converted and counts as 0, which
      // SetFixedSizeFromNumber takes as no fixed size.
      if (text[0] > 0 && text[0] < 11) StringToNum(text, &value);
      *number = value;
    }
    return true;
  }
}

// ---------------------------------------------------------------- I/O

void QXTemplateView::SetIO(ZIO* io) {
  // Without a device the user gets a message and the document keeps the I/O it had. A null I/O is
  // an error of the caller and throws.
  QXDevice* device = GetDevice();
  if (device == nullptr) {
    ShowMessage(kQXNoDeviceItem);
    return;
  }
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  auto* editorIO = dynamic_cast<QXAbstractIO*>(io);
  const Boolean volumeLevel = editorIO != nullptr && editorIO->IsVolumeLevel();
  if (IsInEditor()) {
    if (fBlockCount != nullptr) fBlockCount->SetValue64(GetVolumeBlockCount());
    // Allocation block numbers mean something only for an I/O at volume level. For any other the
    // field is emptied and disabled, so that it cannot start a move.
    if (!volumeLevel && fBlockField != nullptr) {
      fBlockField->SetDescriptor(reinterpret_cast<ConstStringPtr>("\0"));
      fBlockField->Disable();
    }
    LPane* kind = ThrowIfNil(fWindowView->FindPaneByID(kQXHeaderKindPaneID));
    // Item 1 stands for no known header, 2 for a master directory block, 3 for a volume header,
    // and 4 for a volume header on a device whose file system kind is HFS.
    SInt16 item = 1;
    if (device->GetHeaderKind() == kQXHeaderMDB) item = 2;
    if (device->GetHeaderKind() == kQXHeaderVolumeHeader)
      item = device->GetFileSystemKind() == kQXFileSystemHFS ? 4 : 3;
    Str255 text;
    PascalFromIndex(text, kQXHeaderKindNamesID, item);
    kind->SetDescriptor(text);
  }
  const UInt32 blockSize = UInt32(device->GetSectorSize());
  ZMacFsVolume* volume = device->GetVolume();
  if (volume != nullptr && volume->GetDevice() != nullptr)
    fDocument.SetIO(io, blockSize, true, volume->GetDevice());
  else
    // A fork through the File Manager: its file system takes the write, so
    // it goes at once, as the window's Write promises.
    fDocument.SetIO(io, blockSize, fForkWindow != nullptr, nullptr);
}

void QXTemplateView::LoadBlock(Boolean noRead, UInt32 size) {
  // The sector comes from the sector field, so a caller sets that field before it loads. The steps
  // depend on one another: the size must be known before the buffer is allocated, the bytes must
  // be read before ChooseTemplate can test them, and the template is loaded last because its panes
  // are filled from the buffer.
  fDocument.Free();
  QXDevice* device = GetDevice();
  if (device == nullptr) ThrowOSErr(kErrNilPointer);
  const UInt64 sector = GetBlockFieldValue();
  if (fBlockField != nullptr) {
    auto* editorIO = dynamic_cast<QXAbstractIO*>(fDocument.GetIO());
    UInt64 block = 0;
    if (editorIO == nullptr || !editorIO->IsVolumeLevel()) {
      fBlockField->Disable();
    } else if (SectorToBlock(sector, &block)) {
      fBlockField->SetValue64(block);
    } else {
      fBlockField->SetDescriptor(reinterpret_cast<ConstStringPtr>("\0"));
    }
  }
  fSectorCountValue = device->GetSectorCount();
  fDocument.SetSectorSize(device->GetSectorSize());
  // The size is settled in steps, the later one winning: the size asked for or else the sector
  // size, then the node size if the sector lies in a tree, then the fixed size. A 512-byte sector
  // in a tree with 8192-byte nodes loads 8192 bytes, but with a fixed size of 1024 just 1024.
  UInt64 bufferSize = size != 0 ? size : fDocument.GetSectorSize();
  if (fNodeField != nullptr) {
    TreeHit hit;
    const Boolean inTree = FindTree(sector, &hit);
    if (inTree) {
      bufferSize = hit.nodeSize;
      fNodeField->SetRange(0, hit.count > 0 ? hit.count - 1 : 0);
      fNodeField->SetValue64(hit.node);
    } else {
      fNodeField->SetValue64(0);
    }
    if (fNodeCount != nullptr) fNodeCount->SetValue64(inTree ? hit.count : 0);
    SetStaticText(kQXTreeNamePaneID, kQXTreeNamesID, inTree ? hit.nameItem : 4);
    // Inside a tree the arrows of the sector bar step by whole nodes: a node of 4096 bytes makes 8
    // sectors. A step of 0 puts the bar back to single sectors.
    if (QXTemplateHScroller* bar = SectorBar()) bar->SetPageStep(inTree ? SInt32(hit.nodeSize / 512) : 0);
  }
  if (fFixedSizeOn && fFixedSize != 0) bufferSize = fFixedSize;
  // A sector size of a device is never above this; a damaged header cannot
  // make the view take more.
  if (bufferSize == 0 || bufferSize > kMaxBufferSize) bufferSize = std::min<UInt64>(std::max<UInt64>(bufferSize, 512), kMaxBufferSize);
  fDocument.Allocate(UInt32(bufferSize));
  SetOffsetDigits(OffsetDigits(fDocument.GetBufferSize()));
  if (!noRead) {
    const OSErr err = fDocument.Read(sector);
    // Whatever could not be read shows as zeros; say so. The document
    // remembers it, so that a write of this block asks first.
    if (err != noErr) ShowMessage(kQXReadFailedItem, err);
  }
  SetBufferSize(fDocument.GetBufferSize());
  // LoadTemplate takes index 0 as the template already in use, so with the automatic choice off
  // the new block shows in the same form as the last one.
  SInt16 index = 0;
  if (sAutoTemplate) ChooseTemplate(fDocument.GetCurrentSector(), index);
  // The rows on screen still hold the text of the block before. If a previous template stayed
  // noted, LoadTemplate would commit those rows on its way to the hex page and put old text into
  // the bytes just read.
  fPreviousTemplate = 0;
  LoadTemplate(index);
  fDocument.Tell(QXBlockChange::kReverted);
  if (IsInEditor() && fNodeField != nullptr) {
    if (IsBTreeBlock(fDocument.GetCurrentSector())) fNodeField->Enable();
    else fNodeField->Disable();
  }
}

// Returns fnOpnErr without a buffer or writer and userCanceledErr when the user declines to write
// a block that could not be read. A fork window writes GetDataSize bytes instead of the whole
// buffer.
OSErr QXTemplateView::WriteBlock() {
  UInt32 size = fDocument.GetBufferSize();
  if (IsInEditor()) {
    try {
      CommitEdits();
    } catch (const ToolboxException&) {
    }
  }
  if (fForkWindow != nullptr) size = GetDataSize();
  if (!fDocument.HasBuffers() || fDocument.GetWriter() == nullptr) return fnOpnErr;
  if (fDocument.IsUnreadBlock() && !AskWriteUnreadBlock()) return userCanceledErr;
  const OSErr err = fDocument.Write(size);
  // A refused write goes back to the caller as an error code, without this alert.
  if (err != noErr && err != kQXErrWriteRefused) ShowWriteError(err);
  return err;
}

void QXTemplateView::RevertBlock() {
  if (!fDocument.HasBuffers()) return;
  fDocument.Revert();
  RefreshPanes();
}

void QXTemplateView::ClearBuffer() {
  if (!fDocument.HasBuffers()) return;
  fDocument.Clear();
  RefreshPanes();
}

void QXTemplateView::BlockDocumentChanged(QXBlockDocument*, QXBlockChange change) {
  // Edits and reverts are passed on to the view's own listeners. A change from outside is drawn
  // from the buffer, and one that conflicts is just reported, leaving the panes as they are.
  switch (change) {
    case QXBlockChange::kEdited: BroadcastMessage(msg_BlockEdited, this); break;
    case QXBlockChange::kReverted: BroadcastMessage(msg_BlockReverted, this); break;
    case QXBlockChange::kExternal: RefreshPanes(); break;
    case QXBlockChange::kExternalConflict: ShowMessage(kQXExternalChangeItem); break;
  }
}

// ---------------------------------------------------------------- scrap

void QXTemplateView::PasteBlock() {
  // The length decides where the bytes go. Under 1024, at most the first 512 go into the working
  // copy, so 700 bytes on the scrap put in 512. Exactly the buffer's size replaces the working
  // copy. Any other length is a run for the disk and needs an I/O and the user's consent.
  if (!fDocument.HasBuffers()) return;
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  Size length = 0;
  if (GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &length) != noErr || length <= 0) return;
  std::vector<UInt8> bytes(size_t(length), 0);
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeText, &length, bytes.data()) != noErr) return;
  const UInt64 L = UInt64(length);
  if (L < 1024) {
    fDocument.PutBytes(bytes.data(), UInt32(std::min<UInt64>(L, 512)));
  } else if (L == fDocument.GetBufferSize()) {
    fDocument.PutBytes(bytes.data(), UInt32(L));
  } else {
    QXDevice* device = GetDevice();
    ZMacFsVolume* volume = device != nullptr ? device->GetVolume() : nullptr;
    auto* driver = volume != nullptr ? dynamic_cast<ZPartitionDriver*>(volume->GetDevice()) : nullptr;
    // The check stands in this branch because a long run goes to the disk at once, while the
    // shorter pastes wait in the working copy until a write.
    if (driver != nullptr && driver->IsMounted() && !IsWritingMountedAllowed()) {
      ShowMessage(kQXMountedVolumeItem);
    } else if (fDocument.GetIO() != nullptr && ConfirmPaste()) {
      // The whole run inside the view, or nothing of it: a run past the end
      // must not be written in part. Only the working copy changes when the
      // disk did not take it: the block stays modified, and the user sees
      // that the disk did not take the run.
      if (const OSErr err = fDocument.PutRun(bytes.data(), L); err != noErr) ShowWriteError(err);
      SInt16 index = 1;
      if (ChooseTemplate(fDocument.GetCurrentSector(), index)) LoadTemplate(index);
    }
  }
  RefreshPanes();
  Refresh();
  fDocument.TellEditState();
}

void QXTemplateView::CopyBlocksToScrap(UInt64 first, UInt64 last) {
  if (last < first) return;
  QXDevice* device = GetDevice();
  ZIO* io = device != nullptr ? device->GetIO() : nullptr;
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  // 64-bit: a range of 4 GiB or more must not wrap to a smaller copy.
  const UInt64 count = last - first + 1;
  // The range includes both ends, so 0 to the largest 64-bit number makes a count that wraps to 0;
  // that is refused too. The limit is 64 MiB / 512 = 131072 blocks, and comparing counts keeps the
  // product below from overflowing.
  if (count == 0 || count > kMaxScrapCopy / 512) {
    ShowMessage(kQXCopyTooLargeItem);
    return;
  }
  const UInt64 length = count * 512;
  QXMarkSaver mark(io);
  // Text still being typed has to reach the working copy before that is copied below.
  CommitEdits();
  std::vector<UInt8> block;
  try {
    block.assign(size_t(length), 0);
  } catch (const std::bad_alloc&) {
    ShowMessage(kQXCopyTooLargeItem);
    return;
  }
  const UInt32 size = fDocument.GetBufferSize();
  const UInt32 head = UInt32(std::min<UInt64>(length, size));
  UInt32 done = 0;
  // A range that starts at the shown sector takes its head from the working copy, so changes not
  // yet written are copied too. With a 512-byte buffer and four sectors, 512 bytes come from
  // memory and the other 1536 from the disk.
  if (first == GetBlockFieldValue() && fDocument.HasBuffers()) std::memcpy(block.data(), fDocument.GetWorking(), head);
  else if (first <= ~UInt64(0) / 512) io->ReadAt(block.data(), first * 512, head, &done);
  // The quotient test keeps first * 512 + size within 64 bits; a range so far out is not read.
  if (size < length && first <= (~UInt64(0) - size) / 512)
    io->ReadAt(block.data() + size, first * 512 + size, UInt32(length - size), &done);
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(length), block.data());
}

// ---------------------------------------------------------------- templates

void QXTemplateView::ToggleAutoTemplate() { sAutoTemplate = !sAutoTemplate; }
Boolean QXTemplateView::IsAutoTemplate() { return sAutoTemplate; }
void QXTemplateView::SetAutoTemplate(Boolean on) { sAutoTemplate = on; }

Boolean QXTemplateView::MatchTemplateRules(const UInt8* rules, UInt32 rulesLength, UInt64 size) {
  return MatchTemplateRuleList(rules, rulesLength, GetBuffer(), fDocument.GetBufferSize(), size);
}

// The result says whether a template should be loaded; the index is filled in either way, with the
// hex page as the fallback. The place in a catalog or extents tree is tried first, then the rules
// of the templates in list order, where the first match wins. False means there is no buffer, or
// nothing matched and the hex page is already in use.
Boolean QXTemplateView::ChooseTemplate(UInt64 sector, SInt16& outIndex) {
  outIndex = kQXHexPageTemplate;
  if (!fDocument.HasBuffers()) return false;
  QXDevice* device = GetDevice();
  const Boolean hfsPlus = device != nullptr && device->GetFileSystemKind() == kQXFileSystemHFSPlus;
  const Boolean hfs = device != nullptr && device->GetFileSystemKind() == kQXFileSystemHFS;
  UInt64 block = 0;
  // A fork's sectors are no volume sectors: no tree is looked up for them.
  const Boolean volumeSectors = fForkWindow == nullptr;
  // The buffer must reach past the kind byte before that byte is read.
  if (volumeSectors && fDocument.GetBufferSize() > kNodeKind && SectorToBlock(sector, &block)) {
    const UInt8 kind = fDocument.GetWorking()[kNodeKind];
    SInt16 fixed = 0;
    // Kind 0x00 is an index node and 0xFF a leaf. A catalog leaf gives template 16 on HFS Plus and
    // 12 otherwise; an extents index node gives 13 or 9. Header and map nodes have other kinds,
    // leave fixed at 0 and go on to the rules.
    if (IsCatalogBlock(sector)) {
      if (kind == 0x00) fixed = hfsPlus ? 15 : 11;
      if (kind == 0xFF) fixed = hfsPlus ? 16 : 12;
    } else if (IsExtentsBlock(sector)) {
      if (kind == 0x00) fixed = hfsPlus ? 13 : 9;
      if (kind == 0xFF) fixed = hfsPlus ? 14 : 10;
    }
    if (fixed != 0) {
      outIndex = fixed;
      return true;
    }
  }
  // The node templates describe catalog and extents nodes only: an
  // attributes node has the same descriptor and must not be shown as one.
  const Boolean attributesNode = volumeSectors && IsAttributesBlock(sector);
  for (SInt16 i = 3; i <= fTemplateCount; ++i) {
    if (attributesNode && i >= kQXFirstNodeTemplate && i <= kQXLastNodeTemplate) continue;
    Handle rules = GetResource(kQXTemplateRuleType, ResID(kQXTemplateLayoutBase + i));
    if (rules == nullptr || *rules == nullptr) continue;
    const UInt8* data = reinterpret_cast<const UInt8*>(*rules);
    const UInt32 length = UInt32(GetHandleSize(rules));
    Boolean match = MatchTemplateRules(data, length, fDocument.GetSectorSize());
    // A rule that counts from the end was tested above against the sector size. On HFS Plus the
    // end may be that of a larger node, so the node sizes of the three trees are tried as well,
    // leaving out unusable ones.
    if (!match && hfsPlus && device != nullptr) {
      for (UInt32 size : {UInt32(device->GetAttributesNodeSize()), UInt32(device->GetExtentsNodeSize()),
                          UInt32(device->GetCatalogNodeSize())})
        if (!match && QXIsUsableNodeSize(size)) match = MatchTemplateRules(data, length, size);
    }
    if (!match) continue;
    SInt16 index = i;
    // Templates 9 to 12 and 13 to 16 are the same four node forms for HFS and HFS Plus. The rules
    // may hit the wrong set first, so the number moves by 4: a match on 9 becomes 13 on HFS Plus,
    // and one on 14 becomes 10 on HFS.
    if (hfsPlus && i >= 9 && i <= 12) index = SInt16(i + 4);
    if (hfs && i >= 13 && i <= 16) index = SInt16(i - 4);
    outIndex = index;
    return true;
  }
  // Nothing matched. The hex page is reported as a change only when another template is in use.
  if (fCurrentTemplate != kQXHexPageTemplate) {
    outIndex = kQXHexPageTemplate;
    return true;
  }
  return false;
}

// A quiet value other than 0 leaves the caller's string untouched. With no previous template, the
// text comes from a list of its own.
void QXTemplateView::GetTemplateName(SInt16 quiet, Str255 name) {
  if (quiet != 0) return;
  if (fPreviousTemplate != 0) PascalFromIndex(name, kQXTemplateNamesID, fPreviousTemplate);
  else PascalFromIndex(name, kQXNoPreviousTemplateID, 1);
}

void QXTemplateView::TearDownPage() {
  if (fPage == nullptr) return;
  fPage->Hide();
  if (fPageFrame != nullptr) fPageFrame->RemoveSubPane(fPage);
  delete fPage;
  fPage = nullptr;
}

void QXTemplateView::DeleteStructure() {
  if (fStructure == nullptr) return;
  if (LCommander* target = LCommander::GetTarget()) {
    // The keys must not stay with a field that is going away.
    for (LPane* p = dynamic_cast<LPane*>(target); p != nullptr; p = p->GetSuperView())
      if (p == fStructure) {
        LCommander::SwitchTarget(PaneCommander());
        break;
      }
  }
  // The rows and the header are panes of the structure view.
  fNodeRows.clear();
  fNodeLayout.clear();
  fNodeHeader = nullptr;
  fStructureHeight = 0;
  delete fStructure;
  fStructure = nullptr;
}

// Index 0 keeps the current template, and a number outside the list means the hex page. Asking for
// the hex page can also lead back to a structure, because the current and previous templates may
// change places; from there on the code goes by fCurrentTemplate, not by index.
void QXTemplateView::LoadTemplate(SInt16 index) {
  const SInt16 old = fCurrentTemplate;
  // The field being edited, for the selection in the page.
  struct Noted {
    Boolean present = false;
    UInt32 offset = 0, width = 0;
    UInt8 kind = 0;
    Boolean characters = false;
    Str255 text{};
  } noted;
  if (index < 0 || index > fTemplateCount) index = kQXHexPageTemplate;
  if (index == 0) {
    if (fCurrentTemplate == 0) fCurrentTemplate = kQXHexPageTemplate;
  } else if (index == kQXHexPageTemplate || index == kQXTextPageTemplate) {
    if (fPreviousTemplate != 0) {
      if (fCurrentTemplate > kQXTextPageTemplate && fStructure != nullptr) {
        LCommander* target = LCommander::GetTarget();
        if (auto* field = dynamic_cast<QXSmartField*>(target)) {
          noted.present = true;
          noted.offset = field->GetOffset();
          noted.width = field->GetWidth();
          noted.kind = field->GetKind();
          noted.characters = field->GetEffectiveFormat() == kSmartCharacters;
          field->GetDescriptor(noted.text);
        } else if (auto* name = dynamic_cast<QXMLTENameField*>(target)) {
          noted.present = true;
          noted.offset = name->GetOffset();
          noted.width = name->GetWidth();
          noted.kind = kSmartUnicode;
          noted.characters = true;
          // Just the length is noted, in the length byte, because the selection below needs no
          // more than the number of characters. The byte holds at most 255.
          noted.text[0] = UInt8(std::min<size_t>(name->GetText().size(), 255));
        }
        // Commits while the rows still exist, so the page shows what was typed.
        CommitEdits();
      }
      // Makes the hex command a switch. Template 11 was loaded with the hex page noted as
      // previous; the first hex command exchanges them and shows the page, and a second one
      // exchanges them again and returns to template 11.
      if (index == kQXHexPageTemplate && (fCurrentTemplate == kQXHexPageTemplate || fPreviousTemplate == kQXHexPageTemplate)) {
        std::swap(fCurrentTemplate, fPreviousTemplate);
      } else {
        fPreviousTemplate = fCurrentTemplate;
        fCurrentTemplate = index;
      }
    } else {
      fCurrentTemplate = index;
    }
  } else {
    fCurrentTemplate = index;
    fPreviousTemplate = kQXHexPageTemplate;
  }
  if (fPageFrame == nullptr) return;
  // A page shows from its top-left corner, not where the last one was left.
  fPageFrame->ScrollImageTo(0, 0, false);
  // The hex and the text page come from different layouts, so a page is built anew when the change
  // enters or leaves the text page. A hidden page left behind by a structure is a hex page, since
  // the text page is deleted on that way, and can be used again.
  const Boolean rebuildPage = fPage != nullptr && (old == kQXTextPageTemplate || fCurrentTemplate == kQXTextPageTemplate) &&
                              old != fCurrentTemplate;
  if (fCurrentTemplate == kQXHexPageTemplate || fCurrentTemplate == kQXTextPageTemplate) {
    BuildSectorPage(rebuildPage);
    HQXTextView* focus = fCurrentTemplate == kQXHexPageTemplate ? static_cast<HQXTextView*>(fPage->GetHexView())
                                                                 : static_cast<HQXTextView*>(fPage->GetAsciiView());
    if (noted.present && fDocument.GetBufferSize() > 0) {
      UInt32 count = noted.width;
      if (noted.characters) {
        const UInt32 n = noted.text[0];
        // A field's width wins unless the text needs more or the width is 0. Five characters with
        // no width select 6 bytes as a Pascal string, with its length byte, 5 as bare characters,
        // and 12 as a Unicode name, with its two-byte length.
        if (noted.kind == kSmartPascal) count = (noted.width == 0 || n + 1 > noted.width) ? n + 1 : noted.width;
        if (noted.kind == kSmartBare) count = (noted.width == 0 || n > noted.width) ? n : noted.width;
        if (noted.kind == kSmartUnicode) count = (noted.width == 0 || 2 * (n + 1) > noted.width) ? 2 * n + 2 : noted.width;
      }
      // The selection includes its last byte. A field that runs past the buffer is cut to the
      // buffer's end, and one that starts beyond it selects nothing.
      if (count > 0 && noted.offset < fDocument.GetBufferSize()) {
        const UInt32 last = std::min<UInt64>(UInt64(noted.offset) + count - 1, fDocument.GetBufferSize() - 1);
        focus->SetSelection(noted.offset, last, false, true);
      }
    }
    DeleteStructure();
    if (LPane* sect = fPage->FindPaneByID(FourCC("Sect"))) {
      sect->Show();
      sect->Activate();
    }
    fPage->Show();
    if (fPageFrame->IsActive()) fPage->Activate();
    LCommander::SwitchTarget(focus);
    fPage->Refresh();
    return;
  }
  if (fPage != nullptr) {
    // The keys must not stay with the page that goes out of sight: Tab
    // would step through nothing.
    for (auto* p = dynamic_cast<LPane*>(LCommander::GetTarget()); p != nullptr; p = p->GetSuperView())
      if (p == fPage) {
        LCommander::SwitchTarget(PaneCommander());
        break;
      }
    fPage->Hide();
    if (old == kQXTextPageTemplate) TearDownPage();
  }
  DeleteStructure();
  // Set before the rows are created and filled, so that the new fields start in the format the
  // buttons show.
  SetHexDisplay(fDecimalButton != nullptr && fDecimalButton->GetValue() == 0);
  // The node templates share one layout; RefreshPanes leaves their records to BuildNodeView. For
  // the others the layout ID is the base plus the template number.
  const ResIDT layout = fCurrentTemplate >= kQXFirstNodeTemplate && fCurrentTemplate <= kQXLastNodeTemplate
                            ? ResIDT(kQXNodeTemplateLayoutID)
                            : ResIDT(kQXTemplateLayoutBase + fCurrentTemplate);
  fStructure = UReanimator::CreateView(layout, fPageFrame, PaneCommander());
  if (fStructure == nullptr) ThrowOSErr(kErrNilPointer);
  // Filled and measured while still hidden, then shown.
  RefreshPanes();
  const SDimension16 frame = fStructure->GetFrameSize();
  fPageFrame->ResizeImageTo(std::max(frame.width - 2, 0), std::max(frame.height - 2, 0), false);
  Refresh();
  fStructure->Show();
  if (fPageFrame->IsActive()) fStructure->Activate();
}

void QXTemplateView::BuildSectorPage(Boolean rebuild) {
  if (rebuild) TearDownPage();
  if (fPage == nullptr) {
    LView* view = UReanimator::CreateView(ResIDT(kQXTemplateLayoutBase + fCurrentTemplate), fPageFrame,
                                          PaneCommander());
    fPage = dynamic_cast<HQXSectorPage*>(view);
    // The sector page may be the layout's top view or lie inside it as pane 'SctP'. If neither is
    // found, the view just made is deleted before the throw.
    if (fPage == nullptr && view != nullptr) fPage = dynamic_cast<HQXSectorPage*>(view->FindPaneByID(FourCC("SctP")));
    if (fPage == nullptr) {
      delete view;
      ThrowOSErr(kErrNilPointer);
    }
    if (fPage->GetHexView() == nullptr || fPage->GetAsciiView() == nullptr || fPage->GetOffsetView() == nullptr)
      ThrowOSErr(kErrNilPointer);
    fPage->BindTo(this, dynamic_cast<HQXPageWindow*>(fWindowView));
  }
  fPage->Load(fCurrentTemplate == kQXHexPageTemplate);
  const SDimension16 frame = fPageFrame->GetFrameSize();
  const SDimension16 page = fPage->GetFrameSize();
  // A page shorter than the frame grows to fill it, less two pixels: a frame 400 high takes a page
  // of 300 to 398. A taller page keeps its size and scrolls. The size is read again afterwards,
  // because the image has to match the new one.
  if (frame.height > page.height + 2) fPage->ResizeFrameTo(SInt16(frame.width - 2), SInt16(frame.height - 2), false);
  const SDimension16 now = fPage->GetFrameSize();
  fPageFrame->ResizeImageTo(now.width, now.height, false);
}

void QXTemplateView::RefreshPanes() {
  // Carries bytes to whatever is showing, structure or page, so a change to the buffer made in
  // code needs a call here to become visible.
  if (fStructure != nullptr && fCurrentTemplate > kQXTextPageTemplate) {
    for (LPane* pane : fStructure->GetSubPanes()) {
      const PaneIDT id = pane->GetPaneID();
      // The node view ends the descriptor's rows; the records follow it.
      if (id == kQXNodeViewPaneID) {
        BuildNodeView();
        break;
      }
      if (id == kQXRecordPaneID) continue;
      if (auto* row = dynamic_cast<LView*>(pane)) FillView(row, GetBuffer(), fTextEncoding);
    }
    fStructure->Refresh();
  } else if (fPage != nullptr && (fCurrentTemplate == kQXHexPageTemplate || fCurrentTemplate == kQXTextPageTemplate)) {
    fPage->Load(true);
    fPage->Refresh();
  }
}

// Works in two passes. The field with the keys first takes its typed text, as its stored value
// would otherwise be the old one; then the enabled fields are written into the buffer. Disabled
// fields are passed over, and their bytes stay as they are.
void QXTemplateView::CommitEdits() {
  if (fStructure != nullptr && fCurrentTemplate > kQXTextPageTemplate) {
    LCommander* target = LCommander::GetTarget();
    if (auto* field = dynamic_cast<QXSmartField*>(target)) field->CommitText();
    else if (auto* name = dynamic_cast<QXMLTENameField*>(target)) name->CommitName();
    ForEachField(fStructure, [&](LPane* pane) {
      if (!pane->IsEnabled()) return;
      if (auto* field = dynamic_cast<QXSmartField*>(pane)) QXSmartFieldInterpreter::StoreSmartField(field, GetBuffer(), fTextEncoding);
      else if (auto* name = dynamic_cast<QXMLTENameField*>(pane)) QXSmartFieldInterpreter::StoreNameField(name, GetBuffer());
    });
  }
  // The sector page edits the working copy in place (1003, 1004).
  if (fDocument.IsModified()) fDocument.Tell(QXBlockChange::kEdited);
}

void QXTemplateView::ToggleFixedSize() {
  // Turning the mode off clears the size, and a cancelled dialog leaves the mode off. The block is
  // not loaded again here; the command that calls this does so.
  fFixedSizeOn = !fFixedSizeOn;
  if (!fFixedSizeOn) {
    fFixedSize = 0;
    return;
  }
  SInt64 n = 0;
  if (RunFixedSizeDialog(&n)) {
    SetFixedSizeFromNumber(n);
  } else {
    fFixedSize = 0;
    fFixedSizeOn = false;
  }
}

// The number counts sectors of 512 bytes, at most 16: 3 gives 1536 and 20 gives 8192. With 0 or
// less the mode is on but its size is 0, and LoadBlock then uses the block's own size.
void QXTemplateView::SetFixedSizeFromNumber(SInt64 n) {
  fFixedSizeOn = true;
  if (n <= 0) fFixedSize = 0;
  else fFixedSize = UInt32(512 * std::min<SInt64>(n, 16));
}

// ---------------------------------------------------------------- fields

void QXTemplateView::StoreSmartField(QXSmartField* field) {
  // After the store the panes are filled again, so that others showing the same bytes follow, and
  // the document then tells its edit state.
  if (!fDocument.HasBuffers()) return;
  QXSmartFieldInterpreter::StoreSmartField(field, GetBuffer(), fTextEncoding);
  RefreshPanes();
  fDocument.TellEditState();
}

void QXTemplateView::StoreNameField(QXMLTENameField* field) {
  if (!fDocument.HasBuffers()) return;
  QXSmartFieldInterpreter::StoreNameField(field, GetBuffer());
  RefreshPanes();
  fDocument.TellEditState();
}

UInt8 QXTemplateView::GetVolumeKind() const {
  QXDevice* device = GetDevice();
  return device != nullptr ? device->GetFileSystemKind() : UInt8(kQXFileSystemHFSPlus);
}

Boolean QXTemplateView::IsHexSelected() const { return fHexButton != nullptr && fHexButton->GetValue() != 0; }
Boolean QXTemplateView::IsDecimalSelected() const {
  return fDecimalButton != nullptr && fDecimalButton->GetValue() != 0;
}
// Turns on just the button. The numbers change in SetDisplayMode, which ListenToMessage calls for
// the button's message.
void QXTemplateView::SelectHex() {
  if (fHexButton != nullptr) fHexButton->SetValue(1);
}
void QXTemplateView::SelectDecimal() {
  if (fDecimalButton != nullptr) fDecimalButton->SetValue(1);
}

// Covers the location fields and the rows now showing. A structure built later takes its format
// from the decimal button in LoadTemplate, so button and mode have to agree.
void QXTemplateView::SetDisplayMode(UInt8 mode) {
  const Boolean hex = mode != 0;
  for (QX64SmartBase* field : std::initializer_list<QX64SmartBase*>{fSectorField, fSectorCount, fBlockCount,
                                                                    fNodeCount, fBlockField, fNodeField})
    if (field != nullptr) field->SetHex(hex);
  if (fStructure != nullptr) SetFieldsHexDisplay(hex);
}

void QXTemplateView::SetFieldsHexDisplay(Boolean hex) {
  SetHexDisplay(hex);
  ForEachField(fStructure, [&](LPane* pane) {
    if (auto* field = dynamic_cast<QXSmartField*>(pane)) field->SetHexDisplay(hex ? 1 : 0);
  });
}

// The first byte is the highest: 12 34 gives 0x1234. A count above 4 reads the first four bytes,
// and 0 gives 0.
UInt32 QXTemplateView::ReadBigEndianValue(UInt8 count, const UInt8* bytes) {
  UInt32 value = 0;
  for (UInt8 i = 0; i < std::min<UInt8>(count, 4); ++i) value = (value << 8) | bytes[i];
  return value;
}

void QXTemplateView::SetStaticText(PaneIDT id, SInt16 listID, SInt16 item) {
  if (fWindowView == nullptr) return;
  if (LPane* pane = fWindowView->FindPaneByID(id)) {
    Str255 text;
    PascalFromIndex(text, listID, item);
    pane->SetDescriptor(text);
  }
}

// ---------------------------------------------------------------- messages

void QXTemplateView::ListenToMessage(MessageT message, void* ioParam) {
  // The message alone tells what ioParam points to, and the casts are not checked. A sender that
  // uses one of these messages must pass the matching type.
  switch (message) {
    case msg_ReplaceBytes:
    case msg_ZeroBytes: {
      const auto* range = static_cast<const HQXByteRange*>(ioParam);
      if (range == nullptr) return;
      if (message == msg_ReplaceBytes) fDocument.ReplaceBytes(range->first, range->last, range->bytes);
      else fDocument.ZeroBytes(range->first, range->last);
      break;
    }
    case msg_DecimalChosen:
      // Acts only if the button is on, so a message from a button being switched off changes
      // nothing. The hex case does the same.
      if (fDecimalButton != nullptr && fDecimalButton->GetValue() != 0) SetDisplayMode(0);
      break;
    case msg_HexChosen:
      if (fHexButton != nullptr && fHexButton->GetValue() != 0) SetDisplayMode(1);
      break;
    case msg_ShowHex: {
      const auto* target = static_cast<const QXJumpTarget*>(ioParam);
      if (target == nullptr || !fDocument.HasBuffers()) return;
      UInt64 position = target->first, length = target->second;
      // A range that ends at byte 512 means the rest of the block, however large that is. Offset
      // 14 with length 498 in a 4096-byte buffer becomes length 4082 and ends at byte 4095.
      if (position + length == 512) length += fDocument.GetBufferSize() - 512;
      // The test is needed: asking LoadTemplate for the hex page while it is showing would switch
      // back to the previous template.
      if (fCurrentTemplate != kQXHexPageTemplate) LoadTemplate(kQXHexPageTemplate);
      if (fPage != nullptr && length > 0 && position < fDocument.GetBufferSize())
        fPage->GetHexView()->SetSelection(UInt32(position), UInt32(std::min<UInt64>(position + length, fDocument.GetBufferSize()) - 1), true, true);
      break;
    }
    case msg_SmartTextChanged:
      StoreSmartField(static_cast<QXSmartField*>(ioParam));
      break;
    case msg_NameChanged:
      StoreNameField(static_cast<QXMLTENameField*>(ioParam));
      break;
    case msg_OpenRecord: {
      const auto* target = static_cast<const QXJumpTarget*>(ioParam);
      if (target == nullptr) return;
      // The target holds the record template in first and the record's index in second. The node
      // number comes from the catalog, or from the extents tree if the block is not in the
      // catalog.
      UInt32 node = 0;
      if (!IsCatalogBlock(fDocument.GetCurrentSector(), &node)) IsExtentsBlock(fDocument.GetCurrentSector(), &node);
      try {
        OpenRecordWindow(node, target->second, SInt16(target->first));
      } catch (const ToolboxException&) {
        Beep();
      }
      break;
    }
    case msg_SectorFieldDone:
      MoveTo(GetBlockFieldValue());
      break;
    case msg_BlockFieldDone:
      if (fBlockField != nullptr) MoveTo(BlockToSector(UInt32(fBlockField->GetStoredValue())));
      break;
    case msg_NodeFieldDone:
      if (fNodeField != nullptr && IsCurrentBlockInBTree())
        MoveTo(NodeToBlock(UInt32(fNodeField->GetStoredValue()), GetBlockFieldValue()));
      break;
    case msg_GoToSector:
    case msg_GoToAllocationBlock:
    case msg_GoToNode: {
      const auto* target = static_cast<const QXJumpTarget*>(ioParam);
      if (target == nullptr) return;
      // The two words make one 64-bit number: first 1 and second 0 give sector 0x100000000.
      // Allocation blocks and nodes use just the low 32 bits.
      const UInt64 value = (UInt64(target->first) << 32) | target->second;
      UInt64 sector = value;
      if (message == msg_GoToAllocationBlock) sector = BlockToSector(UInt32(value));
      if (message == msg_GoToNode) {
        if (!IsCurrentBlockInBTree()) return;
        // 32-bit node numbers: a catalog of more than 65,536 nodes.
        sector = NodeToBlock(UInt32(value), GetBlockFieldValue());
      }
      // A fork window's own positions are not volume sectors, so a jump to a sector or allocation
      // block opens the editor there. A jump to a node stays in this window.
      if (fForkWindow != nullptr && message != msg_GoToNode) {
        fForkWindow->OpenEditorAtBlock(sector);
        return;
      }
      MoveTo(sector);
      break;
    }
    case msg_LocationKey:
      SyncLocationFields();
      break;
    default:
      break;
  }
}

// True means the command was taken, even where there was nothing to do; false leaves it to the
// caller.
Boolean QXTemplateView::ObeyWindowCommand(CommandT command) {
  switch (command) {
    case 11: RevertBlock(); return true;
    case 3006: GoToExtentsHeader(); return true;
    case 3007: GoToExtentsRoot(); return true;
    case 3008: GoToCatalogHeader(); return true;
    case 3009: GoToCatalogRoot(); return true;
    case 3010: GoToAttributesHeader(); return true;
    case 3011: GoToAttributesRoot(); return true;
    case 3012: GoToStartupFile(); return true;
    case 3013: GoToAllocationFile(); return true;
    case 3016: GoToNextNode(); return true;
    case 3017: GoToPreviousNode(); return true;
    case 3018: GoToParentNode(); return true;
    case 3026: ToggleAutoTemplate(); return true;
    case 3027:
      if (IsDecimalSelected()) SelectHex();
      else SelectDecimal();
      return true;
    case 3028:
      ToggleFixedSize();
      // The block is loaded again because a change of the fixed size changes the size of the
      // buffer.
      LoadBlock(false, 0);
      return true;
    case 3030: WriteBlock(); return true;
    default: break;
  }
  if (command == CommandT(FourCC("Clst"))) {
    ClearBuffer();
    return true;
  }
  if (command == CommandT(FourCC("CpyS"))) {
    // Copies the whole buffer as it stands, with the typed text committed first, so the scrap can
    // differ from the disk.
    if (!fDocument.HasBuffers()) return true;
    CommitEdits();
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(fDocument.GetBufferSize()), fDocument.GetWorking());
    return true;
  }
  if (command == CommandT(FourCC("Pmts")) || command == CommandT(FourCC("PstS"))) {
    PasteBlock();
    return true;
  }
  if (command == CommandT(FourCC("Cmts"))) {
    UInt64 first = GetBlockFieldValue(), last = first;
    // The highest sector that may be asked for is the count less one; a count of 0 gives 0 instead
    // of wrapping.
    const UInt64 maximum = fSectorCountValue > 0 ? fSectorCountValue - 1 : 0;
    if (QXMiscDialogs::AskBlockRange(fWindowCommander, first, last, maximum, false)) CopyBlocksToScrap(first, last);
    return true;
  }
  // Reverses the numbering of FillTemplatesMenu: the first template command loads template 1.
  // Choosing the hex page while it is showing returns to the previous template, if there is one.
  if (command >= kQXFirstTemplateCommand && command < kQXFirstTemplateCommand + fTemplateCount) {
    LoadTemplate(SInt16(command - kQXFirstTemplateCommand + 1));
    RefreshPanes();
    Refresh();
    return true;
  }
  return false;
}

// Views are built from layouts by class ID, so this must run before a window that uses these
// classes is created.
void RegisterTemplateViewClasses() {
  RegisterTemplateClasses();
  URegistrar::RegisterClass<QX64SmartField>(QX64SmartField::class_ID);
  URegistrar::RegisterClass<QX64SmartCaption>(QX64SmartCaption::class_ID);
  URegistrar::RegisterClass<QXTemplateView>(QXTemplateView::class_ID);
}
