// The Control Manager: buttons, check boxes, radio buttons, scroll bars,
// pop-up menus, bevel buttons, disclosure triangles, separators, static text,
// progress bars, little arrows and group boxes, each belonging to a window
// (its control list, newest on top) and drawn into the window's content port
// in local coordinates.
//
// Values are 32-bit inside; the 16-bit calls pin to SInt16. The value always
// lies within [minimum, maximum]: setting either bound pins the value, and a
// maximum below the minimum is raised to it.
//
// Hiliting: 0 plain, 1..253 a part shown pressed, 255 inactive (as
// DeactivateControl). An invisible or inactive control answers no part.
//
// Tracking follows the mouse as the event queue scripts it (StillDown /
// WaitMouseUp): buttons answer their part when the button goes up inside;
// scroll-bar and little-arrow parts call the action procedure at every step
// while the mouse is over the part; a scroll bar's thumb follows the mouse
// (live bars set the value and call the action at each step, others set it
// at the end); pop-up menus choose through the Menu Manager. A hit is also
// sent as kEventControlHit to the control's Carbon event target, whose
// parent is the window's.
//
// A control whose window is gone is gone with it: every call on it does
// nothing and answers 0 / errUnknownControl.
#pragma once

#include "platform/events/CarbonEvents.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Windows.h"

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef SInt16 ControlPartCode;

// Part codes.
enum : ControlPartCode {
  kControlNoPart = 0,
  kControlLabelPart = 1,
  kControlMenuPart = 2,
  kControlEditTextPart = 5,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 12,
  kControlTrianglePart = 13,
  kControlUpButtonPart = 20,
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlIndicatorPart = 129,
  kControlInactivePart = 255,
};

// Definition IDs ('CNTL' procID and NewControl); adding 8 (useWFont) keeps
// the kind.
enum : SInt16 {
  pushButProc = 0,
  checkBoxProc = 1,
  radioButProc = 2,
  scrollBarProc = 16,
  kControlBevelButtonSmallBevelProc = 32,
  kControlBevelButtonNormalBevelProc = 33,
  kControlBevelButtonLargeBevelProc = 34,
  kControlTriangleProc = 64,
  kControlTriangleAutoToggleProc = 66,
  kControlProgressBarProc = 80,
  kControlLittleArrowsProc = 96,
  kControlSeparatorLineProc = 144,
  kControlGroupBoxTextTitleProc = 160,
  kControlStaticTextProc = 288,
  kControlIconRefProc = 324,
  kControlIconRefNoTrackProc = 325,
  kControlPushButtonProc = 368,
  kControlCheckBoxProc = 369,
  kControlRadioButtonProc = 370,
  kControlCheckBoxAutoToggleProc = 371,
  kControlRadioButtonAutoToggleProc = 372,
  kControlScrollBarProc = 384,
  kControlScrollBarLiveProc = 386,
  kControlPopupButtonProc = 400,
  popupMenuProc = 1008,
};

// Check box and radio values.
enum : SInt32 { kControlCheckBoxUncheckedValue = 0, kControlCheckBoxCheckedValue = 1, kControlCheckBoxMixedValue = 2 };

// Errors.
enum : OSStatus {
  errDataNotSupported = -30581,
  errUnknownControl = -30584,
  errDataSizeMismatch = -30591,
};

// Data tags.
typedef OSType ControlDataTag;
enum : ControlDataTag {
  kControlBevelButtonContentTag = FourCC("cont"),
  kControlStaticTextTextTag = FourCC("text"),
  kControlStaticTextCFStringTag = FourCC("cfst"),
  kControlPopupButtonMenuHandleTag = FourCC("mhan"),
  kControlPopupButtonMenuRefTag = FourCC("mhan"),
  kControlPopupButtonMenuIDTag = FourCC("mnid"),
  kControlPushButtonDefaultTag = FourCC("dflt"),
  kControlProgressBarIndeterminateTag = FourCC("inde"),
};
enum : ControlPartCode { kControlEntireControl = 0 };

// Bevel-button content: text only, or an icon reference (132).
typedef SInt16 ControlContentType;
enum : ControlContentType { kControlContentTextOnly = 0, kControlContentIconRef = 132 };
struct ControlButtonContentInfo {
  ControlContentType contentType;
  union {
    SInt16 resID;
    struct OpaqueIconRef* iconRef;
  } u;
};

typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr p) { return p; }
inline void DisposeControlActionUPP(ControlActionUPP) {}
// TrackControl's `actionProc` (ControlActionUPP)-1: the control's own action.
#define kControlUseOwnAction (reinterpret_cast<ControlActionUPP>(-1))

// Creation. Bounds in the window's local coordinates. Null for an invalid
// window or an unknown definition ID.
ControlRef NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle, Boolean visible,
                      SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue, SInt16 procID, SInt32 controlReference);
