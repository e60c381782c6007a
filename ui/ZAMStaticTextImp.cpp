/*
 * Cuts static text redraws down to real changes. The descriptor setter and the text tags meet in
 * SetDataTag, which decodes the new text to UTF-16, compares it with the text held, and lets only
 * a difference through to the base class and the redraw mode.
 */
#include "ui/ZAMStaticTextImp.h"

#include <vector>

#include "platform/text/TextTables.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/ControlData.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LStream.h"

ZAMStaticTextImp::ZAMStaticTextImp(LStream* stream) : LAMStaticTextImp(stream) {
  // The mode byte follows the base class's data, which the base constructor has read by now.
  if (stream) *stream >> fRedrawMode;
}

void ZAMStaticTextImp::SetDescriptor(ConstStringPtr title) {
  if (!title) return;
  SetDataTag(0, kControlStaticTextTextTag, title[0], title + 1);
}

void ZAMStaticTextImp::DrawSelf() {
  if (fRedrawMode == kStaticTextRedrawErase && fPane) {
    // Focusing first makes the local frame valid for the erase, which must come before the base
    // draws its text.
    fPane->FocusDraw();
    const Rect frame = LocalFrame();
    EraseRect(&frame);
  }
  LAMStaticTextImp::DrawSelf();
}

bool ZAMStaticTextImp::SameText(const UniChar* text, size_t count) const {
  const std::vector<UniChar>& current = GetText();
  if (current.size() != count) return false;
  for (size_t i = 0; i < count; ++i)
    if (current[i] != text[i]) return false;
  return true;
}

OSStatus ZAMStaticTextImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  // Decoded for the comparison only; the base class is given the caller's own data.
  std::vector<UniChar> text;
  if (tag == kControlStaticTextTextTag) {
    // Size 0 with a null pointer passes as an empty text.
    if (size < 0 || (size > 0 && !data)) return paramErr;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (Size i = 0; i < size; ++i) text.push_back(text_tables::kMacRomanToUnicode[bytes[i]]);
  } else if (tag == kControlStaticTextCFStringTag) {
    CFStringRef s = nullptr;
    const OSStatus err = control_data::SetFixed(size, data, &s);
    if (err != noErr) return err;
    if (!s) return paramErr;
    const CFIndex n = CFStringGetLength(s);
    text.assign(size_t(n), 0);
    if (n > 0) CFStringGetCharacters(s, CFRange{0, n}, text.data());
  } else {
    return LAMStaticTextImp::SetDataTag(part, tag, size, data);
  }
  if (SameText(text.data(), text.size())) return noErr;
  if (fPane) fPane->FocusDraw();
  const OSStatus err = LAMStaticTextImp::SetDataTag(part, tag, size, data);
  if (err == noErr) TextChanged();
  return err;
}

void ZAMStaticTextImp::TextChanged() {
  if (!fPane) return;
  // A stream can supply any byte as the mode: values above 3 act like mode 3 and redraw nothing.
  switch (fRedrawMode) {
    case kStaticTextRedrawRefresh:
      fPane->Refresh();
      break;
    case kStaticTextRedrawNow:
    case kStaticTextRedrawErase:
      fPane->DrawNow();
      break;
    default:
      break;
  }
}

void ZAMStaticTextImp::ActivateImp() {
  if (fPane && fPane->IsActive()) fPane->DrawNow();
}

// The pane is already inactive here: drawn when visible, so that it shows
// dimmed at once.
void ZAMStaticTextImp::DeactivateImp() {
  if (fPane && fPane->IsVisible()) fPane->DrawNow();
}
