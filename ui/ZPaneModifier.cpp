/*
 * Turns the modifier keys into a per-pane state and calls ModifiersChanged when that state
 * changes. New key bits come in through Update, which masks them with the watched keys.
 * ExecuteSelf calls Update too, when a message finds the pane's liveness different from the stored
 * one. The constructors register with the tester and the destructor unregisters.
 */
#include "ui/ZPaneModifier.h"

#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/LStream.h"
#include "ui/ZModifierTester.h"

ZPaneModifier::ZPaneModifier(LPane* pane, UInt16 watchedMask)
    : LAttachment(msg_AnyMessage, true), fPane(pane), fWatchedMask(UInt16(watchedMask & kWatchedModifierMask)) {
  if (fPane) fPane->AddAttachment(this, nullptr, true);
  ZModifierTester::Register(this);
}

ZPaneModifier::ZPaneModifier(LStream* stream) : LAttachment(stream) {
  SetMessage(msg_AnyMessage);
  UInt8 command = 0, shift = 0, option = 0;
  *stream >> command >> shift >> option;
  // These are the event record's bits for Command, Shift and Option, so Update can mask the
  // tester's modifiers with them directly.
  if (command) fWatchedMask |= 0x0100;
  if (shift) fWatchedMask |= 0x0200;
  if (option) fWatchedMask |= 0x0800;
  fPane = dynamic_cast<LPane*>(GetOwnerHost());
  ZModifierTester::Register(this);
}

ZPaneModifier::~ZPaneModifier() { ZModifierTester::Unregister(this); }

Boolean ZPaneModifier::IsPaneLive() const {
  if (!fPane) return false;
  return fPane->IsEnabled() && (!fRequireActive || fPane->IsActive());
}

void ZPaneModifier::Update(UInt16 modifiers) {
  if (!fPane) return;
  UInt16 state = 0;
  // Stored before the early return below, since ExecuteSelf compares against it even when the
  // state stays the same.
  fPaneLive = IsPaneLive();
  if (fPaneLive) state = UInt16(modifiers & fWatchedMask);
  if (state == fState) return;
  fState = state;
  ModifiersChanged();
}

void ZPaneModifier::ExecuteSelf(MessageT message, void*) {
  // What re-applying the state sends the pane does not reach it again.
  if (fReentryMessage != 0 && message == fReentryMessage) {
    SetExecuteHost(false);
    return;
  }
  SetExecuteHost(true);
  ZModifierTester* tester = ZModifierTester::GetTester();
  if (fReentryMessage != 0 || !fPane || !tester || IsPaneLive() == fPaneLive) return;
  const MessageT saved = fReentryMessage;
  fReentryMessage = message;
  // ModifiersChanged may delete this attachment, so the member is restored only if the object
  // still exists.
  StDeletionWatch watch(this);
  Update(tester->GetModifiers());
  if (!watch.Gone()) fReentryMessage = saved;
}

Boolean IsLiveControlAt(WindowRef window, Point globalPoint) {
  LWindow* ppWindow = LWindow::FetchWindowObject(window);
  if (!ppWindow) return false;
  const Point port = ppWindow->GlobalToPortPoint(globalPoint);
  LPane* pane = ppWindow->FindDeepSubPaneContaining(port.h, port.v);
  auto* control = dynamic_cast<LControl*>(pane);
  return control && control->GetValueMessage() != 0 && control->IsActive() && control->IsEnabled();
}
