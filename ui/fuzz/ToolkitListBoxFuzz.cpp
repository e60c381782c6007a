// Bytes as a layout of the list box and the decorative panes. The classes
// without an ID of their own are registered here under IDs of this target
// ('fLst' a text list box, 'fSwt' the colour swatch, 'fAsc' the
// accelerating scroller, 'fClk' the clock text) beside the toolkit's. Each
// pane built is drawn, clicked, given navigation keys and Select All, and
// resized and moved. Whatever the bytes, the reader throws or builds, and
// the sanitizers catch any bad access or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"
#include "ui/fuzz/ToolkitFuzzHarness.h"
#include "ui/ZAcceleratingScroller.h"
#include "ui/ZClockStaticText.h"
#include "ui/ZColorSwatchButton.h"
#include "ui/ZListBox.h"

namespace {

// Draws each cell's bytes as text.
class FuzzList : public ZListBox {
 public:
  using ZListBox::ZListBox;

 protected:
  void DrawCell(Boolean, const Rect& r, Cell cell, SInt16, SInt16) override {
    SInt16 len = 0;
    const UInt8* bytes = LGetCellDataPointer(cell, GetMacListH(), &len);
    MoveTo(r.left, SInt16(r.bottom - 3));
    if (bytes && len > 0) DrawText(bytes, 0, len);
  }
};

struct Setup {
  Setup() {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    URegistrar::RegisterClass<FuzzList>(FourCC("fLst"));
    URegistrar::RegisterClass<ZColorSwatchButton>(FourCC("fSwt"));
    URegistrar::RegisterClass<ZAcceleratingScroller>(FourCC("fAsc"));
    URegistrar::RegisterClass<ZClockStaticText>(FourCC("fClk"));
    port = CreateNewPort();
    SetPortCanvasSize(port, 320, 200);
  }
  GrafPtr port = nullptr;
};

EventRecord KeyOf(UInt8 ch, UInt16 modifiers) {
  EventRecord e{};
  e.what = keyDown;
  e.message = ch;
  e.modifiers = modifiers;
  return e;
}

void ExerciseList(ZListBox* list) {
  list->SetValue(0);
  for (UInt16 modifiers : {UInt16(0), UInt16(shiftKey), UInt16(cmdKey), UInt16(shiftKey | cmdKey)})
    for (UInt8 key : {UInt8(1), UInt8(4), UInt8(11), UInt8(12), UInt8(28), UInt8(29), UInt8(30), UInt8(31),
                      UInt8('a')})
      list->HandleKeyPress(KeyOf(key, modifiers));
  list->ObeyCommand(cmd_SelectAll, nullptr);
  list->DeselectAll();
  Rect frame;
  list->CalcPortFrameRect(frame);
  for (SInt16 dv : {SInt16(2), SInt16(20), SInt16(60)}) {
    SMouseDownEvent md;
    md.macEvent.what = mouseDown;
    md.wherePort = Point{SInt16(frame.top + dv), SInt16(frame.left + 5)};
    md.macEvent.where = md.wherePort;
    list->Click(md);
  }
  for (SInt16 row = -1; row < 3; row++) {
    list->ScrollCellIntoView(Cell{row, 0});
    list->DrawCellNow(Cell{row, 0});
    list->RefreshCell(Cell{row, 0});
  }
  list->ResizeFrameBy(-30, 25, true);
  list->MoveBy(7, -3, true);
}

void Exercise(LView* top, const uint8_t* data, size_t size) {
  Str255 text;
  text[0] = UInt8(std::min<size_t>(size, 40));
  std::copy_n(data + size - text[0], text[0], text + 1);
  std::vector<LPane*> panes;
  toolkitfuzz::CollectPanes(top, panes);
  for (LPane* pane : panes) {
    if (pane == top) continue;
    pane->Draw(nullptr);
    if (auto* list = dynamic_cast<ZListBox*>(pane)) {
      LCommander::SwitchTarget(list);
      ExerciseList(list);
      list->SetDescriptor(text);
    } else if (auto* swatch = dynamic_cast<ZColorSwatchButton*>(pane)) {
      swatch->SetPressed(true);
      swatch->SetColor(RGBColor{UInt16(size), 0x8000, 0});
      swatch->SetPressed(false);
    } else if (auto* scroller = dynamic_cast<ZAcceleratingScroller*>(pane)) {
      for (SInt16 part = 19; part <= 24; part++) {
        scroller->HorizScroll(part);
        scroller->VertScroll(part);
      }
    } else if (auto* clock = dynamic_cast<ZClockStaticText*>(pane)) {
      clock->SetValue(SInt32(size) * 977);
    }
  }
  LCommander::SwitchTarget(nullptr);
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
