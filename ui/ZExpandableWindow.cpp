/*
 * Shows and hides a panel inside a window, resizing the window and shifting its other panes by the
 * panel's height. A click on the control arrives in ListenToMessage, which calls Expand or
 * Collapse; these send a record-only Apple event and then call DoExpand or DoCollapse, where the
 * work is done. A script's event reaches SetAEProperty and goes straight to the Do methods, so it
 * is not sent again. The derived window treats its separator's position in a similar way. Message
 * fields double as switches: while one is altered, broadcasts caused by the window itself are
 * ignored.
 */
#include "ui/ZExpandableWindow.h"

#include <algorithm>

#include "platform/events/AEObjects.h"
#include "platform/events/AppleEvents.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"
#include "ui/ZExpandPanel.h"
#include "ui/ZViewSeparator.h"

namespace {

// Disposes of the descriptor when it goes.
struct Desc {
  AEDesc d;
  // Initialized at once, so the destructor has a valid descriptor to dispose of even when a later
  // creation call throws.
  Desc() { AEInitializeDesc(&d); }
  ~Desc() { AEDisposeDesc(&d); }
  // A copy would dispose of the same data twice.
  Desc(const Desc&) = delete;
  Desc& operator=(const Desc&) = delete;
};

// The saved state is big-endian whatever the processor; the bytes FF FE read as -2.
SInt16 Get16(const UInt8* p) { return SInt16(UInt16((UInt16(p[0]) << 8) | p[1])); }
void Put16(UInt8* p, SInt16 v) {
  p[0] = UInt8(UInt16(v) >> 8);
  p[1] = UInt8(UInt16(v));
}

constexpr SInt16 kGrowBoxSize = 15;

}  // namespace

// Construction ----------------------------------------------------------------------------

ZExpandableWindow::ZExpandableWindow(LStream* stream) : ZWindow(stream) {
  SetModelKind(cExpandableWindow);
  UInt8 initiallyExpanded = 1;
  *stream >> fPanelID >> fControlID >> initiallyExpanded;
  // The panes do not exist yet, so a collapsed start is only noted as 2 and carried out by
  // FinishCreate.
  fExpanded = initiallyExpanded ? 1 : 2;
}

ZExpandableWindow::ZExpandableWindow(const SWindowInfo& info, PaneIDT panelID, PaneIDT controlID,
                                     Boolean recordSelect, Boolean contentsFollowActivation)
    : ZWindow(info, recordSelect, contentsFollowActivation), fPanelID(panelID), fControlID(controlID) {
  // fExpanded keeps its default of 1, so a window built from parameters starts expanded.
  SetModelKind(cExpandableWindow);
}

ZExpandableWindow::ZExpandableWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander,
                                     PaneIDT panelID, PaneIDT controlID, Boolean recordSelect,
                                     Boolean contentsFollowActivation)
    : ZWindow(windID, attributes, superCommander, recordSelect, contentsFollowActivation),
      fPanelID(panelID),
      fControlID(controlID) {
  SetModelKind(cExpandableWindow);
}

ZExpandableWindow::~ZExpandableWindow() = default;

void ZExpandableWindow::FinishCreate() {
  // Finishing the panes may delete this window; no member may be touched after that.
  StDeletionWatch watch(this);
  ZWindow::FinishCreate();
  if (watch.Gone()) return;
  // DoCollapse returns early only for 0, so the pending 2 passes its test and becomes 0.
  if (fExpanded == 2) DoCollapse();
}

void ZExpandableWindow::FinishCreateSelf() {
  ZWindow::FinishCreateSelf();
  // An ID of 0, a pane not found or a pane of another class leaves null, and the methods below
  // then work without a panel or control.
  fPanel = fPanelID ? dynamic_cast<ZExpandPanel*>(FindPaneByID(fPanelID)) : nullptr;
  fControl = fControlID ? dynamic_cast<LControl*>(FindPaneByID(fControlID)) : nullptr;
  if (fControl) {
    // Set before AddListener, so this first value is not heard as a click.
    fControl->SetValue(1);
    fControl->AddListener(this);
    fControlMessage = fControl->GetValueMessage();
    // A message of 0 means "not listening" in ListenToMessage, so a control without a message is
    // given one.
    if (fControlMessage == 0) {
      fControlMessage = msg_ExpandPanel;
      fControl->SetValueMessage(fControlMessage);
    }
  }
}

