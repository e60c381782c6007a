/*
 * Defines the list, paged dialog and status windows that the gallery's layouts name, and launches
 * a sibling program. KeptWindow wraps a toolkit window class so that its state goes to the
 * preferences; StatusWindow and PagedDialog build on it. A TextList broadcasts its new selection,
 * and the StatusWindow listening to it turns the message into text on its status line. A static
 * initializer registers the classes before main runs.
 */
#include "tools/uigallery/GalleryToolkit33.h"

#include <algorithm>
#include <string>

#include "appframework/ZUtilityLaunch.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Lists.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/URegistrar.h"
#include "tools/uigallery/GalleryToolkit.h"
#include "ui/ZDialogPage.h"
#include "ui/ZExpandableWindow.h"
#include "ui/ZIconPagedDialog.h"
#include "ui/ZListBox.h"
#include "ui/ZPageIconListBox.h"
#include "ui/ZStaticText.h"
#include "ui/ZWindow.h"
#include "ui/ZWindowMenu.h"

namespace gallery {

namespace {

// The message fixes what ioParam points to: the ZListBox for the first two, an SInt32 for
// msg_SplitAt. StatusWindow casts on that basis, so a sender must keep to it.
constexpr MessageT msg_ListSelection = FourCC("G3sl");
constexpr MessageT msg_ListOpen = FourCC("G3dc");
constexpr MessageT msg_SplitAt = FourCC("G3sp");
enum : PaneIDT { kListPane = 20, kSeparatorPane = 30, kStatusPane = 99 };
enum : MenuID { kWindowMenu = 133 };

// The Window menu after the gallery's own, with no fixed items; its handler
// belongs to the application from then on.
void EnsureWindowMenu() {
  // Every KeptWindow calls this as it is constructed, so later windows must leave the first one's
  // menu and handler alone.
  if (ZWindowMenuHandler::GetCurrent()) return;
  if (!GetMenuHandle(kWindowMenu)) {
    Str255 title;
    PascalString("Window", title);
    InsertMenu(NewMenu(kWindowMenu, title), 0);
    // The gallery drew its menu bar at the start, so a menu added later shows only after a redraw.
    DrawMenuBar();
  }
  new ZWindowMenuHandler(kWindowMenu);
}

// A toolkit window whose saved state (placement, page, panel) lives in the
// gallery's preferences; it is listed in the Window menu.
template <class Base>
class KeptWindow : public Base {
 public:
  explicit KeptWindow(LStream* stream) : Base(stream) { EnsureWindowMenu(); }
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    Preferences().WriteData(kWindowStatePrefType, windID, block, Size(size));
  }
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    Size size = 0;
    if (!Preferences().ReadData(kWindowStatePrefType, windID, outBlock, Size(ioSize), &size)) return false;
    // The caller learns how many bytes it may use, at most the room it offered; on a failed read
    // ioSize is unchanged.
    ioSize = UInt32(std::clamp<Size>(size, 0, Size(ioSize)));
    return true;
  }
};

// "2, 3" for the selected rows of a list.
std::string SelectedRows(ZListBox* list) {
  std::string rows;
  Cell c{0, 0};
  ListHandle h = list->GetMacListH();
  // LGetSelect searches from c onward, c included, and moves c to the cell it finds. LNextCell
  // must then step past it, or the same row would be found forever. Rows count from 0, so cells 1
  // and 2 give "2, 3".
  while (h && LGetSelect(true, &c, h)) {
    rows += (rows.empty() ? "" : ", ") + std::to_string(c.v + 1);
    if (!LNextCell(true, true, &c, h)) break;
  }
  return rows.empty() ? "none" : rows;
}

// A window that tells, on its status line, what its list or separator
// broadcast.
class StatusWindow : public KeptWindow<ZWindow>, public LListener {
 public:
  explicit StatusWindow(LStream* stream) : KeptWindow<ZWindow>(stream) {}
  void FinishCreateSelf() override {
    KeptWindow<ZWindow>::FinishCreateSelf();
    // A layout may lack either pane: the cast then gives null and the pane is passed over.
    for (PaneIDT id : {kListPane, kSeparatorPane})
      if (auto* broadcaster = dynamic_cast<LBroadcaster*>(FindPaneByID(id))) broadcaster->AddListener(this);
  }
  void ListenToMessage(MessageT message, void* ioParam) override {
    // Each branch below reads through ioParam, so a null one is dropped first.
    if (!ioParam) return;
    if (message == msg_ListSelection) {
      ShowStatus("Selected: " + SelectedRows(static_cast<ZListBox*>(ioParam)));
    } else if (message == msg_ListOpen) {
      Str255 name;
      static_cast<ZListBox*>(ioParam)->GetDescriptor(name);
      // A Pascal string has no closing zero; its length comes from name[0].
      ShowStatus("Opened: " + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    } else if (message == msg_SplitAt) {
      ShowStatus("Split at " + std::to_string(*static_cast<SInt32*>(ioParam)));
    }
  }

 private:
  void ShowStatus(const std::string& text) {
    if (LPane* status = FindPaneByID(kStatusPane)) {
      Str255 line;
      PascalString(text, line);
      status->SetDescriptor(line);
    }
  }
};

// A list of text cells that broadcasts each new selection.
class TextList : public ZListBox {
 public:
  explicit TextList(LStream* stream) : ZListBox(stream) {}

