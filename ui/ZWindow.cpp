/*
 * Implements a window class on top of LWindow that remembers its place, erases around chosen panes
 * and reports title and activation changes. Construction finds the 'WIND' ID; FinishCreate loads
 * the block saved under it and applies that if enough of the window would show, and closing saves
 * a new block before the window is deleted. ActivateSelf may put off enabling the contents through
 * fEnablePending, which UpdatePort carries out and Deactivate cancels. UpdatePort and Draw share
 * fUpdateErase, which moves the background erase into Draw.
 */
#include "ui/ZWindow.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZClipFrameAttachment.h"

namespace {

// Throws instead of returning nil, so the LWindow constructor that takes the result does not get a
// missing window.
WindowRef NewWindowFromResource(ResIDT windID) {
  WindowRef w = GetNewCWindow(windID, nullptr, kFirstWindowOfClass);
  if (!w) throw ToolboxException(resNotFound, "window: no usable 'WIND' " + std::to_string(windID));
  return w;
}

constexpr OSType kTagObject = FourCC("objd");
constexpr OSType kTagUser = FourCC("user");
constexpr OSType kTagDoppelganger = FourCC("dopl");
constexpr SInt16 kLayoutVersion = 2;
// Class ID (4) and the window data up to the user constant (26).
constexpr SInt32 kMinWindowRecordLength = 30;

// Byte 8 of a 'WIND': the window definition ID.
constexpr Size kWINDProcIDOffset = 8;

// The non-movable dialog and alert kinds.
bool IsFixedModalProcID(SInt16 procID) {
  switch (procID) {
    case 1:
    case 2:
    case 3:
    case 1040:
    case 1041:
    case 1042:
    case 1044:
      return true;
    default:
      return false;
  }
}

// Going through UInt16 keeps negative coordinates intact: FF FE is 65534 unsigned and becomes -2,
// and PutBE16 turns -2 back into FF FE.
SInt16 GetBE16(const UInt8* p) { return SInt16(UInt16((p[0] << 8) | p[1])); }
void PutBE16(UInt8* p, SInt16 v) {
  p[0] = UInt8(UInt16(v) >> 8);
  p[1] = UInt8(UInt16(v));
}

// The area two rectangles share, 0 when they merely touch or lie apart. It is 64-bit because both
// spans can reach 65535, and their product overflows SInt32.
SInt64 Area(const Rect& a, const Rect& b) {
  const SInt64 top = std::max<SInt64>(a.top, b.top), bottom = std::min<SInt64>(a.bottom, b.bottom);
  const SInt64 left = std::max<SInt64>(a.left, b.left), right = std::min<SInt64>(a.right, b.right);
  if (bottom <= top || right <= left) return 0;
  return (bottom - top) * (right - left);
}

// What the erase proc needs for each screen.
struct EraseContext {
  const ZWindow* window;
  RgnHandle area;
};

// DeviceLoop calls this for a screen the area meets. The device is made current before the colours
// are applied, so that they are worked out for that screen, and the previous device is put back
// last.
void EraseOnDevice(SInt16, SInt16, GDHandle device, long userData) {
  const auto* context = reinterpret_cast<const EraseContext*>(userData);
  const GDHandle saved = GetGDevice();
  SetGDevice(device);
  context->window->ApplyForeAndBackColors();
  EraseRgn(context->area);
  SetGDevice(saved);
}

}  // namespace

// Raw layout head -----------------------------------------------------------------------

