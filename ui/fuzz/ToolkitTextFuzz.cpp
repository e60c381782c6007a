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
#include "ui/fuzz/ToolkitFuzzHarness.h"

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

void Exercise(LView* top, const uint8_t* data, size_t size) {
  // The tail of the input: a text of up to 40 bytes and a value.
  Str255 text;
  text[0] = UInt8(std::min<size_t>(size, 40));
  std::copy_n(data + size - text[0], text[0], text + 1);
  const SInt32 value = size >= 4 ? SInt32(UInt32(data[0]) << 24 | UInt32(data[1]) << 16 | data[2] << 8 | data[3]) : 0;
  std::vector<LPane*> panes;
  toolkitfuzz::CollectPanes(top, panes);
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
  toolkitfuzz::BuildInView(setup.port, data, size, [&](LView* top) { Exercise(top, data, size); });
  return 0;
}
