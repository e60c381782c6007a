#include "ui/ZClipFrameAttachment.h"

#include "platform/ui/core/LPane.h"
#include "ui/ZWindow.h"

ZClipFrameAttachment::ZClipFrameAttachment(LStream* stream) : LAttachment(stream) {}
ZClipFrameAttachment::ZClipFrameAttachment(LPane*, Boolean erase, const RGBColor* eraseColor)
    : LAttachment(msg_ClipFrameDraw, true), fErase(erase) {
  SetEraseColor(eraseColor);
}
ZClipFrameAttachment::~ZClipFrameAttachment() = default;
void ZClipFrameAttachment::SetPane(LPane*) {}
void ZClipFrameAttachment::SetEraseColor(const RGBColor* color) {
  fEraseColor = color ? *color : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}
void ZClipFrameAttachment::ExecuteSelf(MessageT, void*) {}
