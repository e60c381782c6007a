/*
 * Wraps a List Manager list in a pane that is also a commander and a broadcaster. The list calls
 * back through one shared definition procedure, which finds the box by the cookie in the list's
 * reference constant and hands the drawing to DefinitionMessage. Keys and clicks change the
 * selection through the list, then bring the cell into view, update command status or broadcast
 * the double-click message. FocusDraw sets port, text traits and background before work that may
 * draw. A box put on the cell grid also lays out, draws and clicks its own vertical bar.
 */
#include "ui/ZListBox.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/resources/ResourceManager.h"

namespace {

// A distance that still fits 16 bits. The List Manager stops a scroll at the edge of the cells, so
// Home, End and Select All pass this to run to the end of a list of up to that many rows.
constexpr SInt16 kFarScroll = 16000;
constexpr SInt16 kBarWidth = 15;
constexpr SInt16 kGrowCorner = 14;
// Measured from the pane's frame, not from the view: the frame's one-pixel inset and the 15 pixels
// of kBarWidth make 16. FindClickZone depends on this sum, so change them together.
constexpr SInt16 kZoneWidth = 16;
// One cell of the screen's grid.
constexpr SInt16 kGridColumn = 8;
constexpr SInt16 kGridLine = 16;

// Classic-look colours (no Appearance): our own greys.
constexpr RGBColor kGrey{0x8888, 0x8888, 0x8888};
constexpr RGBColor kLightGrey{0xDDDD, 0xDDDD, 0xDDDD};
constexpr RGBColor kBevelLight{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBevelDark{0x5555, 0x5555, 0x5555};
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// The list's reference constant is 32 bits: it holds a cookie that names
// the list box here, not a pointer.
std::unordered_map<SInt32, ZListBox*>& Boxes() {
  static std::unordered_map<SInt32, ZListBox*> boxes;
  return boxes;
}
// Gives a cookie that no living box uses. It is never 0, because 0 in the reference constant means
// that no box belongs to the list. After INT32_MAX the count starts again at 1 and skips cookies
// still in the map.
SInt32 NextCookie() {
  static SInt32 next = 0;
  do {
    next = next == INT32_MAX ? 1 : next + 1;
  } while (Boxes().count(next));
  return next;
}

ListDefUPP gDefinitionUPP = nullptr;  // one for every list box
// Procedure and DrawCellIn start a device loop only while this is 0, so drawing that is already
// split by device is not split a second time.
int gDeviceLoopDepth = 0;              // a device loop is running the drawing

void WhiteBackground() {
  Pattern white;
  BackPat(GetQDGlobalsWhite(&white));
}

Boolean SameCell(Cell a, Cell b) { return a.h == b.h && a.v == b.v; }

}  // namespace

// The list definition procedure and the device loop it runs the drawing in.
struct ZListBoxDefinition {
  struct Call {
    ZListBox* box;
    SInt16 message;
    Boolean selected;
    Rect rect;
    Cell cell;
    SInt16 offset;
    SInt16 len;
  };

  // Runs once for each device the region touches. The depth and colour flag of that device hold
  // just for this call and are then put back, so that drawing outside the loop sees its own values
  // again.
  static void DeviceStep(SInt16 depth, SInt16 deviceFlags, GDHandle, long userData) {
    Call* c = reinterpret_cast<Call*>(userData);
    const SInt16 savedDepth = c->box->fDrawDepth;
    const Boolean savedColor = c->box->fDrawColor;
    c->box->fDrawDepth = depth;
    c->box->fDrawColor = (deviceFlags & 1) != 0;  // gdDevType bit: colour
    c->box->DefinitionMessage(c->message, c->selected, c->rect, c->cell, c->offset, c->len);
    c->box->fDrawDepth = savedDepth;
    c->box->fDrawColor = savedColor;
  }

  static void RunPerDevice(Call& call) {
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, &call.rect);
    gDeviceLoopDepth++;
    // The address of `call` travels as the user data. It may live on the caller's stack, since
    // DeviceLoop has finished with it when it returns.
    DeviceLoop(rgn, DeviceStep, reinterpret_cast<long>(&call), 0);
    gDeviceLoopDepth--;
    DisposeRgn(rgn);
  }

  static void Procedure(SInt16 message, Boolean selected, Rect* rect, Cell cell, SInt16 offset, SInt16 len,
                        ListHandle list) {
    if (!rect || message == lInitMsg || message == lCloseMsg) return;
    const auto it = Boxes().find(GetListRefCon(list));
    // While a box is being built or destroyed its list has reference constant 0, so messages that
    // arrive then are dropped instead of reaching a half-made object.
    if (GetListRefCon(list) == 0 || it == Boxes().end()) return;
    ZListBox* box = it->second;
    // With theme activation SetListActive redraws the whole frame itself after LActivate, so the
    // cell by cell highlighting that LActivate asks for is left out here.
    if (box->fThemeActivation && box->fActivating) return;
    Call call{box, message, selected, *rect, cell, offset, len};
    // In a click or key the list draws outside DrawSelf, so the depth must be found for each
    // device. Otherwise the message goes straight on with fDrawDepth and fDrawColor as they stand.
    if (box->fTracking && gDeviceLoopDepth == 0)
      RunPerDevice(call);
    else
      box->DefinitionMessage(message, selected, *rect, cell, offset, len);
  }
};

namespace {

// Where the thumb of a bar `lines` cells long stands, in cells from the
// bar's top (after the up arrow), and how long it is; 0 long when the rows
// fit or there is no track.
struct BarThumb {
  SInt32 at = 0, length = 0;
};
BarThumb ThumbOf(const ListRec& r, SInt32 lines) {
  // The two arrows take a cell each. With 12 lines, 10 visible rows and a bar range of 0 to 20,
  // the track is 10 and the thumb 10 * 10 / 30 = 3 long. At value 10 it stands at 7 * 10 / 20 = 3,
  // and at value 20 it stands at 7, which ends exactly at the track's end.
  const SInt32 track = lines - 2;
  const SInt32 range = SInt32(r.vScrollBar.maximum) - r.vScrollBar.minimum;
  const SInt32 visible = std::max<SInt32>(r.visible.bottom - r.visible.top, 1);
  BarThumb thumb;
  if (track <= 0 || range <= 0) return thumb;
  // The lower limit of 1 keeps a thumb to see even in a very long list, and the upper limit keeps
  // it inside the track.
  thumb.length = std::clamp<SInt32>(track * visible / (range + visible), 1, track);
  thumb.at = (track - thumb.length) * (SInt32(r.vScrollBar.value) - r.vScrollBar.minimum) / range;
  return thumb;
}

}  // namespace

// The bars of the list boxes on the cell grid are theirs to draw and
// click; any other list's go to the host that was there before.
class ZListBoxBarHost : public ListScrollBarHost {
 public:
  static void Install() {
    static ZListBoxBarHost host;
    // Every box that goes on the grid calls this. Without the test a second call would store the
    // host as its own fNext, and a call for another list would then recurse without end.
    if (GetListScrollBarHost() == &host) return;
    host.fNext = GetListScrollBarHost();
    SetListScrollBarHost(&host);
  }
  void Sync(ListHandle list, bool vertical, bool dispose) override {
    if (ZListBox* box = GridBox(list)) {
      if (vertical && !dispose) box->ScrollBarChanged();
      return;
    }
    if (fNext != nullptr) fNext->Sync(list, vertical, dispose);
  }
  bool Click(ListHandle list, bool vertical, Point pt, UInt16 modifiers) override {
    if (ZListBox* box = GridBox(list)) {
      // The vertical bar's click counts as handled even where ClickScrollBar finds nothing to do.
      // A horizontal one is reported as not handled, and is not passed to the earlier host either.
      if (vertical) box->ClickScrollBar(pt);
      return vertical;
    }
    return fNext != nullptr && fNext->Click(list, vertical, pt, modifiers);
  }

 private:
  static ZListBox* GridBox(ListHandle list) {
    if (list == nullptr || GetListRefCon(list) == 0) return nullptr;
    const auto it = Boxes().find(GetListRefCon(list));
    return it != Boxes().end() && it->second->fOnCellGrid ? it->second : nullptr;
  }
  ListScrollBarHost* fNext = nullptr;
};

// Needs bit 0 set and bit 1 clear in the answer: 1 gives true, while 0, 2 and 3 give false. A
// failed Gestalt call counts as not available. Callers ask again each time, so the frame, header
// and focus code all choose by the same test.
Boolean ZListBox::AppearanceAvailable() {
  long response = 0;
  if (Gestalt('appr', &response) != noErr) return false;
  return (response & 1) != 0 && (response & 2) == 0;
}

