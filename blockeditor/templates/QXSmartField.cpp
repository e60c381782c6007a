/*
 * Runs an edit field whose text stands for a number, characters or a string of a given byte width.
 * Keys and pastes set fDirty and reach the base edit field under a length limit widened for that
 * one call; CommitText later checks and rewrites the text, keeps it in fCommitted, sets the edited
 * flag shared by all fields and broadcasts the change. Commits come from Return or Enter, from
 * losing the target, from a bit checkbox or from a switch of hex display. A refused number falls
 * back to fCommitted, while fBound serves to tell whether the text changed since it was bound.
 */
#include "blockeditor/templates/QXSmartField.h"

#include <algorithm>
#include <cstring>

#include "blockeditor/base/HexText.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"

namespace {

Boolean sEdited = false;

const UInt8 kAllOnes[] = "18446744073709551615";

void CopyPascal(Str255 to, ConstStr255Param from) { std::memcpy(to, from, size_t(from[0]) + 1); }

void SetPascal(Str255 text, const UInt8* bytes, size_t length) {
  const size_t n = std::min<size_t>(length, 255);
  if (n > 0) std::memmove(text + 1, bytes, n);
  text[0] = UInt8(n);
}

bool SamePascal(ConstStr255Param a, ConstStr255Param b) { return std::memcmp(a, b, size_t(a[0]) + 1) == 0; }

bool HasHexPrefix(const UInt8* text, size_t length) {
  return (length >= 1 && text[0] == '$') || (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
}

// A width other than 1, 2, 4 or 8 gives 0. CommitInteger then skips its range check, and
// SetValue64 takes no value but 0.
UInt64 WidthMaximum(UInt16 width) {
  switch (width) {
    case 1: return 0xFF;
    case 2: return 0xFFFF;
    case 4: return 0xFFFFFFFFull;
    case 8: return ~0ull;
    default: return 0;
  }
}

}  // namespace

Boolean GetSmartFieldEdited() { return sEdited; }
void SetSmartFieldEdited(Boolean edited) { sEdited = edited; }

QXSmartField::QXSmartField() { Init(); }

QXSmartField::QXSmartField(LStream* stream) : ZEditField(stream) {
  *stream >> fFormat >> fKind >> fWidth >> fOffset;
  fStoreFullUnicode = 1;
  Init();
  // The text sits inside the grey, 2 pixels in from the frame.
  ResizeFrameBy(-2, -2, false);
  MoveBy(1, 1, false);
}

QXSmartField::QXSmartField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, LCommander* super,
                           MessageT valueMessage, UInt8 format, UInt8 kind, UInt16 width, UInt16 offset)
    : ZEditField(info, text, textTraitsID, 255, UInt8(0), UKeyFilters::PrintingCharField, super, valueMessage),
      fFormat(format),
      fKind(kind),
      fWidth(width),
      fOffset(offset) {
  Init();
}

// Needs format, kind and width already set, since the limits come from them. It ends by taking the
// text in the field as committed, so the first commit has something to compare with and fall back
// to.
void QXSmartField::Init() {
  SetMaxCharsForFormat(GetEffectiveFormat());
  SetMaximumLimit(0);
  if (GetEffectiveFormat() != kSmartCharacters && fKind == kSmartInteger) SetKeyFilter(HexKeyFilter);
  Str255 text;
  GetDescriptor(text);
  CopyPascal(fCommitted, text);
}

void QXSmartField::FinishCreateSelf() { ZEditField::FinishCreateSelf(); }

void QXSmartField::GetForeAndBackColors(RGBColor* outFore, RGBColor* outBack) const {
  // The template's grey behind the text, drawn whole or typed: the
  // terminal shows it as the cells' background.
  ZEditField::GetForeAndBackColors(outFore, outBack);
  if (outBack) *outBack = RGBColor{0xDDDD, 0xDDDD, 0xDDDD};
}

std::vector<UInt8> QXSmartField::Text() const { return GetText(); }

// Calls LEditField's version by name, as this class's own SetDescriptor comes back here. Neither
// fDirty nor fCommitted is touched; the callers see to them.
void QXSmartField::SetShownText(ConstStr255Param text) {
  // The limit is for typing: a shown value may carry its "$" besides.
  const SInt16 saved = GetMaxChars();
  SetMaxChars(255);
  LEditField::SetDescriptor(text);
  SetMaxChars(saved);
}

void QXSmartField::GetCommittedText(Str255 text) const { CopyPascal(text, fCommitted); }

