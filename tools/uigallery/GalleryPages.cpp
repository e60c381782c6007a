/*
 * Builds the gallery's demonstration pages and the table that pairs each page's name with the
 * function opening it. An opener returns the pages whose windows came up, and the list may be
 * empty. A page makes its controls, text or list in its constructor, which stops early if there is
 * no window. Draw methods paint into the current port and count on the caller to have set it, so a
 * handler that changes what is shown sets the port first and then draws. Text lines lie in rows 16
 * pixels high, shared by drawing and hit testing.
 */
#include "tools/uigallery/GalleryPages.h"

#include <cstring>
#include <string>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Lists.h"
#include "platform/ui/core/MLTE.h"
#include "platform/files/Files.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/TextEdit.h"
#include "tools/uigallery/GalleryAlerts.h"
#include "tools/uigallery/GalleryPeriphery.h"
#include "tools/uigallery/GallerySectorPage.h"
#include "tools/uigallery/GalleryStructureTemplates.h"
#include "tools/uigallery/GalleryToolkit.h"
#include "tools/uigallery/GalleryToolkit33.h"

namespace gallery {

Page::~Page() = default;

// Writes the length into byte 0 and the text after it, with no terminating zero. Longer text is
// cut: 300 bytes give a length byte of 255 and the first 255 bytes. Empty text writes the length
// byte alone.
void PascalString(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size() > 255 ? 255 : text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

// Returns null if the window can't be made, so a page has to test window() before using it. The
// title is set before the window is shown, so it never appears untitled.
WindowRef NewPageWindow(WindowClass windowClass, WindowAttributes attributes, const Rect& content,
                        const std::string& title) {
  WindowRef w = nullptr;
  if (CreateNewWindow(windowClass, attributes, &content, &w) != noErr || w == nullptr) return nullptr;
  Str255 text;
  PascalString(title, text);
  SetWTitle(w, text);
  ShowWindow(w);
  SelectWindow(w);
  return w;
}

// Row 3 covers 48 to 64 from the top, with the baseline at 60. The row is erased first so that a
// shorter text leaves nothing of a longer one behind. The width bounds the erasing only, not the
// text, so callers choose texts that fit.
void DrawLine(SInt16 left, SInt16 row, SInt16 width, const std::string& text) {
  const Rect r{SInt16(row * 16), left, SInt16(row * 16 + 16), SInt16(left + width)};
  EraseRect(&r);
  MoveTo(left, SInt16(row * 16 + 12));
  Str255 p;
  PascalString(text, p);
  DrawString(p);
}

namespace {

// Pages open one below and right of the last, on the 8 x 16 grid.
Rect NextPlace(SInt16 width, SInt16 height) {
  // One counter serves every page placed here, and it wraps after eight: the first page opens at
  // top 48, left 16, the eighth at top 272, left 184, and the ninth where the first did. It
  // advances even if the window then fails to open.
  static int opened = 0;
  const int step = opened++ % 8;
  const SInt16 top = SInt16(48 + step * 32), left = SInt16(16 + step * 24);
  return Rect{top, left, SInt16(top + height), SInt16(left + width)};
}

constexpr WindowAttributes kDocument = kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowResizableAttribute;

// The opener for a kind that consists of a single page. A page without a window is destroyed here
// and the list comes back empty, so the constructors may return half done.
template <class T>
std::vector<std::unique_ptr<Page>> One() {
  std::vector<std::unique_ptr<Page>> pages;
  auto page = std::make_unique<T>();
  if (page->window()) pages.push_back(std::move(page));
  return pages;
}

// ---- controls through the Control Manager ---------------------------------------

class ControlsPage : public Page {
 public:
  ControlsPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(416, 208), "Controls")) {
    if (!window()) return;
    SetPortWindowPort(window());
    Str255 t;
    // The title buffer t is shared by the calls, each of which fills it just before NewControl
    // reads it. The controls join the window's own control list, so the page keeps plain
    // references and has no destructor for them.
    auto make = [&](const char* title, Rect r, SInt16 value, SInt16 min, SInt16 max, SInt16 proc) {
      PascalString(title, t);
      return NewControl(window(), &r, t, true, value, min, max, proc, 0);
    };
    button_ = make("Press", Rect{16, 16, 32, 96}, 0, 0, 1, pushButProc);
    check_ = make("Check me", Rect{48, 16, 64, 160}, 0, 0, 1, checkBoxProc);
    radios_[0] = make("One", Rect{80, 16, 96, 120}, 1, 0, 1, radioButProc);
    radios_[1] = make("Two", Rect{96, 16, 112, 120}, 0, 0, 1, radioButProc);
    // The scroll bar and the progress bar start at the same value and range; Hit keeps them equal
    // afterwards.
    scroll_ = make("", Rect{128, 16, 144, 240}, 30, 0, 100, scrollBarProc);
    progress_ = make("", Rect{160, 16, 176, 240}, 30, 0, 100, kControlProgressBarProc);
  }
  void Draw() override {
    DrawControls(window());
    // The rows stand beside their controls: row 1 starts at 16 like the button, row 3 at 48 like
    // the check box, row 8 at 128 like the scroll bar, whose right edge at 240 leaves column 256
    // free.
    DrawLine(256, 1, 152, "pressed " + std::to_string(presses_));
    DrawLine(256, 3, 152, GetControlValue(check_) ? "checked" : "not checked");
    DrawLine(256, 8, 152, "value " + std::to_string(GetControlValue(scroll_)));
  }
  void Click(Point local, const EventRecord&) override {
    ControlRef hit = nullptr;
    if (FindControl(local, window(), &hit) == 0 || hit == nullptr) return;
    // TrackControl follows the mouse until the button is released and gives part 0 if that happens
    // outside the control; Hit then does nothing.
    Hit(hit, TrackControl(hit, local, nullptr));
  }
  // Tab and Shift-Tab move the focus through the controls; the focused
  // control takes Space and the arrows as a click.
  bool Key(const EventRecord& event) override {
    const UInt8 c = UInt8(event.message & charCodeMask);
    if (c == kTabCharCode) {
      if (event.modifiers & shiftKey) ReverseKeyboardFocus(window());
      else AdvanceKeyboardFocus(window());
      return true;
    }
    ControlRef focused = nullptr;
    GetKeyboardFocus(window(), &focused);
    if (!focused) return false;
    // The event's message holds the character in its low byte and the key code in the byte above,
    // hence the mask and the shift by 8.
    const ControlPartCode part = HandleControlKey(focused, SInt16((event.message & keyCodeMask) >> 8), c,
                                                  event.modifiers);
    GetKeyboardFocus(window(), &focused);  // a radio button's arrows move it
    // Hit gets the control that has the focus after the key, so an arrow among the radio buttons
    // turns on the one it moved to.
    Hit(focused, part);
    return part != kControlNoPart;
  }

 private:
  // Clicks and keys both end here. The Control Manager reports which part was used, but the new
  // value of a check box, a radio button or a scroll bar's arrows is set by the page.
  void Hit(ControlRef hit, ControlPartCode part) {
    if (part == 0 || hit == nullptr) return;
    if (hit == button_) ++presses_;
    if (hit == check_) SetControlValue(check_, SInt16(!GetControlValue(check_)));
    if (hit == radios_[0] || hit == radios_[1]) {
      // Both are set from the same comparison, so exactly one radio button is on.
      SetControlValue(radios_[0], hit == radios_[0]);
      SetControlValue(radios_[1], hit == radios_[1]);
    }
    if (hit == scroll_) {
      const SInt16 v = GetControlValue(scroll_);
      // Arrows move by 1 and the page areas by 10: from 30, a page down gives 40. A dragged thumb
      // matches neither test below, as tracking has already set its value.
      const SInt16 step = part == kControlPageUpPart || part == kControlPageDownPart ? 10 : 1;
      if (part == kControlUpButtonPart || part == kControlPageUpPart) SetControlValue(scroll_, SInt16(v - step));
      if (part == kControlDownButtonPart || part == kControlPageDownPart) SetControlValue(scroll_, SInt16(v + step));
      // The value is read back rather than computed, because SetControlValue holds it within 0 to
      // 100: 95 and a page down give 100.
      SetControlValue(progress_, GetControlValue(scroll_));
    }
    SetPortWindowPort(window());
    Draw();
  }

  ControlRef button_ = nullptr, check_ = nullptr, radios_[2] = {nullptr, nullptr}, scroll_ = nullptr,
             progress_ = nullptr;
  int presses_ = 0;
};

// ---- text fields (TextEdit) ----------------------------------------------------

class TextFieldsPage : public Page {
 public:
  TextFieldsPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(384, 144), "Text fields")) {
    if (!window()) return;
    SetPortWindowPort(window());
    for (int i = 0; i < 2; ++i) {
      const Rect view = FieldRect(i);
      // TENew ties the record to the current port, so the port must be set before this loop. The
      // same rectangle serves to wrap and to clip the text.
      fields_[i] = TENew(&view, &view);
    }
    const char* start = "Type or paste here";
    TESetText(start, SInt32(std::strlen(start)), fields_[0]);
    // Only the choice of field is made here; its caret and selection wait for Activate.
    focus_ = 0;
  }
  ~TextFieldsPage() override {
    for (TEHandle h : fields_)
      if (h) TEDispose(h);
  }
  void Draw() override {
    DrawLine(16, 0, 352, "Name:");
    DrawLine(16, 4, 352, "Comment:");
    for (int i = 0; i < 2; ++i) {
      Rect frame = FieldRect(i);
      // The frame goes one pixel outside the text, so that TEUpdate doesn't paint over it: the
      // first field's 32, 24, 48, 360 becomes 31, 23, 49, 361.
      InsetRect(&frame, -1, -1);
      FrameRect(&frame);
      const Rect view = FieldRect(i);
      TEUpdate(&view, fields_[i]);
    }
  }
  void Activate(bool active) override {
    // Only the focused field follows the window; the other one stays inactive, so there are never
    // two carets.
    if (active) TEActivate(fields_[focus_]);
    else TEDeactivate(fields_[focus_]);
  }
  void Click(Point local, const EventRecord& event) override {
    for (int i = 0; i < 2; ++i) {
      const Rect r = FieldRect(i);
      if (!PtInRect(local, &r)) continue;
      // The old field is deactivated before the index changes, since the index is the only record
      // of which field is active. A click in the field already focused goes straight to TEClick.
      if (i != focus_) {
        TEDeactivate(fields_[focus_]);
        focus_ = i;
        TEActivate(fields_[focus_]);
      }
      // With Shift held the click extends the selection instead of starting a new one.
      TEClick(local, (event.modifiers & shiftKey) != 0, fields_[focus_]);
    }
  }
  bool Key(const EventRecord& event) override {
    const UInt8 c = UInt8(event.message & charCodeMask);
    if (c == '\t') {  // Tab to the other field
      TEDeactivate(fields_[focus_]);
      // Swaps 0 and 1. Tab is used up here, so it can't be typed into a field.
      focus_ = 1 - focus_;
      TEActivate(fields_[focus_]);
      return true;
    }
    TEKey(CharParameter(c), fields_[focus_]);
    return true;
  }
  // TEIdle blinks the caret and has to be called again and again, for the focused field only.
  void Idle() override { TEIdle(fields_[focus_]); }

 private:
  // Each field's frame lies in the cell rows above and below its text.
  static Rect FieldRect(int i) { return i == 0 ? Rect{32, 24, 48, 360} : Rect{96, 24, 128, 360}; }
  TEHandle fields_[2] = {nullptr, nullptr};
  int focus_ = 0;
};