ResIDT ReadWindowResourceID(LStream& stream) {
  const SInt32 saved = stream.GetMarker();
  ResIDT id = 0;
  try {
    stream.SetMarker(0, streamFrom_Start);
    SInt16 version = 0;
    stream >> version;
    if (version == kLayoutVersion) {
      UInt32 tag = 0;
      stream >> tag;
      // A class to build instead and one for tools to read the data as,
      // each once at most.
      bool doppelganger = false, user = false;
      // Each flag lets its tag through once, so a repeated 'dopl' or 'user' ends the loop with a
      // tag that is not 'objd' and the result stays 0.
      while ((tag == kTagDoppelganger && !doppelganger) || (tag == kTagUser && !user)) {
        (tag == kTagDoppelganger ? doppelganger : user) = true;
        UInt32 classID = 0;
        stream >> classID >> tag;
      }
      if (tag == kTagObject) {
        SInt32 length = 0;
        stream >> length;
        if (length >= kMinWindowRecordLength) {
          UInt32 classID = 0;
          SInt16 windID = 0;
          stream >> classID >> windID;
          id = windID;
        }
      }
    }
  } catch (const ToolboxException&) {
    id = 0;  // a short head: no window resource
  }
  stream.SetMarker(saved, streamFrom_Start);
  return id;
}

ResIDT ReadWindowResourceID(const UInt8* layout, size_t size) {
  if (!layout || size == 0) return 0;
  // Only the head is read; a huge layout need not fit a 32-bit length.
  LDataStream stream(const_cast<UInt8*>(layout), SInt32(std::min<size_t>(size, 64)));
  // The longest accepted head has a version (2), a first tag (4), two optional records (8 each), a
  // length (4), a class ID (4) and the window ID (2): 32 bytes, well inside the 64 allowed.
  return ReadWindowResourceID(stream);
}

// Placement -------------------------------------------------------------------------------

Boolean WindowPlacementIsVisible(const Rect& content) {
  const SInt64 width = SInt64(content.right) - content.left, height = SInt64(content.bottom) - content.top;
  // Without this test a rectangle of zero width would pass, because both thresholds below would be
  // 0.
  if (width <= 0 || height <= 0) return false;
  // Clamped because content.top less the band height could wrap round to a large positive SInt16.
  const Rect band{SInt16(std::max<SInt32>(SInt32(content.top) - kWindowTitleBandHeight, -32768)), content.left,
                  content.top, content.right};
  SInt64 contentSum = 0, bandSum = 0;
  for (GDHandle device = GetDeviceList(); device; device = GetNextDevice(device)) {
    if (!TestDeviceAttribute(device, screenActive)) continue;
    Rect screen = (*device)->gdRect;
    // Parts behind the menu bar do not count. With a bar 22 high and content at top 26, the band
    // spans 6 to 26 and shows 4 of its 20 rows, short of the 5 needed; at top 30 it shows 8 and
    // passes.
    if (TestDeviceAttribute(device, mainScreen))
      screen.top = SInt16(std::min<SInt32>(SInt32(screen.top) + GetMBarHeight(), screen.bottom));
    // Summing over the screens lets a window that straddles two of them pass even if neither holds
    // a quarter alone.
    contentSum += Area(content, screen);
    bandSum += Area(band, screen);
  }
  // A quarter of the title band and a quarter of the content.
  return bandSum >= (SInt64(kWindowTitleBandHeight) * width) / 4 && contentSum >= (width * height) / 4;
}

// Construction ----------------------------------------------------------------------------

ZWindow::ZWindow(const SWindowInfo& info, Boolean recordSelect, Boolean contentsFollowActivation)
    : LWindow(NewWindowFromResource(info.windID), info.attributes, info.superCommander) {
  fWindowResID = info.windID;
  fLayer = info.layer;
  // The minimum goes in top and left and the maximum in bottom and right, hence height before
  // width.
  SetMinMaxSize(Rect{info.minSize.height, info.minSize.width, info.maxSize.height, info.maxSize.width});
  InitZWindow(recordSelect, contentsFollowActivation);
}

ZWindow::ZWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean recordSelect,
                 Boolean contentsFollowActivation)
    : LWindow(NewWindowFromResource(windID), attributes, superCommander) {
  fWindowResID = windID;
  InitZWindow(recordSelect, contentsFollowActivation);
}

