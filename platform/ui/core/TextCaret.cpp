/*
 * Finds the one caret a front end may show, by collecting candidate spots from the text engines
 * and taking the first that lies in the front window's port with no other window over it. The
 * shown flag is only stored here; the search does not consult it.
 */
#include "platform/ui/core/TextCaret.h"

#include <vector>

#include "platform/ui/core/Menus.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/Windows.h"

namespace {

bool gShownByFrontEnd = false;

}  // namespace

void SetTextCaretShownByFrontEnd(bool shown) { gShownByFrontEnd = shown; }
bool TextCaretShownByFrontEnd() { return gShownByFrontEnd; }

bool FindFocusedTextCaret(Point* globalInsertion, SInt16* height) {
  if (!GetOpenMenus().empty()) return false;  // the keyboard is the menu's
  WindowRef front = ActiveNonFloatingWindow();
  if (front == nullptr) front = FrontNonFloatingWindow();
  if (front == nullptr || !IsWindowVisible(front)) return false;
  const GrafPtr port = reinterpret_cast<GrafPtr>(GetWindowPort(front));
  std::vector<TextCaretSpot> spots;
  text_caret::AddTextEditCarets(&spots);
  text_caret::AddTextObjectCarets(&spots);
  text_caret::AddNavigationCarets(&spots);
  for (const TextCaretSpot& spot : spots) {
    if (spot.port != port) continue;
    // Local to global: a globalTopLeft.v of 50, insertion.v of 140 and portRect.top of 40 give
    // 150.
    const Point global{SInt16(port->globalTopLeft.v + spot.insertion.v - port->portRect.top),
                       SInt16(port->globalTopLeft.h + spot.insertion.h - port->portRect.left)};
    // Hidden where another window lies over it.
    WindowRef under = nullptr;
    // Tested halfway down the line, so a window covering just its top edge does not rule it out.
    const Point inside{SInt16(global.v + spot.height / 2), global.h};
    if (FindWindow(inside, &under) != inContent || under != front) continue;
    if (globalInsertion) *globalInsertion = global;
    if (height) *height = spot.height;
    return true;
  }
  return false;
}
