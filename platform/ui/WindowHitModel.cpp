/*
 * Makes real push button, check box and radio button controls from a part code and remembers them
 * in one list, so that Reset can dispose them together.
 */
#include "platform/ui/WindowHitModel.h"

#include <vector>

namespace {

// Allocated on first use and not freed, so no destructor runs at exit.
std::vector<ControlRef>& Made() {
  static auto* made = new std::vector<ControlRef>();
  return *made;
}

}  // namespace

ControlRef WindowHitModel::AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part) {
  SInt16 procID;
  switch (part) {
    case kControlButtonPart: procID = pushButProc; break;
    case kControlCheckBoxPart: procID = checkBoxProc; break;
    case kControlRadioButtonPart: procID = radioButProc; break;
    default: return nullptr;
  }
  ControlRef c = NewControl(window, &localBounds, nullptr, true, 0, 0, 1, procID, 0);
  if (c) Made().push_back(c);
  return c;
}

void WindowHitModel::Reset() {
  for (ControlRef c : Made()) DisposeControl(c);
  Made().clear();
}