// ---- styled text (MLTE) --------------------------------------------------------

class StyledTextPage : public Page {
 public:
  StyledTextPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(384, 128), "Styled text")) {
    if (!window()) return;
    SetPortWindowPort(window());
    // MLTE is started once for the whole program and the outcome kept: if it fails, later pages of
    // this kind open with an empty frame too.
    static const bool initialized = TXNInitTextension(nullptr, 0, 0) == noErr;
    const Rect frame{16, 16, 112, 368};
    if (!initialized || TXNNewObject(nullptr, window(), &frame, 0, kTXNTextEditStyleFrameType, kTXNTextFile,
                     kTXNSystemDefaultEncoding, &object_, &frameID_, 0) != noErr) {
      // Null marks a page without a text object, and the other methods test for it. The window
      // still counts as opened and shows its frame.
      object_ = nullptr;
      return;
    }
    const char* text = "Multilingual text: type, click, select with Shift.";
    // Offsets 0 and 0 put the text at the start of the empty object; the length leaves out the
    // terminating zero.
    TXNSetData(object_, kTXNTextData, text, std::strlen(text), 0, 0);
    TXNFocus(object_, true);
  }
  ~StyledTextPage() override {
    if (object_) TXNDeleteObject(object_);
  }
  void Draw() override {
    // One pixel outside the text object's own frame of 16, 16, 112, 368.
    const Rect frame{15, 15, 113, 369};
    FrameRect(&frame);
    if (object_) TXNDraw(object_, nullptr);
  }
  void Activate(bool active) override {
    if (object_) TXNFocus(object_, active);
  }
  // TXNClick works from the event record itself, so the local point isn't needed.
  void Click(Point, const EventRecord& event) override {
    if (object_) TXNClick(object_, &event);
  }
  bool Key(const EventRecord& event) override {
    if (!object_) return false;
    TXNKeyDown(object_, &event);
    return true;
  }

 private:
  TXNObject object_ = nullptr;
  TXNFrameID frameID_ = 0;
};