ZListBox::ZListBox() : LCommander(LCommander::GetDefaultCommander()) {
  InitFromFlags(true, false, 0, -1, false, false);
  InitListBox(false, false, false, false, 0, 0, 0, 0);
  StartDrawingIfVisible();
}

ZListBox::ZListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow,
                   Boolean hasFocusBox, MessageT doubleClickMessage, ResIDT textTraits, Boolean wantsFocus,
                   Boolean keepSelection, SInt16 headerHeight, SInt16 headerTextTraits, Boolean outsetFrame,
                   SInt16 cellHeight, SInt16 cellWidth)
    : LPane(paneInfo), LCommander(LCommander::GetDefaultCommander()) {
  // outsetFrame goes in twice: this constructor has no argument of its own for theme activation,
  // so it follows the outset frame. The stream constructor reads the two separately.
  InitFromFlags(wantsFocus, keepSelection, headerHeight, headerTextTraits, outsetFrame, outsetFrame);
  InitListBox(hasHoriz, hasVert, hasGrow, hasFocusBox, doubleClickMessage, textTraits, cellHeight, cellWidth);
  StartDrawingIfVisible();
}

ZListBox::ZListBox(LStream* stream) : LPane(stream), LCommander(LCommander::GetDefaultCommander()) {
  ReadStream(stream);
  StartDrawingIfVisible();
}

// A pane made visible and active in its view never gets ShowSelf or
// ActivateSelf: its list draws and is active from the start (after the
// first rows are in).
void ZListBox::StartDrawingIfVisible() {
  if (!fList) return;
  // The list is made inactive and with drawing off, so both states have to be raised here. The
  // constructors call this last, when the list and any rows from the stream are in place.
  if (IsActive() && IsEnabled()) LActivate(true, fList);
  if (IsVisible()) LSetDrawingMode(true, fList);
}

namespace {
// Describes a pane so that a copy can be built with the same place, size and binding. Any state
// other than off counts as visible or enabled. The superview is null, so the copy starts outside
// every view and its owner must place it.
SPaneInfo PaneInfoOf(const LPane& p) {
  SPaneInfo info;
  info.paneID = p.GetPaneID();
  info.width = p.GetFrameSize().width;
  info.height = p.GetFrameSize().height;
  info.visible = p.GetVisibleState() != triState_Off;
  info.enabled = p.GetEnabledState() != triState_Off;
  info.bindings = p.GetFrameBinding();
  info.left = p.GetPositionInSuperImage().h;
  info.top = p.GetPositionInSuperImage().v;
  info.userCon = p.GetUserCon();
  info.superView = nullptr;
  return info;
}
}  // namespace

// Builds a second list of the same shape and copies its cells, selection and flags. The attachable
// and broadcaster bases start fresh, so attachments and listeners do not come along; a living
// focus box is cloned separately. The source must have a list, as it is read without a check.
ZListBox::ZListBox(const ZListBox& source)
    : LDeletionWatched(), LAttachable(), LPane(PaneInfoOf(source)), LCommander(source.GetSuperCommander()), LBroadcaster() {
  fDoubleClickMessage = source.fDoubleClickMessage;
  fTextTraits = source.fTextTraits;
  fHeaderHeight = source.fHeaderHeight;
  fHeaderTextTraits = source.fHeaderTextTraits;
  fRowScrollThreshold = source.fRowScrollThreshold;
  fColumnScrollThreshold = source.fColumnScrollThreshold;
  fWantsFocus = source.fWantsFocus;
  fKeepSelection = source.fKeepSelection;
  fOutsetFrame = source.fOutsetFrame;
  fThemeActivation = source.fThemeActivation;
  fHasGrowBox = source.fHasGrowBox;
  if (LFocusBox* box = source.LiveFocusBox()) {
    fFocusBox = new LFocusBox(*box);
    fFocusBoxWatch = std::make_unique<StDeletionWatch>(fFocusBox);
    fFocusBox->AttachPane(this, false);
    fFocusBox->Hide();
  }
  if (!gDefinitionUPP) gDefinitionUPP = NewListDefUPP(ZListBoxDefinition::Procedure);
  const ListRec& src = **source.fList;
  ListDefSpec definition{};
  definition.defType = kListDefUserProcType;
  definition.u.userProc = gDefinitionUPP;
  ListHandle list = nullptr;
  const OSStatus err = CreateCustomList(&src.rView, &src.dataBounds, src.cellSize, &definition, src.port, false,
                                        src.hasGrow, src.hScrollBar.present, src.vScrollBar.present, &list);
  if (err != noErr) ThrowOSErr(err);
  fList = list;
  LActivate(false, fList);
  for (SInt16 row = 0; row < src.dataBounds.bottom; row++)
    for (SInt16 column = 0; column < src.dataBounds.right; column++) {
      UInt8 data[255];
      // The length is in and out: it goes in as the room in the buffer and comes back as the bytes
      // the cell held. It must therefore be set again for each cell.
      SInt16 len = sizeof data;
      const Cell cell{row, column};
      LGetCell(data, &len, cell, source.fList);
      LSetCell(data, len, cell, fList);
      if (LGetSelect(false, const_cast<Cell*>(&cell), source.fList)) LSetSelect(true, cell, fList);
    }
  SetListSelectionFlags(fList, GetListSelectionFlags(source.fList));
  SetListFlags(fList, GetListFlags(source.fList));
  // The cookie is set after the cells and selection are in, so the changes made while copying
  // cannot call drawing on this unfinished box.
  fCookie = NextCookie();
  Boxes()[fCookie] = this;
  SetListRefCon(fList, fCookie);
}

ZListBox::~ZListBox() {
  if (fList) {
    // The list is cut off from the box before anything is torn down. Whatever message LDispose
    // still sends through the definition procedure then finds no box and returns.
    SetListRefCon(fList, 0);
    Boxes().erase(fCookie);
  }
  // The focus box may already have been deleted elsewhere, which the watch tells. If it lives, it
  // is detached first and its watch dropped, so neither is left pointing at it when it is deleted
  // here.
  if (fFocusBox && fFocusBoxWatch && !fFocusBoxWatch->Gone()) {
    RemoveAttachment(fFocusBox);
    fFocusBoxWatch.reset();
    delete fFocusBox;
  }
  fFocusBox = nullptr;
  if (fList) {
    FocusDraw();
    LDispose(fList);
    fList = nullptr;
  }
}

// The items come before the flags and cell sizes that the list is created with, so they are held
// in memory until the whole record is read. Reading order is the stream format and must stay as it
// is.
void ZListBox::ReadStream(LStream* stream) {
  Boolean hasHoriz, hasVert, hasGrow, hasFocusBox;
  MessageT message;
  SInt16 traits, definitionID, count;
  *stream >> hasHoriz >> hasVert >> hasGrow >> hasFocusBox >> message >> traits >> definitionID >> count;
  if (count < 0) ThrowOSErr(eofErr);
  std::vector<std::vector<UInt8>> items;
  // Each item takes at least its length byte, so there cannot be more items than bytes left. This
  // keeps a false count from reserving more than the stream could fill.
  items.reserve(size_t(std::min<SInt32>(count, stream->BytesLeft())));
  for (SInt16 i = 0; i < count; i++) {
    UInt8 len;
    *stream >> len;
    std::vector<UInt8> item(len);
    if (len > 0) stream->ReadBlock(item.data(), len);
    items.push_back(std::move(item));
  }
  Boolean wantsFocus, keepSelection, outset, themeActivation;
  SInt16 headerHeight, headerTraits, cellHeight, cellWidth;
  *stream >> wantsFocus >> keepSelection >> headerHeight >> headerTraits >> cellHeight >> cellWidth >> outset >>
      themeActivation;
  InitFromFlags(wantsFocus, keepSelection, headerHeight, headerTraits, outset, themeActivation);
  InitListBox(hasHoriz, hasVert, hasGrow, hasFocusBox, message, ResIDT(traits), cellHeight, cellWidth);
  // Items fill a single column, one row each. With a count of 0 not even the column is added, so
  // CountColumns gives 0 and code that needs a cell must check for that.
  if (count > 0) {
    LAddColumn(1, 0, fList);
    LAddRow(count, 0, fList);
    for (SInt16 i = 0; i < count; i++)
      LSetCell(items[size_t(i)].data(), SInt16(items[size_t(i)].size()), Cell{i, 0}, fList);
  }
}