// Expanding and collapsing --------------------------------------------------------------------

SInt16 ZExpandableWindow::PanelHeight() const { return fPanel ? fPanel->GetFrameSize().height : 0; }

// Sets the control without reacting to its broadcast: with fControlMessage at 0, ListenToMessage
// returns at once. Otherwise DoExpand and DoCollapse would lead back into Expand and Collapse and
// record the change a second time.
void ZExpandableWindow::SetControlValueQuietly(SInt32 value) {
  if (!fControl) return;
  const MessageT saved = fControlMessage;
  fControlMessage = 0;
  fControl->SetValue(value);
  fControlMessage = saved;
}

// Makes room first and shows the panel last, so it appears in a window already large enough. The
// hook PanelExpanded runs even when there is no panel.
void ZExpandableWindow::DoExpand() {
  if (fExpanded == 1) return;
  fExpanded = 1;
  SetControlValueQuietly(1);
  if (fPanel) {
    ResizeForPanel(PanelHeight(), fPanel->GetPositionInSuperImage().v);
    fPanel->Enable();
    fPanel->OnExpand();
    fPanel->Show();
  }
  PanelExpanded();
}

// Runs the steps of DoExpand backwards: the panel is hidden before the panes below it move up over
// its place. The panel's own position and height stay as they are, and the next DoExpand reads
// them again.
void ZExpandableWindow::DoCollapse() {
  if (fExpanded == 0) return;
  fExpanded = 0;
  SetControlValueQuietly(0);
  PanelCollapsing();
  if (fPanel) {
    fPanel->Hide();
    fPanel->OnCollapse();
    fPanel->Disable();
    ResizeForPanel(SInt16(-PanelHeight()), fPanel->GetPositionInSuperImage().v);
  }
}

// Gives the frame the window would have when expanded, without changing anything. A collapsed
// window with its bottom at 300 and a panel 80 high gives 380. The result tells whether
// CalcPortFrameRect succeeded.
Boolean ZExpandableWindow::CalcExpandedFrame(Rect& outFrame) {
  const Boolean ok = CalcPortFrameRect(outFrame);
  if (fExpanded != 1) outFrame.bottom = SInt16(outFrame.bottom + PanelHeight());
  return ok;
}

Boolean ZExpandableWindow::CalcCollapsedFrame(Rect& outFrame) {
  const Boolean ok = CalcPortFrameRect(outFrame);
  if (fExpanded == 1) outFrame.bottom = SInt16(outFrame.bottom - PanelHeight());
  return ok;
}

// Builds the specifier "property of this window" and sends the set-data event to the current
// process. With execute false, kAEDontExecute lets the event be recorded without being handled. A
// failing step throws, and the Desc objects release what was made so far.
void ZExpandableWindow::SendSetProperty(DescType property, const AEDesc& value, Boolean execute) const {
  ProcessSerialNumber self{0, kCurrentProcess};
  Desc target, event, reply, window, key, specifier;
  ThrowIfOSErr(AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target.d));
  ThrowIfOSErr(
      AECreateAppleEvent(kAECoreSuite, kAESetData, &target.d, kAutoGenerateReturnID, kAnyTransactionID, &event.d));
  MakeSpecifier(window.d);
  DescType prop = property;
  ThrowIfOSErr(AECreateDesc(typeType, &prop, sizeof prop, &key.d));
  ThrowIfOSErr(CreateObjSpecifier(cProperty, &window.d, formPropertyID, &key.d, false, &specifier.d));
  ThrowIfOSErr(AEPutParamDesc(&event.d, keyDirectObject, &specifier.d));
  ThrowIfOSErr(AEPutParamDesc(&event.d, keyAEData, &value));
  AESendMode mode = kAENoReply | kAECanSwitchLayer;
  if (!execute) mode |= kAEDontExecute;
  ThrowIfOSErr(AESend(&event.d, &reply.d, mode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr));
}

// The event only records; the change itself is made by the direct call to DoExpand. If building or
// sending the event throws, the panel stays as it was.
void ZExpandableWindow::Expand(Boolean execute) {
  Desc value;
  const Boolean yes = true;
  ThrowIfOSErr(AECreateDesc(typeBoolean, &yes, 1, &value.d));
  SendSetProperty(pExpanded, value.d, false);
  if (execute) DoExpand();
}

