/*
 * Turns the panes of the Find dialog into a QXSearchSpec and back, and builds, runs, repeats and
 * stops searches from it. Pane changes arrive in ListenToMessage, which brings linked panes into
 * step and then has UpdateFind judge the Find button from a freshly read spec. Command 900 hides
 * the dialog and goes through DoSearch to Run; FindAgain enters Run directly with the search kept
 * in fSearch. fStored holds the pane state that command 901 puts back. Code that sets panes itself
 * does so mostly under a Quiet guard, and must then refresh groups and notes by hand.
 */
#include "blockeditor/search/QXSearchDialogBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "blockeditor/base/HexText.h"
#include "blockeditor/base/QXProgressWindow.h"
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
#include "platform/ui/core/Menus.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/ScriptManager.h"
#include "platform/text/TextEncodingConverter.h"

namespace {

// Bits of fSeparators, one for each code popup. A set bit means that AddUsedCode has already put a
// dividing line into that popup.
enum : UInt8 { kTypeSeparator = 0x80, kCreatorSeparator = 0x40 };

// The groups ShowGroups switches between. The constructor insists that each one exists and is a
// view, so a new group has to be in the layout as well as in this list.
constexpr PaneIDT kGroups[] = {4301, 4302, 4303, 4304, 4305, 4306, 4307, 4308, 4309, 4312};

// The popup's item number, counted from 1, picks the group: kind 3 reads kByKind[2] and gives
// 4304. Numbers outside 1 to 8 fall back to 4303.
PaneIDT CriteriaGroupOf(SInt32 kind) {
  constexpr PaneIDT kByKind[] = {4303, 4309, 4304, 4306, 4305, 4307, 4308, 4312};
  return kind >= 1 && kind <= 8 ? kByKind[kind - 1] : 4303;
}

PaneIDT ScopeGroupOf(SInt32 kind) {
  return kind == kQXFindBytes || kind == kQXFindPreset ? kQXGroupBlockScope : kQXGroupCatalogScope;
}

// The field a kind's typing goes to (0: none).
PaneIDT MainFieldOf(SInt32 kind) {
  switch (kind) {
    case kQXFindBytes: return kQXPaneText;
    case kQXFindName: return kQXPaneName;
    case kQXFindTypeCreator: return kQXPaneType;
    case kQXFindFileID: return kQXPaneFileID;
    case kQXFindFolderID: return kQXPaneFolderID;
    default: return 0;
  }
}

// Name mode popup items 1-4: begins with, contains, ends with, is.
constexpr UInt8 kModeOfItem[] = {kQXNameBegins, kQXNameContains, kQXNameEnds, kQXNameIs};

// A text of any length but four gives 0. Four zero bytes would give 0 too, so ReadSpec records
// separately, in extraFlags, whether the code was complete.
OSType CodeOf(ConstStr255Param text) {
  if (text[0] != 4) return 0;
  return OSType(text[1]) << 24 | OSType(text[2]) << 16 | OSType(text[3]) << 8 | OSType(text[4]);
}

// The reverse of CodeOf, high byte first. The result has length 4 even for code 0, which is why
// WriteSpec empties it again for an incomplete code.
void CodeText(OSType code, Str255 out) {
  out[0] = 4;
  for (int i = 0; i < 4; ++i) out[1 + i] = UInt8(code >> (24 - 8 * i));
}

// A decimal ID of up to 32 bits; 0 for anything else.
UInt32 IDOf(ConstStr255Param text) {
  UInt64 value = 0;
  for (UInt8 i = 1; i <= text[0]; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + UInt64(text[i] - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
    // 4294967295 passes, while 4294967296 gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return UInt32(value);
}

void IDText(UInt32 id, Str255 out) {
  out[0] = 0;
  // ID 0 becomes an empty field, which IDOf reads back as 0.
  if (id == 0) return;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", unsigned(id));
  out[0] = UInt8(n);
  std::memcpy(out + 1, digits, size_t(n));
}

// Panes set by the dialog itself are not the user's changes.
class Quiet {
 public:
  // Remembers whether the listener was listening, so guards can nest: an inner one finds it
  // already off and leaves it off for the outer one to restore.
  explicit Quiet(LListener* listener) : fListener(listener), fWas(listener->IsListening()) {
    listener->StopListening();
  }
  ~Quiet() {
    if (fWas) fListener->StartListening();
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  LListener* fListener;
  bool fWas;
};

void SetVisible(LPane* pane, bool visible) {
  if (visible)
    pane->Show();
  else
    pane->Hide();
}

void SetEnabled(LPane* pane, bool enabled) {
  if (enabled)
    pane->Enable();
  else
    pane->Disable();
}

}  // namespace

OSType QXCodeOfItemText(ConstStr255Param text) {
  const UInt8 length = text[0];
  UInt8 from = 1;
  // Only the first opening parenthesis counts, and only if a closing one follows. In "Text (TTXT)"
  // it stands at 6, so the code is read from 7; without such a pair it is read from the first
  // character.
  for (UInt8 i = 1; i <= length; ++i) {
    if (text[i] != '(') continue;
    for (UInt8 j = UInt8(i + 1); j <= length; ++j)
      if (text[j] == ')') {
        from = UInt8(i + 1);
        break;
      }
    break;
  }
  OSType code = 0;
  for (int k = 0; k < 4; ++k) {
    const int at = from + k;
    // Texts that end early are padded with spaces, so "abc" gives 'abc '.
    code = code << 8 | (at <= length ? text[at] : UInt8(' '));
  }
  return code;
}

QXSearchDialogBox::QXSearchDialogBox(LCommander* super, QXSearchable* searchable)
    : LCommander(super), fSearchable(searchable) {
  fWindow = LWindow::CreateWindow(kQXSearchDialogLayout, this);
  if (fWindow == nullptr) ThrowOSErr(kErrNilPointer);
  fProgressWindow = std::make_unique<QXProgressWindow>(kQXProgressLayout, this, this);
  fProgress = fProgressWindow->GetWindow();
  fBar = fProgressWindow->GetBar();
  // Both come hidden until asked for.
  fWindow->Hide();
  // The layout is checked up front: a missing pane throws here, when the dialog is built, and not
  // later in the middle of a search or a pane change.
  for (PaneIDT group : kGroups)
    if (dynamic_cast<LView*>(Pane(group)) == nullptr) ThrowOSErr(kErrNilPointer);
  Listen(fWindow);
  for (PaneIDT id : {kQXPaneText, kQXPaneHex, kQXPaneOffset, kQXPanePresetName, kQXPaneDirection, kQXPaneUnit,
                     kQXPaneIgnoreCase, kQXPaneFind, kQXPaneName, kQXPaneFileID, kQXPaneFolderID,
                     kQXPaneSnapshotDirection, kQXPaneNameIgnoreCase, kQXPaneScope})
    Pane(id);
  // The flag boxes have consecutive pane IDs, and ReadSpec and WriteSpec derive each box's bit
  // from its place in that run.
  for (SInt16 box = 0; box < kQXFinderFlagBoxes; ++box) Pane(PaneIDT(kQXPaneFirstFlag + box));
  if (auto* hex = dynamic_cast<LEditField*>(Pane(kQXPaneHex))) hex->SetKeyFilter(&HexIntegerKeyFilter);
  FillCodePopup(kQXPaneTypePopup, kQXTypeList, kQXPaneType);
  FillCodePopup(kQXPaneCreatorPopup, kQXCreatorList, kQXPaneCreator);
  ShowGroups();
  UpdateFind();
  // Gives fStored the state of the untouched dialog, so that command 901 has something to restore
  // before a first search has been made.
  ReadSpec(fStored);
}

QXSearchDialogBox::~QXSearchDialogBox() {
  // fWindow is a plain pointer and is deleted by hand; the progress window is held by a smart
  // pointer, and fProgress and fBar merely point at what it handed out.
  delete fWindow;
}

// Never answers null: an ID the window does not have throws. Callers use the result unchecked, but
// a cast to a more specific class can still give null.
LPane* QXSearchDialogBox::Pane(PaneIDT id) const {
  LPane* pane = fWindow->FindPaneByID(id);
  if (pane == nullptr) ThrowOSErr(kErrNilPointer);
  return pane;
}

SInt32 QXSearchDialogBox::ValueOf(PaneIDT id) const { return Pane(id)->GetValue(); }
void QXSearchDialogBox::SetValueOf(PaneIDT id, SInt32 value) { Pane(id)->SetValue(value); }

// Asked anew each time, because the answer follows the searchable's current I/O. Null means there
// is no searchable, or its I/O is of another kind.
QXAbstractIO* QXSearchDialogBox::SearchIO() const {
  return fSearchable ? dynamic_cast<QXAbstractIO*>(fSearchable->GetSearchIO()) : nullptr;
}

bool QXSearchDialogBox::IsHFSVolume() const {
  auto* io = fSearchable ? dynamic_cast<QXLogicalDiskIO*>(fSearchable->GetSearchIO()) : nullptr;
  return io != nullptr && io->IsHFS();
}

// Every control and field of the dialog reports its changes here.
void QXSearchDialogBox::Listen(LView* view) {
  for (LPane* pane : view->GetSubPanes()) {
    // A pane can be both a broadcaster and a view, so the two tests are independent: such a pane
    // gets the listener and its subpanes are visited too.
    if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane)) broadcaster->AddListener(this);
    if (auto* sub = dynamic_cast<LView*>(pane)) Listen(sub);
  }
}

void QXSearchDialogBox::FillCodePopup(PaneIDT id, SInt16 listID, PaneIDT field) {
  auto* popup = dynamic_cast<LPopupButton*>(Pane(id));
  if (popup == nullptr) ThrowOSErr(kErrNilPointer);
  MenuRef menu = popup->GetMacMenuH();
  SInt32 chosen = 1;
  for (SInt16 index = 1; index < 256; ++index) {
    Str255 item;
    // Emptied before the call, so that the end of the list and a list that cannot be read both
    // stop the loop.
    item[0] = 0;
    GetIndString(item, listID, index);
    if (item[0] == 0) break;
    if (item[1] == '*') {
      // A leading asterisk marks the item chosen at the start and is not shown. For "*abcd", of
      // length 5, four bytes move down and the length becomes 4.
      std::memmove(item + 1, item + 2, item[0] - 1u);
      --item[0];
      // The item is not appended yet, so its number will be one more than the present count.
      chosen = CountMenuItems(menu) + 1;
    }
    AppendMenuItemText(menu, item);
  }
  popup->SetMenuMinMax();
  popup->SetValue(chosen);
  Str255 code;
  // Item 1 stands for '****' whatever its text says, and it stays chosen if no list entry had an
  // asterisk. For other items the code comes out of the menu text.
  CodeText(chosen == 1 ? '****' : [&] {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(chosen), text);
    return QXCodeOfItemText(text);
  }(), code);
  Pane(field)->SetDescriptor(code);
}

