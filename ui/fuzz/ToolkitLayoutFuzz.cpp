// Bytes as a layout of the widget toolkit, with the class library's and the
// toolkit's classes registered and a few 'WIND' resources to build windows
// over. What is built is shown, drawn, activated, deactivated, given the
// input's head as a saved placement and closed; the window ID is read from
// the raw bytes too. Whatever the bytes, the reader throws or builds, and
// the sanitizers catch any bad access or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"
#include "ui/fuzz/ToolkitFuzzHarness.h"
#include "ui/ZAppClasses.h"
#include "ui/ZWindow.h"

namespace {

const char kWindows[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 { bounds { 60, 40, 160, 240 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 130 { bounds { 60, 40, 160, 240 } procID 5 visible false goAway false refCon 0 title "" }
)";

struct Setup {
  Setup() {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    RegisterZ3DDividerLineClass();
    // Every ID a program of the suite registers.
    RegisterAppClasses();
    for (SuiteProgram p : {SuiteProgram::kBlockEditor, SuiteProgram::kRecovery, SuiteProgram::kWipe})
      RegisterProgramClasses(p);
    toolkitfuzz::UseResources(kWindows);
  }
};

void Exercise(ZWindow* window, const uint8_t* data, size_t size) {
  window->Show();
  window->Refresh();
  window->UpdatePort();
  window->Activate();
  window->UpdatePort();
  window->EraseBackground(nullptr);
  const UInt8 title[] = "\x05" "Fuzzy";
  window->SetDescriptor(title);
  window->Deactivate();
  window->UpdatePort();
  window->ApplyWindowState(data, UInt32(std::min<size_t>(size, kMaxWindowStateSize)));
  window->IsFixedModalKind();
  window->DoClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  ReadWindowResourceID(data, size);
  // Windows go with their super commander; anything else unowned is deleted.
  toolkitfuzz::BuildUnderCommander(data, size, [&](const SReanimated& built) {
    auto* window = dynamic_cast<ZWindow*>(built.pane);
    if (window) Exercise(window, data, size);
    return window != nullptr;
  });
  return 0;
}