// ---- a list ----------------------------------------------------------------------

class ListPage : public Page {
 public:
  ListPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(256, 176), "List")) {
    if (!window()) return;
    SetPortWindowPort(window());
    // The comma expression makes the attaching run once, when the first list page opens; the
    // variable exists only for that.
    static const bool bars = (AttachListScrollBars(), true);  // the list's scroll bars as controls
    (void)bars;
    const Rect view{16, 16, 160, 224};
    // No rows and one column to begin with; the rows are added once the list exists.
    const ListBounds data{0, 0, 0, 1};
    ListDefSpec spec{};
    spec.defType = kListDefStandardTextType;
    // The zero cell size lets the List Manager work out the size itself. Of the four flags,
    // drawing and the vertical scroll bar are on, the grow box and the horizontal bar off. The bar
    // lies to the right of the view, between its edge at 224 and the window's at 256.
    if (CreateCustomList(&view, &data, Point{0, 0}, &spec, GetWindowPort(window()), true, false, false, true,
                         &list_) != noErr) {
      list_ = nullptr;
      return;
    }
    LAddRow(40, 0, list_);
    for (SInt16 row = 0; row < 40; ++row) {
      const std::string text = "Row " + std::to_string(row + 1);
      // The list copies the bytes, so the string may go at the end of each turn. The cell is named
      // row first, then column.
      LSetCell(text.data(), SInt16(text.size()), Cell{row, 0}, list_);
    }
  }
  ~ListPage() override {
    if (list_) LDispose(list_);
  }
  void Draw() override {
    if (!list_) return;
    const Rect frame{15, 15, 161, 225};
    FrameRect(&frame);
    LUpdate(nullptr, list_);
  }
  void Activate(bool active) override {
    if (list_) LActivate(active, list_);
  }
  void Click(Point local, const EventRecord& event) override {
    if (list_) LClick(local, event.modifiers, list_);
  }
  // Arrows, the pages, Home, End and type-ahead; the wheel scrolls.
  bool Key(const EventRecord& event) override { return list_ && LHandleKey(&event, list_); }
  bool Wheel(Point global, SInt32 delta) override { return list_ && LHandleWheel(global, delta, list_); }

 private:
  ListHandle list_ = nullptr;
};