void QXSearchDialogBox::AddUsedCode(PaneIDT id, OSType code, UInt8 separatorFlag) {
  // '****' belongs to item 1 and is never added as a used code.
  if (code == '****') return;
  auto* popup = dynamic_cast<LPopupButton*>(Pane(id));
  if (popup == nullptr) return;
  MenuRef menu = popup->GetMacMenuH();
  const SInt32 count = CountMenuItems(menu);
  SInt32 found = 0;
  // Items 1 and 2 are not compared, and dividing lines are skipped because their text would
  // otherwise be read as a code. If several items hold the code, the last one wins.
  for (SInt32 item = 3; item <= count; ++item) {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(item), text);
    if (text[0] != 0 && !(text[0] == 1 && text[1] == '-') && QXCodeOfItemText(text) == code) found = item;
  }
  if (found == 0) {
    // The line goes in just before the first code added by use, once per popup; later codes follow
    // below it.
    if ((fSeparators & separatorFlag) == 0) {
      ::AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x01-"));
      fSeparators = UInt8(fSeparators | separatorFlag);
    }
    Str255 text;
    CodeText(code, text);
    AppendMenuItemText(menu, text);
    // The popup's range is renewed before SetValue, as the new item's number lies past the old
    // count.
    popup->SetMenuMinMax();
    found = CountMenuItems(menu);
  }
  popup->SetValue(found);
}

