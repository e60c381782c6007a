/*
 * Gives the information windows their common base over ZDialogBox, to which commands, closing and
 * control messages are passed on. All windows share a count of how many are open and a stagger
 * count. Two broadcasts tell listeners about a saved item or volume, and StLoadingInfo keeps a
 * window from hearing its own panes while they are filled.
 */
#include "appframework/info/ZGenericGetInfo.h"

#include "platform/ui/core/LControl.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZNewIconRefPane.h"

SInt16 ZGenericGetInfo::sOpenWindows = 0;
SInt16 ZGenericGetInfo::sStaggerCount = 0;

ZRefusedClose::~ZRefusedClose() = default;

const char* ZRefusedClose::what() const { return "Get Info refused close"; }

ZGenericGetInfo::ZGenericGetInfo(LStream* stream) : ZDialogBox(stream) { ++sOpenWindows; }

ZGenericGetInfo::~ZGenericGetInfo() {
  // The last window to go resets the stagger count for the next one opened. The open count is also
  // held at zero, so it cannot stay negative.
  if (--sOpenWindows <= 0) {
    sOpenWindows = 0;
    sStaggerCount = 0;
  }
}

void ZGenericGetInfo::LoadItem(const FSSpec&) {}

Boolean ZGenericGetInfo::AttemptQuitSelf(SInt32) { return true; }

const HFSUniStr255& ZGenericGetInfo::GetItemName() const { return fItemName; }

Boolean ZGenericGetInfo::SaveChanges() { return true; }

void ZGenericGetInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = FSSpec{}; }

void ZGenericGetInfo::FinishCreateSelf() { ZDialogBox::FinishCreateSelf(); }

Boolean ZGenericGetInfo::ObeyCommand(CommandT command, void* ioParam) {
  return ZDialogBox::ObeyCommand(command, ioParam);
}

void ZGenericGetInfo::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                        UInt16& outMark, StringPtr outName) {
  ZDialogBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void ZGenericGetInfo::AttemptClose() { ZDialogBox::AttemptClose(); }

void ZGenericGetInfo::ListenToMessage(MessageT message, void* ioParam) {
  ZDialogBox::ListenToMessage(message, ioParam);
}

Boolean ZGenericGetInfo::ConfirmSave() { return true; }

void ZGenericGetInfo::SetIcon(IconRef) {}
void ZGenericGetInfo::SetName(const FSSpec&) {}
void ZGenericGetInfo::SetName(const HFSUniStr255&) {}
void ZGenericGetInfo::GetNameField(HFSUniStr255& nameOut) const { nameOut.length = 0; }
void ZGenericGetInfo::SetKind(ConstStringPtr) {}
void ZGenericGetInfo::SetSize(UInt64) {}
void ZGenericGetInfo::SetSecondSize(UInt64) {}
void ZGenericGetInfo::SetSizeText(ConstStringPtr) {}
void ZGenericGetInfo::SetCreationDate(UInt32) {}
void ZGenericGetInfo::SetModificationDate(UInt32) {}
void ZGenericGetInfo::SetCustomIcon(Boolean) {}
Boolean ZGenericGetInfo::GetCustomIcon() const { return false; }
void ZGenericGetInfo::SetNameLocked(Boolean) {}
Boolean ZGenericGetInfo::GetNameLocked() const { return false; }

void ZGenericGetInfo::BroadcastItemSaved(const FSSpec& spec) {
  // Listeners get a pointer to this local copy. It is gone once the broadcast returns, so a
  // listener must copy what it wants to keep.
  FSSpec copy = spec;
  BroadcastMessage(msg_InfoChanged, &copy);
}

void ZGenericGetInfo::BroadcastVolumeSaved(FSVolumeRefNum vRefNum) {
  // Here the pointer leads to a volume number, not an FSSpec, so a listener must check the message
  // before it casts.
  FSVolumeRefNum copy = vRefNum;
  BroadcastMessage(msg_InfoVolumeSaved, &copy);
}

void ZGenericGetInfo::Stagger() {}
void ZGenericGetInfo::SetPaneText(PaneIDT, ConstStringPtr) {}
void ZGenericGetInfo::SetSizePane(LPane*, UInt64) {}
void ZGenericGetInfo::SetDatePane(LPane*, UInt32) {}
Boolean ZGenericGetInfo::ValidateAndSave() { return SaveChanges(); }

// The old state is read before listening stops. With nested guards the inner one reads false and
// restores nothing, so the window stays deaf until the outer one ends. The window must outlive the
// guard.
ZGenericGetInfo::StLoadingInfo::StLoadingInfo(ZGenericGetInfo* window)
    : fWindow(window), fWasListening(window->IsListening()) {
  fWindow->StopListening();
}

ZGenericGetInfo::StLoadingInfo::~StLoadingInfo() {
  if (fWasListening) fWindow->StartListening();
}
