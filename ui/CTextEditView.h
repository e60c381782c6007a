// The about box's text area ('CTeV'): a read-only styled text view whose
// whole text is swapped from a 'TEXT' resource and the 'styl' of the same ID.
// Stream data: the read-only text view's.
#pragma once

#include "platform/ui/core/LTextEditView.h"

constexpr ClassIDT kCTextEditViewClassID = FourCC("CTeV");

class CTextEditView : public LTextView {
 public:
  CTextEditView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT textTraitsID, LCommander* super);
  explicit CTextEditView(LStream* stream);

  // Replaces the text with 'TEXT' `textID` in the styles of its 'styl' (none
  // or a damaged one: plain) and scrolls back to the top. A missing text
  // changes nothing; answers whether the text was replaced.
  Boolean LoadText(ResIDT textID);
  // Puts `text` before the current text, in the style at its start.
  void InsertAtStart(const void* text, SInt32 length);
};