// A four-character code typed into the field selects its popup item.
void QXSearchDialogBox::SelectCodeItem(PaneIDT id, PaneIDT field) {
  Str255 typed;
  Pane(field)->GetDescriptor(typed);
  auto* popup = dynamic_cast<LPopupButton*>(Pane(id));
  if (typed[0] != 4 || popup == nullptr) return;
  const OSType code = CodeOf(typed);
  MenuRef menu = popup->GetMacMenuH();
  const SInt32 count = CountMenuItems(menu);
  // '****' goes straight to item 1 and the loop below does not run. For other codes 0 means not
  // found, and the popup then keeps its value.
  SInt32 found = code == '****' ? 1 : 0;
  for (SInt32 item = 2; item <= count && code != '****'; ++item) {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(item), text);
    if (!(text[0] == 1 && text[1] == '-') && QXCodeOfItemText(text) == code) found = item;
  }
  if (found != 0 && found != popup->GetValue()) {
    // Without the guard the popup's own message would come back and write its code into the field
    // being typed in.
    Quiet quiet(this);
    popup->SetValue(found);
  }
}

// Reads the panes without changing them, so it can be called at any time. Fields of kinds that are
// not chosen are filled too, which lets fStored restore the whole dialog.
void QXSearchDialogBox::ReadSpec(QXSearchSpec& spec) {
  spec.kind = ValueOf(kQXPaneKind);
  spec.scope = ValueOf(kQXPaneScope);
  Pane(kQXPaneText)->GetDescriptor(spec.text);
  Pane(kQXPaneHex)->GetDescriptor(spec.hexText);
  if (spec.text[0] == 0 && spec.hexText[0] != 0) {
    // Typed as hex only: the bytes it spells.
    std::memcpy(spec.text, spec.hexText, size_t(spec.hexText[0]) + 1);
    HexTextToBytesInPlace(spec.text);
  }
  UInt8 flags = 0;
  // Only this box is read for both byte and name searches; ListenToMessage and WriteSpec keep the
  // name group's box equal to it.
  if (ValueOf(kQXPaneIgnoreCase)) flags |= kQXSpecIgnoreCase;
  if (ValueOf(kQXPaneUnicode)) flags |= kQXSpecUnicode;
  if (ValueOf(kQXPaneAtOffset)) flags |= kQXSpecAtOffset;
  if (ValueOf(kQXPaneUnit) == 1) flags |= kQXSpecAllocationBlocks;
  const SInt32 direction = ValueOf(kQXPaneDirection);
  // The four direction items code two bits: 1 is forwards, 2 forwards from the current place, 3
  // backwards from the current place, 4 backwards without it. WriteSpec does the reverse.
  if (direction == 1 || direction == 2) flags |= kQXSpecForwards;
  if (direction == 2 || direction == 3) flags |= kQXSpecFromCurrent;
  spec.flags = flags;
  // Stays 0 when Unicode is not asked for or the text cannot be converted.
  spec.unicodeLength = 0;
  if (flags & kQXSpecUnicode) {
    HFSUniStr255 unicode{};
    if (PascalToUnicodeName(spec.text, &unicode, nullptr, smSystemScript, 255) == noErr) {
      spec.unicodeLength = unicode.length;
      std::memcpy(spec.unicode, unicode.unicode, sizeof spec.unicode);
    }
  }
  Str255 number;
  Pane(kQXPaneOffset)->GetDescriptor(number);
  SInt32 offset = 0;
  if (number[0]) StringToNum(number, &offset);
  // An empty field gives 0, and so does a negative number, which would otherwise turn into a huge
  // unsigned offset.
  spec.offset = offset < 0 ? 0 : UInt32(offset);

  Str255 name;
  Pane(kQXPaneName)->GetDescriptor(name);
  HFSUniStr255 unicodeName{};
  if (name[0] == 0 || PascalToUnicodeName(name, &unicodeName, nullptr, smSystemScript, 255) != noErr)
    unicodeName.length = 0;
  spec.nameLength = unicodeName.length;
  std::memcpy(spec.name, unicodeName.unicode, sizeof spec.name);
  spec.nameKind = SInt16(ValueOf(kQXPaneNameKind));
  const SInt32 mode = ValueOf(kQXPaneNameMode);
  // Popup order differs from the mode values, hence the table: item 3 gives kQXNameEnds. A value
  // outside 1 to 4 counts as "begins with".
  spec.nameMode = mode >= 1 && mode <= 4 ? kModeOfItem[mode - 1] : UInt8(kQXNameBegins);

  // Cleared before the boxes are read, because bits are only added from here on; extraFlags also
  // takes the two completeness bits further down.
  spec.finderFlags1 = spec.finderFlags2 = spec.extraFlags = 0;
  for (SInt16 box = 0; box < kQXFinderFlagBoxes; ++box) {
    if (!ValueOf(PaneIDT(kQXPaneFirstFlag + box))) continue;
    // Eight boxes fill a byte from the high bit down: box 10 gives 0x80 >> 2, which is 0x20, in
    // finderFlags2.
    const UInt8 bit = UInt8(0x80 >> (box % 8));
    if (box < 8)
      spec.finderFlags1 |= bit;
    else if (box < 16)
      spec.finderFlags2 |= bit;
    else
      spec.extraFlags |= bit;
  }
  Str255 code;
  Pane(kQXPaneType)->GetDescriptor(code);
  spec.type = CodeOf(code);
  if (code[0] == 4) spec.extraFlags |= kQXTypeComplete;
  Pane(kQXPaneCreator)->GetDescriptor(code);
  spec.creator = CodeOf(code);
  if (code[0] == 4) spec.extraFlags |= kQXCreatorComplete;
  spec.typeMenuItem = ValueOf(kQXPaneTypePopup);
  spec.creatorMenuItem = ValueOf(kQXPaneCreatorPopup);
  Str255 id;
  Pane(kQXPaneFileID)->GetDescriptor(id);
  spec.fileID = IDOf(id);
  Pane(kQXPaneFolderID)->GetDescriptor(id);
  spec.folderID = IDOf(id);
  spec.useCatalog = UInt8(ValueOf(kQXPaneUseCatalog) ? 1 : 0);
  Str255 presetName;
  Pane(kQXPanePresetName)->GetDescriptor(presetName);
  // Must come last, since the test is given the spec as filled in above.
  spec.findEnabled = QXSpecCanFind(spec, SInt16(ValueOf(kQXPanePreset)), presetName, IsHFSVolume()) ? 1 : 0;
}

