// Bytes as a layout with the paged dialogs' classes registered, the icon
// variants under class IDs of this target, and two page layouts to switch
// to. A built paged dialog is switched through every page (and past
// them), given the input's head as a saved state, drawn and closed.
// Whatever the bytes, the reader throws or builds, and the sanitizers
// catch any bad access or leak.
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
#include "ui/ZDialogPage.h"
#include "ui/ZDialogPageAlias.h"
#include "ui/ZIconPagedDialog.h"
#include "ui/ZPageIconListBox.h"
#include "ui/ZPagedDialog.h"

namespace {

const char kResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 4 visible true goAway true refCon 0 title "Pages" }
resource 'PPob' 600 {
  object 'DlPg' { paneID 600 width 10 height 10 }
  begin
    object 'Zedt' { paneID 601 width 80 height 16 left 16 top 16 maxChars 10 extra { int32 0 } }
  end
}
resource 'PPob' 610 { object 'DlPg' { paneID 610 width 10 height 10 } }
)";

struct Setup {
  Setup() {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    URegistrar::RegisterClass<ZIconPagedDialog>(FourCC("fIPD"));
    URegistrar::RegisterClass<ZPageIconListBox>(FourCC("fIcL"));
    URegistrar::RegisterClass<ZPageIcnsListBox>(FourCC("fIcs"));
    URegistrar::RegisterClass<ZDialogPageIconAlias>(FourCC("fIPA"));
    toolkitfuzz::UseResources(kResources);
  }
};

void Exercise(ZPagedDialog* dialog, const uint8_t* data, size_t size) {
  dialog->Show();
  dialog->Activate();
  dialog->UpdatePort();
  const UInt32 pages = dialog->CountPages();
  for (UInt32 i = 0; i <= pages && i < 64; i++) {
    try {
      dialog->SwitchToPage(UInt16(i));
    } catch (const ToolboxException&) {
    }
  }
  dialog->UpdatePort();
  try {
    dialog->ApplyWindowState(data, UInt32(std::min<size_t>(size, kMaxWindowStateSize)));
  } catch (const ToolboxException&) {
  }
  UInt8 block[kMaxWindowStateSize] = {};
  UInt32 length = 0;
  dialog->CaptureWindowState(block, length);
  dialog->ResizeFrameBy(8, 8, true);
  dialog->ValidateCurrentTarget();
  dialog->DoClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  toolkitfuzz::BuildUnderCommander(data, size, [&](const SReanimated& built) {
    if (auto* dialog = dynamic_cast<ZPagedDialog*>(built.pane)) {
      Exercise(dialog, data, size);
      return true;
    }
    auto* window = dynamic_cast<LWindow*>(built.pane);
    if (window) window->DoClose();
    return window != nullptr;
  });
  return 0;
}