// ---- the colour picker ----------------------------------------------------------

class ColourPage : public Page {
 public:
  ColourPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(320, 64), "Colour")) {}
  void Draw() override {
    DrawLine(16, 0, 296, "Click here to choose a colour.");
    // Components have 16 bits and the line shows the upper 8: the starting colour 0x3333, 0x6666,
    // 0x9999 reads "51 102 153".
    DrawLine(16, 1, 296, "Colour: " + std::to_string(colour_.red >> 8) + " " + std::to_string(colour_.green >> 8) +
                             " " + std::to_string(colour_.blue >> 8));
  }
  void Click(Point, const EventRecord&) override {
    Str255 prompt;
    PascalString("Choose a colour:", prompt);
    RGBColor chosen = colour_;
    // The picker writes to a copy, and the page's colour changes only if the user confirms.
    if (GetColor(Point{-1, -1}, prompt, &colour_, &chosen)) colour_ = chosen;
    SetPortWindowPort(window());
    Draw();
  }

 private:
  RGBColor colour_{0x3333, 0x6666, 0x9999};
};

// ---- file dialogs ------------------------------------------------------------------

// The open, choose-folder and save dialogs, each chosen by a click on its
// line or by its key, and the last one's answer.
class FileDialogsPage : public Page {
 public:
  FileDialogsPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(416, 112), "File dialogs")) {}
  void Draw() override {
    DrawLine(16, 0, 392, "Click a line, or type its key:");
    DrawLine(16, 1, 392, "O  Open a file...");
    DrawLine(16, 2, 392, "F  Choose a folder...");
    DrawLine(16, 3, 392, "S  Save a file...");
    DrawLine(16, 5, 392, answer_);
  }
  void Click(Point local, const EventRecord&) override {
    // The row on screen is also the number Run takes: a click at 40 from the top gives row 2, the
    // folder dialog. Moving a line in Draw means changing this range and the keys below.
    const SInt16 row = SInt16(local.v / 16);
    if (row >= 1 && row <= 3) Run(row);
  }
  bool Key(const EventRecord& e) override {
    switch (e.message & charCodeMask) {
      case 'o': case 'O': Run(1); return true;
      case 'f': case 'F': Run(2); return true;
      case 's': case 'S': Run(3); return true;
      default: return false;
    }
  }

 private:
  // Makes, runs and disposes of one dialog: 1 opens a file, 2 chooses a folder, anything else
  // saves.
  void Run(int which) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    // Being modal to the application, the dialog is over when NavDialogRun returns, so the reply
    // can be read straight after it.
    options.modality = kWindowModalityAppModal;
    NavDialogRef dialog = nullptr;
    OSStatus err = which == 1   ? NavCreateGetFileDialog(&options, nullptr, nullptr, nullptr, nullptr, nullptr, &dialog)
                   : which == 2 ? NavCreateChooseFolderDialog(&options, nullptr, nullptr, nullptr, &dialog)
                                : NavCreatePutFileDialog(&options, 'TEXT', 'ttxt', nullptr, nullptr, &dialog);
    if (err == noErr && dialog) err = NavDialogRun(dialog);
    // The failure text comes first and is replaced below if the dialog ran. The error may stem
    // from making the dialog or from running it.
    answer_ = "Answer: the dialog could not open (" + std::to_string(err) + ")";
    if (err == noErr && dialog) {
      NavReplyRecord reply;
      if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
        // Chosen copies what it needs into a string, because the reply is disposed of on the next
        // line.
        answer_ = "Answer: " + Chosen(reply);
        NavDisposeReply(&reply);
      } else {
        answer_ = "Answer: cancelled";
      }
    }
    // A dialog that was made but failed to run is disposed of as well.
    if (dialog) NavDialogDispose(dialog);
    SetPortWindowPort(window());
    Draw();
  }
  // The reply's first item as a path, and for a save the name to save as.
  static std::string Chosen(const NavReplyRecord& reply) {
    // Asking for typeFSRef makes the Apple Event Manager convert the item if need be. If that or
    // the path fails, the text stays "?". A save's selection is the folder, so folder /tmp and
    // name a.txt read "/tmp, save as a.txt".
    FSRef ref;
    Size size = 0;
    DescType type = 0;
    std::string text = "?";
    UInt8 path[1024];
    if (AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, &type, &ref, sizeof ref, &size) == noErr &&
        FSRefMakePath(&ref, path, sizeof path) == noErr)
      text = reinterpret_cast<const char*>(path);
    std::string name;
    if (reply.saveFileName && CFStringCopyUTF8(reply.saveFileName, &name)) text += ", save as " + name;
    return text;
  }
  std::string answer_ = "Answer: none yet";
};

