#include "blockeditor/search/QXSearchDialogBox.h"

#include <cstring>
#include <vector>

#include "blockeditor/base/HexText.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXSearch.h"
#include "blockeditor/search/QXSearchFactory.h"
#include "blockeditor/search/QXSearchable.h"
#include "formats/HFSFormat.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZKeyFilters.h"
#include "platform/resources/TextResources.h"

namespace {

constexpr PaneIDT kListened[] = {kQXPaneKind, kQXPaneText, kQXPaneHex, kQXPaneAtOffset, kQXPanePreset};

}  // namespace

QXSearchDialogBox::QXSearchDialogBox(LCommander* super, QXSearchable* searchable)
    : LCommander(super), fSearchable(searchable) {
  fWindow = LWindow::CreateWindow(kQXSearchDialogLayout, this);
  fProgress = LWindow::CreateWindow(kQXProgressLayout, this);
  if (fWindow == nullptr || fProgress == nullptr) ThrowOSErr(kErrNilPointer);
  // Both come hidden until asked for.
  fWindow->Hide();
  fProgress->Hide();
  fBar = dynamic_cast<LProgressBar*>(fProgress->FindPaneByID(kQXPaneProgressBar));
  auto* stop = dynamic_cast<LControl*>(fProgress->FindPaneByID(kQXPaneStop));
  if (fBar == nullptr || stop == nullptr) ThrowOSErr(kErrNilPointer);
  stop->AddListener(this);
  for (PaneIDT id : kListened) {
    auto* control = dynamic_cast<LControl*>(Pane(id));
    if (control) control->AddListener(this);
  }
  for (PaneIDT id : {kQXPaneText, kQXPaneHex, kQXPaneOffset, kQXPanePresetName, kQXPaneDirection, kQXPaneUnit,
                     kQXPaneIgnoreCase, kQXPaneFind})
    Pane(id);
  if (auto* hex = dynamic_cast<LEditField*>(Pane(kQXPaneHex))) hex->SetKeyFilter(&HexIntegerKeyFilter);
  ReadSpec(fStored);
}

QXSearchDialogBox::~QXSearchDialogBox() {
  delete fWindow;
  delete fProgress;
}

LPane* QXSearchDialogBox::Pane(PaneIDT id) const {
  LPane* pane = fWindow->FindPaneByID(id);
  if (pane == nullptr) ThrowOSErr(kErrNilPointer);
  return pane;
}

SInt32 QXSearchDialogBox::ValueOf(PaneIDT id) const { return Pane(id)->GetValue(); }
void QXSearchDialogBox::SetValueOf(PaneIDT id, SInt32 value) { Pane(id)->SetValue(value); }

bool QXSearchDialogBox::IsHFSVolume() const {
  auto* io = fSearchable ? dynamic_cast<QXLogicalDiskIO*>(fSearchable->GetSearchIO()) : nullptr;
  return io != nullptr && io->IsHFS();
}

void QXSearchDialogBox::ReadSpec(QXSearchSpec& spec) {
  spec.kind = ValueOf(kQXPaneKind);
  Pane(kQXPaneText)->GetDescriptor(spec.text);
  Pane(kQXPaneHex)->GetDescriptor(spec.hexText);
  if (spec.text[0] == 0 && spec.hexText[0] != 0) {
    // Typed as hex only: the bytes it spells.
    std::memcpy(spec.text, spec.hexText, size_t(spec.hexText[0]) + 1);
    HexTextToBytesInPlace(spec.text);
  }
  UInt8 flags = 0;
  if (ValueOf(kQXPaneIgnoreCase)) flags |= kQXSpecIgnoreCase;
  if (ValueOf(kQXPaneAtOffset)) flags |= kQXSpecAtOffset;
  if (ValueOf(kQXPaneUnit) == 1) flags |= kQXSpecAllocationBlocks;
  const SInt32 direction = ValueOf(kQXPaneDirection);
  if (direction == 1 || direction == 2) flags |= kQXSpecForwards;
  if (direction == 2 || direction == 3) flags |= kQXSpecFromCurrent;
  spec.flags = flags;
  Str255 number;
  Pane(kQXPaneOffset)->GetDescriptor(number);
  SInt32 offset = 0;
  if (number[0]) StringToNum(number, &offset);
  spec.offset = offset < 0 ? 0 : UInt32(offset);
  spec.useCatalog = UInt8(ValueOf(kQXPaneUseCatalog) ? 1 : 0);
  spec.findEnabled = 0;
  Str255 name;
  Pane(kQXPanePresetName)->GetDescriptor(name);
  spec.findEnabled = QXSpecCanFind(spec, SInt16(ValueOf(kQXPanePreset)), name, IsHFSVolume()) ? 1 : 0;
}