void ZListBox::InitFromFlags(Boolean wantsFocus, Boolean keepSelection, SInt16 headerHeight,
                             SInt16 headerTextTraits, Boolean outsetFrame, Boolean themeActivation) {
  fWantsFocus = wantsFocus;
  fKeepSelection = keepSelection;
  fHeaderHeight = headerHeight;
  fHeaderTextTraits = headerTextTraits;
  fOutsetFrame = outsetFrame;
  fThemeActivation = themeActivation;
  // When Appearance is there it draws the frame, so the stored outset setting is overruled and
  // activation goes by the redraw in SetListActive, whatever the caller or the stream asked for.
  if (AppearanceAvailable()) {
    fOutsetFrame = false;
    fThemeActivation = true;
  }
}

// Creates the list and ties it to this box. InitFromFlags must have run before, since the header
// height and the outset frame are used here. The order below matters: view, list, bars, cookie,
// then the cell size and the thresholds derived from it.
void ZListBox::InitListBox(Boolean hasHoriz, Boolean hasVert, Boolean hasGrow, Boolean hasFocusBox,
                           MessageT doubleClickMessage, ResIDT textTraits, SInt16 cellHeight, SInt16 cellWidth) {
  fHasGrowBox = hasGrow;
  fDoubleClickMessage = doubleClickMessage;
  fTextTraits = textTraits;
  if (!gDefinitionUPP) gDefinitionUPP = NewListDefUPP(ZListBoxDefinition::Procedure);
  // A separate focus box is made just where DrawSelf cannot use the theme's focus ring. It starts
  // hidden and BeTarget shows it.
  if (hasFocusBox && !AppearanceAvailable()) {
    fFocusBox = new LFocusBox;
    fFocusBoxWatch = std::make_unique<StDeletionWatch>(fFocusBox);
    fFocusBox->AttachPane(this, false);
    fFocusBox->Hide();
    if (fOutsetFrame) {
      // The outset frame lies one pixel outside the pane, so the ring moves out by one and grows
      // by two in each direction to surround it.
      fFocusBox->MoveBy(-1, -1, false);
      fFocusBox->ResizeFrameBy(2, 2, false);
    }
  }
  Rect view;
  CalcLocalFrameRect(view);
  InsetRect(&view, 1, 1);
  // The view starts one pixel inside the frame and below the header. A frame from 0 with a header
  // of 18 gives a view top of 19. The sums are made in 32 bits and limited to the frame, so a
  // header taller than the pane leaves an empty view, not an inverted one.
  view.top = SInt16(std::min<SInt32>(SInt32(view.top) + std::max<SInt16>(fHeaderHeight, 0), view.bottom));
  if (hasHoriz) view.bottom = SInt16(std::max<SInt32>(view.bottom - kBarWidth, view.top));
  if (hasVert) view.right = SInt16(std::max<SInt32>(view.right - kBarWidth, view.left));
  const ListBounds empty{0, 0, 0, 0};
  ListDefSpec definition{};
  definition.defType = kListDefUserProcType;
  definition.u.userProc = gDefinitionUPP;
  ListHandle list = nullptr;
  const OSStatus err = CreateCustomList(&view, &empty, Point{cellHeight, cellWidth}, &definition, GetMacPort(), false,
                                        hasGrow, hasHoriz, hasVert, &list);
  if (err != noErr) ThrowOSErr(err);
  fList = list;
  LActivate(false, fList);
  FitBarsToGrowBox();
  // Added to the flags the list already has: a shift-drag does not widen the selection to a
  // rectangle, and it selects or deselects by the state of the cell it began on.
  SetListSelectionFlags(fList, GetListSelectionFlags(fList) | UInt8(lNoRect) | UInt8(lUseSense));
  fCookie = NextCookie();
  Boxes()[fCookie] = this;
  SetListRefCon(fList, fCookie);
  Point size;
  GetListCellSize(fList, &size);
  // A height of 0 or less keeps the list's own cell height, and a width of 0 or less makes the
  // column as wide as the view. If the view has no width, the next lines fall back to the list's
  // own cell width.
  Point wanted{cellHeight > 0 ? cellHeight : size.v, cellWidth > 0 ? cellWidth : SInt16(view.right - view.left)};
  if (wanted.v <= 0) wanted.v = size.v;
  if (wanted.h <= 0) wanted.h = size.h;
  if (wanted.v != size.v || wanted.h != size.h) LCellSize(wanted, fList);
  GetListCellSize(fList, &size);
  // Three quarters of a cell, from the size the list really took: 12 for a height of 16.
  // ScrollCellIntoView uses it to decide whether a cut-off last row shows enough.
  fRowScrollThreshold = SInt16(size.v * 3 / 4);
  fColumnScrollThreshold = SInt16(size.h * 3 / 4);
}

// Two bars already leave the corner free between them, so only a single bar is shortened. With the
// view's bottom at 200 a lone vertical bar ends at 186, but never above its own top. It has to run
// again after the view's size or place is set.
void ZListBox::FitBarsToGrowBox() {
  ListRec& r = **fList;
  if (!fHasGrowBox || r.vScrollBar.present == r.hScrollBar.present) return;
  if (r.vScrollBar.present)
    r.vScrollBar.bounds.bottom = std::max(r.vScrollBar.bounds.top, SInt16(r.rView.bottom - kGrowCorner));
  else
    r.hScrollBar.bounds.right = std::max(r.hScrollBar.bounds.left, SInt16(r.rView.right - kGrowCorner));
}

// The pointer alone is not enough, because the focus box can be deleted without this pane being
// told. Use this and not fFocusBox wherever the box is called.
LFocusBox* ZListBox::LiveFocusBox() const {
  return fFocusBox && fFocusBoxWatch && !fFocusBoxWatch->Gone() ? fFocusBox : nullptr;
}

Boolean ZListBox::AllowsMany() const { return (GetListSelectionFlags(fList) & UInt8(lOnlyOne)) == 0; }

// Queries ------------------------------------------------------------------

Boolean ZListBox::GetFirstSelectedCell(Cell& outCell) const {
  Cell c{0, 0};
  if (!fList || !LGetSelect(true, &c, fList)) return false;
  outCell = c;
  return true;
}

// Walks from selected cell to selected cell and keeps the last one. LGetSelect starts its search
// at the cell it is given, so LNextCell must step on, or the same cell would be found for ever.
// outCell is left alone when nothing is selected.
Boolean ZListBox::GetLastSelectedCell(Cell& outCell) const {
  Cell c{0, 0};
  Boolean found = false;
  while (fList && LGetSelect(true, &c, fList)) {
    outCell = c;
    found = true;
    if (!LNextCell(true, true, &c, fList)) break;
  }
  return found;
}

SInt32 ZListBox::GetValue() const {
  Cell c;
  return GetFirstSelectedCell(c) ? c.v : -1;
}

void ZListBox::SetValue(SInt32 row) {
  // Rows outside 16 bits are ignored, because the cast would wrap them: 65536 would become row 0.
  // A row of -1, which GetValue gives for no selection, passes and clears the selection, even
  // where fKeepSelection is set.
  if (row < INT16_MIN || row > INT16_MAX) return;
  SelectOnly(Cell{SInt16(row), 0});
}

StringPtr ZListBox::GetDescriptor(Str255 outDescriptor) const {
  outDescriptor[0] = 0;
  Cell c;
  if (GetFirstSelectedCell(c)) {
    // The text goes in after the length byte, and 255 is the most a Pascal string holds. With no
    // selection the result is the empty string set above.
    SInt16 len = 255;
    LGetCell(outDescriptor + 1, &len, c, fList);
    outDescriptor[0] = UInt8(std::clamp<SInt16>(len, 0, 255));
  }
  return outDescriptor;
}

void ZListBox::SetDescriptor(ConstStringPtr text) {
  Cell c;
  if (!text || !GetFirstSelectedCell(c)) return;
  FocusDraw();
  LSetCell(text + 1, text[0], c, fList);
}

SInt16 ZListBox::CountRows() const { return fList ? (**fList).dataBounds.bottom : 0; }
SInt16 ZListBox::CountColumns() const { return fList ? (**fList).dataBounds.right : 0; }

// Gives just the part of the cell inside the view, in port coordinates, and false when it is
// scrolled out of sight. The list must exist; RefreshCell checks that first.
Boolean ZListBox::GetCellPortRect(Cell cell, Rect& outRect) const {
  Rect r, view;
  LRect(&r, cell, fList);
  GetListViewBounds(fList, &view);
  if (!SectRect(&r, &view, &outRect)) return false;
  Point tl{outRect.top, outRect.left}, br{outRect.bottom, outRect.right};
  LocalToPortPoint(tl);
  LocalToPortPoint(br);
  outRect = Rect{tl.v, tl.h, br.v, br.h};
  return true;
}

