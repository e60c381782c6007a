// The programs' alerts and error texts.
//
// Every alert takes a button layout and an icon as its last two arguments
// and answers the item hit (1 to 3). Texts set for buttons, and a classic
// template chosen with SetNextAlertID, apply to the next alert only. While
// an alert is up, other windows' updates and the operating-system and disk
// events of the event mask reach the update-event callback (ZNavigation.h),
// so that the program keeps drawing; a program that was in the background
// gets one resume event through it when the alert ends, unless the system
// sent one meanwhile.
//
// Texts take placeholders %0 to %3, replaced in order: %0 everywhere first,
// then %1 in the result, and so on (so a %0 value holding %1 gets the %1
// value). Error numbers become text through the registered providers, then
// a table of common OS errors (string list 22900), then the bare number.
#pragma once

#include <string>
#include <vector>

#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Dialogs.h"

typedef UInt8 AlertLayout;
enum : AlertLayout {
  kAlertLayoutOneButton = 14,       // one button: the cancel text, else list 22902 item 1
  kAlertLayoutDefaultCancel = 15,   // default and cancel
  kAlertLayoutCancelDefault = 16,   // the cancel button is the default; answers 1 and 2 exchanged
  kAlertLayoutThreeButtons = 17,    // default, cancel and other
};
typedef UInt8 AlertIcon;
enum : AlertIcon { kAlertIconNote = 113, kAlertIconCaution = 114, kAlertIconStop = 115 };

// The error texts, the single button's title, and "no template" as next ID.
constexpr SInt16 kErrorTextListID = 22900;
constexpr SInt16 kSingleButtonListID = 22902;
constexpr SInt16 kNoAlertTemplate = 22900;

// Button texts for the next alert (empty or null: none).
void SetAlertDefaultButtonText(ConstStr255Param text);
void SetAlertCancelButtonText(ConstStr255Param text);
void SetAlertOtherButtonText(ConstStr255Param text);
void SetAlertDefaultButtonTextFromList(SInt16 listID, SInt16 index);
void SetAlertCancelButtonTextFromList(SInt16 listID, SInt16 index);
void SetAlertOtherButtonTextFromList(SInt16 listID, SInt16 index);
// The 'ALRT' the next alert uses (kNoAlertTemplate: a standard alert).
void SetNextAlertID(SInt16 alertID);
void SetAlertsMovable(Boolean movable);
// While set, alerts show nothing and answer 1.
void SetAlertsSuppressed(Boolean suppressed);
// Keeps the bits 0x8000 (OS), 0x0400 (high-level) and 0x0080 (disk) of the
// mask; answers the previous mask.
UInt16 SetAlertEventMask(UInt16 mask);

// Either message may be null.
DialogItemIndex ShowAlert(ConstStr255Param message, CFStringRef cfMessage, AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowTextAlert(ConstStr255Param message, AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowCFTextAlert(CFStringRef message, AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowListTextAlert(SInt16 listID, SInt16 index, AlertLayout layout, AlertIcon icon);
// Values for %0 to %3; null leaves its placeholder.
DialogItemIndex ShowParamTextAlert(SInt16 listID, SInt16 index, ConstStr255Param p0, ConstStr255Param p1,
                                   ConstStr255Param p2, ConstStr255Param p3, AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowUnicodeParamAlert(SInt16 listID, SInt16 index, const HFSUniStr255* p0, const HFSUniStr255* p1,
                                      const HFSUniStr255* p2, const HFSUniStr255* p3, AlertLayout layout,
                                      AlertIcon icon);
DialogItemIndex ShowCFParamAlert(SInt16 listID, SInt16 index, CFStringRef p0, CFStringRef p1, CFStringRef p2,
                                 CFStringRef p3, AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowTemplateParamAlert(ConstStr255Param text, ConstStr255Param p0, ConstStr255Param p1,
                                       ConstStr255Param p2, ConstStr255Param p3, AlertLayout layout,
                                       AlertIcon icon);
DialogItemIndex ShowTemplateUnicodeParamAlert(ConstStr255Param text, const HFSUniStr255* p0, const HFSUniStr255* p1,
                                              const HFSUniStr255* p2, const HFSUniStr255* p3, AlertLayout layout,
                                              AlertIcon icon);
DialogItemIndex ShowTemplateCFParamAlert(ConstStr255Param text, CFStringRef p0, CFStringRef p1, CFStringRef p2,
                                         CFStringRef p3, AlertLayout layout, AlertIcon icon);
// %0 is the error's text. Error 0 and -128 (cancelled) show nothing: the
// pending button texts go and the answer is 1.
DialogItemIndex ShowErrorAlert(SInt16 listID, SInt16 index, OSStatus error, AlertLayout layout, AlertIcon icon);
// %0 the text, %1 the error's text.
DialogItemIndex ShowTextErrorAlert(SInt16 listID, SInt16 index, ConstStr255Param text, OSStatus error,
                                   AlertLayout layout, AlertIcon icon);
DialogItemIndex ShowUnicodeErrorAlert(SInt16 listID, SInt16 index, const HFSUniStr255* text, OSStatus error,
                                      AlertLayout layout, AlertIcon icon);

// Writes the error's text, or leaves `text` empty for an error it does not know.
typedef void (*ErrorTextProvider)(OSStatus error, Str255 text);
// Ten slots: a provider goes in the first empty one, and is ignored when
// all are taken. Removing empties the first slot holding it.
void AddErrorTextProvider(ErrorTextProvider provider);
void RemoveErrorTextProvider(ErrorTextProvider provider);
// Never empty: the number in decimal is the last resort.
void GetErrorText(OSStatus error, Str255 text);
// False for 0 and -128.
Boolean IsReportableError(OSStatus error);

// Placeholder substitution, cut at 255 bytes or UTF-16 units.
void SubstitutePlaceholders(ConstStr255Param text, ConstStr255Param const values[4], Str255 out);
std::vector<UniChar> SubstitutePlaceholders(std::vector<UniChar> text, const std::vector<UniChar>* const values[4]);

// Fitting a classic template to its message: 'ALRT' and 'DITL' bytes are
// changed in place. The first static-text item grows to hold the message
// (at least three lines), the items below it and the alert's bounds follow,
// and items 1 and 2, when buttons, take the given titles (null: kept) and
// widen to the left to fit them. Damaged templates are left as they are.
struct AlertFitMetrics {
  // Lines the text takes in that width; the width of a title.
  SInt16 (*lineCount)(const std::string& text, SInt16 width) = nullptr;
  SInt16 (*textWidth)(ConstStr255Param text) = nullptr;
  SInt16 lineHeight = 16;
};
bool FitAlertTemplate(std::vector<UInt8>* alrt, std::vector<UInt8>* ditl, ConstStr255Param message,
                      ConstStr255Param defaultTitle, ConstStr255Param cancelTitle, const AlertFitMetrics& metrics);

// Test seam: whether this program is the front process (default: the
// Process Manager's answer).
void SetAlertFrontProcessProbe(bool (*probe)());
// Back to the starting state: no texts, no template, movable, not
// suppressed, mask 0, no providers.
void ResetAlertState();