// LWindow reads its data first, which leaves the stream at the two flag bytes. The 'WIND' ID has
// gone by then, so it is taken from the raw layout; if it comes out as 0, no placement is loaded
// or stored.
ZWindow::ZWindow(LStream* stream) : LWindow(stream) {
  size_t size = 0;
  const UInt8* layout = UReanimator::CurrentLayout(size);
  fWindowResID = ReadWindowResourceID(layout, size);
  bool recordSelect = false, follow = false;
  *stream >> recordSelect >> follow;
  InitZWindow(recordSelect, follow);
}

ZWindow::~ZWindow() {
  // Panes go while this is still a whole ZWindow: their clip frame
  // attachments take them off the list as they go.
  DeleteAllSubPanes();
  // Removing the last clip pane already frees the list and sets it to nil, so this has work to do
  // only when entries remain.
  delete fClipPanes;
  fClipPanes = nullptr;
}

void ZWindow::InitZWindow(Boolean recordSelect, Boolean contentsFollowActivation) {
  fRecordSelect = recordSelect;
  fContentsFollowActivation = contentsFollowActivation;
  fEnablePending = false;
  fFixedModalKind = 2;
  fThemeRedraw = false;
}

// The state is restored here and not in a constructor, because LoadWindowState is virtual and a
// constructor would reach this class's empty version instead of an override.
void ZWindow::FinishCreate() {
  StDeletionWatch watch(this);
  LWindow::FinishCreate();
  if (watch.Gone()) return;
  RestoreWindowState();
  long version = 0;
  // Gestalt packs the version in hex digits, 0x0110 being 1.1. When both brushes are equal the
  // flag stays off and activation needs no full redraw.
  if (BackgroundBrush(true) != BackgroundBrush(false) && Gestalt(gestaltAppearanceVersion, &version) == noErr &&
      version >= 0x0110)
    fThemeRedraw = true;
}

// Title -------------------------------------------------------------------------------------

void ZWindow::SetDescriptor(ConstStringPtr title) {
  static const UInt8 kEmpty[1] = {0};
  if (!title) title = kEmpty;
  Str255 current;
  GetDescriptor(current);
  const UInt8 length = title ? title[0] : 0;
  // Byte 0 of a Pascal string is its length and the text starts at byte 1. An unchanged title
  // returns here, which spares the attachments a needless message.
  if (current[0] == length && (length == 0 || std::memcmp(current + 1, title + 1, length) == 0)) return;
  LWindow::SetDescriptor(title);
  ExecuteAttachments(msg_WindowTitleChanged, nullptr);
}

// Nil leaves the title alone, whereas SetDescriptor takes it as an empty title. The copied current
// title is owned here and released before either exit.
void ZWindow::SetCFDescriptor(CFStringRef title) {
  if (!title) return;
  CFStringRef current = nullptr;
  CopyWindowTitleAsCFString(GetMacWindow(), &current);
  const bool same = current && title && CFStringCompare(title, current, 0) == kCFCompareEqualTo;
  if (current) CFRelease(current);
  if (same) return;
  SetWindowTitleWithCFString(GetMacWindow(), title);
  ExecuteAttachments(msg_WindowTitleChanged, nullptr);
}

// Activation --------------------------------------------------------------------------------

void ZWindow::ActivateSelf() {
  LWindow::ActivateSelf();
  // Contents are enabled at once only when no update is due. If one is pending, or Refresh has
  // just asked for one, enabling waits for UpdatePort, so the panes can draw once, already
  // enabled.
  if (fThemeRedraw) {
    Refresh();
    if (fContentsFollowActivation) fEnablePending = true;
  } else if (fContentsFollowActivation) {
    if (IsWindowUpdatePending(GetMacWindow())) {
      fEnablePending = true;
    } else {
      Enable();
      LCommander::SetUpdateCommandStatus(true);
    }
  }
  ExecuteAttachments(msg_WindowActivationChanged, nullptr);
}

