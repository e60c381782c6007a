// The Color Picker: a small modal dialog with the prompt, a swatch of the
// new and the original colour, three numeric fields (red, green, blue,
// 0-65535 each) and Cancel / OK. It runs its own event loop over
// WaitNextEvent: digits edit the focused field (a value above 65535 is
// refused with a beep), Tab and Shift-Tab move the focus, Return or Enter
// answer OK, Escape or Command-period Cancel; clicks focus a field or press
// a button. Events for other windows go to the caller's event procedure;
// updates it leaves are cleared so that they do not come back at once.
//
// There is no Dialog Manager under it yet: the dialog is a modal window of
// its own. A program with no person to answer never waits in it: when the
// queued events are spent and no front end has said it is there
// (SetColorPickerFrontEnd), the picker answers Cancel.
#pragma once

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Windows.h"

struct CMRGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};
union CMColor {
  CMRGBColor rgb;
  UInt16 components[5];  // room for the other colour spaces' layouts
};
struct PMColor {
  void* profile;  // no colour profiles here: ignored
  CMColor color;
};

// Answers whether it handled the event (the application's update-event
// callback has this form).
typedef Boolean (*UserEventProcPtr)(EventRecord* event);
typedef UserEventProcPtr UserEventUPP;
typedef void* ColorChangedUPP;
typedef SInt16 DialogPlacementSpec;

enum : UInt32 {
  kColorPickerDialogIsMoveable = 0x01,
  kColorPickerDialogIsModal = 0x02,
  kColorPickerCanModifyPalette = 0x04,
  kColorPickerCanAnimatePalette = 0x08,
  kColorPickerAppIsColorSyncAware = 0x10,
  kColorPickerInSystemDialog = 0x20,
  kColorPickerInApplicationDialog = 0x40,
  kColorPickerInPickerDialog = 0x80,
  kColorPickerDetachedFromChoices = 0x100,
  kColorPickerCallColorProcLive = 0x200,
};

// kAtSpecifiedOrigin puts the dialog's content at dialogOrigin (global);
// the others let the picker place it (centred, a third of the way down).
enum : DialogPlacementSpec {
  kAtSpecifiedOrigin = 0,
  kDeferToWindowOrigin = 1,
  kCenterOnMainScreen = 2,
};

struct PickerMenuItemInfo {
  SInt16 editMenuID;
  SInt16 undoItem;
  SInt16 cutItem;
  SInt16 copyItem;
  SInt16 pasteItem;
  SInt16 clearItem;
};

struct ColorPickerInfo {
  PMColor theColor;
  void* dstProfile;
  UInt32 flags;
  DialogPlacementSpec placeWhere;
  Point dialogOrigin;
  OSType pickerType;
  UserEventUPP eventProc;
  ColorChangedUPP colorProc;
  UInt32 colorProcData;
  Str255 prompt;
  PickerMenuItemInfo mInfo;
  Boolean newColorChosen;
  SInt8 filler;
};

UserEventUPP NewUserEventUPP(UserEventProcPtr proc);
void DisposeUserEventUPP(UserEventUPP upp);

// Runs the dialog on theColor.color.rgb. noErr whichever button ends it;
// newColorChosen says OK was pressed, and theColor then holds the choice.
// A movable dialog (flag 1) can be dragged by its title.
OSErr PickColor(ColorPickerInfo* theColorInfo);
// The older form: `where` is the content's top-left, (0, 0) or (-1, -1) to
// let the picker place it. True with the choice on OK; on Cancel false, and
// outColor is the colour given.
Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor);

// Set by the terminal front end while a person can answer dialogs.
void SetColorPickerFrontEnd(bool present);

// The dialog's layout, local to its content, for tests and the gallery.
enum ColorPickerPart { kPickerRed, kPickerGreen, kPickerBlue, kPickerCancel, kPickerOK, kPickerPartCount };
Rect ColorPickerPartRect(ColorPickerPart part);
// The picker's window while it runs (null otherwise): tests read it from
// the event procedure.
WindowRef ColorPickerWindow();