void QXSearchDialogBox::WriteSpec(const QXSearchSpec& spec) {
  {
  // The guard ends with this inner block. The messages it held back would have updated groups,
  // notes and the Find button, so the calls after the block do that.
  Quiet quiet(this);
  SetValueOf(kQXPaneKind, spec.kind);
  SetValueOf(kQXPaneScope, spec.scope);
  Pane(kQXPaneText)->SetDescriptor(spec.text);
  Pane(kQXPaneHex)->SetDescriptor(spec.hexText);
  SetValueOf(kQXPaneIgnoreCase, spec.IgnoresCase());
  SetValueOf(kQXPaneNameIgnoreCase, spec.IgnoresCase());
  SetValueOf(kQXPaneUnicode, (spec.flags & kQXSpecUnicode) != 0);
  SetValueOf(kQXPaneAtOffset, (spec.flags & kQXSpecAtOffset) != 0);
  SetValueOf(kQXPaneUnit, (spec.flags & kQXSpecAllocationBlocks) ? 1 : 2);
  const bool forwards = spec.IsForwards(), current = (spec.flags & kQXSpecFromCurrent) != 0;
  // Undoes the coding in ReadSpec: backwards from the current place, for instance, gives item 3.
  // Both direction popups get the same value.
  const SInt32 direction = forwards ? (current ? 2 : 1) : (current ? 3 : 4);
  SetValueOf(kQXPaneDirection, direction);
  SetValueOf(kQXPaneSnapshotDirection, direction);
  Str255 number;
  NumToString(SInt32(spec.offset), number);
  Pane(kQXPaneOffset)->SetDescriptor(number);

  HFSUniStr255 unicodeName{};
  // The length is held to what the name buffer can take before it is converted. A name that has no
  // Mac Roman form is shown as an empty field.
  unicodeName.length = spec.nameLength > 255 ? 255 : spec.nameLength;
  std::memcpy(unicodeName.unicode, spec.name, sizeof spec.name);
  Str255 name;
  name[0] = 0;
  if (unicodeName.length != 0 && UnicodeToPascalName(&unicodeName, name, kTextEncodingMacRoman, false, 0) != noErr)
    name[0] = 0;
  Pane(kQXPaneName)->SetDescriptor(name);
  SetValueOf(kQXPaneNameKind, spec.nameKind);
  // Searches the mode table backwards for the item; a mode that is not in it leaves the popup as
  // it was.
  for (SInt32 item = 1; item <= 4; ++item)
    if (kModeOfItem[item - 1] == spec.nameMode) SetValueOf(kQXPaneNameMode, item);

  for (SInt16 box = 0; box < kQXFinderFlagBoxes; ++box) {
    const UInt8 bit = UInt8(0x80 >> (box % 8));
    const UInt8 byte = box < 8 ? spec.finderFlags1 : box < 16 ? spec.finderFlags2 : spec.extraFlags;
    SetValueOf(PaneIDT(kQXPaneFirstFlag + box), (byte & bit) != 0);
  }
  Str255 code;
  SetValueOf(kQXPaneTypePopup, spec.typeMenuItem);
  SetValueOf(kQXPaneCreatorPopup, spec.creatorMenuItem);
  CodeText(spec.type, code);
  // An incomplete code was stored as 0. Emptying the text keeps four zero bytes from showing up as
  // if they had been typed.
  if (!(spec.extraFlags & kQXTypeComplete)) code[0] = 0;
  Pane(kQXPaneType)->SetDescriptor(code);
  CodeText(spec.creator, code);
  if (!(spec.extraFlags & kQXCreatorComplete)) code[0] = 0;
  Pane(kQXPaneCreator)->SetDescriptor(code);
  Str255 id;
  IDText(spec.fileID, id);
  Pane(kQXPaneFileID)->SetDescriptor(id);
  IDText(spec.folderID, id);
  Pane(kQXPaneFolderID)->SetDescriptor(id);
  SetValueOf(kQXPaneUseCatalog, spec.useCatalog);
  }
  ShowGroups();
  UpdateCatalogNotes();
  UpdateUnitNote();
  UpdateFind();
}

