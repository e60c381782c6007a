// Bytes as a layout of the toolkit's texts, captions, focus frames and icon
// buttons, with every class registered (also 'Zstr' and 'NDTr', which only
// some programs register), built into a view with a port. Each pane built
// gets a text and a value from the input's tail, is drawn, and goes
// through activation, disabling and a resize of the view around it.
// Whatever the bytes, the reader throws or builds, and the sanitizers catch
// any bad access or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

struct Setup {
  Setup() {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    port = CreateNewPort();
    SetPortCanvasSize(port, 320, 200);
  }
  GrafPtr port = nullptr;
};

void Collect(LPane* pane, std::vector<LPane*>& out) {
  out.push_back(pane);
  if (auto* view = dynamic_cast<LView*>(pane))
    for (LPane* sub : view->GetSubPanes()) Collect(sub, out);
}

bool Owned(const SReanimated& r) {
  return (r.pane && r.pane->GetSuperView()) || (r.commander && r.commander->GetSuperCommander()) ||
         (r.attachment && r.attachment->GetOwnerHost() && r.attachment->IsOwnedByHost());
}

void Exercise(LView* top, const uint8_t* data, size_t size) {
  // The tail of the input: a text of up to 40 bytes and a value.
  Str255 text;
  text[0] = UInt8(std::min<size_t>(size, 40));
  std::copy_n(data + size - text[0], text[0], text + 1);
  const SInt32 value = size >= 4 ? SInt32(UInt32(data[0]) << 24 | UInt32(data[1]) << 16 | data[2] << 8 | data[3]) : 0;
  std::vector<LPane*> panes;
  Collect(top, panes);
  for (LPane* pane : panes) {
    if (pane == top) continue;
    pane->SetDescriptor(text);
    pane->SetValue(value);
    pane->Draw(nullptr);
  }
  top->Deactivate();
  top->Disable();
  top->Draw(nullptr);
  top->Enable();
  top->Activate();
  top->ResizeFrameBy(24, 16, true);
  top->UpdatePort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  SPaneInfo info;
  info.paneID = 1;
  info.width = 320;
  info.height = 200;
  auto* top = new LView(info, SViewInfo{{320, 200}, {0, 0}, {1, 1}, false});
  top->SetMacPort(setup.port);
  auto* commander = new LCommander;
  try {
    const SReanimated built = UReanimator::ReadObjects(data, size, top, commander);
    if (built.object && !Owned(built)) built.destroy(built.object);
    else if (size > 0) Exercise(top, data, size);
  } catch (const ToolboxException&) {
  }
  LCommander::SwitchTarget(nullptr);
  delete top;
  delete commander;
  return 0;
}
