/*
 * Ties a pane to the window that must leave its frame out of the background erase, and does that
 * erase itself when the draw message arrives. Every route to a new pane ends in Register, which
 * finds the window, starts a deletion watch on it and adds the pane to its list. Unregister
 * reverses this, and GetWindow consults the watch first, so a window that has gone is not touched.
 */
#include "ui/ZClipFrameAttachment.h"

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "ui/ZDrawingStateSavers.h"
#include "ui/ZWindow.h"

namespace {

// The window at the top of the pane's superview chain, when it is one of ours.
ZWindow* WindowOf(LPane* pane) {
  if (!pane) return nullptr;
  return dynamic_cast<ZWindow*>(pane->GetTopPane());
}

}  // namespace

ZClipFrameAttachment::ZClipFrameAttachment(LStream* stream) : LAttachment(stream) {
  SetMessage(msg_ClipFrameDraw);
  RGBColor color{0xFFFF, 0xFFFF, 0xFFFF};
  bool erase = false;
  *stream >> color >> erase;
  fEraseColor = color;
  fErase = erase;
  // The host from the layout: the pane it is attached to.
  if (auto* pane = dynamic_cast<LPane*>(GetOwnerHost())) Register(pane);
}

ZClipFrameAttachment::ZClipFrameAttachment(LPane* pane, Boolean erase, const RGBColor* eraseColor)
    : LAttachment(msg_ClipFrameDraw, true), fErase(erase) {
  SetEraseColor(eraseColor);
  // fPane is still null here, so SetPane skips the detach step and only attaches and registers.
  SetPane(pane);
}

ZClipFrameAttachment::~ZClipFrameAttachment() { Unregister(); }

ZWindow* ZClipFrameAttachment::GetWindow() const {
  return (fWindowWatch && !fWindowWatch->Gone()) ? fWindow : nullptr;
}

void ZClipFrameAttachment::Register(LPane* pane) {
  fPane = pane;
  fWindow = WindowOf(pane);
  // With no ZWindow at the top, fPane is still kept and erasing still works; only the window's
  // list is left alone.
  if (!fWindow) return;
  fWindowWatch = std::make_unique<StDeletionWatch>(fWindow);
  fWindow->AddClipPane(pane);
}

void ZClipFrameAttachment::Unregister() {
  // This comes before the fields are cleared, because the window needs fPane to find its entry.
  if (ZWindow* window = GetWindow()) window->RemoveClipPane(fPane);
  fWindowWatch.reset();
  fWindow = nullptr;
  fPane = nullptr;
}

void ZClipFrameAttachment::SetPane(LPane* pane) {
  if (pane == fPane) return;
  if (fPane) {
    // Detached without deleting: the attachment lives on with the new pane.
    if (fPane->HasAttachment(this)) fPane->RemoveAttachment(this);
    Unregister();
  }
  if (pane) {
    pane->AddAttachment(this, nullptr, true);
    Register(pane);
  }
}

void ZClipFrameAttachment::SetEraseColor(const RGBColor* color) {
  fEraseColor = color ? *color : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void ZClipFrameAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_ClipFrameDraw || !fErase || !ioParam) return;
  Pattern white;
  // The white pattern makes the erase a solid fill in the background colour set next.
  BackPat(GetQDGlobalsWhite(&white));
  StBackColorSaver back(fEraseColor);
  EraseRect(static_cast<const Rect*>(ioParam));
}