void QXSearchDialogBox::EnableMenuItem(PaneIDT id, SInt16 item, bool enable) {
  auto* popup = dynamic_cast<LPopupButton*>(Pane(id));
  if (popup == nullptr) return;
  if (enable)
    ::EnableMenuItem(popup->GetMacMenuH(), MenuItemIndex(item));
  else
    ::DisableMenuItem(popup->GetMacMenuH(), MenuItemIndex(item));
}

// Which kinds, scope and unit the window's I/O allows.
void QXSearchDialogBox::AdaptToIO() {
  // Keeps a nested call, should one come about while panes are being changed, from starting the
  // work over.
  if (fAdapting) return;
  fAdapting = true;
  QXAbstractIO* io = SearchIO();
  // With no I/O all three answers are false, so the volume kinds are disabled and the scope
  // becomes the whole device.
  const bool volume = io != nullptr && io->IsLogicalVolume();
  const bool fork = io != nullptr && io->IsFileLevel();
  const bool volumeLevel = io != nullptr && io->IsVolumeLevel();
  {
  Quiet quiet(this);
  for (SInt16 kind = kQXFindName; kind <= kQXFindFolderID; ++kind) EnableMenuItem(kQXPaneKind, kind, volume);
  EnableMenuItem(kQXPaneKind, kQXFindSnapshotFiles, !fork);
  EnableMenuItem(kQXPaneKind, kQXFindPreset, true);
  EnableMenuItem(kQXPaneScope, kQXScopeThisFile, fork);
  EnableMenuItem(kQXPaneScope, kQXScopeWholeDevice, !fork);
  SetValueOf(kQXPaneScope, fork ? kQXScopeThisFile : kQXScopeWholeDevice);
  // ShowDialog comes through here, so each opening starts with the byte search; this also leaves
  // no kind chosen that was just disabled for the new I/O.
  SetValueOf(kQXPaneKind, kQXFindBytes);
  EnableMenuItem(kQXPaneUnit, 1, volumeLevel);
  // Unit item 1 means allocation blocks and needs volume-level I/O; item 2 is chosen in its place.
  if (!volumeLevel) SetValueOf(kQXPaneUnit, 2);
  SetEnabled(Pane(kQXPaneUseCatalog), volume);
  if (!volume) SetValueOf(kQXPaneUseCatalog, 0);
  }
  ShowGroups();
  UpdateCatalogNotes();
  UpdateUnitNote();
  fAdapting = false;
}

