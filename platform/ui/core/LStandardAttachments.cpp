/*
 * Small behaviours that each answer one message: three paint the rectangle passed with
 * msg_DrawOrPrint, one scrolls on key presses and one answers a command query. The stream
 * constructors set that message after the base class has read its data, so the code's choice
 * replaces the stream's. The key and command attachments also use the execute-host flag to keep
 * what they handled from the host.
 */
#include "platform/ui/core/LStandardAttachments.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UDrawingState.h"

LWindowThemeAttachment::LWindowThemeAttachment(LStream* stream) : LAttachment(stream) { SetMessage(msg_DrawOrPrint); }

void LWindowThemeAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_DrawOrPrint || !ioParam) return;
  StColorPenState save;
  SetThemeBackground(kThemeBrushDocumentWindowBackground, 32, true);
  EraseRect(static_cast<const Rect*>(ioParam));
}

LKeyScrollAttachment::LKeyScrollAttachment(LStream* stream) : LAttachment(stream) { SetMessage(msg_KeyPress); }

void LKeyScrollAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  // The flag outlasts the call, so it is set again for each message and cleared only once a key
  // has been handled. The early returns thus let the message through.
  SetExecuteHost(true);
  LView* view = dynamic_cast<LView*>(GetOwnerHost());
  if (message != msg_KeyPress || !ioParam || !view) return;
  const EventRecord& key = *static_cast<const EventRecord*>(ioParam);
  const SPoint32 pos = view->GetScrollPosition();
  const SDimension32 image = view->GetImageSize();
  const SDimension16 frame = view->GetFrameSize();
  // One unit of the old view stays in sight: frame 300 with unit 16 moves 284.
  const SInt32 page = std::max<SInt32>(frame.height - view->GetScrollUnit().v, 1);
  SInt64 dv = 0;
  switch (key.message & charCodeMask) {
    case 0x01:  // Home
      dv = -SInt64(pos.v);
      break;
    case 0x04:  // End
      // Image 1000, frame 300, position 100 gives 600, which ends at position 700.
      dv = SInt64(image.height) - frame.height - pos.v;
      break;
    case 0x0B:  // Page Up
      dv = -page;
      break;
    case 0x0C:  // Page Down
      dv = page;
      break;
    default:
      return;
  }
  view->ScrollPinnedImageBy(0, SInt32(std::clamp<SInt64>(dv, INT32_MIN, INT32_MAX)), true);
  SetExecuteHost(false);
}

LColorEraseAttachment::LColorEraseAttachment(LStream* stream) : LAttachment(stream) {
  *stream >> fColor;
  SetMessage(msg_DrawOrPrint);
}

LColorEraseAttachment::LColorEraseAttachment(const RGBColor& color, Boolean executeHost)
    : LAttachment(msg_DrawOrPrint, executeHost), fColor(color) {}

void LColorEraseAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_DrawOrPrint || !ioParam) return;
  StColorState save;
  RGBBackColor(&fColor);
  EraseRect(static_cast<const Rect*>(ioParam));
}

LCmdEnablerAttachment::LCmdEnablerAttachment(LStream* stream) : LAttachment(stream) {
  *stream >> fCommand;
  SetMessage(msg_CommandStatus);
}

LCmdEnablerAttachment::LCmdEnablerAttachment(CommandT command)
    : LAttachment(msg_CommandStatus, true), fCommand(command) {}

void LCmdEnablerAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  SetExecuteHost(true);
  if (message != msg_CommandStatus || !ioParam) return;
  SCommandStatus& status = *static_cast<SCommandStatus*>(ioParam);
  if (status.command != fCommand) return;
  // The answer is optional, but the host is kept from the question either way.
  if (status.enabled) *status.enabled = true;
  SetExecuteHost(false);
}

LBorderAttachment::LBorderAttachment(LStream* stream) : LAttachment(stream) {
  SInt16 width = 1, height = 1;
  *stream >> width >> height >> fPenMode;
  // The pattern is eight raw bytes between the pen mode and the colours; the reads must keep this
  // order.
  stream->ReadBlock(fPattern.pat, 8);
  *stream >> fFore >> fBack;
  // A Point holds its vertical part first, so height precedes width.
  fPenSize = Point{height, width};
  SetMessage(msg_DrawOrPrint);
}

void LBorderAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_DrawOrPrint || !ioParam) return;
  StColorPenState save;
  PenSize(fPenSize.h, fPenSize.v);
  PenMode(fPenMode);
  PenPat(&fPattern);
  RGBForeColor(&fFore);
  RGBBackColor(&fBack);
  FrameRect(static_cast<const Rect*>(ioParam));
}
