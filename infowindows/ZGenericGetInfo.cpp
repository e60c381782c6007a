/*
 * The common part of the information windows: it finds the panes, puts values into them, and keeps
 * track of unsaved edits. Edits arrive as messages in ListenToMessage, which sets fChanged;
 * saving, closing and quitting look at or clear that mark and go through the virtual SaveChanges.
 * A close the user refuses travels as a ZRefusedClose exception, caught in ObeyCommand and
 * HandleClick. FinishCreateSelf must run before the setters, which do nothing for a pane the
 * layout lacks.
 */
#include "infowindows/ZGenericGetInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "foundation/NumberFormatting.h"
#include "platform/text/CFString.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/core/MLTE.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZNewIconRefPane.h"

// Shared by all information windows: how many are counted as open, and the place of the next one
// in the stagger pattern. Both go back to 0 when the last counted window is destroyed.
SInt16 ZGenericGetInfo::sOpenWindows = 0;
SInt16 ZGenericGetInfo::sStaggerCount = 0;

namespace {

constexpr SInt16 kStaggerRight = 24;
constexpr SInt16 kStaggerDown = 32;
constexpr SInt16 kStaggerSteps = 16;
// Fixed keeps the whole part in the upper 16 bits, so 10 points is 10 shifted left by 16, or
// 655360.
constexpr Fixed kNameTextSize = Fixed(10) << 16;

// Cuts the added text at the 255 a length byte can hold: a target of 250 takes 5 of 10 more
// characters.
void AppendPascal(Str255 target, ConstStringPtr text) {
  const UInt8 room = UInt8(255 - target[0]);
  const UInt8 n = std::min(room, text[0]);
  std::memcpy(target + 1 + target[0], text + 1, n);
  target[0] = UInt8(target[0] + n);
}

// A kept name from UTF-16 units, cut at 255.
void ToUniName(const std::u16string& text, HFSUniStr255& out) {
  out.length = UInt16(std::min<size_t>(text.size(), 255));
  std::copy_n(text.begin(), out.length, out.unicode);
}

}  // namespace

ZRefusedClose::~ZRefusedClose() = default;

const char* ZRefusedClose::what() const { return "Get Info refused close"; }

ZGenericGetInfo::ZGenericGetInfo(LStream* stream) : ZDialogBox(stream) {}

ZGenericGetInfo::~ZGenericGetInfo() {
  // Stagger sets fCounted, so a window destroyed before getting that far doesn't take away a count
  // it never added.
  if (!fCounted) return;
  if (--sOpenWindows <= 0) {
    sOpenWindows = 0;
    sStaggerCount = 0;
  }
}

void ZGenericGetInfo::LoadItem(const FSSpec&) {}

// An option other than ask, yes or save lets the quit go on and drops the edits. Clearing fChanged
// on success keeps a close that follows from asking again.
Boolean ZGenericGetInfo::AttemptQuitSelf(SInt32 saveOption) {
  if (!fChanged) return true;
  Boolean allowed = true;
  if (saveOption == FourCC("ask ")) {
    allowed = ConfirmSave();
  } else if (saveOption == FourCC("yes ") || saveOption == FourCC("save")) {
    allowed = ValidateAndSave();
  }
  if (allowed) fChanged = false;
  return allowed;
}

const HFSUniStr255& ZGenericGetInfo::GetItemName() const { return fItemName; }

// True means saved, so a window that doesn't override this simply loses its changed mark.
Boolean ZGenericGetInfo::SaveChanges() { return true; }

void ZGenericGetInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = FSSpec{}; }