// ---- windows of every kind -------------------------------------------------------

class KindPage : public Page {
 public:
  // The name serves as the window's title and again as the text inside, as some of these kinds
  // have no title bar.
  KindPage(WindowClass windowClass, WindowAttributes attributes, const char* name, SInt16 width, SInt16 height)
      : Page(NewPageWindow(windowClass, attributes, NextPlace(width, height), name)), name_(name) {}
  void Draw() override { DrawLine(8, 0, 256, name_); }
  void Click(Point, const EventRecord&) override {
    // A window with no close box closes with a click in it.
    WindowAttributes attributes = 0;
    GetWindowAttributes(window(), &attributes);
    // The window is only hidden; the page object lives on with it.
    if (!(attributes & kWindowCloseBoxAttribute)) HideWindow(window());
  }

 private:
  std::string name_;
};

// Opens one window of each kind at once and skips those that fail. Seven kinds take seven of the
// eight places in turn, so no two of a set land on the same spot.
std::vector<std::unique_ptr<Page>> WindowKinds() {
  struct Kind {
    WindowClass windowClass;
    WindowAttributes attributes;
    const char* name;
  } const kinds[] = {
      {kDocumentWindowClass, kDocument, "Document window"},
      {kUtilityWindowClass, kWindowCloseBoxAttribute, "Utility window"},
      {kFloatingWindowClass, kWindowCloseBoxAttribute, "Floating window"},
      {kMovableModalWindowClass, 0, "Movable modal (click to close)"},
      {kModalWindowClass, 0, "Modal (click to close)"},
      {kPlainWindowClass, 0, "Plain (click to close)"},
      {kHelpWindowClass, 0, "Help tag (click to close)"},
  };
  std::vector<std::unique_ptr<Page>> pages;
  for (const Kind& k : kinds) {
    auto page = std::make_unique<KindPage>(k.windowClass, k.attributes, k.name, 272, 48);
    if (page->window()) pages.push_back(std::move(page));
  }
  return pages;
}

