// The small window that invites the user back while the preview is
// mounted: shown when the program is suspended, closed by its button or by
// the program coming to the front by any means.
#include "recovery/app/PreviewReturnWindow.h"

#include <string>

#include "platform/events/CarbonEvents.h"
#include "platform/resources/TextResources.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/CFString.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"

namespace {

constexpr SInt16 kTextsID = 201;
enum : SInt16 { kTitleItem = 20, kFirstMessageItem = 21, kSecondMessageItem = 22, kButtonItem = 23 };
constexpr SInt16 kWidth = 400;
constexpr SInt16 kHeight = 140;
constexpr SInt16 kRightGap = 25;
constexpr SInt16 kTop = 35;
// The longest single wait for an event, so an idle loop still looks about once a second whether
// the terminal has gone.
constexpr EventTimeout kStepSeconds = 1.0;

// The caller owns the string and must release it. The result can be null, which is why each use
// tests it first.
CFStringRef Text(SInt16 item) {
  Str255 text;
  GetIndString(text, kTextsID, item);
  return CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
}

// Serves both the button's hit and the program's activation. userData points to the local flag of
// ShowPreviewReturnWindow, so neither handler may outlive that call.
OSStatus ReturnWindowEventHandler(EventHandlerCallRef, EventRef, void* userData) {
  *static_cast<bool*>(userData) = true;
  return eventNotHandledErr;  // the activation goes on to the program
}

}  // namespace

// Blocks until the flag is set or the terminal goes, running its own event loop meanwhile. If the
// screen bounds or the window cannot be had, it returns at once and leaves the front process as it
// was.
void ShowPreviewReturnWindow() {
  Rect available{};
  if (GetAvailableWindowPositioningBounds(GetMainDevice(), &available) != noErr) return;
  // Places the window by its right edge: with the available area ending at 1024, left is 599 and
  // the window ends at 999, 25 short of the edge.
  const SInt16 left = SInt16(available.right - kWidth - kRightGap);
  const Rect bounds{kTop, left, SInt16(kTop + kHeight), SInt16(left + kWidth)};
  WindowRef window = nullptr;
  if (CreateNewWindow(kUtilityWindowClass, kWindowStandardHandlerAttribute, &bounds, &window) != noErr) return;
  (void)SetThemeWindowBackground(window, kThemeBrushUtilityWindowBackgroundActive, false);
  if (CFStringRef title = Text(kTitleItem)) {
    (void)SetWindowTitleWithCFString(window, title);
    CFRelease(title);
  }
  ControlRef button = nullptr, first = nullptr, second = nullptr;
  // Rects run top, left, bottom, right in the window's own coordinates, so the button is 90 wide
  // and 20 high and ends 20 before the window's right edge.
  const Rect buttonRect{100, 290, 120, 380}, firstRect{10, 90, 50, 385}, secondRect{60, 90, 90, 385};
  if (CFStringRef text = Text(kButtonItem)) {
    (void)CreatePushButtonControl(window, &buttonRect, text, &button);
    CFRelease(text);
  }
  if (CFStringRef text = Text(kFirstMessageItem)) {
    (void)CreateStaticTextControl(window, &firstRect, text, nullptr, &first);
    CFRelease(text);
  }
  if (CFStringRef text = Text(kSecondMessageItem)) {
    (void)CreateStaticTextControl(window, &secondRect, text, nullptr, &second);
    CFRelease(text);
  }
  // The program's icon beside the texts; clicks pass through it.
  ControlRef icon = nullptr;
  IconRef programIcon = nullptr;
  // The icon is optional: when it cannot be found, the window shows the texts and the button
  // alone.
  if (GetIconRef(kOnSystemDisk, FourCC("HjmX"), FourCC("APPL"), &programIcon) == noErr && programIcon != nullptr) {
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = programIcon;
    const Rect iconRect{10, 10, 74, 74};
    (void)CreateIconControl(window, &iconRect, &content, true, &icon);
    (void)ReleaseIconRef(programIcon);  // the control holds its own reference
  }
  bool done = false;
  EventHandlerRef buttonHandler = nullptr, appHandler = nullptr;
  const EventTypeSpec hit{kEventClassControl, kEventControlHit};
  const EventTypeSpec activated{kEventClassApplication, kEventAppActivated};
  // Without a button the window can still be closed, by the activation handler below.
  if (button != nullptr)
    (void)InstallEventHandler(GetControlEventTarget(button), NewEventHandlerUPP(ReturnWindowEventHandler), 1, &hit,
                              &done, &buttonHandler);
  (void)InstallApplicationEventHandler(NewEventHandlerUPP(ReturnWindowEventHandler), 1, &activated, &done,
                                       &appHandler);
  ShowWindow(window);
  DrawControls(window);
  // A terminal that went meanwhile closes it too: nobody is left to come back.
  while (!done && !IsAnswererGone()) {
    (void)RunCurrentEventLoop(kStepSeconds);
    EventRef event = nullptr;
    // Handles events one after another until a wait runs out, then falls back to the outer loop.
    // Both conditions are tested again before each event, so nothing more is taken from the queue
    // once the flag is set.
    while (!done && !IsAnswererGone() && ReceiveNextEvent(0, nullptr, kStepSeconds, true, &event) == noErr) {
      (void)SendEventToEventTarget(event, GetEventDispatcherTarget());
      // The event was pulled off the queue, so this loop owns it and must release it after
      // dispatch.
      ReleaseEvent(event);
    }
  }
  // The handlers go first, because they hold the address of the local flag. Either reference is
  // still null if its installation failed.
  if (buttonHandler) (void)RemoveEventHandler(buttonHandler);
  if (appHandler) (void)RemoveEventHandler(appHandler);
  // Controls go before their window: DisposeWindow disposes of the controls still in it, which
  // would leave these references dangling.
  for (ControlRef control : {button, first, second, icon})
    if (control != nullptr) DisposeControl(control);
  DisposeWindow(window);
  // Needed after the button, whose click need not bring the program to the front by itself.
  ProcessSerialNumber self{0, kCurrentProcess};
  (void)SetFrontProcess(&self);
}