void ZGenericGetInfo::FinishCreateSelf() {
  ZDialogBox::FinishCreateSelf();
  fIconPane = dynamic_cast<ZNewIconRefPane*>(FindPaneByID(kInfoIconPaneID));
  LPane* name = FindPaneByID(kInfoNamePaneID);
  // A layout may use either class for the name; the cast that doesn't fit leaves null, and the
  // name code tests for the text pane first.
  fNamePane = dynamic_cast<ZMLTEPane*>(name);
  fNameField = dynamic_cast<ZEditField*>(name);
  fKindPane = FindPaneByID(kInfoKindPaneID);
  fSizePane = FindPaneByID(kInfoSizePaneID);
  fSecondSizePane = FindPaneByID(kInfoSecondSizePaneID);
  fCreatedPane = FindPaneByID(kInfoCreatedPaneID);
  fModifiedPane = FindPaneByID(kInfoModifiedPaneID);
  fCustomIconBox = dynamic_cast<LControl*>(FindPaneByID(kInfoCustomIconBoxID));
  fNameLockedBox = dynamic_cast<LControl*>(FindPaneByID(kInfoNameLockedBoxID));
  // The size panes' layout texts follow every size set into them.
  fSizeSuffix[0] = 0;
  fSecondSizeSuffix[0] = 0;
  // Read before any size is set, while the panes still hold just their layout text.
  if (fSizePane) fSizePane->GetDescriptor(fSizeSuffix);
  if (fSecondSizePane) fSecondSizePane->GetDescriptor(fSecondSizeSuffix);

  if (fCustomIconBox) fCustomIconBox->AddListener(this);
  if (fNameLockedBox) fNameLockedBox->AddListener(this);
  if (fNamePane) {
    // The name has to send this very message, as it is the one ListenToMessage takes for an edit.
    fNamePane->SetValueMessage(msg_InfoChanged);
    fNamePane->AddListener(this);
    TXNTypeAttributes size{};
    size.tag = kTXNQDFontSizeAttribute;
    size.size = kTXNFontSizeAttributeSize;
    size.data.dataValue = UInt32(kNameTextSize);
    // The start and end offsets cover the whole text, not just a selection.
    TXNSetTypeAttributes(fNamePane->GetTextObject(), 1, &size, kTXNStartOffset, kTXNEndOffset);
    SwitchTarget(fNamePane);
  } else if (fNameField) {
    fNameField->SetValueMessage(msg_InfoChanged);
    fNameField->AddListener(this);
    SwitchTarget(fNameField);
  }
  fItemName.length = 0;
  Stagger();
}

// Even places step down the left side and odd ones do the same half a main screen further right.
// Place 2 moves by 24 and 32; place 5 has k = 2 and moves by 48 plus half the screen width, and 64
// down. After 32 windows k is 0 again and the pattern repeats.
void ZGenericGetInfo::Stagger() {
  const SInt16 n = sStaggerCount;
  const SInt16 k = SInt16((n / 2) % kStaggerSteps);
  // Past the 16-bit range the pattern starts over rather than going negative.
  sStaggerCount = n == 32767 ? 0 : SInt16(n + 1);
  if (sOpenWindows < 32767) ++sOpenWindows;
  fCounted = true;

  SInt32 dh = SInt32(kStaggerRight) * k;
  const SInt32 dv = SInt32(kStaggerDown) * k;
  if (n & 1) {
    GDHandle main = GetMainDevice();
    if (main != nullptr && *main != nullptr) dh += ((*main)->gdRect.right - (*main)->gdRect.left) / 2;
  }
  if (dh == 0 && dv == 0) return;
  Rect bounds;
  GetGlobalBounds(bounds);
  // Opposite edges move by the same amount, so the window keeps its size.
  bounds.left = SInt16(bounds.left + dh);
  bounds.right = SInt16(bounds.right + dh);
  bounds.top = SInt16(bounds.top + dv);
  bounds.bottom = SInt16(bounds.bottom + dv);
  DoSetBounds(bounds);
}

Boolean ZGenericGetInfo::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_InfoSave) {
    // A failed save leaves fChanged set, so Save stays enabled and closing still asks.
    if (SaveChanges()) fChanged = false;
    return true;
  }
  if (command == cmd_Close) {
    // A refused close ends here: the window stays open and changed.
    try {
      AttemptClose();
    } catch (const ZRefusedClose&) {
    }
    return true;
  }
  return ZDialogBox::ObeyCommand(command, ioParam);
}