void QXSmartField::TakeTextAsBound() {
  GetDescriptor(fBound);
  CopyPascal(fCommitted, fBound);
  fHasBound = true;
  fDirty = false;
}

// A field that was never bound counts as changed. Commits move fCommitted but not fBound, so a
// text that is edited, committed and then put back counts as unchanged.
Boolean QXSmartField::ChangedSinceBound() const {
  Str255 text;
  GetDescriptor(text);
  return !fHasBound || !SamePascal(text, fBound);
}

void QXSmartField::SetDescriptor(ConstStringPtr text) {
  SetShownText(text);
  if (fCommitted[0] == 0) CopyPascal(fCommitted, text);
}

// Both limits depend on the width. In a number field the 0 sets the maximum back to the width's
// own, so a narrower limit has to be set again afterwards.
void QXSmartField::SetWidth(UInt16 width) {
  fWidth = width;
  SetMaxCharsForFormat(GetEffectiveFormat());
  SetMaximumLimit(0);
}

void QXSmartField::SetKind(UInt8 kind) {
  fKind = kind;
  SetMaxCharsForFormat(GetEffectiveFormat());
  SetMaximumLimit(0);
}

UInt8 QXSmartField::GetEffectiveFormat() const {
  if (fFormat == kSmartDefault) return fHexDisplay ? kSmartHex : kSmartDecimal;
  return fFormat;
}

// Room for the digits without a hex prefix: width 4 takes 8 hex digits, or the 10 decimal digits
// of 4294967295. Decimal widths 3 and 5 to 7 leave the limit as it was.
void QXSmartField::SetMaxCharsForFormat(UInt8 effectiveFormat) {
  if (fKind != kSmartInteger) {
    SetMaxChars(255);
  } else if (effectiveFormat == kSmartHex) {
    SetMaxChars(SInt16(std::min(2 * UInt32(fWidth), 255u)));
  } else if (effectiveFormat == kSmartDecimal) {
    if (fWidth <= 2) SetMaxChars(5);
    else if (fWidth == 4) SetMaxChars(10);
    else if (fWidth >= 8) SetMaxChars(21);
  } else {
    SetMaxChars(SInt16(std::min<UInt32>(fWidth, 255)));
  }
}

void QXSmartField::SetMaximumLimit(UInt64 limit) {
  if (fKind != kSmartInteger) {
    fMaximum = 0;
    return;
  }
  if (GetEffectiveFormat() == kSmartCharacters) return;
  fMaximum = WidthMaximum(fWidth);
  if (limit != 0 && limit < fMaximum) fMaximum = limit;
}

void QXSmartField::GetRange(UInt64& minimum, UInt64& maximum) const {
  minimum = fMinimum;
  maximum = fMaximum;
}

void QXSmartField::SetRange(UInt64 minimum, UInt64 maximum) {
  if (fKind != kSmartInteger || GetEffectiveFormat() == kSmartCharacters || minimum != 0 || maximum != 0) {
    fMinimum = minimum;
    fMaximum = maximum;
  } else {
    fMinimum = 0;
    fMaximum = WidthMaximum(fWidth);
  }
}

UInt64 QXSmartField::GetValue64() const {
  if (GetEffectiveFormat() == kSmartCharacters) return 0;
  std::vector<UInt8> text = Text();
  Str255 s;
  SetPascal(s, text.data(), text.size());
  // The strip stands on the left so that it runs for hex fields too. A prefix makes the text hex
  // even in a decimal field: "$10" reads as 16.
  const bool hex = StripHexPrefix(s) || GetEffectiveFormat() == kSmartHex;
  if (hex) return HexTextToUInt64(s);
  UInt64 value = 0;
  // Digits up to the first other character, as the system's conversion.
  UInt32 n = 0;
  while (n < s[0] && s[1 + n] >= '0' && s[1 + n] <= '9') ++n;
  if (!DecimalTextToUInt64(s + 1, n, &value)) value = n > 0 ? ~0ull : 0;
  return value;
}

// A value above the maximum is ignored, not cut down. A hex field of width 2 shows 255 as "00FF"
// behind its prefix. This is no commit: fCommitted and fDirty stay as they are.
void QXSmartField::SetValue64(UInt64 value) {
  if (value > fMaximum || fKind != kSmartInteger || GetEffectiveFormat() == kSmartCharacters) return;
  Str255 text;
  if (GetEffectiveFormat() == kSmartHex) {
    UInt64ToHexText(value, text);
    StripLeadingZeros(text);
    ZeroPadNumberText(text, UInt8(std::min<UInt32>(2 * UInt32(fWidth), 254)));
    AddHexPrefix(text);
  } else {
    UInt64ToDecimalText(value, text);
  }
  SetShownText(text);
}

