// Bytes as a 'PPob' layout of the class library's controls, built under a
// top view over a port with every control, implementation and decoration
// class registered, then drawn, clicked where each control sits, pressed
// by a simulated click, and torn down. Whatever the bytes, the reader
// throws or builds; the sanitizers catch any bad access or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UControlRegistry.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"

namespace {

struct Window {
  GrafPtr port = CreateNewPort();
  LView* top = nullptr;
  Window() {
    RegisterModelClasses();
    RegisterTextPaneClasses();
    UControlRegistry::RegisterClasses();
    UControlRegistry::RegisterAMClasses();
    RegisterDecorationClasses();
    SetPortCanvasSize(port, 128, 96);
    SPaneInfo info;
    info.paneID = 1;
    info.width = 128;
    info.height = 96;
    top = new LView(info, SViewInfo{{128, 96}, {0, 0}, {1, 1}, false});
    top->SetMacPort(port);
  }
};

bool Owned(const SReanimated& r) {
  return (r.pane && r.pane->GetSuperView()) || (r.commander && r.commander->GetSuperCommander()) ||
         (r.attachment && r.attachment->GetOwnerHost() && r.attachment->IsOwnedByHost());
}

void CollectControls(LView* view, std::vector<LControl*>& out) {
  for (LPane* sub : view->GetSubPanes()) {
    if (auto* c = dynamic_cast<LControl*>(sub)) out.push_back(c);
    if (auto* v = dynamic_cast<LView*>(sub)) CollectControls(v, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Window window;
  auto* commander = new LCommander;
  try {
    const SReanimated built = UReanimator::ReadObjects(data, size, window.top, commander);
    window.top->Refresh();
    window.top->UpdatePort();
    std::vector<LControl*> controls;
    CollectControls(window.top, controls);
    // Clicks and key presses may change values and so the tree's drawing,
    // never its panes: the list stays good.
    for (LControl* c : controls) {
      Rect frame;
      if (!c->CalcPortFrameRect(frame)) continue;
      SMouseDownEvent down;
      down.wherePort = Point{SInt16(frame.top + 1), SInt16(frame.left + 1)};
      window.top->Click(down);
      c->SimulateHotSpotClick(c->FindHotSpot(down.whereLocal));
      c->SetValue(c->GetMaxValue());
    }
    window.top->UpdatePort();
    if (built.object && !Owned(built)) built.destroy(built.object);
  } catch (const ToolboxException&) {
  }
  window.top->DeleteAllSubPanes();
  LCommander::SwitchTarget(nullptr);
  delete commander;
  return 0;
}
