// A tiny program for the pseudo-terminal test: a menu bar, one window that
// shows what was typed, where the last click was, the last menu choice,
// where a tracked drag ended and the modifiers of the last null event, and
// below it a window of the class library that zooms as large as the
// screen allows and shows its size; '!' writes a line to standard error;
// Command-Q quits.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/events/Events.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"

namespace {

void Pascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size() > 255 ? 255 : text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

void Line(WindowRef w, int row, const std::string& text) {
  SetPortWindowPort(w);
  Rect r{SInt16(row * 16), 0, SInt16(row * 16 + 16), 384};
  EraseRect(&r);
  MoveTo(8, SInt16(row * 16 + 12));
  Str255 p;
  Pascal(text, p);
  DrawString(p);
}

}  // namespace

int main() {
  terminal::TerminalFrontEnd front;
  if (!front.Start(0, 1)) {
    std::fprintf(stderr, "no terminal\n");
    return 2;
  }
  Str255 title;
  Pascal("File", title);
  MenuRef fileMenu = NewMenu(128, title);
  for (const char* item : {"Open", "(-", "Close", "Save"}) {
    Pascal(item, title);
    AppendMenu(fileMenu, title);
  }
  InsertMenu(fileMenu, 0);
  Pascal("Edit", title);
  MenuRef editMenu = NewMenu(129, title);
  Pascal("Undo", title);
  AppendMenu(editMenu, title);
  InsertMenu(editMenu, 0);
  DrawMenuBar();
  WindowRef w = nullptr;
  const Rect content{48, 16, 208, 400};
  CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &w);
  Pascal("Demo", title);
  SetWTitle(w, title);
  ShowWindow(w);
  WindowRef zoomWindow = nullptr;
  const Rect zoomContent{240, 8, 272, 632};
  CreateNewWindow(kDocumentWindowClass, kWindowFullZoomAttribute, &zoomContent, &zoomWindow);
  Pascal("Zoom", title);
  SetWTitle(zoomWindow, title);
  auto* zoomObject = new LWindow(zoomWindow, windAttr_Zoomable, nullptr);
  zoomObject->SetStandardSize(SDimension16{32767, 32767});
  zoomObject->Show();
  std::string typed, click = "no click", chosen = "no menu", drag = "no drag", held = "held:";
  auto draw = [&] {
    Line(w, 0, "typed:" + typed);
    Line(w, 1, click);
    Line(w, 2, chosen);
    Line(w, 3, drag);
    Line(w, 4, held);
    Rect size;
    GetWindowBounds(zoomWindow, kWindowContentRgn, &size);
    Line(zoomWindow, 0, "zoom " + std::to_string(size.right - size.left) + " x " + std::to_string(size.bottom - size.top));
  };
  bool done = false;
  while (!done && front.Poll(20)) {
    EventRecord event;
    for (;;) {
      if (!GetNextEvent(everyEvent, &event)) {  // a null event: the modifiers now
        held = "held:";
        if (event.modifiers & optionKey) held += " option";
        if (event.modifiers & shiftKey) held += " shift";
        if (event.modifiers & cmdKey) held += " command";
        break;
      }
      if (event.what == keyDown) {
        const char c = char(event.message & charCodeMask);
        if ((event.modifiers & cmdKey) && (c == 'q' || c == 'Q')) done = true;
        else if (c == '!') std::fprintf(stderr, "a line for the log\n");
        else if (c >= 0x20 && c < 0x7F) typed += c;
      } else if (event.what == mouseDown && event.where.v < 16) {
        const SInt32 choice = MenuSelect(event.where);
        chosen = "menu " + std::to_string(choice >> 16) + "," + std::to_string(choice & 0xFFFF);
        HiliteMenu(0);
      } else if (event.what == mouseDown) {
        click = "click " + std::to_string(event.where.h) + "," + std::to_string(event.where.v);
        // A tracking loop: the front end's pump feeds it while it polls.
        int steps = 0;
        Point at = event.where;
        while (StillDown()) {
          GetGlobalMouse(&at);
          ++steps;
        }
        WaitMouseUp();
        drag = "drag " + std::to_string(at.h) + "," + std::to_string(at.v) + (steps > 1000 ? " spun" : "");
      } else if (event.what == updateEvt) {
        if (WindowRef updated = GetWindowFromEventMessage(event.message)) {
          BeginUpdate(updated);
          EndUpdate(updated);
        }
      }
    }
    draw();  // all of it each pass: the compositor writes only what changed
    if (front.IsQuitAsked()) done = true;
    front.Redraw();
  }
  front.Stop();
  delete zoomObject;
  DisposeWindow(w);
  DisposeMenu(fileMenu);
  DisposeMenu(editMenu);
  return 0;
}