// Commits and reads the value under the old format before switching: a decimal "10" read
// afterwards would be taken as hex, 16. The new text becomes the committed one, so a mere change
// of notation does not count as an edit.
void QXSmartField::SetHexDisplay(UInt8 hex) {
  if (fFormat != kSmartDefault || (hex != 0) == (fHexDisplay != 0)) return;
  CommitText();
  const UInt64 value = GetValue64();
  fHexDisplay = hex != 0;
  SetMaxCharsForFormat(GetEffectiveFormat());
  SetValue64(value);
  Str255 text;
  GetDescriptor(text);
  CopyPascal(fCommitted, text);
  fDirty = false;
}

void QXSmartField::BroadcastValue() {
  if (GetValueMessage() == 0) return;
  UInt64 value = GetValue64();
  BroadcastMessage(GetValueMessage(), &value);
}

void QXSmartField::ListenToMessage(MessageT message, void* ioParam) {
  if (message != msg_BitCheckBox || ioParam == nullptr) return;
  auto* box = dynamic_cast<QXCheckBox*>(static_cast<LPane*>(ioParam));
  if (box == nullptr) return;
  const UInt32 bit = box->GetBitNumber();
  // The bit number must be below 64 for the shift to be defined. Checking bit 1 of the value 5
  // gives 7.
  const UInt64 mask = 1ull << bit;
  const UInt64 old = GetValue64();
  const UInt64 value = box->GetValue() != 0 ? (old | mask) : (old & ~mask);
  if (value == old || value > fMaximum) return;
  // CommitText does nothing while fDirty is false, and SetValue64 does not set it.
  fDirty = true;
  SetValue64(value);
  CommitText();
  Refresh();
}

// Brings `text` into its final form in place. It answers false only when a number is empty or
// holds a character that is no digit; the field then shows the committed text again. A number
// above the maximum is lowered to it with an alert and still accepted.
Boolean QXSmartField::CommitInteger(Str255 text) {
  Boolean accepted = true;
  const bool characters = GetEffectiveFormat() == kSmartCharacters;
  bool hex = !characters && (StripHexPrefix(text) || GetEffectiveFormat() == kSmartHex);
  if (!characters) {
    bool good = text[0] > 0;
    for (UInt32 i = 1; i <= text[0] && good; ++i) {
      UInt8& c = text[i];
      if (hex && c >= 'a' && c <= 'f') c = UInt8(c - 'a' + 'A');
      good = hex ? IsHexDigit(c, true) : (c >= '0' && c <= '9');
    }
    if (!good) {
      SetShownText(fCommitted);
      ShowSmartFieldAlert(1, nullptr);
      fDirty = false;
      return false;
    }
  }
  const UInt8 hexDigits = UInt8(std::min<UInt32>(2 * UInt32(fWidth), 254));
  if (hex) {
    ZeroPadNumberText(text, hexDigits);
  } else if (text[0] > GetMaxChars()) {
    text[0] = UInt8(GetMaxChars());
    ShowSmartFieldAlert(3, text);
  }
  if (characters) {
    std::vector<UInt8> bytes = UnescapeText(text);
    if (bytes.size() > size_t(GetMaxChars())) {
      bytes.resize(size_t(GetMaxChars()));
      ShowSmartFieldAlert(3, text);
    }
    bytes.resize(std::max<size_t>(bytes.size(), size_t(GetMaxChars())), 0);
    if (!EscapeText(bytes.data(), UInt32(bytes.size()), text)) ShowSmartFieldAlert(7, text);
    return accepted;
  }
  if (fMaximum == 0) return accepted;
  if (hex) {
    UInt64 value = HexTextToUInt64(text);
    if (value > fMaximum) {
      value = fMaximum;
      ShowSmartFieldAlert(2, nullptr);
    }
    // A decimal field accepts a prefixed number but shows it in decimal: "$10" becomes "16".
    if (GetEffectiveFormat() == kSmartHex) {
      UInt64ToHexText(value, text);
      StripLeadingZeros(text);
      ZeroPadNumberText(text, hexDigits);
      AddHexPrefix(text);
    } else {
      UInt64ToDecimalText(value, text);
    }
    return accepted;
  }
  StripLeadingZeros(text);
  UInt64 value = 0;
  // Beyond 64 bits (more than 20 digits, or 20 that compare above the
  // largest value): all ones.
  const bool above = text[0] > 20 || (text[0] == 20 && std::memcmp(text + 1, kAllOnes, 20) > 0);
  if (above || !DecimalTextToUInt64(text + 1, text[0], &value)) value = ~0ull;
  // `above` is tested besides the value because with width 8 the value is by then all ones, equal
  // to the maximum, and would pass without an alert. With width 1, "300" becomes 255.
  if (above || value > fMaximum) {
    value = std::min(value, fMaximum);
    ShowSmartFieldAlert(2, nullptr);
  }
  UInt64ToDecimalText(value, text);
  return accepted;
}