Boolean ZListBox::GetHeaderRect(Rect& outRect) const {
  outRect = Rect{0, 0, 0, 0};
  if (fHeaderHeight <= 0) return false;
  CalcPortFrameRect(outRect);
  outRect.bottom = SInt16(std::min<SInt32>(SInt32(outRect.top) + fHeaderHeight, outRect.bottom));
  return true;
}

// Selection ----------------------------------------------------------------

void ZListBox::SetCellSelected(Cell cell, Boolean select) {
  if (!fList) return;
  Cell c = cell;
  if (LGetSelect(false, &c, fList) == select) return;
  FocusDraw();
  LSetSelect(select, cell, fList);
  SelectionChanged();
}

// Leaves the cell alone if it is already selected, so it does not flash off and on. A cell outside
// the data only clears the rest: Cell{-1, 0} means select nothing. SelectionChanged runs once at
// the end, and just when something changed.
void ZListBox::SelectOnly(Cell cell) {
  if (!fList) return;
  FocusDraw();
  Boolean changed = false;
  Cell c{0, 0};
  while (LGetSelect(true, &c, fList)) {
    if (!SameCell(c, cell)) {
      LSetSelect(false, c, fList);
      changed = true;
    }
    if (!LNextCell(true, true, &c, fList)) break;
  }
  const ListBounds& b = (**fList).dataBounds;
  c = cell;
  if (cell.v >= 0 && cell.h >= 0 && cell.v < b.bottom && cell.h < b.right && !LGetSelect(false, &c, fList)) {
    LSetSelect(true, cell, fList);
    changed = true;
  }
  if (changed) SelectionChanged();
}

void ZListBox::SelectAllCells() {
  if (!fList || !AllowsMany()) return;
  FocusDraw();
  Boolean changed = false;
  const ListBounds b = (**fList).dataBounds;
  for (SInt16 row = 0; row < b.bottom; row++)
    for (SInt16 column = 0; column < b.right; column++) {
      Cell c{row, column};
      if (!LGetSelect(false, &c, fList)) {
        LSetSelect(true, c, fList);
        changed = true;
      }
    }
  if (changed) {
    // Shows the list from its top left corner, but not when every cell was selected before and
    // nothing changed.
    LScroll(-kFarScroll, -kFarScroll, fList);
    SelectionChanged();
  }
}

void ZListBox::DeselectAll() {
  if (!fList || fKeepSelection) return;
  FocusDraw();
  Boolean changed = false;
  Cell c{0, 0};
  while (LGetSelect(true, &c, fList)) {
    LSetSelect(false, c, fList);
    changed = true;
    if (!LNextCell(true, true, &c, fList)) break;
  }
  if (changed) SelectionChanged();
}

// Called after the selection has changed. Command status depends on this box only while it is in
// the target chain's first place, so nothing is asked for otherwise.
void ZListBox::SelectionChanged() {
  if (IsTarget()) SetUpdateCommandStatus(true);
}

// Adds every cell from `from` to `to` (one row or one column) to the
// selection.
void ZListBox::SelectRange(Cell from, Cell to) {
  const SInt16 top = std::min(from.v, to.v), bottom = std::max(from.v, to.v);
  const SInt16 left = std::min(from.h, to.h), right = std::max(from.h, to.h);
  FocusDraw();
  for (SInt16 row = top; row <= bottom; row++)
    for (SInt16 column = left; column <= right; column++) LSetSelect(true, Cell{row, column}, fList);
}

Boolean ZListBox::SelectFirstCell(Cell& outCell) {
  outCell = Cell{0, 0};
  SelectOnly(outCell);
  return true;
}

Boolean ZListBox::SelectLastCell(Cell& outCell) {
  // With no rows this would be row -1 and still return true, so HandleNavigationKey tests for an
  // empty list before calling it.
  outCell = Cell{SInt16(CountRows() - 1), 0};
  SelectOnly(outCell);
  return true;
}

void ZListBox::SelectToTop(Cell& ioCell, Boolean extend) {
  if (ioCell.v <= 0) return;
  const Cell edge{0, ioCell.h};
  if (extend) {
    // The range must be taken before ioCell changes, as it runs from the old cell to the edge.
    // ioCell then becomes the edge, which is the cell the caller scrolls to.
    SelectRange(ioCell, edge);
    ioCell = edge;
    SelectionChanged();
  } else {
    ioCell = edge;
    SelectOnly(ioCell);
  }
}

void ZListBox::SelectToLeftEnd(Cell& ioCell, Boolean extend) {
  if (ioCell.h <= 0) return;
  const Cell edge{ioCell.v, 0};
  if (extend) {
    SelectRange(ioCell, edge);
    ioCell = edge;
    SelectionChanged();
  } else {
    ioCell = edge;
    SelectOnly(ioCell);
  }
}

void ZListBox::SelectToRightEnd(Cell& ioCell, Boolean extend) {
  const SInt16 last = SInt16(CountColumns() - 1);
  if (ioCell.h >= last) return;
  const Cell edge{ioCell.v, last};
  if (extend) {
    SelectRange(ioCell, edge);
    ioCell = edge;
    SelectionChanged();
  } else {
    ioCell = edge;
    SelectOnly(ioCell);
  }
}

void ZListBox::SelectToBottom(Cell& ioCell, Boolean extend) {
  const SInt16 last = SInt16(CountRows() - 1);
  if (ioCell.v >= last) return;
  const Cell edge{last, ioCell.h};
  if (extend) {
    SelectRange(ioCell, edge);
    ioCell = edge;
    SelectionChanged();
  } else {
    ioCell = edge;
    SelectOnly(ioCell);
  }
}

void ZListBox::MoveSelectionUp(Cell& ioCell, Boolean extend) {
  if (ioCell.v <= 0) return;
  ioCell.v--;
  // Extending adds just the new neighbour, as the cell it came from is selected already. ioCell is
  // moved in both cases, so the caller scrolls to the cell that was reached. At the first row
  // nothing changes.
  if (extend) {
    SelectRange(ioCell, ioCell);
    SelectionChanged();
  } else {
    SelectOnly(ioCell);
  }
}

void ZListBox::MoveSelectionLeft(Cell& ioCell, Boolean extend) {
  if (ioCell.h <= 0) return;
  ioCell.h--;
  if (extend) {
    SelectRange(ioCell, ioCell);
    SelectionChanged();
  } else {
    SelectOnly(ioCell);
  }
}

void ZListBox::MoveSelectionRight(Cell& ioCell, Boolean extend) {
  if (ioCell.h >= CountColumns() - 1) return;
  ioCell.h++;
  if (extend) {
    SelectRange(ioCell, ioCell);
    SelectionChanged();
  } else {
    SelectOnly(ioCell);
  }
}

void ZListBox::MoveSelectionDown(Cell& ioCell, Boolean extend) {
  if (ioCell.v >= CountRows() - 1) return;
  ioCell.v++;
  if (extend) {
    SelectRange(ioCell, ioCell);
    SelectionChanged();
  } else {
    SelectOnly(ioCell);
  }
}

void ZListBox::ScrollCellIntoView(Cell cell) {
  if (!fList) return;
  const ListRec& r = **fList;
  Point size;
  GetListCellSize(fList, &size);
  // Gives how many cells to scroll along one axis: negative towards the start, 0 when the cell
  // shows well enough. For a view 100 high with cells of 16, 4 pixels are left for the last
  // visible row, less than the threshold of 12. With rows 0 to 6 visible, row 6 therefore scrolls
  // by 1 and row 8 by 3. In a view 110 high 14 pixels are left, so row 6 stays where it is.
  auto amount = [](SInt16 index, SInt16 first, SInt16 endVisible, SInt32 extent, SInt16 cellExtent,
                   SInt16 threshold) -> SInt32 {
    if (index < first) return SInt32(index) - first;
    const SInt32 last = SInt32(endVisible) - 1;
    if (index < last) return 0;
    const SInt32 count = index - last;
    const SInt32 rest = cellExtent > 0 ? extent % cellExtent : 0;
    return (rest != 0 && rest < threshold) ? count + 1 : count;
  };
  const SInt32 columns = amount(cell.h, r.visible.left, r.visible.right, SInt32(r.rView.right) - r.rView.left,
                                size.h, fColumnScrollThreshold);
  const SInt32 rows = amount(cell.v, r.visible.top, r.visible.bottom, SInt32(r.rView.bottom) - r.rView.top, size.v,
                             fRowScrollThreshold);
  if (columns != 0 || rows != 0) {
    FocusDraw();
    LScroll(SInt16(std::clamp<SInt32>(columns, -kFarScroll, kFarScroll)),
            SInt16(std::clamp<SInt32>(rows, -kFarScroll, kFarScroll)), fList);
  }
}

