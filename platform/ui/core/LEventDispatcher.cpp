/*
 * Turns raw Toolbox events into calls on windows, menus and commanders. DispatchEvent lets the
 * attachments look first, then switches on the event's kind; the handlers find their window from
 * the mouse position or the event message and pass the work on. Menu choices, by mouse or by
 * Command key, meet in ObeyMenuCommand, which needs a target or a top commander to have any
 * effect. Dispatchers form a chain through fPrevious, with sCurrent at its newest end.
 */
#include "platform/ui/core/LEventDispatcher.h"

#include "platform/events/AppleEvents.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"

LEventDispatcher* LEventDispatcher::sCurrent = nullptr;

LEventDispatcher::LEventDispatcher() : fPrevious(sCurrent) { sCurrent = this; }

// Hands the role back only while this dispatcher still holds it, so one made later and still
// current stays current.
LEventDispatcher::~LEventDispatcher() {
  if (sCurrent == this) sCurrent = fPrevious;
}

void LEventDispatcher::DispatchEvent(const EventRecord& event) {
  // Attachments get a writable copy: a change they make, even to the event's kind, steers the
  // switch below, while the caller's record stays as it was.
  EventRecord copy = event;
  if (!ExecuteAttachments(msg_Event, &copy)) return;
  switch (copy.what) {
    case nullEvent:
      UseIdleTime(copy);
      break;
    case mouseDown:
      EventMouseDown(copy);
      break;
    case mouseUp:
      EventMouseUp(copy);
      break;
    case keyDown:
      EventKeyDown(copy);
      break;
    case autoKey:
      EventAutoKey(copy);
      break;
    case keyUp:
      EventKeyUp(copy);
      break;
    case updateEvt:
      EventUpdate(copy);
      break;
    case activateEvt:
      EventActivate(copy);
      break;
    case osEvt:
      EventOS(copy);
      break;
    case kHighLevelEvent:
      EventHighLevel(copy);
      break;
    default:
      break;
  }
}

void LEventDispatcher::ObeyMenuCommand(CommandT command) {
  if (command == cmd_Nothing) return;
  LCommander* commander = CommandStatusCommander();
  if (commander) commander->ProcessCommand(command, nullptr);
}

void LEventDispatcher::ClickMenuBar(const EventRecord& event) {
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  const CommandT command = bar ? bar->MenuCommandSelection(event) : cmd_Nothing;
  ObeyMenuCommand(command);
  // MenuSelect leaves the chosen menu's title highlighted; the highlight goes off only after the
  // command has run.
  HiliteMenu(0);
}

void LEventDispatcher::ClickOutsideModal(const EventRecord&) { SysBeep(1); }

void LEventDispatcher::EventMouseDown(const EventRecord& event) {
  WindowRef macWindow = nullptr;
  const WindowPartCode part = FindWindow(event.where, &macWindow);
  if (part == inMenuBar) {
    ClickMenuBar(event);
    return;
  }
  LWindow* window = LWindow::FetchWindowObject(macWindow);
  if (!window) return;
  // A modal window in front keeps clicks from the windows behind it, but
  // its own frame parts and content take them.
  if (LWindow* front = LWindow::FetchWindowObject(FrontNonFloatingWindow());
      front && front != window && front->HasAttribute(windAttr_Modal) && window->GetLayer() != windLayer_Floating) {
    ClickOutsideModal(event);
    return;
  }
  window->HandleClick(event, part);
}

void LEventDispatcher::EventKeyDown(const EventRecord& event) {
  // Menus get a Command key first. One that matches no menu command goes on to the target like any
  // other key; by default held-down keys take this path too, through EventAutoKey.
  if (event.modifiers & cmdKey) {
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
      const CommandT command = bar->FindKeyCommand(event);
      if (command != cmd_Nothing) {
        ObeyMenuCommand(command);
        HiliteMenu(0);
        return;
      }
    }
  }
  LCommander* target = CommandStatusCommander();
  const Boolean handled = target && target->ProcessKeyPress(event);
  // A Command key that neither a menu nor a commander takes is no text.
  if (!handled && (event.modifiers & cmdKey)) SysBeep(1);
}

void LEventDispatcher::EventUpdate(const EventRecord& event) {
  WindowRef macWindow = GetWindowFromEventMessage(event.message);
  if (LWindow* window = LWindow::FetchWindowObject(macWindow)) {
    window->UpdatePort();
  } else if (macWindow) {
    // A window nobody draws: empty its update region, or its update
    // event would come back on every pass.
    BeginUpdate(macWindow);
    EndUpdate(macWindow);
  }
}

void LEventDispatcher::EventActivate(const EventRecord& event) {
  LWindow* window = LWindow::FetchWindowObject(GetWindowFromEventMessage(event.message));
  if (!window) return;
  if (event.modifiers & activeFlag)
    window->Activate();
  else
    window->Deactivate();
}

void LEventDispatcher::EventOS(const EventRecord& event) {
  // The top byte of the message tells the kind and bit 0 tells resume from suspend: 0x01000001
  // gives kind 1, a suspend/resume event, with the resume flag set.
  const UInt8 kind = UInt8(event.message >> 24);
  if (kind == mouseMovedMessage) {
    AdjustCursor(event);
  } else if (kind == suspendResumeMessage) {
    if (event.message & resumeFlag)
      EventResume(event);
    else
      EventSuspend(event);
  }
}

void LEventDispatcher::EventHighLevel(const EventRecord& event) { AEProcessAppleEvent(&event); }

void LEventDispatcher::AdjustCursor(const EventRecord& event) {
  WindowRef macWindow = nullptr;
  const WindowPartCode part = FindWindow(event.where, &macWindow);
  LWindow* window = LWindow::FetchWindowObject(macWindow);
  // Only the content of an active window sets its own cursor; anywhere else the arrow comes back.
  if (!window || part != inContent || !IsWindowActive(macWindow)) {
    InitCursor();
    return;
  }
  const Point portPt = window->GlobalToPortPoint(event.where);
  RgnHandle rgn = NewRgn();
  // Pane code run by AdjustMouse may delete the window, so the watch is asked before the window is
  // used again; the region is disposed of either way.
  StDeletionWatch watch(window);
  window->AdjustMouse(portPt, event, rgn);
  if (!watch.Gone()) LPane::TrackMouseOver(window, portPt, event);
  DisposeRgn(rgn);
}