// From 'CNTL' `resourceID` (null when missing or cut short).
ControlRef GetNewControl(SInt16 resourceID, WindowRef owningWindow);
// The forms with 32-bit values and a title of the caller's.
OSStatus CreatePushButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, ControlRef* outControl);
OSStatus CreateCheckBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                               Boolean autoToggle, ControlRef* outControl);
OSStatus CreateRadioButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                                  Boolean autoToggle, ControlRef* outControl);
// `liveTracking`: the value follows the thumb, calling `liveTrackingProc`.
OSStatus CreateScrollBarControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum, SInt32 maximum,
                                SInt32 viewSize, Boolean liveTracking, ControlActionUPP liveTrackingProc,
                                ControlRef* outControl);
// The menu (kept by the caller) and its chosen item as the value.
OSStatus CreatePopupButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt16 menuID,
                                  Boolean variableWidth, SInt16 titleWidth, SInt16 titleJustification,
                                  Style titleStyle, ControlRef* outControl);
OSStatus CreateStaticTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text, const void* style,
                                 ControlRef* outControl);
OSStatus CreateSeparatorControl(WindowRef window, const Rect* boundsRect, ControlRef* outControl);
OSStatus CreateProgressBarControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, Boolean indeterminate, ControlRef* outControl);
OSStatus CreateDisclosureTriangleControl(WindowRef window, const Rect* boundsRect, UInt16 orientation,
                                         CFStringRef title, SInt32 initialValue, Boolean drawTitle,
                                         Boolean autoToggles, ControlRef* outControl);
OSStatus CreateLittleArrowsControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum,
                                   SInt32 maximum, SInt32 increment, ControlRef* outControl);
OSStatus CreateGroupBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, Boolean primary,
                               ControlRef* outControl);
OSStatus CreateBevelButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, UInt16 thickness,
                                  UInt16 behavior, const ControlButtonContentInfo* info, SInt16 menuID,
                                  UInt16 menuBehavior, UInt16 menuPlacement, ControlRef* outControl);
// An icon of an IconRef over the frame (the control holds its own
// reference). `dontTrack`: clicks pass through it; otherwise it answers a
// click as a button does. Content other than an IconRef: paramErr.
OSStatus CreateIconControl(WindowRef window, const Rect* boundsRect, const ControlButtonContentInfo* icon,
                           Boolean dontTrack, ControlRef* outControl);
void DisposeControl(ControlRef theControl);
// Every control of the window.
void KillControls(WindowRef theWindow);
// Whether the control is alive (its window too).
Boolean IsValidControlHandle(ControlRef theControl);

// The keyboard focus: one control of a window at a time, shown as its
// title (a pop-up's item, a scroll bar's track) in reverse. Push, bevel,
// check box, radio, triangle, pop-up, scroll bar and little-arrows
// controls take it, when visible and active. Advance and Reverse step
// through them in the window's list (oldest first), a run of radio buttons
// being one stop, at its chosen button.
typedef SInt16 ControlFocusPart;
enum : ControlFocusPart { kControlFocusNoPart = 0, kControlFocusNextPart = -1, kControlFocusPrevPart = -2 };
enum : OSErr { errCouldntSetFocus = -30585 };
OSErr SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart);
// Whether the control can take the focus now (its kind, visible, active).
Boolean ControlTakesKeyboardFocus(ControlRef inControl);
OSErr GetKeyboardFocus(WindowRef inWindow, ControlRef* outControl);
OSErr ClearKeyboardFocus(WindowRef inWindow);
OSErr AdvanceKeyboardFocus(WindowRef inWindow);
OSErr ReverseKeyboardFocus(WindowRef inWindow);
// A key for the focused control, as a click would: Space presses a button,
// toggles a check box, chooses a radio button, opens a pop-up (as do Up,
// Down and Return); the arrows choose the next or previous button of a
// radio group (the focus goes with them: the answer is the part of the
// control that then has it), step a scroll bar or little arrows (calling
// its action; Page Up and Down page a bar) and open or close a triangle.
// Answers the part hit (kEventControlHit sent as for a click; auto-toggle
// kinds toggle), or kControlNoPart when the key is not the control's.
ControlPartCode HandleControlKey(ControlRef inControl, SInt16 inKeyCode, SInt16 inCharCode, UInt16 inModifiers);
// What a button-like control of `kind` inverts to show the focus: the
// first `titleWidth` pixels of its content (all of it for 0), one line high.
Rect ThemeButtonFocusMark(const Rect& bounds, ThemeButtonKind kind, ThemeDrawState state, SInt32 titleWidth);

