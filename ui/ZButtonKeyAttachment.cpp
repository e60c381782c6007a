/*
 * Turns a matched keystroke into a simulated click on a button found by its pane ID. KeyMatched
 * climbs from the owner host through the super commanders and stops at the first control found; if
 * there is none, or the host is no commander, nothing happens.
 */
#include "ui/ZButtonKeyAttachment.h"

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"

namespace {
constexpr SInt16 kButtonHotSpot = 10;
}

ZButtonKeyAttachment::ZButtonKeyAttachment(LAttachable* host, UInt8 keyChar, UInt16 modifiers,
                                           Boolean alsoOnAutoKey, PaneIDT buttonID)
    : ZKeystrokeAttachment(host, keyChar, modifiers, alsoOnAutoKey), fButtonID(buttonID) {}

ZButtonKeyAttachment::ZButtonKeyAttachment(LStream* stream) : ZKeystrokeAttachment(stream) {
  SInt32 id;
  *stream >> id;
  fButtonID = id;
}

void ZButtonKeyAttachment::KeyMatched() {
  for (LCommander* c = dynamic_cast<LCommander*>(GetOwnerHost()); c; c = c->GetSuperCommander()) {
    LView* view = dynamic_cast<LView*>(c);
    if (!view) continue;
    // A pane with this ID that is not a control does not end the search.
    if (LControl* control = dynamic_cast<LControl*>(view->FindPaneByID(fButtonID))) {
      control->SimulateHotSpotClick(kButtonHotSpot);
      return;
    }
  }
}