Boolean QXSmartField::CommitText() {
  // An alert of this commit takes the target from the field: that is no
  // second commit.
  if (!fDirty || fCommitting) return true;
  struct Guard {
    Boolean& flag;
    explicit Guard(Boolean& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(fCommitting);
  Str255 text;
  GetDescriptor(text);
  // Typing that ends at the committed text again is no edit: nothing is broadcast and sEdited
  // stays as it was.
  if (SamePascal(text, fCommitted)) {
    fDirty = false;
    return true;
  }
  Boolean accepted = true;
  if (text[0] == 0 && fKind == kSmartInteger && GetEffectiveFormat() != kSmartCharacters) {
    SetValue64(0);
    GetDescriptor(text);
  } else if (fKind != kSmartInteger) {
    const std::vector<UInt8> bytes = UnescapeText(text);
    Str255 escaped;
    if (!EscapeText(bytes.data(), UInt32(bytes.size()), escaped)) {
      ShowSmartFieldAlert(7, text);
    } else {
      CopyPascal(text, escaped);
    }
    const size_t n = bytes.size();
    // A Pascal string spends one byte on its length; a Unicode one spends two, and two more on
    // each unit. So 31 of either need a width of 32 or 64. Width 0 sets no bound.
    const bool tooLong = fWidth != 0 && ((fKind == kSmartBare && n > fWidth) ||
                                         (fKind == kSmartPascal && n + 1 > fWidth) ||
                                         (fKind == kSmartUnicode && 2 * (n + 1) > fWidth));
    if (tooLong) ShowSmartFieldAlert(8, text);
  } else {
    accepted = CommitInteger(text);
    if (!accepted) return false;
  }
  SetShownText(text);
  CopyPascal(fCommitted, text);
  fDirty = false;
  sEdited = true;
  // Sent last, so that a listener finds the new text committed and the field no longer dirty.
  BroadcastMessage(msg_SmartTextChanged, this);
  return accepted;
}

SInt16 QXSmartField::LengthLimit(const UInt8* inserted, UInt32 count) const {
  SInt32 limit = GetMaxChars();
  const std::vector<UInt8> text = Text();
  if (GetEffectiveFormat() == kSmartCharacters || fKind != kSmartInteger) {
    // Escapes take more characters than the bytes they stand for; room for
    // one more while one is being typed.
    std::vector<UInt8> all = text;
    all.insert(all.end(), inserted, inserted + count);
    limit += SInt32(EscapeExtraLength(all.data(), UInt32(all.size()))) + 3;
  } else {
    std::vector<UInt8> head(inserted, inserted + count);
    const bool prefixed = HasHexPrefix(text.data(), text.size()) || HasHexPrefix(head.data(), head.size());
    if (prefixed) {
      const bool dollar = (!text.empty() && text[0] == '$') || (!head.empty() && head[0] == '$');
      // With width 4 this allows 9 characters after "$" and 10 after "0x".
      limit = std::max<SInt32>(limit, 2 * SInt32(fWidth) + (dollar ? 1 : 2));
    }
  }
  return SInt16(std::min<SInt32>(limit, 255));
}

Boolean QXSmartField::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const UInt16 charCode = UInt16(keyEvent.message & (charCodeMask | keyCodeMask));
  // A field is one row: Up, Down and the page keys are its window's, to
  // move between the fields and scroll them.
  if (ch == kUpArrowCharCode || ch == kDownArrowCharCode || ch == kPageUpCharCode || ch == kPageDownCharCode)
    return LCommander::HandleKeyPress(keyEvent);
  // The filter is chosen anew at each key, since typing or deleting a prefix turns a decimal text
  // into hex and back.
  if (fKind == kSmartInteger && GetEffectiveFormat() != kSmartCharacters) {
    const std::vector<UInt8> text = Text();
    const bool hex = GetEffectiveFormat() == kSmartHex || HasHexPrefix(text.data(), text.size());
    SetKeyFilter(hex ? HexKeyFilter : UKeyFilters::IntegerField);
  }
  if (GetKeyFilter() != nullptr && (keyEvent.modifiers & cmdKey) == 0) {
    UInt8 c = ch;
    const EKeyStatus status = GetKeyFilter()(this, charCode, &c, keyEvent.modifiers);
    if (status != keyStatus_Input) {
      if (ch == kReturnCharCode || ch == kEnterCharCode) {
        CommitText();
        return true;
      }
      // A refused "$" at the start, or an "x" typed right after a leading 0, may begin a hex
      // prefix, so another filter is set for this key. In a number field the next key chooses its
      // filter afresh.
      const TERec& r = **GetTextHandle();
      const std::vector<UInt8> text = Text();
      if (fKind == kSmartInteger && GetEffectiveFormat() != kSmartCharacters &&
          ((ch == '$' && r.selStart == 0) || ((ch == 'x' || ch == 'X') && r.selStart == 1 && !text.empty() &&
                                              text[0] == '0')))
        SetKeyFilter(HexPrefixKeyFilter);
    }
  }
  const SInt16 saved = GetMaxChars();
  SetMaxChars(LengthLimit(&ch, 1));
  // Set even for keys that change nothing; CommitText then finds equal texts and clears it.
  fDirty = true;
  const Boolean handled = ZEditField::HandleKeyPress(keyEvent);
  SetMaxChars(saved);
  if ((ch >= 33 && ch <= 121) || ch == kBackspaceCharCode) BroadcastMessage(msg_SmartKeyPressed, this);
  return handled;
}

Boolean QXSmartField::ObeyBaseCommand(CommandT command, void* ioParam) {
  return ZEditField::ObeyCommand(command, ioParam);
}

namespace {

// The scrap's text when it could be pasted into a field (255 at most).
std::vector<UInt8> ScrapBytes() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  std::vector<UInt8> bytes;
  if (GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr &&
      size > 0 && size <= 255) {
    bytes.resize(size_t(size));
    if (GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, bytes.data()) != noErr) bytes.clear();
    bytes.resize(std::min(bytes.size(), size_t(size)));
  }
  return bytes;
}

}  // namespace