// Values.
SInt16 GetControlValue(ControlRef theControl);
void SetControlValue(ControlRef theControl, SInt16 newValue);
SInt16 GetControlMinimum(ControlRef theControl);
void SetControlMinimum(ControlRef theControl, SInt16 newMinimum);
SInt16 GetControlMaximum(ControlRef theControl);
void SetControlMaximum(ControlRef theControl, SInt16 newMaximum);
SInt32 GetControl32BitValue(ControlRef theControl);
void SetControl32BitValue(ControlRef theControl, SInt32 newValue);
SInt32 GetControl32BitMinimum(ControlRef theControl);
void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum);
SInt32 GetControl32BitMaximum(ControlRef theControl);
void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum);
// A scroll bar's view size (the thumb stays one cell here).
SInt32 GetControlViewSize(ControlRef theControl);
void SetControlViewSize(ControlRef theControl, SInt32 newViewSize);

// Titles: Mac Roman (characters outside it read back as '?') or CFString.
void SetControlTitle(ControlRef theControl, ConstStr255Param title);
void GetControlTitle(ControlRef theControl, Str255 title);
OSStatus SetControlTitleWithCFString(ControlRef inControl, CFStringRef inString);
// A new string the caller releases.
OSStatus CopyControlTitleAsCFString(ControlRef inControl, CFStringRef* outString);

// State.
void HiliteControl(ControlRef theControl, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlRef theControl);
OSErr ActivateControl(ControlRef inControl);
OSErr DeactivateControl(ControlRef inControl);
Boolean IsControlActive(ControlRef inControl);
Boolean IsControlHilited(ControlRef inControl);
void ShowControl(ControlRef theControl);
void HideControl(ControlRef theControl);
void SetControlVisibility(ControlRef inControl, Boolean inIsVisible, Boolean inDoDraw);
Boolean IsControlVisible(ControlRef inControl);
SInt32 GetControlReference(ControlRef theControl);
void SetControlReference(ControlRef theControl, SInt32 data);
ControlActionUPP GetControlAction(ControlRef theControl);
void SetControlAction(ControlRef theControl, ControlActionUPP actionProc);
WindowRef GetControlOwner(ControlRef theControl);
// The definition ID the control was made with.
SInt16 GetControlVariant(ControlRef theControl);

// Place and size (local coordinates); the old and new places are invalidated.
void MoveControl(ControlRef theControl, SInt16 h, SInt16 v);
void SizeControl(ControlRef theControl, SInt16 w, SInt16 h);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);

// Hits and tracking (local coordinates of the window's content port).
ControlPartCode TestControl(ControlRef theControl, Point testPoint);
// The topmost visible, active control at the point and its part; 0 and
// null when none.
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl);
// Null action: none; kControlUseOwnAction: SetControlAction's.
ControlPartCode TrackControl(ControlRef theControl, Point startPoint, ControlActionUPP actionProc);
ControlPartCode HandleControlClick(ControlRef inControl, Point inWhere, UInt16 inModifiers,
                                   ControlActionUPP inAction);

// Drawing into the owner's content port.
void Draw1Control(ControlRef theControl);
void DrawControls(WindowRef theWindow);
// The controls that meet the region (local coordinates); all with null.
void UpdateControls(WindowRef theWindow, RgnHandle updateRegion);

// Data by tag; errDataNotSupported for a tag the kind lacks,
// errDataSizeMismatch for a wrong size (the size of the data is answered).
OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ControlDataTag inTagName, Size inSize,
                     const void* inData);
OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ControlDataTag inTagName, Size inBufferSize,
                     void* inBuffer, Size* outActualSize);
OSErr GetControlDataSize(ControlRef inControl, ControlPartCode inPart, ControlDataTag inTagName, Size* outMaxSize);
MenuRef GetControlPopupMenuHandle(ControlRef control);
void SetControlPopupMenuHandle(ControlRef control, MenuRef popupMenu);

// The control's Carbon event target.
EventTargetRef GetControlEventTarget(ControlRef inControl);

// The window's controls, bottom to top: the first and the next (null after
// the last).
ControlRef GetFirstWindowControl(WindowRef window);
ControlRef GetNextWindowControl(ControlRef control);

// A scroll bar's arrows as glyphs on its two buttons: a cell shows no
// arrow drawn in a few pixels. Every scroll bar draws them so.
void DrawScrollBarArrows(const Rect& up, const Rect& down, Boolean vertical);

// Tests: every control disposed.
void ResetControls();

// Gives the List Manager (Lists.h) real scroll bars: from now on each list
// over a window's port gets scroll-bar controls that follow its view and
// scroll it when clicked (arrows by a row or column, pages by the visible
// rows or columns less one, the thumb to its place). Lists over other ports
// keep bars without controls.
void AttachListScrollBars();