// ---- busy: the spinner in the menu bar -----------------------------------------

class BusyPage : public Page {
 public:
  BusyPage() : Page(NewPageWindow(kDocumentWindowClass, kDocument, NextPlace(320, 48), "Busy")) {}
  // Puts the arrow back, or the last frame would stay after the page is gone.
  ~BusyPage() override { InitCursor(); }
  void Draw() override {
    DrawLine(16, 0, 296, "Working... the menu bar spins.");
    DrawLine(16, 1, 296, "Close this window to stop.");
  }
  void Idle() override {
    const UInt32 now = TickCount();
    // A new frame comes at most every 10 ticks, a sixth of a second. The unsigned difference stays
    // right when the tick count wraps: from 0xFFFFFFFC to 4 is 8.
    if (now - last_ < 10) return;
    last_ = now;
    // The frame runs through 0 to 3, giving cursors 22820 to 22823; the first one set is 22821. If
    // a cursor isn't found, the one before stays.
    frame_ = (frame_ + 1) % 4;
    // The spinning disc's frames ('acur' 128).
    if (CursHandle cursor = GetCursor(SInt16(22820 + frame_))) SetCursor(*cursor);
  }

 private:
  UInt32 last_ = 0;
  int frame_ = 0;
};

// Has its effect at once and opens nothing, so callers must take an empty list as a normal answer.
std::vector<std::unique_ptr<Page>> Beep() {
  SysBeep(1);
  return {};
}

// ---- the overlay window ------------------------------------------------------------

class OverlayPage : public Page {
 public:
  // The place is fixed, so a second overlay covers the first exactly.
  OverlayPage()
      : Page(NewPageWindow(kOverlayWindowClass, kWindowIgnoreClicksAttribute, Rect{64, 320, 112, 640}, "Overlay")) {}
  void Draw() override {
    DrawLine(0, 0, 320, "An overlay: dim, only where nothing");
    DrawLine(0, 1, 320, "below shows a glyph; it takes no clicks.");
  }
};

}  // namespace

// Built on the first call and kept for the program's life, so the reference stays valid. The
// entries hold functions, and no page is made until one of them is called. A new kind of page
// needs an entry here.
const std::vector<PageKind>& GalleryPageTable() {
  static const std::vector<PageKind> kPages = {
      {"Controls", One<ControlsPage>},
      {"Text fields", One<TextFieldsPage>},
      {"Styled text", One<StyledTextPage>},
      {"List", One<ListPage>},
      {"Colour picker", One<ColourPage>},
      {"Windows of every kind", WindowKinds},
      {"Busy", One<BusyPage>},
      {"Beep", Beep},
      {"Overlay", One<OverlayPage>},
      {"Toolkit dialog", RunToolkitDialog},
      {"Framework alerts", OpenAlertsPage},
      {"Periphery", OpenPeripheryPage},
      {"Hand over to AE Probe", HandOverToProbe},
      {"File dialogs", One<FileDialogsPage>},
      {"Sector page", OpenSectorPage},
      {"Structure templates", OpenStructureTemplatesPage},
  };
  return kPages;
}

}  // namespace gallery