void QXSearchDialogBox::WriteSpec(const QXSearchSpec& spec) {
  SetValueOf(kQXPaneKind, spec.kind);
  Pane(kQXPaneText)->SetDescriptor(spec.text);
  Pane(kQXPaneHex)->SetDescriptor(spec.hexText);
  SetValueOf(kQXPaneIgnoreCase, spec.IgnoresCase());
  SetValueOf(kQXPaneAtOffset, (spec.flags & kQXSpecAtOffset) != 0);
  SetValueOf(kQXPaneUnit, (spec.flags & kQXSpecAllocationBlocks) ? 1 : 2);
  const bool forwards = spec.IsForwards(), current = (spec.flags & kQXSpecFromCurrent) != 0;
  SetValueOf(kQXPaneDirection, forwards ? (current ? 2 : 1) : (current ? 3 : 4));
  Str255 number;
  NumToString(SInt32(spec.offset), number);
  Pane(kQXPaneOffset)->SetDescriptor(number);
  SetValueOf(kQXPaneUseCatalog, spec.useCatalog);
}

void QXSearchDialogBox::ShowDialog() {
  // The allocation-block unit only where the I/O has allocation blocks.
  auto* io = fSearchable ? dynamic_cast<QXAbstractIO*>(fSearchable->GetSearchIO()) : nullptr;
  if (io == nullptr || !io->IsVolumeLevel()) SetValueOf(kQXPaneUnit, 2);
  fWindow->Show();
  fWindow->Select();
  SwitchTarget(dynamic_cast<LCommander*>(Pane(kQXPaneText)));
}

void QXSearchDialogBox::FindStatus(CommandT command, Boolean& outEnabled) {
  outEnabled = false;
  if (fWindow->IsVisible() || fProgress->IsVisible()) return;
  if (command == kQXCmdFind) outEnabled = true;
  if (command == kQXCmdFindAgain) outEnabled = fSearch != nullptr && fSearch->HasResult();
}

Boolean QXSearchDialogBox::ObeyCommand(CommandT command, void* ioParam) {
  if (command == 900) {
    QXSearchSpec spec;
    ReadSpec(spec);
    fWindow->Hide();
    DoSearch();
    ReadSpec(fStored);
    return true;
  }
  if (command == 901) {
    fWindow->Hide();
    WriteSpec(fStored);
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void QXSearchDialogBox::ListenToMessage(MessageT message, void*) {
  if (message == kQXMsgStop) {
    if (fSearch) fSearch->SetCancelled(true);
    return;
  }
  bool ours = false;
  for (PaneIDT id : kListened) ours = ours || message == MessageT(id);
  if (!ours) return;  // a control going away, and others
  Str255 text;
  if (message == kQXPaneText) {
    // The hex field follows the text (at most 127 bytes have a hex form).
    Pane(kQXPaneText)->GetDescriptor(text);
    BytesToHexTextInPlace(text);
    Pane(kQXPaneHex)->SetDescriptor(text);
  } else if (message == kQXPaneHex) {
    Pane(kQXPaneHex)->GetDescriptor(text);
    HexTextToBytesInPlace(text);
    Pane(kQXPaneText)->SetDescriptor(text);
  } else if (message == kQXPanePreset || message == kQXPaneKind) {
    SetValueOf(kQXPaneAtOffset, ValueOf(kQXPaneKind) == kQXFindPreset ? 1 : ValueOf(kQXPaneAtOffset));
  }
  QXSearchSpec spec;
  ReadSpec(spec);
  if (LPane* find = Pane(kQXPaneFind)) {
    if (spec.findEnabled)
      find->Enable();
    else
      find->Disable();
  }
}

void QXSearchDialogBox::DoSearch() {
  if (fSearchable == nullptr) ThrowOSErr(kErrNilPointer);
  auto* io = dynamic_cast<QXAbstractIO*>(fSearchable->GetSearchIO());
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  QXSearchSpec spec;
  ReadSpec(spec);
  if (spec.kind == kQXFindPreset) {
    Str255 name;
    Pane(kQXPanePresetName)->GetDescriptor(name);
    if (!QXApplyPreset(spec, SInt16(ValueOf(kQXPanePreset)), name, IsHFSVolume())) spec.findEnabled = 0;
    WriteSpec(spec);
  }
  if (!spec.findEnabled) {
    SysBeep(1);
    return;
  }
  QXBuiltSearch built = QXMakeSearch(spec, io, fSearchable, fBar, this, &fResults);
  if (built.search == nullptr) {
    // A kind this program cannot search yet.
    SysBeep(1);
    return;
  }
  fSearchable->SetSearch(built.search);
  fSearch = built.search;
  if (built.caption != 0) {
    Str255 caption;
    caption[0] = 0;
    GetIndString(caption, kQXSearchCaptionsList, built.caption);
    if (LPane* pane = fProgress->FindPaneByID(kQXPaneProgressCaption)) pane->SetDescriptor(caption);
  }
  Run(false, built.pattern);
}

void QXSearchDialogBox::FindAgain() {
  if (fSearch == nullptr) return;
  Run(true, {});
}

void QXSearchDialogBox::Run(bool again, const std::vector<UInt8>& pattern) {
  fBar->SetIndeterminateFlag(true);
  fProgress->Show();
  fProgress->Select();
  fProgress->UpdatePort();
  try {
    if (again)
      fSearch->SearchAgain(false);
    else
      fSearch->Search(pattern.data(), UInt32(pattern.size()));
  } catch (...) {
    fProgress->Hide();
    for (int i = 0; i < 3; ++i) SysBeep(1);
    throw;
  }
  fProgress->Hide();
  fSearch->Report();
}