void ZExpandableWindow::Collapse(Boolean execute) {
  Desc value;
  const Boolean no = false;
  ThrowIfOSErr(AECreateDesc(typeBoolean, &no, 1, &value.d));
  SendSetProperty(pExpanded, value.d, false);
  if (execute) DoCollapse();
}

// Moves the window's height and panes by delta, positive to expand and negative to collapse;
// splitLine is the panel's top. The Mac window grows before the panes move and shrinks after, so
// they have room at each step.
void ZExpandableWindow::ResizeForPanel(SInt16 delta, SInt32 splitLine) {
  if (delta == 0) return;
  // Keeps the zoomable window's user bounds in step with the panel.
  if (HasAttribute(windAttr_Zoomable)) fUserBounds.bottom = SInt16(fUserBounds.bottom + delta);
  FocusDraw();
  GrowWindowBy(delta);
  // Called with the old frame here and with the new one at the end, so both places of the grow box
  // are redrawn.
  InvalidateGrowBox();
  // The frame alone: the panes are moved below, not by their bindings.
  LPane::ResizeFrameBy(0, delta, false);
  ResizeImageTo(GetFrameSize().width, GetFrameSize().height, false);
  // When collapsing, the edge to compare with is the panel's bottom: a top of 200 and a delta of
  // -80 give 280.
  if (delta < 0) splitLine -= delta;
  // A copy, so the loop does not depend on the window's own list while panes are moved.
  const std::vector<LPane*> panes = GetSubPanes();
  for (LPane* pane : panes) {
    if (pane == fPanel) continue;
    const SInt32 top = pane->GetPositionInSuperImage().v;
    const SInt32 height = pane->GetFrameSize().height;
    // With a split line of 280 and a delta of -80, a pane at 290 moves to 210, one from 100 to 290
    // adapts by its bindings, and one ending at 280 or above stays.
    if (top >= splitLine)
      pane->MoveBy(0, delta, true);
    else if (top + height > splitLine)
      pane->AdaptToSuperFrameSize(0, delta, true);
  }
  ShrinkWindowBy(delta);
  InvalidateGrowBox();
}

// Acts only when expanding. The frame still has its old height here, so delta is added.
void ZExpandableWindow::GrowWindowBy(SInt16 delta) {
  if (delta <= 0) return;
  const SDimension16 size = GetFrameSize();
  SizeWindow(GetMacWindow(), size.width, SInt16(size.height + delta), true);
}

// Adjusts the minimum height in both directions, but resizes the Mac window only when collapsing.
// The frame has already been changed by then, so its size is used without delta.
void ZExpandableWindow::ShrinkWindowBy(SInt16 delta) {
  fMinSize.height = SInt16(std::max<SInt32>(0, SInt32(fMinSize.height) + delta));
  if (delta < 0) {
    const SDimension16 size = GetFrameSize();
    SizeWindow(GetMacWindow(), size.width, size.height, false);
  }
}

void ZExpandableWindow::InvalidateGrowBox() {
  if (!HasAttribute(windAttr_SizeBox)) return;
  const SDimension16 size = GetFrameSize();
  // The Rect order is top, left, bottom, right: a frame 300 wide and 200 high gives 185, 285, 200,
  // 300.
  const Rect box{SInt16(size.height - kGrowBoxSize), SInt16(size.width - kGrowBoxSize), size.height, size.width};
  InvalPortRect(&box);
}

// Messages and properties ---------------------------------------------------------------------

void ZExpandableWindow::ListenToMessage(MessageT message, void* ioParam) {
  // A message of 0 marks a change made by SetControlValueQuietly or a window without a control.
  if (fControlMessage == 0 || message != fControlMessage || !ioParam) return;
  if (*static_cast<SInt32*>(ioParam) != 0)
    Expand(true);
  else
    Collapse(true);
}

bool ZExpandableWindow::AEPropertyExists(DescType property) const {
  return property == pExpanded || ZWindow::AEPropertyExists(property);
}