// Snapshot files: the catalog where there is one and it is asked for.
void QXSearchDialogBox::UpdateCatalogNotes() {
  QXAbstractIO* io = SearchIO();
  const bool catalog = io != nullptr && io->IsLogicalVolume();
  // The box counts only on a logical volume. Of the catalog and blocks notes exactly one shows,
  // and the direction popup is enabled just for the search by blocks.
  const bool useCatalog = catalog && ValueOf(kQXPaneUseCatalog) != 0;
  SetVisible(Pane(kQXNoteNoCatalog), !catalog);
  SetVisible(Pane(kQXNoteCatalog), useCatalog);
  SetVisible(Pane(kQXNoteBlocks), !useCatalog);
  SetEnabled(Pane(kQXPaneSnapshotDirection), !useCatalog);
}

void QXSearchDialogBox::UpdateUnitNote() {
  // A preset uses the unit even when the offset box is off, so the unit popup follows this wider
  // test, while the offset field follows the box alone.
  const bool atOffset = ValueOf(kQXPaneAtOffset) != 0 || ValueOf(kQXPaneKind) == kQXFindPreset;
  SetEnabled(Pane(kQXPaneOffset), ValueOf(kQXPaneAtOffset) != 0);
  SetEnabled(Pane(kQXPaneUnit), atOffset);
  SetVisible(Pane(kQXNoteAllocationBlocks), atOffset && ValueOf(kQXPaneUnit) == 1 && IsHFSVolume());
}

void QXSearchDialogBox::ShowGroups() {
  const SInt32 kind = ValueOf(kQXPaneKind);
  const PaneIDT criteria = CriteriaGroupOf(kind), scope = ScopeGroupOf(kind);
  // At most two groups show at once, the kind's criteria and its scope. Hiding the others in the
  // same pass means the previous kind need not be known.
  for (PaneIDT group : kGroups) SetVisible(Pane(group), group == criteria || group == scope);
  SetVisible(Pane(kQXPanePresetNameGroup), ValueOf(kQXPanePreset) == kQXPresetVolumeName);
  fWindow->Refresh();
}

void QXSearchDialogBox::FocusKindField() {
  const PaneIDT field = MainFieldOf(ValueOf(kQXPaneKind));
  // A mark left from an earlier opening outlives the window's time off duty
  // (the target left it by deactivation, which keeps the mark): drop it
  // first, so that no control shows the keys a field has, and marking the
  // popup again really gives it the keys instead of the field last used.
  fWindow->SetKeyFocusControl(nullptr);
  if (field == 0) {
    // No field to type into: the kind popup keeps the keys.
    SwitchTarget(fWindow);
    fWindow->SetKeyFocusControl(dynamic_cast<LControlPane*>(Pane(kQXPaneKind)));
    return;
  }
  if (auto* commander = dynamic_cast<LCommander*>(Pane(field))) SwitchTarget(commander);
  // The last search's text comes back selected: typing replaces it.
  if (auto* edit = dynamic_cast<LEditField*>(Pane(field))) edit->SelectAll();
}