void ZWindow::Deactivate() {
  const Boolean wasActive = IsActive();
  StDeletionWatch watch(this);
  if (fContentsFollowActivation) {
    LCommander* target = nullptr;
    // Noted before Disable and LWindow::Deactivate can change the target, then made the latent sub
    // so that the same commander can take over at the next activation.
    if (IsOnDuty() && LCommander::GetTarget() != this) target = LCommander::GetTarget();
    // While enabling is still pending this activation has not enabled the contents, so dropping
    // the flag is enough.
    if (fEnablePending)
      fEnablePending = false;
    else
      Disable();
    LWindow::Deactivate();
    if (watch.Gone()) return;
    if (target) SetLatentSub(target);
  } else {
    LWindow::Deactivate();
    if (watch.Gone()) return;
  }
  // A window that was already inactive neither redraws nor tells its attachments again.
  if (wasActive) {
    if (fThemeRedraw) Refresh();
    ExecuteAttachments(msg_WindowActivationChanged, nullptr);
  }
}

// Drawing ------------------------------------------------------------------------------------

void ZWindow::UpdatePort() {
  // Enabling comes before the drawing below, so that the panes draw in their enabled state.
  if (fEnablePending) {
    Enable();
    fEnablePending = false;
    LCommander::SetUpdateCommandStatus(true);
  }
  // The erase on update is Draw's, around the clip panes.
  const Boolean erase = HasAttribute(windAttr_EraseOnUpdate);
  ClearAttribute(windAttr_EraseOnUpdate);
  // Draw reads this flag in place of the hidden attribute. Both are put back after a normal update
  // and after an exception, or later updates would lose their erase; a deleted window is not
  // touched.
  fUpdateErase = erase;
  StDeletionWatch watch(this);
  try {
    LWindow::UpdatePort();
  } catch (...) {
    if (!watch.Gone()) {
      fUpdateErase = false;
      if (erase) SetAttribute(windAttr_EraseOnUpdate);
    }
    throw;
  }
  if (watch.Gone()) return;
  fUpdateErase = false;
  if (erase) SetAttribute(windAttr_EraseOnUpdate);
}

void ZWindow::Draw(RgnHandle updateRgn) {
  if (!IsVisible() || !FocusDraw()) return;
  // UpdatePort hides the attribute from the class library's update, so
  // that the erase is this one, around the clip panes.
  if (HasAttribute(windAttr_EraseOnUpdate) || fUpdateErase) EraseBackground(updateRgn);
  LWindow::Draw(updateRgn);
}

void ZWindow::DrawSelf() { LWindow::DrawSelf(); }

// Works on a copy of the region, since Draw still passes the caller's region on to LWindow::Draw
// after the clip panes have been cut out here.
void ZWindow::EraseBackground(RgnHandle region) {
  GrafPtr port = GetMacPort();
  if (!port) return;
  RgnHandle area = NewRgn();
  if (region)
    CopyRgn(region, area);
  else
    GetPortVisibleRegion(port, area);
  if (RgnHandle clips = MakeClipPanesRegion()) {
    DiffRgn(area, clips, area);
    DisposeRgn(clips);
  }
  EraseContext context{this, area};
  DeviceLoop(area, &EraseOnDevice, reinterpret_cast<long>(&context), 0);
  DisposeRgn(area);
}

// The caller disposes of the result. Nil means no pane is registered; if the registered panes are
// hidden, the region is empty and takes nothing away.
RgnHandle ZWindow::MakeClipPanesRegion() const {
  if (!fClipPanes || fClipPanes->GetCount() == 0) return nullptr;
  RgnHandle all = NewRgn();
  RgnHandle one = NewRgn();
  for (UInt32 i = 0; i < fClipPanes->GetCount(); ++i) {
    LPane* pane = fClipPanes->ValueAt(i);
    if (!pane || !pane->IsVisible()) continue;
    Rect r;
    // A plain pane's frame is cut to what its superview reveals. Otherwise a pane scrolled partly
    // out of sight would keep background outside that view from being erased.
    if (dynamic_cast<LView*>(pane)) {
      pane->GetRevealedRect(r);
    } else {
      pane->CalcPortFrameRect(r);
      if (LView* super = pane->GetSuperView()) {
        Rect revealed;
        super->GetRevealedRect(revealed);
        if (!SectRect(&r, &revealed, &r)) continue;
      }
    }
    RectRgn(one, &r);
    UnionRgn(all, one, all);
  }
  DisposeRgn(one);
  return all;
}