Boolean QXSmartField::HostObeyCommand(CommandT command, void* ioParam) {
  if (command != cmd_Paste) return ObeyBaseCommand(command, ioParam);
  // A number that passed the paste test goes in whole, its prefix too.
  const std::vector<UInt8> bytes = ScrapBytes();
  const SInt16 saved = GetMaxChars();
  SetMaxChars(LengthLimit(bytes.data(), UInt32(bytes.size())));
  // Goes to ObeyBaseCommand because ObeyCommand would send a number's paste through FilterPaste
  // again.
  const Boolean handled = PasteUnfiltered(this, command, ioParam, [](LEditField* field, CommandT c, void* p) {
    return static_cast<QXSmartField*>(field)->ObeyBaseCommand(c, p);
  });
  SetMaxChars(saved);
  return handled;
}

// Cut and Paste mark the field dirty before they run, so that the next commit checks the result. A
// paste into a number field goes through FilterPaste; characters go straight to the edit field.
Boolean QXSmartField::ObeyCommand(CommandT command, void* ioParam) {
  if (command != cmd_Cut && command != cmd_Paste) return ObeyBaseCommand(command, ioParam);
  fDirty = true;
  if (command == cmd_Cut) return ObeyBaseCommand(command, ioParam);
  const UInt8 format = GetEffectiveFormat();
  if (fKind == kSmartInteger && format != kSmartCharacters) return FilterPaste(command, ioParam, format == kSmartHex);
  // Characters: the edit field pastes, with room for the scrap's escapes.
  const std::vector<UInt8> bytes = ScrapBytes();
  const SInt16 saved = GetMaxChars();
  SetMaxChars(LengthLimit(bytes.data(), UInt32(bytes.size())));
  const Boolean handled = ObeyBaseCommand(command, ioParam);
  SetMaxChars(saved);
  return handled;
}

void QXSmartField::UserChangedText() {
  fDirty = true;
  ZEditField::UserChangedText();
}

// Leaving the field commits it. The answer is not needed here: a refused number has already been
// replaced by the committed text.
void QXSmartField::DontBeTarget() {
  CommitText();
  ZEditField::DontBeTarget();
}
