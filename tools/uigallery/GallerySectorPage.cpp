/*
 * Shows one block of sample bytes twice, as hex and text columns and as rows of template fields,
 * and keeps both in step while either is edited. A change arrives as a message, is written into
 * the page's block, and the views are then filled again from that block. The order of building
 * matters: the bytes and the tab group come before the panes, and the panes and the interpreter's
 * settings before the first filling. Edit menu choices take another way, through an attachment on
 * the application to the current target.
 */
#include "tools/uigallery/GallerySectorPage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXSmartFieldInterpreter.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/events/Mouse.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/UModelTypes.h"

namespace gallery {
namespace {

constexpr SInt16 kSectorTexts = 4600;
// Strings 1 to 10 of the list are the captions of the ten rows, which NewRow takes as index + 1;
// these two follow them.
enum : SInt16 { kRefusedPasteText = 11, kJumpText = 12 };
constexpr MenuID kEditMenu = 4600;
constexpr MessageT kJumpMessage = FourCC("jump");
constexpr UInt32 kBlockSize = 512;
// The sector page is 256 pixels high, so the rows start 16 pixels below it.
constexpr SInt32 kRowsTop = 272;

std::string SectorText(SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, kSectorTexts, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void Pascal(const std::string& text, Str255 out) { PascalString(text, out); }

// The block editor's messages as it shows them; the refused hex paste in
// the gallery's own words (the gallery's 'STR#' 5000 is another list).
void ShowPaneAlert(SInt16 listID, SInt16 item, ConstStr255Param text) {
  // A null text leaves param an empty string. A longer one is cut to 31 characters; the length
  // byte is set first because it also says how many to copy.
  Str255 param{};
  if (text != nullptr) {
    param[0] = std::min<UInt8>(text[0], 31);
    std::memcpy(param + 1, text + 1, param[0]);
  }
  // Messages of list 2001 are shown under their own item number; one from another list ends in the
  // gallery's refused-paste text, whatever its item.
  if (listID == 2001) {
    ShowParamTextAlert(2001, item, param, nullptr, nullptr, nullptr, AlertLayout(13), kAlertIconCaution);
  } else {
    Str255 message;
    Pascal(SectorText(kRefusedPasteText), message);
    ShowTextAlert(message, AlertLayout(13), kAlertIconStop);
  }
}

// The Edit menu's choices, which reach the application as synthetic
// commands, go to the pane that has the keys as the editing commands.
class EditMenuAttachment : public LAttachment {
 public:
  // Takes any message, because each menu choice arrives as a command number of its own.
  EditMenuAttachment() : LAttachment(msg_AnyMessage, true) {}

 protected:
  void ExecuteSelf(MessageT message, void*) override {
    SInt16 menu = 0, item = 0;
    // Set first so that an early return leaves the message to the application. It turns false only
    // for a choice from the Edit menu, which keeps the application from handling it again.
    SetExecuteHost(true);
    if (!LCommander::IsSyntheticCommand(CommandT(message), menu, item) || menu != kEditMenu) return;
    // The order must be that of the items in InstallEditMenu: item 1 is Copy and takes entry 0,
    // item 4 is Select All and takes entry 3.
    static const CommandT kCommands[] = {cmd_Copy, cmd_Paste, cmd_Clear, cmd_SelectAll};
    if (item >= 1 && item <= 4)
      if (LCommander* target = LCommander::GetTarget()) target->ProcessCommand(kCommands[item - 1], nullptr);
    SetExecuteHost(false);
  }
};

void InstallEditMenu() {
  // The menu in the bar also tells that the attachment was added; a second one would carry out
  // each choice twice.
  if (GetMenuHandle(kEditMenu) != nullptr) return;
  Str255 text;
  Pascal("Edit", text);
  MenuRef menu = NewMenu(kEditMenu, text);
  // In AppendMenu's text a semicolon parts the items and a slash gives the command key, so neither
  // can be part of a name.
  Pascal("Copy/C;Paste/V;Clear;Select All/A", text);
  AppendMenu(menu, text);
  // Zero puts the menu after those already in the bar.
  InsertMenu(menu, 0);
  DrawMenuBar();
  if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(new EditMenuAttachment);
}

class SectorBlockPage : public Page, public HQXDataOwner, public HQXPageWindow {
 public:
  // The calls depend on each other: the panes take fTabs as their commander, so it is made before
  // them, and BindTo and Load come after the block is filled, since the page gets its bytes from
  // there.
  explicit SectorBlockPage(LWindow* window) : Page(window->GetMacWindow()), fWindow(window) {
    FillSampleBlock();
    fTabs = new LTabGroup(fWindow);
    BuildPage();
    BuildRows();
    fInterpreter.SetBufferSize(kBlockSize);
    fInterpreter.SetOffsetDigits(3);
    fInterpreter.SetFieldListener(this);
    fInterpreter.SetFieldCommander(fTabs);
    FillRows();
    fPage->BindTo(this, this);
    fPage->Load(true);
    // The sink found here is kept for the destructor to put back.
    fPreviousSink = SetSmartFieldAlertSink(ShowPaneAlert);
    // The hex view starts as the target, so typing and the Edit menu reach it without a click.
    LCommander::SwitchTarget(fPage->GetHexView());
  }
  // The window goes before fTabs because the fields in it have the tab group as their commander.
  ~SectorBlockPage() override {
    SetSmartFieldAlertSink(fPreviousSink);
    delete fWindow;
    delete fTabs;
  }

  // Owner.
  UInt8* GetBuffer() override { return fBlock; }
  UInt32 GetBufferSize() const override { return kBlockSize; }
  UInt32 GetDataSize() const override { return kBlockSize; }
  void ListenToMessage(MessageT message, void* ioParam) override {
    switch (message) {
      case msg_ReplaceBytes:
      case msg_ZeroBytes: {
        auto* range = static_cast<HQXByteRange*>(ioParam);
        // The range includes both ends and must lie within the block; a missing, reversed or too
        // long one is dropped without a change. From 0x40 to 0x43 the count is 4.
        if (range == nullptr || range->first > range->last || range->last >= kBlockSize) return;
        const size_t count = size_t(range->last - range->first + 1);
        if (message == msg_ReplaceBytes)
          std::memcpy(fBlock + range->first, range->bytes, count);
        else
          std::memset(fBlock + range->first, 0, count);
        // This change came from the columns, so only the rows are filled again.
        FillRows();
        break;
      }
      case msg_SmartTextChanged:
        // A field's edit changes bytes that the columns show too, so they and the rows are both
        // brought up to date.
        fInterpreter.StoreSmartField(static_cast<QXSmartField*>(ioParam), fBlock, 0);
        ShowBlockAgain();
        break;
      case msg_NameChanged:
        fInterpreter.StoreNameField(static_cast<QXMLTENameField*>(ioParam), fBlock);
        ShowBlockAgain();
        break;
      case kJumpMessage: {
        const auto* target = static_cast<const QXJumpTarget*>(ioParam);
        char line[40];
        // Both numbers get eight hex digits: 0x1234 becomes 00001234. Two of them, the space and
        // the closing zero take 18 of the 40 bytes.
        std::snprintf(line, sizeof line, "%08X %08X", unsigned(target->first), unsigned(target->second));
        Str255 text;
        Pascal(SectorText(kJumpText) + line, text);
        fStatus->SetDescriptor(text);
        fStatus->Refresh();
        break;
      }
      default:
        break;
    }
  }

  // Window.
  Boolean IsEditorWindow() const override { return true; }
  LCommander* GetContentCommander() override { return fTabs; }
  HQXDataOwner* GetContentView() override { return this; }
  void SetLatentSubCommander(LCommander* sub) override { fWindow->SetLatentSub(sub); }

  // Page.
  void Click(Point, const EventRecord& event) override { Dispatch(event); }
  // Reports a key as taken whether or not a pane uses it.
  bool Key(const EventRecord& event) override {
    Dispatch(event);
    return true;
  }
  void Draw() override { fWindow->Draw(nullptr); }
  void Activate(bool active) override {
    if (active) fWindow->Activate();
    else fWindow->Deactivate();
  }
  void Idle() override {
    EventRecord idle{};
    idle.what = nullEvent;
    idle.when = TickCount();
    GetGlobalMouse(&idle.where);
    LPeriodical::DevoteTimeToRepeaters(idle);
    LPeriodical::DevoteTimeToIdlers(idle);
  }

 private:
  static void Dispatch(const EventRecord& event) {
    if (LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher()) dispatcher->DispatchEvent(event);
  }

  // Zeros but for one sample of each field kind from offset 0x40 on.
  void FillSampleBlock() {
    // fBlock has no initial value, so it is cleared before the samples go in.
    std::memset(fBlock, 0, sizeof fBlock);
    // put does not check the end of the block, so a new sample must fit; the last one here ends at
    // 0xEB.
    auto put = [&](UInt32 at, const std::vector<UInt8>& bytes) { std::copy(bytes.begin(), bytes.end(), fBlock + at); };
    // Numbers are stored high byte first: 0x04D2 is 4 * 256 + 210.
    put(0x40, {0x04, 0xD2});                                     // 1234
    put(0x44, {0xDE, 0xAD, 0xBE, 0xEF});
    put(0x48, {'H', 'F', 'S', '+'});
    // The length byte 11 counts five letters, a line feed and five more letters.
    put(0x50, {11, 'H', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd'});
    put(0x70, {'H', 'a', 'l', 'v', 'i', 'k'});
    // The two-byte length counts characters, not bytes: 6 characters take the 12 bytes after it.
    put(0x80, {0, 6, 0, 'R', 0, 0xE9, 0, 's', 0, 'u', 0, 'm', 0, 0xE9});
    put(0xA0, {0, 5, 0, 'D', 0, 'i', 0, 's', 0, 'k', 0, 9});
    put(0xE0, {0xBA, 0x37, 0xE1, 0x00});                         // a day in 2003
    // Binary 0101: bits 0 and 2 are set, counted from the lowest.
    put(0xE4, {0x05});
    put(0xE8, {0x00, 0x00, 0x12, 0x34});
  }

  // Left and top count from the superview's corner. What is not set here keeps the defaults of
  // SPaneInfo.
  SPaneInfo Info(LView* super, SInt32 left, SInt32 top, SInt16 width, SInt16 height, PaneIDT id = 0) const {
    SPaneInfo info;
    info.paneID = id;
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    info.superView = super;
    return info;
  }

  void BuildPage() {
    // A new pane joins the superview named in its info and is deleted with it, so panes not needed
    // again are not kept.
    fPage = new HQXSectorPage(Info(fWindow, 0, 0, 560, 256), SViewInfo{});
    auto* sect = new HQXOffscreenView(Info(fPage, 0, 0, 560, 256, FourCC("Sect")), SViewInfo{});
    new HQXOffsetView(Info(sect, 8, 0, 40, 256, FourCC("Offs")), 16, ' ', ' ');
    auto* hex = new HQXHexView(Info(sect, 56, 0, 288, 256, FourCC("Hex ")), 16, 4);
    auto* ascii = new HQXAsciiView(Info(sect, 360, 0, 136, 256, FourCC("Asci")), 16, '.');
    // The tab group moves the target among its members, so the columns share it with the fields
    // below.
    hex->SetSuperCommander(fTabs);
    ascii->SetSuperCommander(fTabs);
    // Called last, since FinishCreate also runs through the child panes, which must exist by then.
    fPage->FinishCreate();
  }

  LView* NewRow(SInt16 index) {
    // Row 0 is at 272 with caption 1; row 9 is at 272 + 144 = 416 with caption 10.
    auto* row = new LView(Info(fWindow, 0, kRowsTop + 16 * index, 928, 16), SViewInfo{});
    Str255 text;
    Pascal(SectorText(SInt16(index + 1)), text);
    new LCaption(Info(row, 8, 0, 176, 16), text, 0);
    fRows.push_back(row);
    return row;
  }

  QXSmartField* NewField(LView* row, UInt8 format, UInt8 kind, UInt16 width, UInt16 offset) {
    auto* field = new QXSmartField(Info(row, 240, 0, 256, 16), reinterpret_cast<ConstStringPtr>("\0"), 0, fTabs, 0,
                                   format, kind, width, offset);
    new LStaticText(Info(row, 192, 0, 40, 16), reinterpret_cast<ConstStringPtr>("\0"));  // its offset
    return field;
  }

  void BuildRows() {
    // Offsets must match the samples in FillSampleBlock: this row reads the two bytes at 0x40 and
    // shows 1234.
    NewField(NewRow(0), kSmartDecimal, kSmartInteger, 2, 0x40);
    NewField(NewRow(1), kSmartHex, kSmartInteger, 4, 0x44);
    NewField(NewRow(2), kSmartCharacters, kSmartInteger, 4, 0x48);
    // The text fields lie end to end: 0x50 + 32 is 0x70, 0x70 + 16 is 0x80 and 0x80 + 32 is 0xA0.
    // Widening one would run it into the next sample.
    NewField(NewRow(3), kSmartCharacters, kSmartPascal, 32, 0x50);
    NewField(NewRow(4), kSmartCharacters, kSmartBare, 16, 0x70);
    NewField(NewRow(5), kSmartCharacters, kSmartUnicode, 32, 0x80);
    LView* names = NewRow(6);
    new QXMLTENameField(Info(names, 240, 0, 256, 16), fTabs, 64, 0xA0);
    new LStaticText(Info(names, 192, 0, 40, 16), reinterpret_cast<ConstStringPtr>("\0"));
    LView* dates = NewRow(7);
    NewField(dates, kSmartDecimal, kSmartInteger, 4, 0xE0);
    new LStaticText(Info(dates, 504, 0, 320, 16, FourCC("date")), reinterpret_cast<ConstStringPtr>("\0"));
    LView* bits = NewRow(8);
    NewField(bits, kSmartHex, kSmartInteger, 1, 0xE4);
    for (UInt8 bit = 0; bit < 4; ++bit) {
      Str255 title;
      Pascal(std::to_string(bit), title);
      // The boxes stand 48 pixels apart, from 504 for bit 0 to 648 for bit 3.
      new QXCheckBox(Info(bits, 504 + 48 * bit, 0, 40, 16), msg_BitCheckBox, title, bit);
    }
    LView* jumps = NewRow(9);
    NewField(jumps, kSmartHex, kSmartInteger, 4, 0xE8);
    // A Pascal string written by hand: the length byte 2, then the letters. G is no hex digit, so
    // it ends the escape.
    new QXJumpButton(Info(jumps, 504, 0, 48, 16), kJumpMessage, reinterpret_cast<ConstStringPtr>("\x02Go"));
    for (LView* row : fRows) row->FinishCreate();
    // Where a jump leads, on the line below the rows.
    fStatus = new LCaption(Info(fWindow, 8, kRowsTop + 16 * SInt32(fRows.size()) + 16, 480, 16),
                           reinterpret_cast<ConstStringPtr>("\0"), 0);
  }

  void FillRows() {
    for (LView* row : fRows) fInterpreter.FillView(row, fBlock, 0);
  }

  // The page's columns from the block as it now is, selection kept.
  void ShowBlockAgain() {
    // The range includes both ends, 0 to 511, and brings no bytes of its own.
    HQXByteRange all{0, kBlockSize - 1, nullptr};
    fPage->GetHexView()->ListenToMessage(msg_BytesChanged, &all);
    fPage->GetAsciiView()->ListenToMessage(msg_BytesChanged, &all);
    FillRows();
  }

  // The page deletes the window and fTabs itself; fPage, the rows and fStatus are panes of the
  // window and go with it.
  LWindow* fWindow;
  LTabGroup* fTabs = nullptr;
  HQXSectorPage* fPage = nullptr;
  std::vector<LView*> fRows;
  LCaption* fStatus = nullptr;
  // The one copy of the bytes behind the columns and the rows.
  UInt8 fBlock[kBlockSize];
  QXSmartFieldInterpreter fInterpreter;
  SmartFieldAlertSink fPreviousSink = nullptr;
};

}  // namespace

std::vector<std::unique_ptr<Page>> OpenSectorPage() {
  std::vector<std::unique_ptr<Page>> pages;
  LWindow* window = nullptr;
  try {
    RegisterWindowClasses();
    RegisterTextPaneClasses();
    RegisterTemplateClasses();
    window = LWindow::CreateWindow(kSectorPageLayout, LCommander::GetTopCommander());
  } catch (const ToolboxException&) {
    window = nullptr;
  }
  if (!window) {
    SysBeep(1);
    return pages;
  }
  // Comes after the window is built, so a layout that fails leaves the menu bar alone.
  InstallEditMenu();
  ShowWindow(window->GetMacWindow());
  SelectWindow(window->GetMacWindow());
  pages.push_back(std::make_unique<SectorBlockPage>(window));
  return pages;
}

}  // namespace gallery