// Order and closing ---------------------------------------------------------------------------

void ZWindow::Select() {
  // Already the front window of its class: nothing to do.
  WindowClass mine = kDocumentWindowClass;
  GetWindowClass(GetMacWindow(), &mine);
  // The list runs front to back, so the first visible window of the same class decides. Windows of
  // other classes in front of it are passed over.
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
    if (!IsWindowVisible(w)) continue;
    WindowClass theirs = kDocumentWindowClass;
    GetWindowClass(w, &theirs);
    if (theirs != mine) continue;
    if (w == GetMacWindow()) return;
    break;
  }
  if (fRecordSelect) SendSelfAE(FourCC("misc"), FourCC("slct"), false);
  LWindow::Select();
}

// The super commander can refuse, and then nothing is stored or deleted. DoClose asks the same
// question but records no event.
void ZWindow::AttemptClose() {
  LCommander* super = GetSuperCommander();
  if (super && !super->AllowSubRemoval(this)) return;
  FinishAttemptClose();
}

void ZWindow::DoClose() {
  LCommander* super = GetSuperCommander();
  if (super && !super->AllowSubRemoval(this)) return;
  FinishDoClose();
}

// The state is stored before the delete because the capture and save methods are virtual: from the
// base destructor, overrides would no longer be reached. Nothing may touch the window after this
// returns.
void ZWindow::FinishAttemptClose() {
  StoreWindowState();
  SendSelfAE(FourCC("core"), FourCC("clos"), false);
  delete this;
}

void ZWindow::FinishDoClose() {
  StoreWindowState();
  delete this;
}

// Saved state ----------------------------------------------------------------------------------

void ZWindow::RestoreWindowState() {
  if (fWindowResID == 0) return;
  UInt8 block[kMaxWindowStateSize] = {};
  // Goes in as the capacity, 128, and comes back as the length loaded. The min below keeps a
  // larger reported length from leading past the block.
  UInt32 size = kMaxWindowStateSize;
  if (!LoadWindowState(fWindowResID, block, size)) return;
  ApplyWindowState(block, std::min(size, kMaxWindowStateSize));
}

// An override that adds data behind the rectangle must raise outSize too, as that count is what
// gets saved.
void ZWindow::CaptureWindowState(UInt8* outBlock, UInt32& outSize) {
  Rect content;
  GetGlobalBounds(content);
  PutBE16(outBlock + 0, content.top);
  PutBE16(outBlock + 2, content.left);
  PutBE16(outBlock + 4, content.bottom);
  PutBE16(outBlock + 6, content.right);
  outSize = kWindowStateRectSize;
}

void ZWindow::SaveWindowState(ResIDT, const UInt8*, UInt32) {}

Boolean ZWindow::LoadWindowState(ResIDT, UInt8*, UInt32&) { return false; }

