// Bytes as a 'PPob' layout, built under a test window (a top view over a
// port, with a super commander) with every class of the object model
// registered (controls and tables too), then drawn, clicked and torn down. Whatever the bytes, the
// reader throws or builds; the sanitizers catch any bad access or leak.
#include <cstddef>
#include <cstdint>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"

namespace {

struct Window {
  GrafPtr port = CreateNewPort();
  LView* top = nullptr;
  Window() {
    RegisterCoreClasses();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Window window;
  auto* commander = new LCommander;
  try {
    const SReanimated built = UReanimator::ReadObjects(data, size, window.top, commander);
    window.top->Refresh();
    window.top->UpdatePort();
    SMouseDownEvent down;
    down.wherePort = Point{20, 20};
    window.top->Click(down);
    if (built.object && !Owned(built)) built.destroy(built.object);
  } catch (const ToolboxException&) {
  }
  window.top->DeleteAllSubPanes();
  LCommander::SwitchTarget(nullptr);
  delete commander;
  return 0;
}