void ZExpandableWindow::GetAEProperty(DescType property, const AEDesc& requestedType,
                                      AEDesc& outPropertyDesc) const {
  if (property != pExpanded) {
    ZWindow::GetAEProperty(property, requestedType, outPropertyDesc);
    return;
  }
  const Boolean expanded = fExpanded;
  ThrowIfOSErr(AECreateDesc(typeBoolean, &expanded, 1, &outPropertyDesc));
}

void ZExpandableWindow::SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) {
  if (property != pExpanded) {
    ZWindow::SetAEProperty(property, value, outAEReply);
    return;
  }
  Desc flag;
  // Coercion accepts any type the Apple Event Manager can turn into a Boolean.
  ThrowIfOSErr(AECoerceDesc(&value, typeBoolean, &flag.d));
  Boolean yes = false;
  ThrowIfOSErr(AEGetDescData(&flag.d, &yes, 1));
  // Calls the Do methods directly; Expand or Collapse would send another event for a change that
  // came from one.
  yes ? DoExpand() : DoCollapse();
}

// Saved state -------------------------------------------------------------------------------

void ZExpandableWindow::CaptureWindowState(UInt8* outBlock, UInt32& outSize) {
  ZWindow::CaptureWindowState(outBlock, outSize);
  // The height is stored only when collapsed, so 0 stands for expanded when the block is read. The
  // caller's block must have room for the bytes beyond ZWindow's.
  Put16(outBlock + 8, fExpanded == 0 ? PanelHeight() : 0);
  outSize = kExpandableWindowStateSize;
}

void ZExpandableWindow::ApplyWindowState(const UInt8* block, UInt32 size) {
  // A block too short for this field counts as expanded. A saved 90 against a panel of 80 resizes
  // the hidden panel by 10, so the next expansion uses the saved height.
  const SInt16 d = size >= kExpandableWindowStateSize ? Get16(block + 8) : 0;
  if (d != 0) {
    DoCollapse();
    // A negative height is a damaged block: collapse, keep the panel's own.
    if (fPanel && d > 0 && d != PanelHeight()) fPanel->ResizeFrameBy(0, SInt16(d - PanelHeight()), false);
  } else {
    // A still pending 2 is dropped too, so a later FinishCreate does not collapse the window.
    fExpanded = 1;
  }
  // Comes after DoCollapse, which changes the window's size itself.
  ZWindow::ApplyWindowState(block, size);
}

// The window with a separator ----------------------------------------------------------------

ZExpandSepWindow::ZExpandSepWindow(LStream* stream) : ZExpandableWindow(stream) {
  SetModelKind(cExpandSepWindow);
  *stream >> fSeparatorID;
}

ZExpandSepWindow::ZExpandSepWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, PaneIDT panelID,
                                   PaneIDT controlID, PaneIDT separatorID, Boolean recordSelect,
                                   Boolean contentsFollowActivation)
    : ZExpandableWindow(windID, attributes, superCommander, panelID, controlID, recordSelect,
                        contentsFollowActivation),
      fSeparatorID(separatorID) {
  SetModelKind(cExpandSepWindow);
}

// Resizing can move the separator, and its broadcast must not be recorded as a user's move.
// Counting up and down lets such sections nest. ResizeForPanel calls LPane's version directly and
// does not pass through here.
void ZExpandSepWindow::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  ++fSeparatorMessage;
  ZExpandableWindow::ResizeFrameBy(dWidth, dHeight, refresh);
  --fSeparatorMessage;
}

void ZExpandSepWindow::FinishCreateSelf() {
  ZExpandableWindow::FinishCreateSelf();
  fSeparator = fSeparatorID ? dynamic_cast<ZHViewSeparator*>(FindPaneByID(fSeparatorID)) : nullptr;
  if (!fSeparator) return;
  fSeparatorMessage = fSeparator->GetMessage();
  if (fSeparatorMessage == 0) {
    fSeparatorMessage = msg_SplitMoved;
    fSeparator->SetMessage(fSeparatorMessage);
  }
  // Added last, once the message to compare with is settled.
  fSeparator->AddListener(this);
}

void ZExpandSepWindow::ListenToMessage(MessageT message, void* ioParam) {
  if (fSeparator && fSeparatorMessage != 0 && message == fSeparatorMessage) {
    // The separator has already moved when it broadcasts, so the event is recorded and not
    // executed.
    if (ioParam) SetSplitPositionRecorded(SInt16(*static_cast<SInt32*>(ioParam)), false);
    return;
  }
  ZExpandableWindow::ListenToMessage(message, ioParam);
}