void ZWindow::ApplyWindowState(const UInt8* block, UInt32 size) {
  if (!block || size < kWindowStateRectSize || IsFixedModalKind()) return;
  const SInt32 top = GetBE16(block + 0), left = GetBE16(block + 2);
  SInt32 bottom = GetBE16(block + 4), right = GetBE16(block + 6);
  const SInt32 width = right - left, height = bottom - top;
  // The saved size counts only for a resizable window and within its limits. A block of 100, 50,
  // 400, 650 means 600 wide by 300 high; a fixed window of 500 by 200 takes just the corner and
  // ends at right 550, bottom 300.
  const Boolean keepSize = HasAttribute(windAttr_Resizable) && width >= fMinSize.width && width <= fMaxSize.width &&
                           height >= fMinSize.height && height <= fMaxSize.height;
  if (!keepSize) {
    const SDimension16 frame = GetFrameSize();
    right = left + frame.width;
    bottom = top + frame.height;
  }
  // A rectangle past the coordinate space cannot be on a screen.
  if (right > 32767 || bottom > 32767) return;
  const Rect bounds{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
  if (!WindowPlacementIsVisible(bounds)) return;
  DoSetBounds(bounds);
}

void ZWindow::StoreWindowState() {
  // Without an ID there is no key to save under; RestoreWindowState skips such windows too.
  if (fWindowResID == 0 || !GetMacWindow()) return;
  UInt8 block[kMaxWindowStateSize] = {};
  UInt32 size = 0;
  CaptureWindowState(block, size);
  SaveWindowState(fWindowResID, block, std::min(size, kMaxWindowStateSize));
}

// Worked out on the first call and kept, so a later change of the modal attribute has no effect.
// It starts from no, which also covers a missing or short resource.
Boolean ZWindow::IsFixedModalKind() {
  if (fFixedModalKind == 2) {
    fFixedModalKind = 0;
    if (HasAttribute(windAttr_Modal)) {
      if (Handle wind = GetResource(FourCC("WIND"), fWindowResID)) {
        if (*wind && GetHandleSize(wind) >= kWINDProcIDOffset + 2 &&
            IsFixedModalProcID(GetBE16(reinterpret_cast<const UInt8*>(*wind) + kWINDProcIDOffset)))
          fFixedModalKind = 1;
        ReleaseResource(wind);
      }
    }
  }
  return fFixedModalKind == 1;
}

// Clip panes -------------------------------------------------------------------------------------

void ZWindow::AddClipPane(LPane* pane) {
  if (!pane) return;
  // The list is made for the first pane. A pane added twice is listed twice and needs two
  // removals.
  if (!fClipPanes && ZGenericPtrArray<LPane*>::Create(4, 0, &fClipPanes) != noErr) return;
  fClipPanes->AppendValue(pane);
}

void ZWindow::RemoveClipPane(LPane* pane) {
  if (!fClipPanes) return;
  const SInt32 index = fClipPanes->IndexOfValue(pane);
  if (index < 0) return;
  fClipPanes->RemoveAt(UInt32(index));
  if (fClipPanes->GetCount() == 0) {
    delete fClipPanes;
    fClipPanes = nullptr;
  }
}

UInt32 ZWindow::CountClipPanes() const { return fClipPanes ? fClipPanes->GetCount() : 0; }

LPane* ZWindow::GetClipPane(UInt32 index) const {
  return (fClipPanes && index < fClipPanes->GetCount()) ? fClipPanes->ValueAt(index) : nullptr;
}

// Stack objects ------------------------------------------------------------------------------------

StWindowRecordSelect::StWindowRecordSelect(ZWindow* window, Boolean recordSelect) : fWindow(window) {
  if (fWindow) {
    fSaved = fWindow->GetRecordSelect();
    fWindow->SetRecordSelect(recordSelect);
  }
}

StWindowRecordSelect::~StWindowRecordSelect() {
  // The window must outlive this object, because its flag is written here.
  if (fWindow) fWindow->SetRecordSelect(fSaved);
}

// The current file is read before UseResFile changes it. With -1 nothing is switched, yet the
// destructor still selects the saved file, undoing a change made meanwhile.
StCurrentResFile::StCurrentResFile(SInt16 refNum) : fSaved(CurResFile()) {
  if (refNum != -1) UseResFile(refNum);
}

StCurrentResFile::~StCurrentResFile() { UseResFile(fSaved); }

// Must run before a layout that names either class is read, since layouts build their objects
// through the registrar.
void RegisterToolkitWindowClasses() {
  URegistrar::RegisterClass<ZWindow>(kZWindowClassID);
  URegistrar::RegisterClass<ZClipFrameAttachment>(kZClipFrameAttachmentClassID);
}