// Commands and keys ---------------------------------------------------------

void ZListBox::SetWantsFocus(Boolean wantsFocus) {
  fWantsFocus = wantsFocus;
  // A box that may no longer have the focus must not remain the target, so it is handed to the
  // super commander at once.
  if (!wantsFocus && IsTarget()) LCommander::SwitchTarget(GetSuperCommander());
}

Boolean ZListBox::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_SelectAll) {
    SelectAllCells();
    return true;
  }
  // This asks a question and does not select anything: the answer, whether the box can take the
  // focus now, goes back through ioParam.
  if (command == msg_TabSelect) {
    if (ioParam) *static_cast<Boolean*>(ioParam) = fWantsFocus && IsEnabled();
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void ZListBox::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                 StringPtr outName) {
  if (command == cmd_SelectAll) {
    outEnabled = fList && AllowsMany() && CountRows() > 0 && CountColumns() > 0;
    outUsesMark = false;
    return;
  }
  LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

Boolean ZListBox::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  switch (ch) {
    case kHomeCharCode:
    case kEndCharCode:
    case kPageUpCharCode:
    case kPageDownCharCode:
    case kLeftArrowCharCode:
    case kRightArrowCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode:
      FocusDraw();
      HandleNavigationKey(keyEvent);
      return true;
    default:
      break;
  }
  // Characters from space up go to type-ahead, except delete and keys pressed with command. What
  // is left, such as return, tab or a command key, goes on to the commander chain.
  if (ch >= kSpaceCharCode && ch != kDeleteCharCode && !(keyEvent.modifiers & cmdKey)) {
    FocusDraw();
    HandleTypeAhead(keyEvent);
    return true;
  }
  return LCommander::HandleKeyPress(keyEvent);
}

namespace {
// Sets a flag for a scope and puts its old value back.
class StFlag {
 public:
  // The old value is kept rather than a plain false, so a scope inside another one does not switch
  // the flag off too early. An exception puts it back too.
  StFlag(Boolean& flag, Boolean value) : fFlag(flag), fSaved(flag) { fFlag = value; }
  ~StFlag() { fFlag = fSaved; }

 private:
  Boolean& fFlag;
  Boolean fSaved;
};
}  // namespace

// Home, End and the page keys scroll without touching the selection. Left and up start at the
// first selected cell, right and down at the last, so extending grows outwards. With rows 3 to 5
// selected, up selects only row 2, down only row 6, and shift-down gives rows 3 to 6.
void ZListBox::HandleNavigationKey(const EventRecord& keyEvent) {
  if (!fList) return;
  // The calls below draw cells while this is set, so the definition procedure runs them once for
  // each device.
  StFlag tracking(fTracking, true);
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const Boolean extend = (keyEvent.modifiers & shiftKey) && AllowsMany();
  const Boolean command = (keyEvent.modifiers & cmdKey) != 0;
  const ListRec& r = **fList;
  // One row less than is visible, so a row of the old page stays in sight: ten visible rows move
  // by nine.
  const SInt16 page = SInt16(std::max(r.visible.bottom - r.visible.top - 1, 0));
  const Boolean empty = CountRows() <= 0 || CountColumns() <= 0;
  Cell cell;
  switch (ch) {
    case kHomeCharCode:
      LScroll(-kFarScroll, -kFarScroll, fList);
      break;
    case kEndCharCode:
      LScroll(kFarScroll, kFarScroll, fList);
      break;
    case kPageUpCharCode:
      LScroll(0, SInt16(-page), fList);
      break;
    case kPageDownCharCode:
      LScroll(0, page, fList);
      break;
    case kLeftArrowCharCode:
      if (!GetFirstSelectedCell(cell)) break;
      if (command)
        SelectToLeftEnd(cell, extend);
      else
        MoveSelectionLeft(cell, extend);
      ScrollCellIntoView(cell);
      break;
    case kUpArrowCharCode:
      if (GetFirstSelectedCell(cell)) {
        if (command)
          SelectToTop(cell, extend);
        else
          MoveSelectionUp(cell, extend);
      } else if (empty || !SelectFirstCell(cell)) {
        break;
      }
      ScrollCellIntoView(cell);
      break;
    case kRightArrowCharCode:
      if (!GetLastSelectedCell(cell)) break;
      if (command)
        SelectToRightEnd(cell, extend);
      else
        MoveSelectionRight(cell, extend);
      ScrollCellIntoView(cell);
      break;
    case kDownArrowCharCode:
      if (GetLastSelectedCell(cell)) {
        if (command)
          SelectToBottom(cell, extend);
        else
          MoveSelectionDown(cell, extend);
      } else if (empty || !SelectLastCell(cell)) {
        break;
      }
      ScrollCellIntoView(cell);
      break;
    default:
      break;
  }
}

// The focus ring is drawn with the frame (DrawSelf): a change of target
// only asks for the ring's band to be drawn again.
void ZListBox::BeTarget() {
  if (!IsVisible()) return;
  if (LFocusBox* box = LiveFocusBox())
    box->Show();
  else if (AppearanceAvailable())
    InvalidateFrameRing(false);
}

void ZListBox::DontBeTarget() {
  if (!IsVisible()) return;
  if (LFocusBox* box = LiveFocusBox())
    box->Hide();
  else if (AppearanceAvailable())
    InvalidateFrameRing(false);
}

// Clicks ------------------------------------------------------------------

ZListBox::ClickZone ZListBox::FindClickZone(Point portPoint, Cell& outCell) {
  Rect frame;
  CalcPortFrameRect(frame);
  const ListRec& r = **fList;
  if (portPoint.v <= SInt32(frame.top) + fHeaderHeight) return ClickZone::kHeader;
  const bool nearRight = portPoint.h >= frame.right - kZoneWidth;
  const bool nearBottom = portPoint.v >= frame.bottom - kZoneWidth;
  if (fHasGrowBox && nearRight && nearBottom) return ClickZone::kGrowBox;
  // The edge strip belongs to a bar only where that bar is present. Without one the same pixels
  // are tested as cells below.
  if ((nearRight && r.vScrollBar.present) || (nearBottom && r.hScrollBar.present)) return ClickZone::kScrollBar;
  Point local = portPoint;
  PortToLocalPoint(local);
  if (local.v < r.rView.top || local.v >= r.rView.bottom || local.h < r.rView.left || local.h >= r.rView.right)
    return ClickZone::kOutside;
  Cell cell{r.visible.top, r.visible.left};
  Rect cellRect;
  LRect(&cellRect, cell, fList);
  Point size;
  GetListCellSize(fList, &size);
  // The first visible cell has no rectangle when the list has no data. One is made at the view's
  // corner, so the division below still gives a cell for the point.
  if (EmptyRect(&cellRect)) {
    cellRect.bottom = SInt16(r.rView.top + size.v);
    cellRect.right = SInt16(r.rView.left + size.h);
  }
  SInt32 row = cell.v, column = cell.h;
  // With cells 16 high, first visible row 3 ending at 17 and a point at 40, this adds 23 / 16 + 1
  // = 2 and gives row 5, which spans 33 to 49. A point inside the first visible row adds nothing.
  if (local.v >= cellRect.bottom && size.v > 0) row += (local.v - cellRect.bottom) / size.v + 1;
  if (local.h >= cellRect.right && size.h > 0) column += (local.h - cellRect.right) / size.h + 1;
  outCell = Cell{SInt16(std::min<SInt32>(row, INT16_MAX)), SInt16(std::min<SInt32>(column, INT16_MAX))};
  // A point to the right of the last column comes out as kBelowCells too, not just one under the
  // last row.
  if (row < CountRows() && column < CountColumns()) return ClickZone::kCells;
  return ClickZone::kBelowCells;
}

void ZListBox::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!fList) return;
  // The click is dropped when the current target will not give up the focus, so the selection
  // cannot change in a box that did not become the target.
  if (fWantsFocus && !IsTarget() && !LCommander::SwitchTarget(this)) return;
  FocusDraw();
  Cell cell{0, 0};
  switch (FindClickZone(mouseDown.wherePort, cell)) {
    case ClickZone::kHeader:
      ClickHeader(mouseDown);
      break;
    case ClickZone::kGrowBox:
      ClickGrowBox(mouseDown);
      break;
    case ClickZone::kScrollBar: {
      StFlag tracking(fTracking, true);
      LClick(mouseDown.whereLocal, mouseDown.macEvent.modifiers, fList);
      break;
    }
    case ClickZone::kOutside:
      break;
    case ClickZone::kCells:
      ClickCells(mouseDown, cell);
      break;
    case ClickZone::kBelowCells:
      ClickBelowCells(mouseDown, cell);
      break;
  }
}

