// uidump window FILE ID: builds layout ID of the resource file FILE as a
// program would (every class of the class library registered, under an
// application, on a driven clock and one 1024 x 768 screen), runs the event
// loop until the window has been activated and drawn, and prints:
//   - the window: title, definition ID, class, layer, attribute word, the
//     structure's and the content's global bounds;
//   - the pane tree: class, pane ID, port frame, bindings (LTRB, "-" for
//     unbound), states (visible, enabled, active: on, off or latent), and a
//     view's image size and scroll position;
//   - the target chain, from the target up;
//   - the window as the terminal shows it, frame and content, one character
//     a cell through the canvas's cell sampler (its part on the screen);
//   - when FILE has an 'MBAR' 128: the menu bar and each of its menus open,
//     as the resources define them.
// A table, column or outline whose pane ID names an 'STR#' of FILE shows
// its strings as rows (LTableStringRows.h).
// Run it in a terminal on the gallery pages (resources/gallery) to see the
// layouts; a test compares one page with a checked-in text.
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LTableStringRows.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"
#include "tools/uidump/UidumpCommand.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

std::string ClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type.name();
}

std::string RectText(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

const char* State(ETriState s) { return s == triState_On ? "on" : s == triState_Latent ? "latent" : "off"; }

std::string PString(const UInt8* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A cell as one character: its glyph, its box-drawing edges, or the shade of
// its background's lightness.
std::u32string CellText(const SampledCell& c) {
  if (c.continuation) return U"";
  if (!c.glyph.empty()) return c.glyph;
  if (c.edges) return std::u32string(1, cellsampler::BoxCharacter(c.edges, c.heavy));
  if (c.background == 0xFFFFFF) return U" ";
  const UInt32 r = (c.background >> 16) & 0xFF, g = (c.background >> 8) & 0xFF, b = c.background & 0xFF;
  const UInt32 lightness = (r * 30 + g * 59 + b * 11) / 100;
  if (lightness >= 0xC0) return U"░";
  if (lightness >= 0x80) return U"▒";
  if (lightness >= 0x40) return U"▓";
  return U"█";
}

std::string Line(std::u32string line) {
  while (!line.empty() && line.back() == U' ') line.pop_back();
  return ToUTF8(line) + "\n";
}

// Rows of cells of a port from its local (0, 0).
void PrintPort(std::string& out, GrafPtr port, SInt32 cols, SInt32 rows, const char* indent) {
  for (SInt32 row = 0; row < rows; ++row) {
    std::u32string line;
    for (SInt32 col = 0; col < cols; ++col) line += CellText(cellsampler::Sample(port, col, row));
    out += indent + Line(line);
  }
}

void PrintPane(std::string& out, const LPane* pane, int depth) {
  Rect frame{0, 0, 0, 0};
  pane->CalcPortFrameRect(frame);
  const SBooleanRect b = pane->GetFrameBinding();
  std::string bind = std::string(b.left ? "L" : "-") + (b.top ? "T" : "-") + (b.right ? "R" : "-") +
                     (b.bottom ? "B" : "-");
  std::string line = std::string(size_t(depth) * 2 + 2, ' ') + ClassName(typeid(*pane)) + " " +
                     std::to_string(pane->GetPaneID()) + " port " + RectText(frame) + " bind " + bind +
                     " visible " + State(pane->GetVisibleState()) + " enabled " + State(pane->GetEnabledState()) +
                     " active " + State(pane->GetActiveState());
  const auto* view = dynamic_cast<const LView*>(pane);
  if (view) {
    line += " image " + std::to_string(view->GetImageSize().width) + "x" + std::to_string(view->GetImageSize().height) +
            " scroll " + std::to_string(view->GetScrollPosition().h) + "," +
            std::to_string(view->GetScrollPosition().v);
  }
  out += line + "\n";
  if (view)
    for (const LPane* sub : view->GetSubPanes()) PrintPane(out, sub, depth + 1);
}

std::string CommanderName(const LCommander* c) {
  std::string name = ClassName(typeid(*c));
  if (const auto* pane = dynamic_cast<const LPane*>(c)) name += " " + std::to_string(pane->GetPaneID());
  return name;
}

// The window: frame cells from the structure port, content cells from the
// content port, on the structure's cell grid.
// The cell of a port's buffer under a cell of the screen grid from the
// port's top-left corner (its buffer may hold only part of the port).
SampledCell SampleAt(GrafPtr port, SInt32 col, SInt32 row) {
  const Rect& b = port->portPixMap.bounds;
  return cellsampler::Sample(port, col - (b.left - port->portRect.left) / 8, row - (b.top - port->portRect.top) / 16);
}

void PrintWindow(std::string& out, WindowRef window) {
  Rect structure, content;
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  GetWindowBounds(window, kWindowContentRgn, &content);
  // What the screen shows of it, as the terminal would: no more.
  const Rect screens = GetScreensBounds();
  const SInt32 left = std::max<SInt32>(structure.left, screens.left) - structure.left;
  const SInt32 top = std::max<SInt32>(structure.top, screens.top) - structure.top;
  const SInt32 right = std::min<SInt32>(structure.right, screens.right) - structure.left;
  const SInt32 bottom = std::min<SInt32>(structure.bottom, screens.bottom) - structure.top;
  const SInt32 cLeft = content.left - structure.left, cTop = content.top - structure.top;
  GrafPtr frame = GetWindowStructurePort(window);
  GrafPtr inside = GetWindowPort(window);
  for (SInt32 row = top / 16; row < (bottom + 15) / 16; ++row) {
    std::u32string line;
    for (SInt32 col = left / 8; col < (right + 7) / 8; ++col) {
      const SInt32 h = col * 8, v = row * 16;
      const bool inContent =
          h >= cLeft && v >= cTop && h < content.right - structure.left && v < content.bottom - structure.top;
      line += CellText(inContent ? SampleAt(inside, (h - cLeft) / 8, (v - cTop) / 16) : SampleAt(frame, col, row));
    }
    out += "  " + Line(line);
  }
}

void PrintMenus(std::string& out) {
  MenuBarHandle bar = GetNewMBar(128);
  if (!bar) return;
  SetMenuBar(bar);
  DisposeMenuBar(bar);
  DrawMenuBar();
  out += "\nmenu bar:\n";
  if (GrafPtr port = GetMenuBarPort()) {
    Rect r = menus::BarRect();
    PrintPort(out, port, (r.right - r.left) / 8, 1, "  ");
  }
  for (MenuRef menu : MenuBarMenus()) {
    Str255 title;
    GetMenuTitle(menu, title);
    out += "\nmenu " + std::to_string(GetMenuID(menu)) + " \"" + PString(title) + "\":\n";
    const OpenMenuView& open = menus::OpenMenu(menu, menus::BarMenuTopLeft(menu));
    PrintPort(out, open.port, (open.bounds.right - open.bounds.left) / 8, (open.bounds.bottom - open.bounds.top) / 16,
              "  ");
    menus::CloseOpenMenus();
    // What the picture cannot show: states, indents and commands.
    if (!IsMenuItemEnabled(menu, 0)) out += "  (the menu is disabled)\n";
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex item = 1; item <= count; ++item) {
      Str255 text;
      GetMenuItemText(menu, item, text);
      if (text[0] == 1 && text[1] == '-') continue;
      CharParameter key = 0, mark = 0;
      GetItemCmd(menu, item, &key);
      GetItemMark(menu, item, &mark);
      UInt32 indent = 0;
      GetMenuItemIndent(menu, item, &indent);
      MenuCommand command = 0;
      GetMenuItemCommandID(menu, item, &command);
      char line[320];
      std::snprintf(line, sizeof line, "  %2u %-16s%s%s%s indent %u command %u%s\n", unsigned(item),
                    ("\"" + PString(text) + "\"").c_str(), key ? " key " : "", key ? std::string(1, char(key)).c_str() : "",
                    mark ? " marked" : "", unsigned(indent), unsigned(command),
                    IsMenuItemEnabled(menu, item) ? "" : " disabled");
      out += line;
    }
  }
}

const char* LayerName(SInt32 layer) {
  return layer == windLayer_Modal ? "modal" : layer == windLayer_Floating ? "floating" : "regular";
}

int RunWindow(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uidump window FILE ID\n");
    return 2;
  }
  char* end = nullptr;
  const long id = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || id < -32768 || id > 32767) {
    std::fprintf(stderr, "uidump window: %s is not a layout ID\n", argv[2]);
    return 2;
  }
  DriveClock(true);
  SetDrivenTicks(1000);
  ResetScreens();
  const SInt16 file = OpenResFileAtPath(argv[1], kResFileDataFork, fsRdPerm);
  if (file <= 0) {
    std::fprintf(stderr, "uidump window: %s: not a resource file (%d)\n", argv[1], ResError());
    return 1;
  }
  UseResFile(file);
  RegisterCoreClasses();
  // The suite's own widgets, with those only some programs register.
  RegisterToolkitClasses();
  RegisterZ3DDividerLineClass();
  RegisterAllTextClasses();
  RegisterStringRowTables();  // a page's tables show the 'STR#' their pane IDs name

  std::string out;
  int status = 0;
  {
    LApplication app;
    LWindow* window = nullptr;
    try {
      window = LWindow::CreateWindow(ResIDT(id), &app);
    } catch (const ToolboxException& e) {
      std::fprintf(stderr, "uidump window: %s (%d)\n", e.what(), int(e.GetErrorCode()));
      status = 1;
    }
    if (window) {
      // The activate and update events: the panes come on and draw.
      EventRecord pending;
      for (int pass = 0; pass < 100; ++pass) {
        app.ProcessNextEvent();
        if (!EventAvail(everyEvent, &pending)) break;
      }
      WindowRef mac = window->GetMacWindow();
      Str255 title;
      GetWTitle(mac, title);
      WindowClass windowClass = 0;
      GetWindowClass(mac, &windowClass);
      Rect structure, content;
      GetWindowBounds(mac, kWindowStructureRgn, &structure);
      GetWindowBounds(mac, kWindowContentRgn, &content);
      char attributes[16];
      std::snprintf(attributes, sizeof attributes, "0x%08X", unsigned(window->GetAttributes()));
      out += "layout " + std::to_string(id) + ": window \"" + PString(title) + "\" procID " +
             std::to_string(GetWindowDefinitionID(mac)) + " class " + std::to_string(windowClass) + " layer " +
             LayerName(window->GetLayer()) + " attributes " + attributes + "\n";
      out += "  structure " + RectText(structure) + " content " + RectText(content) + "\n";
      out += "\npanes:\n";
      PrintPane(out, window, 0);
      out += "\ntarget chain:";
      for (const LCommander* c = LCommander::GetTarget(); c; c = c->GetSuperCommander())
        out += std::string(c == LCommander::GetTarget() ? " " : " > ") + CommanderName(c);
      out += "\n\nwindow:\n";
      PrintWindow(out, mac);
      PrintMenus(out);
    }
    LCommander::SwitchTarget(nullptr);
  }
  // The bar's menus are the Menu Manager's until disposed of.
  const std::vector<MenuRef> barMenus = MenuBarMenus();
  ClearMenuBar();
  for (MenuRef menu : barMenus) DisposeMenu(menu);
  CloseResFile(file);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}

const UidumpCommand kWindow("window", "window FILE ID", RunWindow);

}  // namespace
