/*
 * Provides the controls that work beside a template field: a check box for one bit of its value, a
 * button that sends a two-part target, and an edit field for UTF-16 names. A box follows the field
 * through msg_SmartKeyPressed and reports clicks with its own value message. The name field holds
 * escaped text and counts its limits in unescaped units; leaving it commits the name, which may
 * shorten it, and then tells the listeners.
 */
#include "blockeditor/templates/QXTemplateControls.h"

#include <algorithm>

#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/UModelTypes.h"

// Check box -------------------------------------------------------------------

QXCheckBox::QXCheckBox(LStream* stream) : LCheckBox(stream) {
  *stream >> fBit;
  // Values have 64 bits, and shifting one by 64 or more is undefined, so the bit number stops at
  // 63.
  fBit = std::min<UInt8>(fBit, 63);
}

QXCheckBox::QXCheckBox(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title, UInt8 bit)
    : LCheckBox(info, valueMessage, 0, title), fBit(std::min<UInt8>(bit, 63)) {}

// Changes the box without telling listeners: with the value message at 0, BroadcastValueMessage
// sends nothing. The old message has to be put back, or later clicks would be silent too.
void QXCheckBox::SetValue(SInt32 value) {
  value = std::clamp(value, GetMinValue(), GetMaxValue());
  if (value == GetValue()) return;
  const MessageT message = GetValueMessage();
  SetValueMessage(0);  // quiet: the field that set it knows
  LCheckBox::SetValue(value);
  SetValueMessage(message);
}

void QXCheckBox::BroadcastValueMessage() {
  if (GetValueMessage() != 0) BroadcastMessage(GetValueMessage(), this);
}

// The value changes before the message goes out, so listeners read the new state. The message is
// sent here because SetValue is quiet.
void QXCheckBox::HotSpotResult(SInt16) {
  SetValue(GetValue() == 1 ? 0 : 1);
  BroadcastValueMessage();
}

void QXCheckBox::ListenToMessage(MessageT message, void* ioParam) {
  if (message != msg_SmartKeyPressed || ioParam == nullptr) return;
  // The cast is unchecked: a sender of this message must pass a QXSmartField.
  const UInt64 value = static_cast<QXSmartField*>(ioParam)->GetValue64();
  SetValue(SInt32((value >> fBit) & 1));
}

// Jump button -----------------------------------------------------------------

QXJumpButton::QXJumpButton(LStream* stream) : LBevelButton(stream) { *stream >> fTarget.first >> fTarget.second; }

QXJumpButton::QXJumpButton(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title)
    : LBevelButton(info, valueMessage, 0, kControlBehaviorPushbutton, title) {}

void QXJumpButton::SetTarget(UInt32 first, UInt32 second) {
  fTarget.first = first;
  fTarget.second = second;
}

// Listeners get the address of the button's own target, so it holds what the last SetTarget left
// there.
void QXJumpButton::BroadcastValueMessage() {
  if (GetValueMessage() != 0) BroadcastMessage(GetValueMessage(), &fTarget);
}

// Name field ------------------------------------------------------------------

QXMLTENameField::QXMLTENameField(LStream* stream) : ZMLTEPane(stream) {
  *stream >> fWidth >> fOffset;
  Init();
}

QXMLTENameField::QXMLTENameField(const SPaneInfo& info, LCommander* super, UInt16 width, UInt16 offset)
    : ZMLTEPane(info, super, 0, reinterpret_cast<ConstStringPtr>("\0"), 0, 255, false, false, 0, 3),
      fWidth(width),
      fOffset(offset) {
  Init();
}

void QXMLTENameField::Init() {
  fNeedsCommit = true;
  fName = GetText();
}

void QXMLTENameField::SetMaxChars(SInt16 maxChars) { ZMLTEPane::SetMaxChars(maxChars); }

void QXMLTENameField::SetNameText(const std::u16string& text) {
  SetText(text);
  // Only the first text becomes the committed name here; after later calls CommitName still
  // compares with the earlier fName.
  if (!fNameSet) {
    fName = text;
    fNameSet = true;
  }
}

