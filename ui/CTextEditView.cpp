/*
 * Swaps the text of a text view from a resource and can then put lines in front of it, leaving the
 * view scrolled to the top after either step.
 */
#include "ui/CTextEditView.h"

#include <algorithm>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/TextEdit.h"

CTextEditView::CTextEditView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT textTraitsID,
                             LCommander* super)
    : LTextView(paneInfo, viewInfo, 0, textTraitsID, super) {}

CTextEditView::CTextEditView(LStream* stream) : LTextView(stream) {}

Boolean CTextEditView::LoadText(ResIDT textID) {
  if (!LTextEditView::LoadText(textID)) {
    // A text whose styles do not fit it still shows, plain, so a page never
    // keeps the previous page's text.
    Handle text = GetResource(kTextType, textID);
    if (!text) return false;
    // Cut to TextEdit's limit, as the resource may be longer.
    SetTextPtr(*text, static_cast<SInt32>(std::min<Size>(GetHandleSize(text), kTEMaxLength)));
  }
  ScrollImageTo(0, 0, true);
  return true;
}

void CTextEditView::InsertAtStart(const void* text, SInt32 length) {
  if (fTE == nullptr || text == nullptr || length <= 0) return;
  // An empty selection at 0 makes TEInsert put the text in front; selecting 0 again afterwards
  // brings the insertion point back from behind it.
  TESetSelect(0, 0, fTE);
  TEInsert(text, length, fTE);
  TESetSelect(0, 0, fTE);
  // TEInsert works on the TextEdit record alone, so the view's image must be fitted to the longer
  // text before it scrolls.
  AdjustImageToText();
  ScrollImageTo(0, 0, false);
  Refresh();
}