 protected:
  void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16, SInt16) override {
    char data[256];
    // Goes in as the room for cell data and comes back as the bytes copied.
    SInt16 length = 255;
    LGetCell(data, &length, cell, GetMacListH());
    // The colors come before the erase, which fills with the background color, and the highlight
    // comes last, over the drawn text.
    ApplyForeAndBackColors();
    EraseRect(&cellRect);
    // The pen goes to the text's baseline: a cell at left 10, top 20 starts its text at 14, 32.
    MoveTo(SInt16(cellRect.left + 4), SInt16(cellRect.top + 12));
    DrawText(data, 0, std::max<SInt16>(length, 0));
    if (selected) HiliteCell(true, cellRect, cell, 0, 0);
  }
  void SelectionChanged() override {
    ZListBox::SelectionChanged();
    BroadcastMessage(msg_ListSelection, this);
  }
};

// The icon paged dialog with three pages made here.
class PagedDialog : public KeptWindow<ZIconPagedDialog> {
 public:
  explicit PagedDialog(LStream* stream) : KeptWindow<ZIconPagedDialog>(stream) {}
  void FinishCreateSelf() override {
    KeptWindow<ZIconPagedDialog>::FinishCreateSelf();
    struct PageText {
      const char* title;
      const char* line;
    };
    const PageText pages[] = {{"General", "General: the first page"},
                              {"Disks", "Disks: the second page"},
                              {"Sounds", "Sounds: the third page"}};
    SInt16 icon = 128;
    // Each page takes two IDs, its own and the next for its text: pages 60, 62 and 64, texts 61,
    // 63 and 65. The icons run from 128 to 130.
    PaneIDT id = 60;
    for (const PageText& page : pages) {
      Str255 title;
      PascalString(page.title, title);
      AddIconPageView(icon++, MakePage(id, page.line), title);
      id += 2;
    }
  }

 private:
  ZDialogPage* MakePage(PaneIDT id, const char* line) {
    SPaneInfo info;
    info.paneID = id;
    info.width = 304;
    info.height = 176;
    info.visible = false;  // shown by the dialog once in place, never where it is made
    info.superView = this;
    auto* page = new ZDialogPage(info, SViewInfo{{304, 176}, {0, 0}, {1, 1}, false});
    SPaneInfo text;
    text.paneID = id + 1;
    // With 8 at the left, 288 leaves 8 at the right of the 304-wide page.
    text.width = 288;
    text.height = 16;
    text.left = 8;
    text.top = 8;
    text.superView = page;
    Str255 words;
    PascalString(line, words);
    // The text joins the page through its superView, so the pointer is not kept here.
    new ZStaticText(text, words, 0, 1);
    return page;
  }
};

// The layouts' classes are there before the Pages menu can open a layout.
const bool kRegistered = (RegisterGalleryToolkit33Classes(), true);

}  // namespace

// Called during static initialization, so it must not depend on the application object or the
// resource file, which main sets up later. The four-character codes must match those in the
// layouts.
void RegisterGalleryToolkit33Classes() {
  RegisterExpandClasses();
  URegistrar::RegisterClass<StatusWindow>(FourCC("G3Wn"));
  URegistrar::RegisterClass<KeptWindow<ZExpandableWindow>>(FourCC("G3Xw"));
  URegistrar::RegisterClass<PagedDialog>(FourCC("G3Pd"));
  URegistrar::RegisterClass<TextList>(FourCC("G3Tl"));
  URegistrar::RegisterClass<ZPageIconListBox>(FourCC("G3Il"));
}

std::vector<std::unique_ptr<Page>> HandOverToProbe() {
  (void)kRegistered;
  // Written before the launch, so the alias is in place when the probe starts.
  ZUtilityLaunch::WriteOwnUtilityAlias(kGalleryUtility);
  ZUtilityLaunch launcher;
  launcher.LaunchUtility(kProbeUtility, nullptr, 0, nullptr);
  // No page is opened, so the menu code that called this has no window to add.
  return {};
}

}  // namespace gallery