void ZGenericGetInfo::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                        UInt16& outMark, StringPtr outName) {
  if (command == cmd_InfoSave) {
    outEnabled = fChanged;
    return;
  }
  ZDialogBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// Throws because a plain return couldn't tell the caller that the window is staying open. Choosing
// not to save counts as consent, and the base class then closes.
void ZGenericGetInfo::AttemptClose() {
  if (fChanged && !ConfirmSave()) throw ZRefusedClose();
  ZDialogBox::AttemptClose();
}

void ZGenericGetInfo::HandleClick(const EventRecord& event, WindowPartCode part) {
  // A close refused while a click is being handled stops here, so the exception doesn't reach the
  // event code above.
  try {
    ZDialogBox::HandleClick(event, part);
  } catch (const ZRefusedClose&) {
  }
}

void ZGenericGetInfo::ListenToMessage(MessageT message, void* ioParam) {
  // While a StLoadingInfo has listening off, messages don't get here, so loading doesn't count as
  // an edit.
  if (message == msg_InfoChanged) fChanged = true;
  ZDialogBox::ListenToMessage(message, ioParam);
}

// True means the caller may go on. Button 1 gives the result of the save, so a failed save also
// holds the window open; button 2 cancels; any other result goes on without saving.
Boolean ZGenericGetInfo::ConfirmSave() {
  InitCursor();
  switch (ShowUnicodeParamAlert(kInfoStringsID, kInfoStrSaveQuestion, &fItemName, nullptr, nullptr, nullptr,
                                kAlertLayoutThreeButtons, kAlertIconNote)) {
    case 1:
      return ValidateAndSave();
    case 2:
      return false;
    default:
      return true;
  }
}

// The field being edited is checked before anything is written. If it refuses, the window is
// brought forward so the user can see which one.
Boolean ZGenericGetInfo::ValidateAndSave() {
  if (!ValidateCurrentTarget()) {
    Select();
    return false;
  }
  return SaveChanges();
}

// Setters --------------------------------------------------------------------

void ZGenericGetInfo::SetIcon(IconRef icon) {
  if (fIconPane) fIconPane->SetIconRef(icon);
}

void ZGenericGetInfo::SetName(const FSSpec& spec) {
  CFStringRef text = CFStringCreateWithPascalString(nullptr, spec.name, kCFStringEncodingMacRoman);
  HFSUniStr255 name{};
  // If no string can be made, the name stays empty and is still passed on.
  if (text != nullptr) {
    const CFIndex length = std::min<CFIndex>(CFStringGetLength(text), 255);
    CFStringGetCharacters(text, CFRange{0, length}, name.unicode);
    name.length = UInt16(length);
    CFRelease(text);
  }
  SetName(name);
}

// The kept name is set even without a name pane, because ConfirmSave shows it in its question. It
// is cut at 255 units, the size of the array.
void ZGenericGetInfo::SetName(const HFSUniStr255& name) {
  fItemName.length = std::min<UInt16>(name.length, 255);
  std::copy_n(name.unicode, fItemName.length, fItemName.unicode);
  const std::u16string text(reinterpret_cast<const char16_t*>(fItemName.unicode), fItemName.length);
  if (fNamePane) {
    fNamePane->SetText(text);
  } else if (fNameField) {
    CFStringRef cf = CFStringCreateWithCharacters(nullptr, fItemName.unicode, fItemName.length);
    Str255 roman{};
    if (cf != nullptr) {
      CFStringGetPascalString(cf, roman, sizeof(roman), kCFStringEncodingMacRoman);
      CFRelease(cf);
    }
    fNameField->SetDescriptor(roman);
  }
}

void ZGenericGetInfo::GetNameField(HFSUniStr255& nameOut) const {
  // Covers a layout without a name pane and a failed conversion: both give an empty name.
  nameOut.length = 0;
  if (fNamePane) {
    ToUniName(fNamePane->GetText(), nameOut);
  } else if (fNameField) {
    Str255 roman;
    fNameField->GetDescriptor(roman);
    CFStringRef cf = CFStringCreateWithPascalString(nullptr, roman, kCFStringEncodingMacRoman);
    if (cf == nullptr) return;
    const CFIndex length = std::min<CFIndex>(CFStringGetLength(cf), 255);
    CFStringGetCharacters(cf, CFRange{0, length}, nameOut.unicode);
    nameOut.length = UInt16(length);
    CFRelease(cf);
  }
}

void ZGenericGetInfo::SetKind(ConstStringPtr kind) {
  if (fKindPane) fKindPane->SetDescriptor(kind);
}

void ZGenericGetInfo::SetSize(UInt64 bytes) { SetSizePane(fSizePane, fSizeSuffix, bytes); }

void ZGenericGetInfo::SetSecondSize(UInt64 bytes) { SetSizePane(fSecondSizePane, fSecondSizeSuffix, bytes); }

// Replaces the whole text; unlike SetSize, it adds no layout suffix.
void ZGenericGetInfo::SetSizeText(ConstStringPtr text) {
  if (fSizePane) fSizePane->SetDescriptor(text);
}

void ZGenericGetInfo::SetSizePane(LPane* pane, ConstStringPtr suffix, UInt64 bytes) {
  if (!pane) return;
  Str255 text{};
  FormatByteSize(bytes, text);
  AppendPascal(text, suffix);
  pane->SetDescriptor(text);
}

void ZGenericGetInfo::SetCreationDate(UInt32 seconds) { SetDatePane(fCreatedPane, seconds); }

void ZGenericGetInfo::SetModificationDate(UInt32 seconds) { SetDatePane(fModifiedPane, seconds); }

void ZGenericGetInfo::SetDatePane(LPane* pane, UInt32 seconds) {
  if (!pane) return;
  Str255 text{};
  Str255 time{};
  DateString(seconds, abbrevDate, text, nullptr);
  TimeString(seconds, true, time, nullptr);
  // A length-prefixed string of one character, the space between date and time.
  AppendPascal(text, reinterpret_cast<ConstStringPtr>("\x01 "));
  AppendPascal(text, time);
  pane->SetDescriptor(text);
}

void ZGenericGetInfo::SetCustomIcon(Boolean on) {
  if (fCustomIconBox) fCustomIconBox->SetValue(on ? 1 : 0);
}

// A box missing from the layout reads as off.
Boolean ZGenericGetInfo::GetCustomIcon() const { return fCustomIconBox && fCustomIconBox->GetValue() != 0; }

void ZGenericGetInfo::SetNameLocked(Boolean on) {
  if (fNameLockedBox) fNameLockedBox->SetValue(on ? 1 : 0);
}

Boolean ZGenericGetInfo::GetNameLocked() const { return fNameLockedBox && fNameLockedBox->GetValue() != 0; }

void ZGenericGetInfo::SetPaneText(PaneIDT paneID, ConstStringPtr text) {
  if (LPane* pane = FindPaneByID(paneID)) pane->SetDescriptor(text);
}

void ZGenericGetInfo::BroadcastItemSaved(const FSSpec& spec) {
  // The message parameter is a plain void pointer, so listeners get a local copy. It is gone once
  // the broadcast returns, and a listener that needs it longer must copy it.
  FSSpec copy = spec;
  BroadcastMessage(msg_InfoChanged, &copy);
}

void ZGenericGetInfo::BroadcastVolumeSaved(FSVolumeRefNum vRefNum) {
  FSVolumeRefNum copy = vRefNum;
  // Here the parameter points to a volume reference number, not an FSSpec; listeners have to go by
  // the message to know which.
  BroadcastMessage(msg_InfoVolumeSaved, &copy);
}

// Remembers whether the window was listening, so scopes can nest: an inner one finds listening
// already off and leaves it off for the outer one to restore.
ZGenericGetInfo::StLoadingInfo::StLoadingInfo(ZGenericGetInfo* window)
    : fWindow(window), fWasListening(window->IsListening()) {
  fWindow->StopListening();
}

ZGenericGetInfo::StLoadingInfo::~StLoadingInfo() {
  if (fWasListening) fWindow->StartListening();
}