void ZListBox::ClickBelowCells(const SMouseDownEvent& mouseDown, Cell cell) {
  // A click on empty space would clear the selection, so a box that must keep one ignores it.
  // Otherwise the list handles it like a click on cells.
  if (fKeepSelection) return;
  ClickCells(mouseDown, cell);
}

void ZListBox::ClickCells(const SMouseDownEvent& mouseDown, Cell cell) {
  Cell remembered{0, 0};
  const Boolean hadOne = fKeepSelection && GetFirstSelectedCell(remembered);
  Boolean twice;
  {
    StFlag tracking(fTracking, true);
    // LClick follows the mouse until the button is up, and redraws cells on the way. The flag
    // covers that loop alone; the restoring and the broadcast below run with its old value.
    twice = LClick(mouseDown.whereLocal, mouseDown.macEvent.modifiers, fList);
  }
  Cell now;
  // The click took away the last selection in a box that must keep one. The first cell selected
  // before is selected again, and the beep tells the user.
  if (hadOne && !GetFirstSelectedCell(now)) {
    FocusDraw();
    LSetSelect(true, remembered, fList);
    SysBeep(1);
  }
  if (twice)
    DoubleClicked(cell);
  else
    SelectionChanged();
}

void ZListBox::DoubleClicked(Cell) {
  // The listener gets the box itself and not the cell, so it has to ask the box for the selection.
  // A message number of 0 means nothing is sent.
  if (fDoubleClickMessage != 0) BroadcastMessage(fDoubleClickMessage, this);
}

// Pane states --------------------------------------------------------------

void ZListBox::ShowSelf() {
  if (fList) LSetDrawingMode(true, fList);
  if (LFocusBox* box = LiveFocusBox(); box && IsTarget()) box->Show();
}

void ZListBox::HideSelf() {
  if (fList) LSetDrawingMode(false, fList);
  // A hidden box must not go on getting keys, so the target goes to the super commander.
  if (IsTarget()) LCommander::SwitchTarget(GetSuperCommander());
}

// The list is active only while the pane is both active and enabled. Each of these four methods
// sees one half change and acts just if the other half holds. Enabling a box in an inactive
// window, for example, waits for ActivateSelf.
void ZListBox::ActivateSelf() {
  if (IsEnabled()) SetListActive(true);
}
void ZListBox::DeactivateSelf() {
  if (IsEnabled()) SetListActive(false);
}
void ZListBox::EnableSelf() {
  if (IsActive()) SetListActive(true);
}
void ZListBox::DisableSelf() {
  if (IsActive()) SetListActive(false);
}

void ZListBox::SetListActive(Boolean active) {
  if (!fList) return;
  // Without theme activation LActivate draws the highlighting of the cells itself, and nothing
  // more needs to be redrawn here.
  if (!fThemeActivation) {
    StFlag activating(fActivating, true);
    LActivate(active, fList);
    return;
  }
  {
    StClipRgnState clip;
    StFlag activating(fActivating, true);
    LActivate(active, fList);
  }
  Rect revealed;
  GetRevealedRect(revealed);
  if (!IsVisible() || EmptyRect(&revealed)) return;
  Rect frame;
  CalcPortFrameRect(frame);
  // Three pixels more take in the frame and focus ring, which are drawn outside the pane.
  if (fOutsetFrame || AppearanceAvailable()) InsetRect(&frame, -3, -3);
  // If an update is already due in this area it will draw the box anyway, so the area is only
  // added to it. Otherwise the box is drawn at once, from the top pane down so that what lies
  // behind the ring comes too, and then validated so it is not drawn again.
  if (PortUpdatePendingIn(frame)) {
    InvalPortRect(&frame);
  } else {
    InvalPortRect(&frame);
    if (GrafPtr port = GetMacPort()) {
      RgnHandle rgn = NewRgn();
      RectRgn(rgn, &frame);
      if (LView* top = dynamic_cast<LView*>(GetTopPane())) top->Draw(rgn);
      else Draw(rgn);
      ValidPortRect(&frame);
      DisposeRgn(rgn);
      (void)port;
    }
  }
}

// Marks what can be seen of the box, with the outset frame's extra pixel, for the next update. The
// part comes from the superview's revealed rectangle, because the pane's own area would leave that
// pixel out.
void ZListBox::Refresh() {
  if (!IsVisible()) return;
  Rect frame;
  CalcPortFrameRect(frame);
  if (fOutsetFrame) InsetRect(&frame, -1, -1);
  Rect revealed{0, 0, 0, 0};
  if (fSuperView)
    fSuperView->GetRevealedRect(revealed);
  else
    revealed = frame;
  Rect r;
  if (SectRect(&frame, &revealed, &r)) InvalPortRect(&r);
}

void ZListBox::ApplyForeAndBackColors() const {
  PenNormal();
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  WhiteBackground();
}

// Adds the text traits and a white background pattern to the normal focus. Cells and the bar's
// arrows are drawn with the font set here. When the base class cannot focus, nothing is set and
// false comes back.
Boolean ZListBox::FocusDraw(LPane* subPane) {
  if (!LPane::FocusDraw(subPane)) return false;
  if (fTextTraits != 0)
    if (Handle h = GetResource('Txtr', fTextTraits)) {
      SInt16 just = 0;
      SetPortTextTraits(h, &just);
    }
  WhiteBackground();
  return true;
}

// Geometry -----------------------------------------------------------------

void ZListBox::InvalidateFrameRing(Boolean whole) {
  Rect frame;
  CalcPortFrameRect(frame);
  Rect outer = frame;
  InsetRect(&outer, -3, -3);
  if (whole) {
    InvalPortRect(&outer);
    return;
  }
  // The ring: four bands from the focus ring's outer edge to the list
  // frame's inner one (a pixel inside the pane's frame).
  Rect inner = frame;
  InsetRect(&inner, 1, 1);
  // For a frame from 0 to 100 outer runs from -3 to 103 and inner from 1 to 99. The top and bottom
  // bands take the corners and the side bands fit between them, so no pixel is marked twice and
  // the rows inside are left alone.
  const Rect bands[4] = {{outer.top, outer.left, inner.top, outer.right},
                         {inner.bottom, outer.left, outer.bottom, outer.right},
                         {inner.top, outer.left, inner.bottom, inner.left},
                         {inner.top, inner.right, inner.bottom, outer.right}};
  for (const Rect& b : bands)
    if (!EmptyRect(&b)) InvalPortRect(&b);
}

void ZListBox::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  if (dWidth == 0 && dHeight == 0) return;
  if (!fList) {
    LPane::ResizeFrameBy(dWidth, dHeight, refresh);
    return;
  }
  FocusDraw();
  StClipRgnState clip;
  const Boolean ring = fOutsetFrame || AppearanceAvailable();
  auto invalidate = [&] {
    if (!refresh || !IsVisible()) return;
    Rect frame;
    CalcPortFrameRect(frame);
    if (ring) InsetRect(&frame, -3, -3);
    InvalPortRect(&frame);
  };
  // Marks the old area. The same call after the change marks the new one, so growing and shrinking
  // both redraw all that is needed.
  invalidate();
  const ListRec& r = **fList;
  // Copied before the list is touched, because `r` refers to the living record and LSize changes
  // the view in it.
  const SInt32 viewWidth = SInt32(r.rView.right) - r.rView.left;
  const SInt32 viewHeight = SInt32(r.rView.bottom) - r.rView.top;
  const SInt16 columns = CountColumns();
  Point size;
  GetListCellSize(fList, &size);
  // Columns that together filled the view go on filling it. Two columns of 100 in a view of 200
  // become 125 each when the box grows by 50. Any other width was chosen on purpose and stays.
  if (columns > 0 && size.h == viewWidth / columns)
    LCellSize(Point{size.v, SInt16(std::max<SInt32>((viewWidth + dWidth) / columns, 1))}, fList);
  LSize(SInt16(std::clamp<SInt32>(viewWidth + dWidth, 0, INT16_MAX)),
        SInt16(std::clamp<SInt32>(viewHeight + dHeight, 0, INT16_MAX)), fList);
  FitBarsToGrowBox();
  // Refresh is false because the two invalidate calls do that work. The pane must have its new
  // size before FitViewToCellGrid, which measures the frame.
  LPane::ResizeFrameBy(dWidth, dHeight, false);
  FitViewToCellGrid();
  invalidate();
  if (LFocusBox* box = LiveFocusBox()) box->ResizeFrameBy(dWidth, dHeight, refresh);
}

