/*
 * Turns pointer messages from a window's controls into text in its caption pane. ExecuteSelf sorts
 * the messages and hands a visible, enabled control to ShowCaptionFor, where each subclass picks a
 * text by pane ID. The text then passes through SetCaption, which also shows or hides the pane. An
 * ID the subclass does not know leaves the caption as it was.
 */
#include "blockeditor/data/QXCaptionAttach.h"

#include <cstring>
#include <string>

#include "blockeditor/data/QXHistory.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LView.h"

QXCaptionAttachBase::QXCaptionAttachBase(LView* window, LPane* caption)
    : LAttachment(msg_AnyMessage, true), fWindow(window), fCaption(caption) {}

void QXCaptionAttachBase::ExecuteSelf(MessageT message, void* ioParam) {
  // Other messages may carry another kind of parameter, so the pointer is only compared with null
  // until the message is known.
  auto* pane = static_cast<LPane*>(ioParam);
  // Set again on each call, because a handled enter message leaves it false for the next one.
  SetExecuteHost(true);
  if (fWindow == nullptr || pane == nullptr) return;
  if (message == msg_QXMouseEntered || message == msg_QXMouseStateChanged) {
    if (!pane->IsVisible() || !pane->IsEnabled()) return;
    fPane = pane;
    ShowCaptionFor(pane, pane->GetPaneID());
    SetExecuteHost(false);
  } else if (message == msg_QXMouseLeft) {
    SetCaption(reinterpret_cast<ConstStr255Param>("\0"));
    fPane = nullptr;
  }
}

void QXCaptionAttachBase::SetCaptionFromList(SInt16 listID, SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, listID, index);
  SetCaption(text);
}

// A help line shows only while it says something: what lies beneath it
// (the queue's caption) shows the rest of the time.
void QXCaptionAttachBase::SetCaption(ConstStr255Param text) {
  if (fCaption == nullptr) return;
  fCaption->SetDescriptor(text);
  if (text[0] != 0) fCaption->Show();
  else fCaption->Hide();
}

void QXTreeCaptionAttach::ShowCaptionFor(LPane*, PaneIDT paneID) {
  switch (paneID) {
    case FourCC("btUP"): SetCaptionFromList(kQXTreeCaptionsID, 1); break;
    case FourCC("btDN"): SetCaptionFromList(kQXTreeCaptionsID, 2); break;
    case FourCC("btBK"): SetCaptionFromList(kQXTreeCaptionsID, 3); break;
    case FourCC("btFW"): SetCaptionFromList(kQXTreeCaptionsID, 4); break;
    default: break;
  }
}

QXHistoryCaptionAttach::QXHistoryCaptionAttach(LView* window, LPane* caption, QXHistory* history)
    : QXCaptionAttachBase(window, caption), fHistory(history) {}

void QXHistoryCaptionAttach::ShowCaptionFor(LPane*, PaneIDT paneID) {
  if (fHistory == nullptr) ThrowOSErr(kErrNilPointer);
  if (paneID == kQXHistoryMenu) {
    SetCaptionFromList(kQXHistoryCaptionsID, 3);
    return;
  }
  if (paneID != kQXHistoryBack && paneID != kQXHistoryForward) return;
  // Peeking leaves the history where it is; only the sector number is needed for the text.
  const UInt64* entry = paneID == kQXHistoryBack ? fHistory->PeekBack() : fHistory->PeekForward();
  if (entry == nullptr) return;
  Str255 item;
  item[0] = 0;
  GetIndString(item, kQXHistoryCaptionsID, paneID == kQXHistoryBack ? 1 : 2);
  std::string text(reinterpret_cast<const char*>(item + 1), item[0]);
  text += std::to_string(*entry) + ".";
  // The length byte of a Str255 holds at most 255; a size of 256 would be stored as 0.
  if (text.size() > 255) text.resize(255);
  Str255 caption;
  caption[0] = UInt8(text.size());
  std::memcpy(caption + 1, text.data(), text.size());
  SetCaption(caption);
}
