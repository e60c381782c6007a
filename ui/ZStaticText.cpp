/*
 * Hands text changes and activation of a static text pane to its ZAMStaticTextImp, so that the
 * implementation picks the redraw. Both descriptor setters go through SetDataTag, which sends the
 * two text tags straight to the implementation and leaves other tags to LStaticText. SetDataTag
 * and the activation methods ask GetStaticTextImp first, so a pane built with another
 * implementation keeps the inherited behaviour.
 */
#include "ui/ZStaticText.h"

#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UControlRegistry.h"
#include "platform/ui/core/URegistrar.h"

ZStaticText::ZStaticText(LStream* stream, ClassIDT impID) : LStaticText(stream, impID) {
  UInt8 mode = kStaticTextRedrawRefresh;
  *stream >> mode;
  SetRedrawMode(mode);
}

ZStaticText::ZStaticText(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, UInt8 redrawMode,
                         ClassIDT impID)
    : LStaticText(info, nullptr, textTraitsID, impID) {
  // The base was given no text, so the mode is in place before the text goes in below.
  SetRedrawMode(redrawMode);
  if (text && fControlImp) fControlImp->SetDescriptor(text);
}

void ZStaticText::RegisterClasses() {
  URegistrar::RegisterClass(FourCC("Zstx"), [](LStream* stream) { return SReanimated::Of(new ZStaticText(stream)); });
  UControlRegistry::RegisterImp<ZAMStaticTextImp>(kZAMStaticTextImpID);
}

// Null without an implementation and also with one of another class; callers test for both at
// once.
ZAMStaticTextImp* ZStaticText::GetStaticTextImp() const { return dynamic_cast<ZAMStaticTextImp*>(fControlImp); }

UInt8 ZStaticText::GetRedrawMode() const {
  ZAMStaticTextImp* imp = GetStaticTextImp();
  return imp ? imp->GetRedrawMode() : UInt8(kStaticTextRedrawRefresh);
}

void ZStaticText::SetRedrawMode(UInt8 mode) {
  if (ZAMStaticTextImp* imp = GetStaticTextImp()) imp->SetRedrawMode(mode);
}

void ZStaticText::SetCFDescriptor(CFStringRef text) {
  // The data is the reference itself, hence the address of the parameter and the size of a
  // pointer.
  if (text) SetDataTag(0, kControlStaticTextCFStringTag, sizeof text, &text);
}

void ZStaticText::SetDescriptor(ConstStringPtr text) {
  if (!text) return;
  // The length byte gives the size and the characters start after it; an empty text is sent with
  // size 0.
  SetDataTag(0, kControlStaticTextTextTag, text[0], text + 1);
}

CFStringRef ZStaticText::CopyCFText() const {
  CFStringRef s = nullptr;
  Size size = 0;
  if (GetDataTag(0, kControlStaticTextCFStringTag, sizeof s, &s, &size) == noErr) return s;
  return nullptr;
}

OSStatus ZStaticText::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  const bool text = tag == kControlStaticTextTextTag || tag == kControlStaticTextCFStringTag;
  if (!text || !GetStaticTextImp()) return LStaticText::SetDataTag(part, tag, size, data);
  return fControlImp->SetDataTag(part, tag, size, data);
}

void ZStaticText::ActivateSelf() {
  if (ZAMStaticTextImp* imp = GetStaticTextImp()) imp->ActivateImp();
  else LStaticText::ActivateSelf();
}

void ZStaticText::DeactivateSelf() {
  if (ZAMStaticTextImp* imp = GetStaticTextImp()) imp->DeactivateImp();
  else LStaticText::DeactivateSelf();
}