void ZListBox::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  const Boolean ring = refresh && (dh != 0 || dv != 0) && (fOutsetFrame || AppearanceAvailable()) && IsVisible();
  if (ring) InvalidateFrameRing(false);
  LPane::MoveBy(dh, dv, refresh);
  if (fOnCellGrid) {
    FitViewToCellGrid();
  } else if (fList) {
    Rect frame, view;
    CalcLocalFrameRect(frame);
    GetListViewBounds(fList, &view);
    // How far the view is from its place one pixel inside the frame and below the header, in local
    // coordinates. Both are 0 when the view already stands right, and the list is then left alone.
    const SInt32 h = SInt32(frame.left) - view.left + 1;
    const SInt32 v = SInt32(frame.top) - view.top + std::max<SInt16>(fHeaderHeight, 0) + 1;
    if (h != 0 || v != 0) {
      OffsetRect(&view, SInt16(h), SInt16(v));
      SetListViewBounds(fList, &view);
      FitBarsToGrowBox();
    }
  }
  if (ring) InvalidateFrameRing(false);
  if (LFocusBox* box = LiveFocusBox()) box->MoveBy(dh, dv, refresh);
}

// Drawing ------------------------------------------------------------------

void ZListBox::DrawSelf() {
  if (!fList) return;
  Rect view;
  GetListViewBounds(fList, &view);
  PenNormal();
  RGBForeColor(&kWhite);
  PaintRect(&view);
  ApplyForeAndBackColors();
  GrafPtr current;
  GetPort(&current);
  GrafPtr listPort = GetListPort(fList);
  // The list draws into its own port, so for this update it is given the one the pane is being
  // drawn into. The old port must go back afterwards.
  SetListPort(fList, current);
  Rect frame;
  CalcLocalFrameRect(frame);
  RgnHandle rgn = NewRgn();
  RectRgn(rgn, &frame);
  LUpdate(rgn, fList);
  DisposeRgn(rgn);
  SetListPort(fList, listPort);

  const Boolean active = IsActive();
  if (AppearanceAvailable()) {
    Rect r = frame;
    InsetRect(&r, 1, 1);
    DrawThemeListBoxFrame(&r, active ? kThemeStateActive : kThemeStateInactive);
    if (IsTarget()) DrawThemeFocusRect(&r, true);
  } else if (fOutsetFrame) {
    Rect r = frame;
    InsetRect(&r, -1, -1);
    RGBForeColor(active ? &kBlack : &kGrey);
    FrameRect(&r);
    // The bevel needs more than two bits of depth for its greys, so shallower devices get the
    // plain frame alone. An inactive box has one grey outline in its place.
    if (fDrawDepth > 2) {
      Rect outer = r;
      InsetRect(&outer, -1, -1);
      if (active) {
        RGBForeColor(&kBevelDark);
        MoveTo(outer.left, SInt16(outer.bottom - 1));
        LineTo(outer.left, outer.top);
        LineTo(SInt16(outer.right - 1), outer.top);
        RGBForeColor(&kBevelLight);
        LineTo(SInt16(outer.right - 1), SInt16(outer.bottom - 1));
        LineTo(outer.left, SInt16(outer.bottom - 1));
      } else {
        RGBForeColor(&kGrey);
        FrameRect(&outer);
      }
    }
    ApplyForeAndBackColors();
  } else {
    FrameRect(&frame);
  }

  if (fOnCellGrid) DrawScrollBar();

  if (fHeaderHeight > 0) {
    if (fSuperView) fSuperView->ApplyForeAndBackColors();
    // Comes to the frame's top plus the header height. With a top of 0 and a header of 18 the line
    // is at 18, and the view begins right below it at 19. The header rectangle ends above the
    // line.
    const SInt16 lineV = SInt16(frame.top + 1 + fHeaderHeight - 1);
    MoveTo(SInt16(frame.left + 1), lineV);
    Line(SInt16(std::max(frame.right - frame.left - 3 - 1, 0)), 0);
    Rect header = frame;
    InsetRect(&header, 1, 1);
    header.bottom = lineV;
    DrawHeaderPlacard(header);
    ApplyForeAndBackColors();
  }
}

// Draws the band behind the header and leaves the text traits and colours set for drawing on it.
// DrawSelf puts the colours back afterwards. Header text traits of -1 keep the current ones.
void ZListBox::DrawHeaderPlacard(const Rect& headerRect) {
  if (fHeaderTextTraits != -1)
    if (Handle h = GetResource('Txtr', fHeaderTextTraits)) {
      SInt16 just = 0;
      SetPortTextTraits(h, &just);
    }
  const Boolean on = IsActive() && IsEnabled();
  if (AppearanceAvailable()) {
    Rect r = headerRect;
    InsetRect(&r, -1, -1);
    DrawThemePlacard(&r, on ? kThemeStateActive : kThemeStateInactive);
    SetThemeTextColor(on ? kThemeTextColorPlacardActive : kThemeTextColorPlacardInactive, fDrawDepth, fDrawColor);
    return;
  }
  // Too few colours for a bevel, so the band is plain white. At depth 4 this holds for colour
  // devices only, as 16 greys are enough for the shaded look.
  if (fDrawDepth < 4 || (fDrawDepth == 4 && fDrawColor)) {
    RGBBackColor(&kWhite);
    EraseRect(&headerRect);
    return;
  }
  Rect fill = headerRect;
  // A band of two pixels or less has no room for a bevel and a middle, so it is just filled.
  if (headerRect.bottom - headerRect.top > 2) {
    RGBForeColor(&kBevelLight);
    MoveTo(headerRect.left, SInt16(headerRect.bottom - 1));
    LineTo(headerRect.left, headerRect.top);
    LineTo(SInt16(headerRect.right - 1), headerRect.top);
    RGBForeColor(&kBevelDark);
    LineTo(SInt16(headerRect.right - 1), SInt16(headerRect.bottom - 1));
    LineTo(SInt16(headerRect.left + 1), SInt16(headerRect.bottom - 1));
    InsetRect(&fill, 1, 1);
  }
  RGBForeColor(&kLightGrey);
  PaintRect(&fill);
  RGBForeColor(&kBlack);
}

// Everything the list wants drawn arrives here, straight or by way of the device loop. A draw
// message for a cell outside the data gives an empty cell, which DrawCellNow can ask for;
// highlight messages are passed on without that test.
void ZListBox::DefinitionMessage(SInt16 message, Boolean selected, const Rect& rect, Cell cell, SInt16 offset,
                                 SInt16 len) {
  const ListBounds& b = (**fList).dataBounds;
  const bool inside = cell.v >= 0 && cell.h >= 0 && cell.v < b.bottom && cell.h < b.right;
  if (message == lDrawMsg) {
    if (inside)
      DrawCell(selected, rect, cell, offset, len);
    else
      DrawEmptyCell(rect, cell);
  } else if (message == lHiliteMsg) {
    HiliteCell(selected, rect, cell, offset, len);
  }
}

void ZListBox::DrawEmptyCell(const Rect& cellRect, Cell) {
  PenNormal();
  RGBForeColor(&kWhite);
  PaintRect(&cellRect);
  RGBForeColor(&kBlack);
}

void ZListBox::HiliteCell(Boolean, const Rect& cellRect, Cell, SInt16, SInt16) {
  Rect r = cellRect;
  if (fOnCellGrid) {
    // The frame's column is the frame's.
    Rect frame;
    CalcLocalFrameRect(frame);
    // With the frame at 0 and a cell starting at 1 the highlight starts at 8. The outer minimum
    // keeps it from starting beyond the cell's right edge.
    r.left = SInt16(std::min<SInt32>(r.right, std::max<SInt32>(r.left, frame.left + kGridColumn)));
  }
  // With this bit clear QuickDraw inverts in the highlight colour, and it sets the bit again after
  // one call, so it has to be cleared just before InvertRect. Inverting twice restores the pixels,
  // which is why selecting and deselecting share this code.
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << hiliteBit)));
  InvertRect(&r);
}

void ZListBox::DrawCellIn(const Rect& rect, Cell cell) {
  Cell c = cell;
  const Boolean selected = LGetSelect(false, &c, fList);
  SInt16 offset = -1, len = -1;
  LGetCellDataLocation(&offset, &len, cell, fList);
  StClipRgnState clip;
  // Clips to the part wanted but draws with the whole cell's rectangle, so that a half-hidden cell
  // keeps its text in the right place. The clip is put back at the end of the scope.
  clip.ClipToIntersection(rect);
  Rect r = rect;
  LRect(&r, cell, fList);
  if (EmptyRect(&r)) r = rect;
  ZListBoxDefinition::Call call{this, lDrawMsg, selected, r, cell, offset, len};
  if (gDeviceLoopDepth == 0)
    ZListBoxDefinition::RunPerDevice(call);
  else
    DefinitionMessage(lDrawMsg, selected, r, cell, offset, len);
}