Boolean QXMLTENameField::TooManyCharacters(UInt32 added) const {
  if (GetMaxChars() <= 0) return false;
  std::u16string text = GetText();
  if (fPasting && added > 0) {
    // Before a paste: the text it would make, escapes counted as typed.
    TXNOffset s = 0, e = 0;
    TXNGetSelection(GetTextObject(), &s, &e);
    // The selection is put in order and held within the text, so the replace stays in range.
    // Selected characters do not count, as the paste removes them.
    const UInt32 start = std::min<UInt32>(std::min(s, e), UInt32(text.size()));
    const UInt32 end = std::clamp<UInt32>(std::max(s, e), start, UInt32(text.size()));
    text.replace(start, end - start, fPasted);
    added = 0;
  }
  // With a limit of 31 and no escapes, 34 characters are allowed; an escape of four characters for
  // one unit adds 3 more. CommitName cuts to the exact limit.
  const std::vector<UniChar> plain =
      UnescapeUnicodeText(reinterpret_cast<const UniChar*>(text.data()), UInt32(text.size()));
  // The escapes' own characters do not count, nor one being typed.
  const UInt64 allowed = UInt64(GetMaxChars()) + (text.size() - plain.size()) + 3;
  return UInt64(text.size()) + added > allowed;
}

// Keeps a copy of the clipboard text during the inherited paste, so that TooManyCharacters can
// judge the resulting text. If no Unicode text can be read, fPasting stays false and the plain
// count applies.
Boolean QXMLTENameField::ObeyCommand(CommandT command, void* ioParam) {
  if (command != cmd_Paste) return ZMLTEPane::ObeyCommand(command, ioParam);
  fPasted.clear();
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &size) == noErr &&
      size > 0) {
    fPasted.resize(size_t(size) / 2);
    // Asks for whole units only: 7 bytes on the clipboard give 3 units, or 6 bytes.
    Size read = Size(fPasted.size() * 2);
    if (GetScrapFlavorData(scrap, kScrapFlavorTypeUnicode, &read, fPasted.data()) != noErr) fPasted.clear();
  }
  fPasting = !fPasted.empty();
  const Boolean handled = ZMLTEPane::ObeyCommand(command, ioParam);
  fPasting = false;
  fPasted.clear();
  return handled;
}

void QXMLTENameField::OnTextChanged() {
  fNeedsCommit = true;
  ZMLTEPane::OnTextChanged();
}

void QXMLTENameField::CommitName() {
  if (!fNeedsCommit) return;
  const std::u16string text = GetText();
  if (text == fName) {
    fNeedsCommit = false;
    return;
  }
  std::vector<UniChar> units = UnescapeUnicodeText(reinterpret_cast<const UniChar*>(text.data()), UInt32(text.size()));
  Str255 param{};
  param[0] = UInt8(std::min<size_t>(units.size(), 31));
  for (UInt32 i = 0; i < param[0]; ++i) param[1 + i] = units[i] < 0x80 ? UInt8(units[i]) : UInt8('?');
  // The width includes the 2-byte count, so width 32 leaves 15 units. A width of 2 or less sets no
  // limit here.
  if (fWidth > 2 && 2 * (units.size() + 1) > fWidth) {
    units.resize(fWidth / 2 - 1);
    ShowSmartFieldAlert(8, param);
  }
  if (GetMaxChars() > 0 && units.size() > size_t(GetMaxChars())) {
    units.resize(size_t(GetMaxChars()));
    ShowSmartFieldAlert(3, param);
  }
  units.resize(std::min<size_t>(units.size(), 255));
  const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
  fName.assign(escaped.begin(), escaped.end());
  SetText(fName);
  // Cleared after SetText, so that a change notice from that call cannot leave the flag set.
  fNeedsCommit = false;
  SetUpdateCommandStatus(true);
  BroadcastMessage(msg_NameChanged, this);
}

void QXMLTENameField::DontBeTarget() {
  // Commits first, while the field is still the target.
  CommitName();
  ZMLTEPane::DontBeTarget();
}