void QXSearchDialogBox::UpdateFind() {
  // A local spec, so that checking the button leaves fStored alone.
  QXSearchSpec spec;
  ReadSpec(spec);
  LPane* find = Pane(kQXPaneFind);
  // This runs after nearly every pane change; leaving early when the state is unchanged saves
  // redrawing the window on each keystroke.
  if ((find->IsEnabled() != 0) == (spec.findEnabled != 0)) return;
  SetEnabled(find, spec.findEnabled != 0);
  fWindow->Refresh();
}

void QXSearchDialogBox::ShowDialog() {
  fRememberedTarget = GetTarget();
  // Comes before the window is shown and before the focus is set, because it resets the kind, and
  // FocusKindField picks its field from the kind.
  AdaptToIO();
  UpdateFind();
  fWindow->Show();
  fWindow->Select();
  FocusKindField();
}

void QXSearchDialogBox::FindStatus(CommandT command, Boolean& outEnabled) {
  outEnabled = false;
  // While the dialog or the progress window is up both commands stay off, so no second search can
  // be started on top of a running one.
  if (fWindow->IsVisible() || fProgress->IsVisible()) return;
  if (command == kQXCmdFind) outEnabled = true;
  if (command == kQXCmdFindAgain) outEnabled = fSearch != nullptr && fSearch->HasResult();
}

Boolean QXSearchDialogBox::EditStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      StringPtr outName) {
  // A field passes what it does not answer up to the window, which asks
  // here again: that second ask is not ours.
  if (fAnsweringEdit || !fWindow->IsVisible() || command < 11 || command > 16) return false;
  outEnabled = false;
  // The local Done object clears the flag on each way out, exceptions included; a flag left set
  // would make this method decline edit commands for good.
  fAnsweringEdit = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{fAnsweringEdit};
  LCommander* target = GetTarget();
  // Only a field of the dialog answers; anything else stays off.
  for (LCommander* c = target; c != nullptr; c = c->GetSuperCommander())
    if (c == fWindow) {
      // Asking the window itself would only lead back here. With the window as target, or a target
      // outside the dialog, the command is answered as disabled.
      if (target != fWindow) target->FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
      break;
    }
  return true;
}