// Only marks the visible part of the cell for the next update. DrawCellNow paints at once instead,
// and also works for places outside the data.
void ZListBox::RefreshCell(Cell cell) {
  if (!fList || !IsVisible() || !FocusDraw()) return;
  Rect port;
  if (!GetCellPortRect(cell, port)) return;
  Rect revealed = port;
  if (fSuperView) fSuperView->GetRevealedRect(revealed);
  Rect r;
  if (SectRect(&port, &revealed, &r)) InvalPortRect(&r);
}

void ZListBox::DrawCellNow(Cell cell) {
  if (!fList || !IsVisible() || !FocusDraw()) return;
  Rect cellRect, view, r;
  LRect(&cellRect, cell, fList);
  GetListViewBounds(fList, &view);
  if (EmptyRect(&cellRect)) {  // outside the data: where the cell would be
    const ListRec& l = **fList;
    Point size;
    GetListCellSize(fList, &size);
    // With the view's top at 1, first visible row 4 and a height of 16, row 7 starts at 1 + 3 * 16
    // = 49. The sum is made in 32 bits because a far row would overflow 16.
    const SInt32 top = l.rView.top + (SInt32(cell.v) - l.visible.top) * size.v;
    const SInt32 left = l.rView.left + (SInt32(cell.h) - l.visible.left) * size.h;
    cellRect = PortRectFrom32(SInt32(left), SInt32(top), left + size.h, top + size.v);
  }
  if (!SectRect(&cellRect, &view, &r)) return;
  DrawCellIn(r, cell);
}

// The cell grid ---------------------------------------------------------------

void ZListBox::KeepRowsOnCellGrid() {
  // Must be set before FitViewToCellGrid, which returns at once without it, and before the bar
  // host is asked about this list.
  fOnCellGrid = true;
  ZListBoxBarHost::Install();
  FitViewToCellGrid();
}

void ZListBox::FitViewToCellGrid() {
  if (!fList || !fOnCellGrid) return;
  ListRec& r = **fList;
  Rect frame;
  CalcLocalFrameRect(frame);
  Point cell;
  GetListCellSize(fList, &cell);
  // The top line and the header band take whole lines; the bottom line and
  // the right line a cell each, the bar one more column.
  const SInt32 band = 1 + std::max<SInt16>(fHeaderHeight, 0);
  Rect view;
  view.left = SInt16(std::min<SInt32>(frame.left + 1, frame.right));
  // Rounds the top line and header up to whole lines. No header gives a band of 1 and a start at
  // 16; a header of 18 gives 19 and a start at 32.
  view.top = SInt16(std::min<SInt32>(frame.top + (band + kGridLine - 1) / kGridLine * kGridLine, frame.bottom));
  view.right = SInt16(
      std::max<SInt32>(frame.right - kGridColumn - (r.vScrollBar.present ? kGridColumn : 0), view.left));
  const SInt32 room = std::max<SInt32>(frame.bottom - kGridLine - view.top, 0);
  // Only whole rows are shown. In a frame 200 high with a view top of 32, 152 pixels remain above
  // the bottom line, so nine rows of 16 fit and the view ends at 176.
  view.bottom = SInt16(view.top + (cell.v > 0 ? room / cell.v * cell.v : room));
  Rect now;
  GetListViewBounds(fList, &now);
  const Boolean moved = !EqualRect(&now, &view);
  if (moved) SetListViewBounds(fList, &view);
  // One column is as wide as the rows' room.
  if (CountColumns() <= 1 && cell.h != view.right - view.left)
    LCellSize(Point{cell.v, SInt16(std::max(view.right - view.left, 1))}, fList);
  // Set on every call, even when the view did not move, because a resize of the list comes before
  // this and may have placed the bar its own way.
  r.vScrollBar.bounds = Rect{view.top, view.right, view.bottom, SInt16(view.right + kGridColumn)};
  if (moved) Refresh();
}

Boolean ZListBox::GetScrollBarPortRect(Rect& outRect) const {
  if (!fList || !(**fList).vScrollBar.present) return false;
  Rect local, port;
  CalcLocalFrameRect(local);
  CalcPortFrameRect(port);
  outRect = (**fList).vScrollBar.bounds;
  // The bar's bounds are local to the pane. The distance between the same frame in port and local
  // coordinates carries them over.
  OffsetRect(&outRect, SInt16(port.left - local.left), SInt16(port.top - local.top));
  return !EmptyRect(&outRect);
}

void ZListBox::DrawScrollBar() {
  const ListRec& r = **fList;
  if (!r.vScrollBar.present) return;
  const Rect bar = r.vScrollBar.bounds;
  // Kept before the early returns, so that a bar left blank is also remembered and
  // ScrollBarChanged does not ask for it again.
  fBarShown[0] = r.vScrollBar.value;
  fBarShown[1] = r.vScrollBar.maximum;
  fBarShown[2] = SInt16(r.visible.bottom - r.visible.top);
  ApplyForeAndBackColors();
  EraseRect(&bar);
  const SInt32 lines = (SInt32(bar.bottom) - bar.top) / kGridLine;
  // Rows that all fit need no bar.
  if (lines < 2 || r.vScrollBar.maximum <= r.vScrollBar.minimum) return;
  const BarThumb thumb = ThumbOf(r, lines);
  const Rect track{SInt16(bar.top + kGridLine), bar.left, SInt16(bar.bottom - kGridLine), bar.right};
  RGBForeColor(&kLightGrey);
  PaintRect(&track);
  if (thumb.length > 0) {
    // Thumb positions are counted in cells below the up arrow. A thumb at 3 with length 3 covers
    // pixels 48 to 96 of the track.
    const Rect knob{SInt16(track.top + thumb.at * kGridLine), bar.left,
                    SInt16(track.top + (thumb.at + thumb.length) * kGridLine), bar.right};
    RGBForeColor(IsActive() ? &kBevelDark : &kGrey);
    PaintRect(&knob);
  }
  RGBForeColor(IsActive() ? &kBlack : &kGrey);
  FontInfo font;
  GetFontInfo(&font);
  const UniChar up = 0x25B2, down = 0x25BC;
  MoveTo(bar.left, SInt16(bar.top + font.ascent));
  DrawUnicodeText(&up, 1, "DrawScrollBar");
  MoveTo(bar.left, SInt16(bar.bottom - kGridLine + font.ascent));
  DrawUnicodeText(&down, 1, "DrawScrollBar");
  ApplyForeAndBackColors();
}

// An arrow moves one row, and the track above or below the thumb moves a page. A click on the
// thumb itself does nothing, as it cannot be dragged.
void ZListBox::ClickScrollBar(Point localPoint) {
  const ListRec& r = **fList;
  const Rect& bar = r.vScrollBar.bounds;
  if (!PtInRect(localPoint, &bar) || r.vScrollBar.maximum <= r.vScrollBar.minimum) return;
  const SInt16 page = SInt16(std::max(r.visible.bottom - r.visible.top - 1, 1));
  const BarThumb thumb = ThumbOf(r, (SInt32(bar.bottom) - bar.top) / kGridLine);
  // 0 is the first cell of the track, so it compares directly with the thumb's place. A click 70
  // pixels below the bar's top gives 70 / 16 - 1 = 3.
  const SInt32 line = (SInt32(localPoint.v) - bar.top) / kGridLine - 1;  // in the track
  SInt16 delta = 0;
  if (localPoint.v < bar.top + kGridLine)
    delta = -1;
  else if (localPoint.v >= bar.bottom - kGridLine)
    delta = 1;
  else if (line < thumb.at)
    delta = SInt16(-page);
  else if (line >= thumb.at + thumb.length)
    delta = page;
  if (delta == 0) return;
  FocusDraw();
  LScroll(0, delta, fList);
}

// Reached through the bar host when the list reports its bar. It asks for a redraw only if value,
// maximum or visible rows differ from what was last drawn, and DrawScrollBar then stores the new
// ones.
void ZListBox::ScrollBarChanged() {
  if (!fList || !fOnCellGrid || !IsVisible()) return;
  const ListRec& r = **fList;
  const SInt16 shown[3] = {r.vScrollBar.value, r.vScrollBar.maximum, SInt16(r.visible.bottom - r.visible.top)};
  if (std::equal(std::begin(shown), std::end(shown), std::begin(fBarShown))) return;
  Rect port;
  if (GetScrollBarPortRect(port)) RefreshRect(port);
}
