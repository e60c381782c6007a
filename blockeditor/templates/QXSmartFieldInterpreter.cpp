/*
 * Carries values between a byte buffer and the panes of a template row. FillView walks the row in
 * pane order and binds the field first, since the boxes, jump buttons and captions after it take
 * their content from that field. The store methods go the other way: they turn the text back into
 * bytes or units, fit them to the width and the buffer, write them and show the result. Both
 * directions measure against fBufferSize, which therefore has to match the buffer passed in. The
 * text recorded by TakeTextAsBound lets StoreSmartField skip a field that was not changed.
 */
#include "blockeditor/templates/QXSmartFieldInterpreter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "foundation/PascalStrings.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LView.h"

namespace {

constexpr ResIDT kWideTextTraits = 139;

// The first byte is the most significant: 01 02 with width 2 gives 0x0102, which is 258.
UInt64 ReadBigEndian(const UInt8* p, UInt32 width) {
  UInt64 v = 0;
  for (UInt32 i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

// Fills from the last byte back, so a value too large for the width loses its high bits: 0x1234 in
// one byte stores 34.
void WriteBigEndian(UInt8* p, UInt32 width, UInt64 v) {
  for (UInt32 i = width; i-- > 0; v >>= 8) p[i] = UInt8(v);
}

// A number field of another width is neither filled from the bytes nor written back.
bool IsValueWidth(UInt32 width) { return width == 1 || width == 2 || width == 4 || width == 8; }

void SetClippedText(Str255 text, const UInt8* bytes, size_t length) {
  const size_t n = std::min<size_t>(length, 255);
  if (n > 0) std::memmove(text + 1, bytes, n);
  text[0] = UInt8(n);
}

// The escape form of the bytes; longer than 255: the raw bytes with item 7.
void EscapedOrRaw(const UInt8* bytes, size_t length, Str255 text) {
  if (!EscapeText(bytes, UInt32(length), text)) {
    SetClippedText(text, bytes, length);
    ShowSmartFieldAlert(7, text);
  }
}

// The text is emptied before it is taken as bound, so the blank does not count as an edit; the
// cleared flag makes StoreSmartField return early.
void ShowOutside(QXSmartField* field) {
  field->SetInBuffer(false);
  field->SetDescriptor(reinterpret_cast<ConstStringPtr>("\0"));
  field->TakeTextAsBound();
  field->Disable();
}

// The text of UTF-16 units in the encoding (escaped first).
void UnitsToText(const std::vector<UniChar>& units, TextEncoding encoding, Str255 text) {
  // Escaping can lengthen the text, so the cut to the 255 units of an HFSUniStr255 comes after it.
  const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
  HFSUniStr255 name{};
  name.length = UInt16(std::min<size_t>(escaped.size(), 255));
  std::copy_n(escaped.begin(), name.length, name.unicode);
  text[0] = 0;
  // A failed conversion leaves an empty text instead of a partial one.
  if (UnicodeToPascalName(&name, text, encoding, false, 0) != noErr) text[0] = 0;
}

// The units a field's text stands for; false when the text does not
// convert from the encoding.
bool TextToUnits(ConstStr255Param text, TextEncoding encoding, std::vector<UniChar>* units) {
  HFSUniStr255 name{};
  TextEncoding used = encoding;
  // Empty text skips the conversion and succeeds with no units, so clearing a field is not taken
  // for an encoding failure.
  if (text[0] > 0 && PascalToUnicodeName(text, &name, &used, ScriptCode(encoding & 0xFF), 255) != noErr) return false;
  *units = UnescapeUnicodeText(name.unicode, text[0] > 0 ? name.length : 0);
  return true;
}

UInt16 ReadUnit(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }
void WriteUnit(UInt8* p, UInt16 u) {
  p[0] = UInt8(u >> 8);
  p[1] = UInt8(u);
}

}  // namespace

void QXSmartFieldInterpreter::BindSmartField(QXSmartField* field, UInt8* buffer, TextEncoding encoding) {
  if (field == nullptr) return;
  const UInt32 offset = field->GetOffset();
  const UInt32 width = field->GetWidth();
  // A missing buffer counts as size 0, so a field that needs at least one byte is shown as
  // outside.
  const UInt32 size = buffer != nullptr ? fBufferSize : 0;
  const UInt8 kind = field->GetKind();
  const bool characters = field->GetEffectiveFormat() == kSmartCharacters;
  // Where the field's bytes must lie: the whole value, or a string's start.
  UInt32 needed = width;
  if (characters && kind == kSmartPascal) needed = 1;
  if (characters && kind == kSmartBare) needed = 1;
  if (characters && kind == kSmartUnicode) needed = 2;
  if (characters && kind == kSmartInteger && width == 0) needed = 0;
  // The offset is tested first because size - offset would wrap if it were larger. With size 512,
  // offset 510 and width 4, only 2 bytes are left and the field is outside.
  if (offset > size || needed > size - offset) {
    ShowOutside(field);
    return;
  }
  field->SetInBuffer(true);
  field->Enable();
  const UInt8* p = buffer + offset;
  const UInt32 room = size - offset;
  if (characters) {
    Str255 text{};
    if (kind == kSmartBare) {
      // The characters end at a zero byte, at the width, at the buffer end or after 255, whichever
      // comes first. A width of 0 sets no limit of its own.
      UInt32 limit = std::min<UInt32>(room, 255);
      if (width != 0) limit = std::min(limit, width);
      UInt32 n = 0;
      while (n < limit && p[n] != 0) ++n;
      EscapedOrRaw(p, n, text);
    } else if (kind == kSmartPascal) {
      // At least one byte is left here, so room - 1 cannot wrap. A length byte of 20 with 10 bytes
      // left shows 9 characters.
      EscapedOrRaw(p + 1, std::min<UInt32>(p[0], room - 1), text);
    } else if (kind == kSmartInteger) {
      // Escaped as well, so that what the store reads back is these bytes.
      EscapedOrRaw(p, width, text);
    } else {
      // The stored count is not relied on alone: with 11 bytes left, (11 - 2) / 2 allows 4 units
      // whatever the count says.
      const UInt32 count = std::min<UInt32>({ReadUnit(p), 255, (room - 2) / 2});
      std::vector<UniChar> units(count);
      for (UInt32 i = 0; i < count; ++i) units[i] = ReadUnit(p + 2 + 2 * i);
      UnitsToText(units, encoding, text);
    }
    if (encoding == 1) field->SetTextTraitsID(kWideTextTraits);
    field->SetDescriptor(text);
  } else if (IsValueWidth(width)) {
    field->SetValue64(ReadBigEndian(p, width));
  }
  // Has to follow the setting of the text, because ChangedSinceBound compares later edits with
  // what is recorded here.
  field->TakeTextAsBound();
  field->SetValueMessage(msg_SmartKeyPressed);
  if (fListener != nullptr) field->AddListener(fListener);
}

void QXSmartFieldInterpreter::BindNameField(QXMLTENameField* field, UInt8* buffer) {
  if (field == nullptr) return;
  const UInt32 offset = field->GetOffset();
  const UInt32 size = buffer != nullptr ? fBufferSize : 0;
  if (offset > size || size - offset < 2) {
    field->SetInBuffer(false);
    field->SetNameText(u"");
    field->Disable();
    return;
  }
  field->SetInBuffer(true);
  field->Enable();
  const UInt8* p = buffer + offset;
  UInt32 count = ReadUnit(p);
  // The test above leaves at least 2 bytes, so the subtraction cannot wrap. Size 512 and offset
  // 500 leave room for 5 units after the count.
  count = std::min(count, (size - offset - 2) / 2);
  std::vector<UniChar> units(count);
  for (UInt32 i = 0; i < count; ++i) units[i] = ReadUnit(p + 2 + 2 * i);
  // The message gets the first 31 units as bytes, with '?' for those outside ASCII. Only the shown
  // name is cut to 255; the buffer keeps its count and its tail, which StoreNameField can read
  // again.
  if (units.size() > 255) {
    Str255 param{};
    param[0] = 31;
    for (UInt32 i = 0; i < 31; ++i) param[1 + i] = units[i] < 0x80 ? UInt8(units[i]) : UInt8('?');
    ShowSmartFieldAlert(8, param);
    units.resize(255);
  }
  const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
  field->SetNameText(std::u16string(escaped.begin(), escaped.end()));
  field->SetValueMessage(msg_SmartKeyPressed);
  if (fListener != nullptr) field->AddListener(fListener);
}

void QXSmartFieldInterpreter::FillView(LView* row, UInt8* buffer, TextEncoding encoding) {
  if (row == nullptr) return;
  QXSmartField* bound = nullptr;
  QXMLTENameField* boundName = nullptr;
  for (LPane* pane : row->GetSubPanes()) {
    if (auto* field = dynamic_cast<QXSmartField*>(pane)) {
      // Only the first smart field of a row is bound; the controls after it refer to that one.
      if (bound != nullptr) continue;
      if (fCommander != nullptr) field->SetSuperCommander(fCommander);
      // Set before binding, since BindSmartField asks for the effective format and produces the
      // text.
      if (fHex) field->SetHexDisplay(1);
      BindSmartField(field, buffer, encoding);
      bound = field;
    } else if (auto* name = dynamic_cast<QXMLTENameField*>(pane)) {
      if (fCommander != nullptr) name->SetSuperCommander(fCommander);
      BindNameField(name, buffer);
      boundName = name;
    } else if (auto* box = dynamic_cast<QXCheckBox*>(pane)) {
      // A box that stands before the field in the row has no value to show and is left as it is.
      if (bound == nullptr) continue;
      // Picks the box's own bit: a value of 5 with bit number 2 gives 1, with bit number 1 gives
      // 0.
      box->SetValue(SInt32((bound->GetValue64() >> box->GetBitNumber()) & 1));
      // Field and box listen to each other. This does not go round in circles, as
      // QXCheckBox::SetValue sends no message when the field changes the box.
      box->AddListener(bound);
      bound->AddListener(box);
      box->Enable();
    } else if (auto* jump = dynamic_cast<QXJumpButton*>(pane)) {
      if (bound != nullptr) {
        const UInt64 value = bound->GetValue64();
        // The high 32 bits become the first part and the low 32 bits the second, so a field of 4
        // bytes or fewer gives a first part of 0.
        jump->SetTarget(UInt32(value >> 32), UInt32(value));
      }
      if (fListener != nullptr) jump->AddListener(fListener);
      jump->Enable();
    } else if (dynamic_cast<LStaticText*>(pane) != nullptr || dynamic_cast<LCaption*>(pane) != nullptr) {
      if (bound == nullptr && boundName == nullptr) continue;
      Str255 text;
      if (pane->GetPaneID() == PaneIDT(FourCC("date")) && bound != nullptr) {
        const UInt32 seconds = UInt32(bound->GetValue64());
        Str255 date, time;
        DateString(seconds, longDate, date, nullptr);
        TimeString(seconds, true, time, nullptr);
        std::string s(reinterpret_cast<const char*>(date + 1), date[0]);
        s += ", ";
        s.append(reinterpret_cast<const char*>(time + 1), time[0]);
        SetClippedText(text, reinterpret_cast<const UInt8*>(s.data()), s.size());
        pane->SetDescriptor(text);
        pane->Refresh();
      } else {
        pane->GetDescriptor(text);
        // A caption with text of its own keeps it. This also holds for an offset filled in
        // earlier, while the date caption above is rewritten on each fill.
        if (text[0] != 0) continue;
        const UInt16 offset = bound != nullptr ? bound->GetOffset() : boundName->GetOffset();
        LongToHexString(offset, text);
        StripLeadingZeros(text);
        ZeroPadNumberText(text, fOffsetDigits);
        pane->SetDescriptor(text);
      }
    }
  }
}

// Writes an edited field into the buffer. Text that does not fit is cut with a message, and at the
// end the field shows what was stored and takes it as bound, so a second call does nothing until
// the next edit.
void QXSmartFieldInterpreter::StoreSmartField(QXSmartField* field, UInt8* buffer, TextEncoding encoding) {
  if (field == nullptr || buffer == nullptr || !field->IsInBuffer() || !field->ChangedSinceBound()) return;
  const UInt32 offset = field->GetOffset();
  const UInt32 width = field->GetWidth();
  const UInt32 size = fBufferSize;
  if (offset >= size && !(offset == size && width == 0)) return;
  UInt8* p = buffer + offset;
  const UInt32 room = size - offset;
  Str255 text;
  field->GetDescriptor(text);
  if (field->GetEffectiveFormat() != kSmartCharacters) {
    // The room is tested again because the buffer size can be set anew between binding and
    // storing.
    if (IsValueWidth(width) && width <= room) WriteBigEndian(p, width, field->GetValue64());
    field->TakeTextAsBound();
    return;
  }
  const UInt8 kind = field->GetKind();
  if (kind == kSmartUnicode) {
    std::vector<UniChar> units;
    if (room < 2 || !TextToUnits(text, encoding, &units)) {
      // Characters the volume's encoding cannot hold: the last good text.
      ShowSmartFieldAlert(1, text);
      Str255 good;
      field->GetCommittedText(good);
      field->SetDescriptor(good);
      // Nothing has been written yet, so the buffer still holds the old string.
      return;
    }
    const UInt32 oldLength = ReadUnit(p);
    const UInt32 unitRoom = (room - 2) / 2;
    if (units.size() != oldLength) {
      // The width includes the 2 bytes of the count: width 32 holds 15 units, since 16 would need
      // 34 bytes.
      if (width != 0 && 2 * (units.size() + 1) > width) {
        ShowSmartFieldAlert(9, text);
        units.resize(width >= 2 ? width / 2 - 1 : 0);
      } else if (width == 0 && !units.empty()) {
        ShowSmartFieldAlert(6, text);
        // With width 0 a string that is not empty keeps its stored length where the limits allow.
        // Typing XY over ABCDE gives XYCDE, and longer text is cut to 5 units.
        const UInt32 keep = std::min<UInt32>({oldLength, 255, unitRoom});
        for (UInt32 i = UInt32(units.size()); i < keep; ++i) units.push_back(ReadUnit(p + 2 + 2 * i));
        units.resize(keep);
      }
    }
    // Also catches text whose length equals the stored count when that count reaches past the
    // buffer end.
    if (units.size() > unitRoom) {
      ShowSmartFieldAlert(9, text);
      units.resize(unitRoom);
    }
    const UInt32 n = UInt32(units.size());
    if (n == 0 || width != 0 || n != oldLength) WriteUnit(p, UInt16(n));
    // Without the full Unicode flag, an old unit of 256 or more within the old length stays, and
    // what was typed in its place is dropped.
    for (UInt32 i = 0; i < n; ++i)
      if (field->GetStoreFullUnicode() || ReadUnit(p + 2 + 2 * i) < 256 || i >= oldLength)
        WriteUnit(p + 2 + 2 * i, units[i]);
    if (width != 0)
      for (UInt32 i = n; i < std::min(oldLength, unitRoom); ++i) WriteUnit(p + 2 + 2 * i, 0);
    std::vector<UniChar> shown(n);
    // Read back from the buffer and not taken from units, because units kept by the loop above can
    // differ from the typed ones.
    for (UInt32 i = 0; i < n; ++i) shown[i] = ReadUnit(p + 2 + 2 * i);
    UnitsToText(shown, encoding, text);
    field->SetDescriptor(text);
    field->TakeTextAsBound();
    return;
  }
  std::vector<UInt8> bytes = UnescapeText(text);
  if (kind == kSmartBare) {
    // The same limits as in BindSmartField, so oldLength is the number of bytes that were shown.
    UInt32 limit = std::min<UInt32>(room, 255);
    if (width != 0) limit = std::min(limit, width);
    UInt32 oldLength = 0;
    while (oldLength < limit && p[oldLength] != 0) ++oldLength;
    if (bytes.size() != oldLength && !bytes.empty()) {
      if (width == 0) {
        ShowSmartFieldAlert(6, text);
        // With width 0 the old length is kept: BY over HELLO becomes BYLLO, and GOODBYE becomes
        // GOODB.
        for (UInt32 i = UInt32(bytes.size()); i < oldLength; ++i) bytes.push_back(p[i]);
        bytes.resize(oldLength);
      } else if (width < bytes.size()) {
        ShowSmartFieldAlert(9, text);
        bytes.resize(width);
      }
    }
    if (bytes.size() > room) {
      ShowSmartFieldAlert(9, text);
      bytes.resize(room);
    }
    std::copy(bytes.begin(), bytes.end(), p);
    // Clears what is left of a longer old string; otherwise BY over HELLO would be read back as
    // BYLLO, as no end mark is written.
    if (width != 0)
      for (UInt32 i = UInt32(bytes.size()); i < oldLength; ++i) p[i] = 0;
  } else if (kind == kSmartPascal) {
    const UInt32 oldLength = p[0];
    if (bytes.size() != oldLength) {
      // The length byte is part of the width, so width 32 holds 31 characters.
      if (width != 0 && bytes.size() + 1 > width) {
        ShowSmartFieldAlert(9, text);
        bytes.resize(width >= 1 ? width - 1 : 0);
      } else if (width == 0 && !bytes.empty()) {
        ShowSmartFieldAlert(6, text);
        // The missing characters come from the old string, but no further than the buffer end.
        for (UInt32 i = UInt32(bytes.size()); i < oldLength && i + 1 < room; ++i) bytes.push_back(p[1 + i]);
        bytes.resize(std::min<size_t>(oldLength, bytes.size()));
      }
    }
    if (bytes.size() > std::min<UInt32>(room - 1, 255)) {
      ShowSmartFieldAlert(9, text);
      bytes.resize(std::min<UInt32>(room - 1, 255));
    }
    p[0] = UInt8(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p + 1);
    if (width != 0)
      for (UInt32 i = UInt32(bytes.size()); i < oldLength && i + 1 < room; ++i) p[1 + i] = 0;
  } else {
    // An integer shown as characters fills its width exactly: AB in width 4 is stored as 41 42 00
    // 00.
    bytes.resize(std::min(width, room), 0);
    std::copy(bytes.begin(), bytes.end(), p);
  }
  // The text is made again from the bytes, so that cuts and kept characters become visible in the
  // field.
  EscapedOrRaw(bytes.data(), bytes.size(), text);
  field->SetDescriptor(text);
  field->TakeTextAsBound();
}

// Unlike StoreSmartField this does not ask the field for changes; it compares the units with those
// in the buffer.
void QXSmartFieldInterpreter::StoreNameField(QXMLTENameField* field, UInt8* buffer) {
  if (field == nullptr || buffer == nullptr || !field->IsInBuffer()) return;
  const UInt32 offset = field->GetOffset();
  const UInt32 size = fBufferSize;
  if (offset > size || size - offset < 2) return;
  UInt8* p = buffer + offset;
  const UInt32 unitRoom = (size - offset - 2) / 2;
  const UInt32 width = field->GetWidth();
  const std::u16string text = field->GetText();
  std::vector<UniChar> units = UnescapeUnicodeText(reinterpret_cast<const UniChar*>(text.data()), UInt32(text.size()));
  const UInt32 stored = ReadUnit(p);
  // Made before any cut, so the messages quote the name as typed.
  Str255 param{};
  param[0] = UInt8(std::min<size_t>(units.size(), 31));
  for (UInt32 i = 0; i < param[0]; ++i) param[1 + i] = units[i] < 0x80 ? UInt8(units[i]) : UInt8('?');
  if (units.size() != stored) {
    if (width == 0) {
      ShowSmartFieldAlert(stored > 255 ? 24 : 6, param);
      // Gives back the tail that binding did not show: of 300 stored units the field had 255, and
      // units 255 to 299 are read from the buffer again.
      for (UInt32 i = UInt32(units.size()); i < stored && i < unitRoom; ++i) units.push_back(ReadUnit(p + 2 + 2 * i));
      units.resize(std::min<size_t>(units.size(), stored));
    } else if (width < 2 * (units.size() + 1)) {
      ShowSmartFieldAlert(9, param);
      units.resize(width >= 2 ? width / 2 - 1 : 0);
    }
  }
  std::vector<UniChar> current(std::min(stored, unitRoom));
  for (UInt32 i = 0; i < current.size(); ++i) current[i] = ReadUnit(p + 2 + 2 * i);
  // The second test matters when the stored count exceeds the units that fit: the units can then
  // be equal while the count still has to be corrected.
  if (units != current || (width != 0 && units.size() != stored)) {
    if (units.size() > unitRoom) {
      ShowSmartFieldAlert(9, param);
      units.resize(unitRoom);
    }
    // With width 0 the stored count is left as it is.
    if (width != 0) WriteUnit(p, UInt16(units.size()));
    for (UInt32 i = 0; i < units.size(); ++i) WriteUnit(p + 2 + 2 * i, units[i]);
  }
  const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
  field->SetText(std::u16string(escaped.begin(), escaped.end()));
}