Boolean QXSearchDialogBox::ObeyCommand(CommandT command, void* ioParam) {
  if (command == 900) {
    QXSearchSpec spec;
    ReadSpec(spec);
    if (spec.kind == kQXFindTypeCreator) {
      // Used codes are remembered when Find is pressed, not while typing, so half-finished
      // attempts do not fill the popups.
      AddUsedCode(kQXPaneTypePopup, spec.type, kTypeSeparator);
      AddUsedCode(kQXPaneCreatorPopup, spec.creator, kCreatorSeparator);
    }
    fWindow->Hide();
    DoSearch();
    // Read again after the search, since DoSearch rewrites the panes for a preset. If DoSearch
    // throws, this is skipped and fStored keeps its earlier state.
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
    // Stop just marks the search. Run carries on normally once the search returns, so Report still
    // follows.
    if (fSearch) fSearch->SetCancelled(true);
    return;
  }
  // Pane messages carry the pane's own ID, and the dialog's panes lie in 4200 to 4299.
  if (message < 4200 || message >= 4300 || message == 900 || message == 901) return;
  Str255 text;
  switch (message) {
    case kQXPaneText:
      // The hex field follows the text (at most 127 bytes have a hex form).
      Pane(kQXPaneText)->GetDescriptor(text);
      // Two digits per byte: 127 bytes make 254 digits, the most whole bytes a 255-character
      // string can spell.
      if (text[0] > 127) text[0] = 127;
      BytesToHexTextInPlace(text);
      {
        Quiet quiet(this);
        Pane(kQXPaneHex)->SetDescriptor(text);
      }
      break;
    case kQXPaneHex: {
      // Pasted text is filtered as typed keys are: hex digits only.
      Pane(kQXPaneHex)->GetDescriptor(text);
      Str255 digits;
      digits[0] = 0;
      for (UInt8 i = 1; i <= text[0]; ++i) {
        UInt8 c = text[i];
        if (c >= 'a' && c <= 'f') c = UInt8(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) digits[++digits[0]] = c;
      }
      Quiet quiet(this);
      // The field is rewritten only if filtering changed something. The comparison includes the
      // length byte, so a dropped character counts as a difference.
      if (std::memcmp(digits, text, size_t(text[0]) + 1) != 0) Pane(kQXPaneHex)->SetDescriptor(digits);
      // The digits are turned into bytes in the same buffer, so this has to follow the line that
      // shows them as hex.
      HexTextToBytesInPlace(digits);
      Pane(kQXPaneText)->SetDescriptor(digits);
      break;
    }
    case kQXPaneUnit:
      UpdateUnitNote();
      break;
    case kQXPaneUseCatalog:
      UpdateCatalogNotes();
      break;
    case kQXPaneDirection:
    case kQXPaneSnapshotDirection: {
      // The direction exists in two groups; the popup that changed is copied to both, and the
      // guard keeps the copy from sending a message back.
      Quiet quiet(this);
      const SInt32 value = ValueOf(PaneIDT(message));
      SetValueOf(kQXPaneDirection, value);
      SetValueOf(kQXPaneSnapshotDirection, value);
      break;
    }
    case kQXPaneType:
      SelectCodeItem(kQXPaneTypePopup, kQXPaneType);
      break;
    case kQXPaneCreator:
      SelectCodeItem(kQXPaneCreatorPopup, kQXPaneCreator);
      break;
    case kQXPaneTypePopup:
    case kQXPaneCreatorPopup: {
      auto* popup = dynamic_cast<LPopupButton*>(Pane(PaneIDT(message)));
      const SInt32 item = popup ? popup->GetValue() : 1;
      OSType code = '****';
      if (popup && item > 1) {
        GetMenuItemText(popup->GetMacMenuH(), MenuItemIndex(item), text);
        code = QXCodeOfItemText(text);
      }
      CodeText(code, text);
      // Guarded so that setting the field does not call SelectCodeItem for the popup that has just
      // been changed.
      Quiet quiet(this);
      Pane(message == kQXPaneTypePopup ? kQXPaneType : kQXPaneCreator)->SetDescriptor(text);
      break;
    }
    case kQXPaneKind: {
      const SInt32 kind = ValueOf(kQXPaneKind);
      if (kind == kQXFindTypeCreator) {
        // A field left half typed takes its popup's code again.
        for (PaneIDT field : {kQXPaneType, kQXPaneCreator}) {
          Pane(field)->GetDescriptor(text);
          // Calls itself as if the popup had changed, which writes the popup's code into the
          // field; the nested call has its own text buffer.
          if (text[0] != 4) ListenToMessage(field == kQXPaneType ? kQXPaneTypePopup : kQXPaneCreatorPopup, nullptr);
        }
      }
      ShowGroups();
      UpdateUnitNote();
      // Last, so that the keys move only after the new kind's groups are shown.
      FocusKindField();
      break;
    }
    case kQXPaneAtOffset:
      UpdateUnitNote();
      break;
    case kQXPaneIgnoreCase:
    case kQXPaneNameIgnoreCase: {
      Quiet quiet(this);
      const SInt32 value = ValueOf(PaneIDT(message));
      SetValueOf(kQXPaneIgnoreCase, value);
      SetValueOf(kQXPaneNameIgnoreCase, value);
      break;
    }
    case kQXPanePreset:
      if (auto* io = dynamic_cast<QXLogicalDiskIO*>(SearchIO()); io != nullptr && io->IsHFS()) {
        // The volume's own name, from its master directory block.
        const UInt8* name = io->GetHeader() + 36;
        std::memcpy(text, name, size_t(std::min<UInt8>(name[0], kHFSMaxVolumeNameLength)) + 1);
        // The copy was bounded, but the length byte came over unchanged and may still claim more
        // than was copied.
        if (text[0] > kHFSMaxVolumeNameLength) text[0] = kHFSMaxVolumeNameLength;
        Quiet quiet(this);
        Pane(kQXPanePresetName)->SetDescriptor(text);
      }
      ShowGroups();
      break;
    default:
      break;
  }
  // Also reached by panes without a case of their own, such as the name and ID fields, whose
  // contents decide whether Find is possible.
  UpdateFind();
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
    // A preset that cannot be applied clears findEnabled and ends in the beep below. The panes are
    // written either way, so the dialog shows the spec as it then stands.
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
  // The searchable gets the search before it runs, and fSearch keeps it for Stop, FindAgain and
  // the status of the Find Again command.
  fSearchable->SetSearch(built.search);
  fSearch = built.search;
  // Caption 0 means none is given; the progress window then keeps the one it had.
  if (built.caption != 0) {
    Str255 caption;
    caption[0] = 0;
    GetIndString(caption, kQXSearchCaptionsList, built.caption);
    fProgressWindow->SetCaption(caption);
  }
  Run(false, built.pattern);
}

void QXSearchDialogBox::FindAgain() {
  if (fSearch == nullptr) return;
  // SearchAgain takes no pattern, so an empty one is passed; Run does not look at it when
  // repeating.
  Run(true, {});
}

void QXSearchDialogBox::Run(bool again, const std::vector<UInt8>& pattern) {
  fBar->SetIndeterminateFlag(true);
  fProgressWindow->Show();
  // Whatever the search throws, the progress window is hidden before the exception goes on to the
  // caller. Report is then skipped, as there is no finished search to tell about.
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
  // Hidden before the report, so the progress window is out of the way when the result is
  // presented.
  fProgress->Hide();
  fSearch->Report();
}
