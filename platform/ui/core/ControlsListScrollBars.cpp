// The List Manager's scroll bars as controls (AttachListScrollBars).
#include <algorithm>

#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Lists.h"

namespace {

// The list whose bar is being clicked, and its direction below. An action procedure is given only
// a control and a part, so Click leaves the list here for ScrollAction; while it is null
// ScrollAction does nothing.
ListHandle gTracked = nullptr;
bool gTrackedVertical = true;

// A page leaves one old row or column in view: 10 visible rows move by 9. The floor of 1 keeps a
// list showing one row or none moving.
SInt16 PageOf(ListHandle list, bool vertical) {
  const ListRec* r = *list;
  const SInt32 visible = vertical ? r->visible.bottom - r->visible.top : r->visible.right - r->visible.left;
  return SInt16(std::max<SInt32>(1, visible - 1));
}

void ScrollAction(ControlRef, ControlPartCode part) {
  if (!gTracked) return;
  SInt16 delta = 0;
  switch (part) {
    case kControlUpButtonPart: delta = -1; break;
    case kControlDownButtonPart: delta = 1; break;
    case kControlPageUpPart: delta = SInt16(-PageOf(gTracked, gTrackedVertical)); break;
    case kControlPageDownPart: delta = PageOf(gTracked, gTrackedVertical); break;
    // The thumb ends here; Click applies its move once tracking is over.
    default: return;
  }
  if (gTrackedVertical) {
    LScroll(0, delta, gTracked);
  } else {
    LScroll(delta, 0, gTracked);
  }
}

class ControlBarHost : public ListScrollBarHost {
 public:
  void Sync(ListHandle list, bool vertical, bool dispose) override {
    if (!list || !*list) return;
    ListScrollBar& bar = vertical ? (*list)->vScrollBar : (*list)->hScrollBar;
    if (dispose) {
      DisposeControl(bar.control);
      bar.control = nullptr;
      return;
    }
    // A control dies with its window, so a dead reference is dropped and a new control is made
    // below.
    if (bar.control && !IsValidControlHandle(bar.control)) bar.control = nullptr;
    if (!bar.control) {
      WindowRef window = GetWindowFromPort((*list)->port);
      if (!window) return;
      // Made invisible, so that bounds, range and hiliting are settled before ShowControl brings
      // it up.
      bar.control = NewControl(window, &bar.bounds, nullptr, false, bar.value, bar.minimum, bar.maximum,
                               scrollBarProc, 0);
      if (!bar.control) return;
    }
    ControlRef c = bar.control;
    SetControlBounds(c, &bar.bounds);
    // The range goes in before the value, which is pinned to it: a bar growing from 0..5 to 0..20
    // with value 12 would otherwise stop at 5.
    SetControl32BitMinimum(c, bar.minimum);
    SetControl32BitMaximum(c, bar.maximum);
    SetControl32BitValue(c, bar.value);
    if (bar.active) {
      ActivateControl(c);
    } else {
      DeactivateControl(c);
    }
    if (IsControlVisible(c)) {
      Draw1Control(c);
    } else {
      ShowControl(c);
    }
  }

  bool Click(ListHandle list, bool vertical, Point pt, UInt16 modifiers) override {
    if (!list || !*list) return false;
    ControlRef c = vertical ? (*list)->vScrollBar.control : (*list)->hScrollBar.control;
    if (!IsValidControlHandle(c)) return false;
    // Put back after the click, so that a click handled inside another's tracking leaves the outer
    // one its own list.
    const ListHandle savedList = gTracked;
    const bool savedVertical = gTrackedVertical;
    gTracked = list;
    gTrackedVertical = vertical;
    const ControlPartCode part = HandleControlClick(c, pt, modifiers, ScrollAction);
    gTracked = savedList;
    gTrackedVertical = savedVertical;
    if (part == kControlIndicatorPart && IsValidControlHandle(c)) {
      const ListScrollBar& bar = vertical ? (*list)->vScrollBar : (*list)->hScrollBar;
      // The thumb has moved the control but not yet the list, so the difference is the distance to
      // scroll: control 12 against bar 5 scrolls by 7. The clamp keeps it within SInt16.
      const SInt16 delta = SInt16(std::clamp<SInt32>(GetControl32BitValue(c) - bar.value, -32768, 32767));
      if (vertical) {
        LScroll(0, delta, list);
      } else {
        LScroll(delta, 0, list);
      }
    }
    return part != kControlNoPart;
  }
};

}  // namespace

void AttachListScrollBars() {
  static ControlBarHost host;
  SetListScrollBarHost(&host);
}