// Without a separator the split is taken as the panel's top edge: 300 - 80 = 220 when expanded, or
// the whole height when collapsed.
SInt16 ZExpandSepWindow::GetSplitPosition() const {
  if (fSeparator) return fSeparator->GetSplitPosition();
  const SInt16 height = GetFrameSize().height;
  return fExpanded == 1 ? SInt16(height - PanelHeight()) : height;
}

void ZExpandSepWindow::SetSplitPosition(SInt16 position, Boolean refresh) {
  if (!fSeparator) return;
  ++fSeparatorMessage;
  fSeparator->SetSplit(position, refresh);
  --fSeparatorMessage;
}

// Unlike Expand, there is no direct call here: with execute true, the change is left to the event,
// which SetAEProperty handles through SetSplitPosition.
void ZExpandSepWindow::SetSplitPositionRecorded(SInt16 position, Boolean execute) {
  Desc value;
  const SInt32 v = position;
  ThrowIfOSErr(AECreateDesc(typeSInt32, &v, sizeof v, &value.d));
  SendSetProperty(pSplitPosition, value.d, execute);
}

bool ZExpandSepWindow::AEPropertyExists(DescType property) const {
  return property == pSplitPosition || ZExpandableWindow::AEPropertyExists(property);
}

void ZExpandSepWindow::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outPropertyDesc) const {
  if (property != pSplitPosition) {
    ZExpandableWindow::GetAEProperty(property, requestedType, outPropertyDesc);
    return;
  }
  const SInt32 v = GetSplitPosition();
  ThrowIfOSErr(AECreateDesc(typeSInt32, &v, sizeof v, &outPropertyDesc));
}

void ZExpandSepWindow::SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) {
  if (property != pSplitPosition) {
    ZExpandableWindow::SetAEProperty(property, value, outAEReply);
    return;
  }
  Desc number;
  ThrowIfOSErr(AECoerceDesc(&value, typeSInt32, &number.d));
  SInt32 v = 0;
  ThrowIfOSErr(AEGetDescData(&number.d, &v, sizeof v));
  // Clamped before narrowing: 40000 becomes 32767 and does not wrap to -25536.
  SetSplitPosition(SInt16(std::clamp<SInt32>(v, -32768, 32767)), true);
}

void ZExpandSepWindow::CaptureWindowState(UInt8* outBlock, UInt32& outSize) {
  ZExpandableWindow::CaptureWindowState(outBlock, outSize);
  Put16(outBlock + 10, GetSplitPosition());
  // Stored in either state, while bytes 8-9 hold the height only when collapsed.
  Put16(outBlock + 12, PanelHeight());
  outSize = kExpandSepWindowStateSize;
}

void ZExpandSepWindow::ApplyWindowState(const UInt8* block, UInt32 size) {
  ZExpandableWindow::ApplyWindowState(block, size);
  if (size < kExpandSepWindowStateSize) return;
  // Zero means the window was saved expanded, so the panel's height is restored; otherwise it was
  // saved collapsed and the separator's position is set.
  if (Get16(block + 8) == 0) {
    const SInt16 height = Get16(block + 12);
    if (fPanel && height >= 0) fPanel->ResizeFrameTo(fPanel->GetFrameSize().width, height, false);
  } else {
    const MessageT saved = fSeparatorMessage;
    // ListenToMessage tests for 0, so the restored position is not recorded.
    fSeparatorMessage = 0;
    if (fSeparator) fSeparator->SetSplit(Get16(block + 10), false);
    fSeparatorMessage = saved;
  }
}

void ZExpandSepWindow::PanelExpanded() {
  if (fSeparator) fSeparator->Enable();
}

// Runs before the panel is hidden, so the separator is out of use for as long as the window is
// collapsed.
void ZExpandSepWindow::PanelCollapsing() {
  if (fSeparator) fSeparator->Disable();
}

void RegisterExpandClasses() {
  URegistrar::RegisterClass<ZExpandableWindow>(kZExpandableWindowClassID);
  URegistrar::RegisterClass<ZExpandPanel>(kZExpandPanelClassID);
}
