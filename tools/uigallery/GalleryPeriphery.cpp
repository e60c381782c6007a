/*
 * Opens a window from a layout, fills its table and pop-up from string lists and keeps three lines
 * of text in step with the controls. Clicks and keys go from the page to the event dispatcher,
 * which finds the pane. Changes come back two ways: the table calls a function the page gave it,
 * while the pop-up, the buttons and the rotate control send messages the page listens to. Either
 * way the page reads the control's present state and writes the text again. The classes must be
 * registered before the window is built, because the layout names them by code.
 */
#include "tools/uigallery/GalleryPeriphery.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/events/Mouse.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/URegistrar.h"
#include "tools/uigallery/GalleryToolkit.h"
#include "ui/LMouseTracker.h"
#include "ui/LNavigableTable.h"
#include "ui/ZArrayTableStorage.h"
#include "ui/ZCommanderTable.h"
#include "ui/ZStdPopupMenu.h"
#include "ui/ZStdRotateControl.h"
#include "ui/ZTableMultiSelector.h"

namespace gallery {

namespace {

// These numbers must match the pane IDs in the layout. The page tests what it finds, so a pane
// that is missing or of another class is passed over.
enum : PaneIDT {
  kTablePane = 10,
  kSelectedText = 11,
  kPopupPane = 20,
  kInsertButton = 21,
  kRemoveButton = 22,
  kItemsText = 23,
  kRotatePane = 30,
  kRotationText = 31,
  kHoverPane = 40,
};
enum : MessageT { kPopupMessage = 4520, kInsertMessage = 4521, kRemoveMessage = 4522, kRotateMessage = 4530 };
enum : SInt16 { kRowsList = 4500, kItemsList = 4501, kTextsList = 4502 };
// GetIndString counts from 1, so the numbers start there and must follow the order of the strings
// in kTextsList.
enum : SInt16 { kSelectedLabel = 1, kItemsLabel, kRotationLabel, kHoverDark, kHoverLit, kNewItem, kNoneText };

// A 'STR#' holds fewer items than this.
constexpr SInt16 kMaxListItems = 32767;
// A table row holds its name as a Pascal string of up to 31 characters.
constexpr UInt32 kRowSize = 32;

// The length byte is cleared first, so a call that leaves the buffer alone gives an empty string.
// The loop that fills the pop-up takes an empty result as the end of its list.
std::string IndexedText(SInt16 listID, SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, listID, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string TextOf(SInt16 index) { return IndexedText(kTextsList, index); }

// The text passes through a Str255, whose length byte limits it to 255 characters; a long list of
// names cannot show more.
void SetText(LPane* pane, const std::string& text) {
  if (!pane) return;
  Str255 p;
  PascalString(text, p);
  pane->SetDescriptor(p);
}

// Compares byte by byte, so "di" fits "Disk" but not "My Disk". An empty prefix fits nothing, and
// one longer than the name is turned away before the loop could read past its end. The casts to
// UInt8 keep bytes above 127 from reaching tolower as negative values.
bool StartsWithFolded(const std::string& name, const char* text, UInt32 length) {
  if (length == 0 || length > name.size()) return false;
  for (UInt32 i = 0; i < length; ++i)
    if (std::tolower(UInt8(name[i])) != std::tolower(UInt8(text[i]))) return false;
  return true;
}

class PeripheryTable;

// Home, End, the page keys and type-ahead for the table.
class TableNavigator : public LNavigableTable {
 public:
  explicit TableNavigator(PeripheryTable* table);
  void HandleTypedText(const char* text, UInt32 length) override;

 private:
  PeripheryTable* fTable;
};

// The commander table with the multi-selector and array storage: the
// arrows move its selection, the navigator takes the other keys.
class PeripheryTable : public ZCommanderTable {
 public:
  explicit PeripheryTable(LStream* stream) : ZCommanderTable(stream) {}

  // The order counts: the base class finishes first, and the storage is set before the first
  // InsertRows, which needs a place for the row's data.
  void FinishCreateSelf() override {
    ZCommanderTable::FinishCreateSelf();
    SetTableSelector(new ZTableMultiSelector(this));
    SetTableStorage(new ZArrayTableStorage(this, kRowSize, 16));
    fNavigator = std::make_unique<TableNavigator>(this);
    fNavigator->SetSuperCommander(nullptr);  // owned here, never the target
    // The first empty string ends the filling, so an empty entry in the middle of the list hides
    // those after it.
    for (SInt16 i = 1; i < kMaxListItems; ++i) {
      Str255 name;
      name[0] = 0;
      GetIndString(name, kRowsList, i);
      if (name[0] == 0) break;
      UInt8 row[kRowSize] = {};
      // Copies the length byte and the characters, 32 bytes at most. A 5-character name copies 6
      // bytes; a 40-character name copies 32, and the next line lowers its length to 31 to match
      // what was kept.
      std::memcpy(row, name, std::min<size_t>(name[0] + 1u, kRowSize));
      row[0] = UInt8(std::min<size_t>(name[0], kRowSize - 1));
      TableIndexT rows = 0, cols = 0;
      // The present row count is the row to insert after, so the names keep the list's order: with
      // 3 rows in the table the new one becomes row 4.
      GetTableSize(rows, cols);
      InsertRows(1, rows, row, kRowSize);
    }
  }

  std::string NameAt(TableIndexT row) const {
    UInt8 data[kRowSize] = {};
    UInt32 size = kRowSize;
    GetCellData(STableCell(row, 1), data, size);
    if (size == 0) return {};
    // The stored length is held to 31, so the string never reaches past the 32-byte buffer.
    return std::string(reinterpret_cast<const char*>(data + 1), std::min<size_t>(data[0], kRowSize - 1));
  }

  // The first row whose name starts with the typed text, any case.
  void SelectTyped(const char* text, UInt32 length) {
    TableIndexT rows = 0, cols = 0;
    GetTableSize(rows, cols);
    // The search starts at the top on each call. With Atlas, Disk and Drive, "d" finds Disk and
    // "dr" finds Drive.
    for (TableIndexT row = 1; row <= rows; ++row) {
      if (!StartsWithFolded(NameAt(row), text, length)) continue;
      // Several cells can be selected at once, so the old selection is cleared; otherwise the
      // found row would be added to it.
      UnselectAllCells();
      SelectCell(STableCell(row, 1));
      return;
    }
    // Reached when no row matches; the selection stays as it was.
    SysBeep(1);
  }

  // The names of the selected rows, or none.
  std::string SelectedNames() const {
    std::string out;
    // A fresh cell lies before the first row, and each call moves it on to the next selected one.
    // Rows Disk and Drive give "Disk, Drive".
    STableCell cell;
    while (GetNextSelectedCell(cell)) out += (out.empty() ? "" : ", ") + NameAt(cell.row);
    return out;
  }

  void HandleTypeAhead(const EventRecord& keyEvent) override { fNavigator->HandleKeyPress(keyEvent); }
  void HandleNavigationKey(const EventRecord& keyEvent) override {
    const UInt8 code = UInt8(keyEvent.message & charCodeMask);
    // Character codes 28 to 31 are the left, right, up and down arrows.
    if (code >= 28 && code <= 31) ZCommanderTable::HandleNavigationKey(keyEvent);
    else fNavigator->HandleNavigationKey(keyEvent);
  }
  void SelectionChanged() override {
    ZCommanderTable::SelectionChanged();
    // fOnChange is empty until the page sets it, and calling an empty std::function throws.
    if (fOnChange) fOnChange();
  }
  void DrawCell(const STableCell& cell, const Rect& localRect) override {
    EraseRect(&localRect);
    Str255 name;
    PascalString(NameAt(cell.row), name);
    MoveTo(SInt16(localRect.left + 4), SInt16(localRect.bottom - 4));
    DrawString(name);
  }

  std::function<void()> fOnChange;

 private:
  // Made in FinishCreateSelf. The key handlers use it without a test, so they must not run before
  // that.
  std::unique_ptr<TableNavigator> fNavigator;
};

// Placed after PeripheryTable because turning its pointer into one to its base class needs the
// full type.
TableNavigator::TableNavigator(PeripheryTable* table) : LNavigableTable(table), fTable(table) {}

void TableNavigator::HandleTypedText(const char* text, UInt32 length) {
  fTable->SelectTyped(text, length);
  LNavigableTable::HandleTypedText(text, length);  // shows the selected row
}

// A pane that lights up while the mouse is over it.
class HoverPane : public LPane, public LMouseTracker {
 public:
  // Joins the idlers that PeripheryPage::Idle serves; without it the tracker would get no time to
  // watch the mouse.
  explicit HoverPane(LStream* stream) : LPane(stream) { StartIdling(); }
  void MouseEnter(Point, const EventRecord&) override { Light(true); }
  void MouseLeave() override { Light(false); }
  void DrawSelf() override {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    FrameRect(&frame);
    Str255 text;
    PascalString(TextOf(fLit ? kHoverLit : kHoverDark), text);
    MoveTo(SInt16(frame.left + 16), SInt16(frame.top + 28));
    DrawString(text);
    // Inverting comes after the text so that the text is reversed with its background. The inset
    // of 1 leaves the frame line as drawn.
    if (fLit) {
      Rect inside = frame;
      InsetRect(&inside, 1, 1);
      InvertRect(&inside);
    }
  }
  bool IsLit() const { return fLit; }

 private:
  // Refreshes only on a real change, so repeated calls with the same state cause no redraw.
  void Light(bool lit) {
    if (fLit == lit) return;
    fLit = lit;
    Refresh();
  }
  bool fLit = false;
};

// ZStdRotateControl is built by its own stream function, so it is registered through this wrapper,
// while the other classes are registered by type.
SReanimated MakeRotateControl(LStream* stream) { return SReanimated::Of(ZStdRotateControl::CreateFromStream(stream)); }

// The page: the layout's window, given its events by the gallery's loop.
class PeripheryPage : public Page, public LListener {
 public:
  explicit PeripheryPage(LWindow* window) : Page(window->GetMacWindow()), fWindow(window) {
    fTable = dynamic_cast<PeripheryTable*>(window->FindPaneByID(kTablePane));
    fPopup = dynamic_cast<ZStdPopupMenu*>(window->FindPaneByID(kPopupPane));
    if (fTable) {
      fTable->fOnChange = [this] { ShowSelection(); };
      // With the table as target, the arrows and type-ahead work without a click first.
      LCommander::SwitchTarget(fTable);
    }
    if (fPopup) {
      for (SInt16 i = 1; i < kMaxListItems; ++i) {
        const std::string item = IndexedText(kItemsList, i);
        if (item.empty()) break;
        Str255 text;
        PascalString(item, text);
        fPopup->AppendItem(text, i == 1);
      }
      // Added after the loop, so filling the pop-up sends this half-built page no messages.
      fPopup->AddListener(this);
    }
    for (PaneIDT id : {kInsertButton, kRemoveButton, kRotatePane})
      if (auto* broadcaster = dynamic_cast<LBroadcaster*>(window->FindPaneByID(id))) broadcaster->AddListener(this);
    ShowSelection();
    ShowItems();
    ShowRotation();
  }
  // The page took over the window in its constructor; fTable and fPopup are panes of it and go
  // with it.
  ~PeripheryPage() override { delete fWindow; }

  void Click(Point, const EventRecord& event) override { Dispatch(event); }
  bool Key(const EventRecord& event) override {
    Dispatch(event);
    return true;
  }
  void Draw() override { fWindow->Draw(nullptr); }
  void Activate(bool active) override {
    if (active) fWindow->Activate();
    else fWindow->Deactivate();
  }
  // The gallery's loop gives only its pages idle time: the page passes it
  // on to the tracker and the type-ahead's timeout.
  void Idle() override {
    // A null event made by hand with the present time and mouse position, as the periodicals
    // expect an event.
    EventRecord idle{};
    idle.what = nullEvent;
    idle.when = TickCount();
    GetGlobalMouse(&idle.where);
    LPeriodical::DevoteTimeToRepeaters(idle);
    LPeriodical::DevoteTimeToIdlers(idle);
  }

  void ListenToMessage(MessageT message, void*) override {
    switch (message) {
      case kInsertMessage: Insert(); break;
      case kRemoveMessage:
        // RemoveItem gets the number of the chosen item; the text is rebuilt afterwards, so it
        // lists what is left.
        if (fPopup) fPopup->RemoveItem(SInt16(fPopup->GetValue()));
        ShowItems();
        break;
      case kPopupMessage: ShowItems(); break;
      case kRotateMessage: ShowRotation(); break;
      default: break;
    }
  }

 private:
  static void Dispatch(const EventRecord& event) {
    if (LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher()) dispatcher->DispatchEvent(event);
  }

  // A new item after the chosen one, chosen in its place.
  void Insert() {
    if (!fPopup) return;
    std::string text = TextOf(kNewItem);
    const size_t at = text.find("^0");
    // The counter only goes up, so a number is not used again after its item is removed. With
    // "Item ^0" the first insert gives "Item 1"; a text without the mark gets a space and the
    // number at its end.
    const std::string number = std::to_string(++fInserted);
    if (at == std::string::npos) text += " " + number;
    else text.replace(at, 2, number);
    Str255 item;
    PascalString(text, item);
    fPopup->InsertItem(item, SInt16(fPopup->GetValue() + 1), true);
    ShowItems();
  }

  void ShowSelection() {
    const std::string names = fTable ? fTable->SelectedNames() : std::string();
    SetText(fWindow->FindPaneByID(kSelectedText), TextOf(kSelectedLabel) + (names.empty() ? TextOf(kNoneText) : names));
  }

  void ShowItems() {
    std::string items;
    if (fPopup) {
      // Reads the names back from the menu itself, so the text shows what the pop-up holds after
      // an insert or a removal.
      MenuRef menu = fPopup->GetMacMenuH();
      for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        if (i > 1) items += ", ";
        items.append(reinterpret_cast<const char*>(text + 1), text[0]);
      }
    }
    SetText(fWindow->FindPaneByID(kItemsText), TextOf(kItemsLabel) + (items.empty() ? TextOf(kNoneText) : items));
  }

  void ShowRotation() {
    auto* rotate = dynamic_cast<LControl*>(fWindow->FindPaneByID(kRotatePane));
    SetText(fWindow->FindPaneByID(kRotationText),
            TextOf(kRotationLabel) + (rotate ? std::to_string(rotate->GetValue()) : TextOf(kNoneText)));
  }

  LWindow* fWindow;
  PeripheryTable* fTable = nullptr;
  ZStdPopupMenu* fPopup = nullptr;
  int fInserted = 0;
};

}  // namespace

// The codes must equal the class IDs in the layout, and CreateWindow can build these panes only
// after this has run.
void RegisterGalleryPeripheryClasses() {
  URegistrar::RegisterClass<PeripheryTable>(FourCC("GTbl"));
  URegistrar::RegisterClass<ZStdPopupMenu>(FourCC("GPop"));
  URegistrar::RegisterClass(FourCC("GRot"), &MakeRotateControl);
  URegistrar::RegisterClass<HoverPane>(FourCC("GHov"));
}

std::vector<std::unique_ptr<Page>> OpenPeripheryPage() {
  std::vector<std::unique_ptr<Page>> pages;
  LWindow* window = nullptr;
  try {
    RegisterGalleryToolkitClasses();
    RegisterWindowClasses();
    RegisterTextPaneClasses();
    RegisterGalleryPeripheryClasses();
    window = LWindow::CreateWindow(kPeripheryLayout, LCommander::GetTopCommander());
  } catch (const ToolboxException&) {
    window = nullptr;
  }
  if (!window) {
    SysBeep(1);  // a layout that does not build: nothing to show
    return pages;
  }
  ShowWindow(window->GetMacWindow());
  SelectWindow(window->GetMacWindow());
  // From here the page owns the window, and its destructor deletes it.
  pages.push_back(std::make_unique<PeripheryPage>(window));
  return pages;
}

}  // namespace gallery
