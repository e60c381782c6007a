/*
 * Builds alert messages and runs them as dialogs. The Show functions fill in placeholders or error
 * text and normally end in ShowAlert, which runs a standard alert, or a classic 'ALRT' template if
 * one was chosen, and then drops the pending button texts and template ID. Settings and per-run
 * flags share one static state, which the event filter reads while the dialog is up, so the flags
 * must be in place before the dialog starts. Paths that give up before ShowAlert clear the pending
 * settings themselves, or they would leak into a later alert.
 */
#include "appframework/AlertsAndErrors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "appframework/DialogItems.h"
#include "foundation/UnicodeNames.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/events/Events.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/ScriptManager.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/TextEdit.h"
#include "platform/ui/core/Windows.h"

namespace {

// The union of the three bits below: 0x8000 + 0x0400 + 0x0080. Limiting the mask to them keeps the
// draining loop in AlertFilter from taking key or mouse events away from the dialog.
constexpr UInt16 kKeptEventBits = 0x8480;
constexpr UInt16 kOSEventBit = 0x8000;
constexpr UInt16 kDiskEventBit = 0x0080;
constexpr UInt16 kHighLevelEventBit = 0x0400;
constexpr OSStatus kUserCanceled = -128;
constexpr size_t kProviderSlots = 10;
// Texts between substitution steps are kept to this length: the result is
// cut at 255 anyway, and templates full of placeholders would otherwise
// multiply their size at every step.
constexpr size_t kWorkLimit = 65536;

// Three lifetimes are mixed here. The button texts and nextID last for one alert, the run flags
// (resumePending, swap, standard, alert) are set while an alert is run, and the rest stays until
// changed or reset. An absent optional means that the alert falls back to its own title.
struct AlertState {
  std::optional<std::string> defaultText, cancelText, otherText;
  SInt16 nextID = kNoAlertTemplate;
  bool movable = true;
  bool suppressed = false;
  UInt16 eventMask = 0;
  // True while the program still needs to hear that it came to the front. PassToCallback clears it
  // when a real resume event goes through, so that ShowAlert does not send a second one.
  bool resumePending = false;
  // Makes Return and Escape hit the same button. Which item that is depends on `standard`: 2 in a
  // standard alert, 1 in a classic one.
  bool swap = false;
  bool standard = true;
  DialogRef alert = nullptr;
  std::array<ErrorTextProvider, kProviderSlots> providers{};
  bool (*frontProbe)() = nullptr;
};

// A function-local static is built on first use, so the setters also work when called during
// another file's static initialization.
AlertState& State() {
  static AlertState state;
  return state;
}

// Byte 0 is the length and the text starts at byte 1. A null pointer gives an empty string, so
// callers cannot tell null from empty afterwards.
std::string FromPascal(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Longer text is cut to 255 bytes, because the length has to fit in one byte. The bytes after the
// text are left as they were.
void ToPascal(const std::string& s, Str255 out) {
  const size_t n = std::min<size_t>(s.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, s.data(), n);
}

void SetPending(std::optional<std::string>* slot, ConstStr255Param text) {
  if (text && text[0] > 0) *slot = FromPascal(text);
  else slot->reset();
}

// GetIndString gives an empty string for a missing list or index, and SetPending turns that into
// no text, so a bad ID clears an earlier setting instead of keeping it.
void SetPendingFromList(std::optional<std::string>* slot, SInt16 listID, SInt16 index) {
  Str255 text;
  GetIndString(text, listID, index);
  SetPending(slot, text);
}

void ForgetNextAlert() {
  AlertState& s = State();
  s.defaultText.reset();
  s.cancelText.reset();
  s.otherText.reset();
  s.nextID = kNoAlertTemplate;
}

// Any failing Process Manager call answers false, which ShowAlert takes as being in the
// background; the cost is at most an extra resume event to the callback.
bool IsFrontProcess() {
  if (State().frontProbe) return State().frontProbe();
  ProcessSerialNumber front{}, current{};
  if (GetFrontProcess(&front) != noErr || GetCurrentProcess(&current) != noErr) return false;
  Boolean same = false;
  if (SameProcess(&front, &current, &same) != noErr) return false;
  return same;
}

// An OS event carries its kind in the top byte of the message, 1 for suspend and resume, and bit 0
// tells resume from suspend. So 0x01000001 is a resume and 0x01000000 a suspend.
bool IsResumeEvent(const EventRecord& e) {
  return e.what == osEvt && (e.message >> 24) == 1 && (e.message & 1) != 0;
}

// The flag is cleared before the call, so the callback already runs with the resume counted as
// delivered.
void PassToCallback(UpdateEventCallback callback, EventRecord* event) {
  if (IsResumeEvent(*event)) State().resumePending = false;
  callback(event);
}

// Called by the dialog's event loop for each event; true means that the event is dealt with. Other
// windows' updates go to the callback first, then waiting events of the mask are drained, and last
// the keys are mapped to buttons. Without a callback, just the key mapping takes place.
Boolean AlertFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  AlertState& s = State();
  bool handled = false;
  if (UpdateEventCallback callback = GetUpdateEventCallback()) {
    if (event->what == updateEvt) {
      WindowRef window = GetWindowFromEventMessage(event->message);
      // The alert's own updates are left to the dialog's loop, which draws its items.
      if (window && window != GetDialogWindow(dialog)) {
        GrafPtr saved = nullptr;
        GetPort(&saved);
        // The callback draws into the window being updated, so that window's port must be current.
        // The dialog's port is put back at once because the loop goes on drawing in it.
        SetPort(GetWindowPort(window));
        const bool took = callback(event);
        SetPort(saved);
        if (took) {
          // Turned into a null event with no item, so that the dialog neither acts on the update
          // again nor takes a stale itemHit for a click.
          event->what = nullEvent;
          if (itemHit) *itemHit = 0;
          handled = true;
        }
      }
    }
    if (!handled && s.eventMask != 0) {
      // The event the dialog's loop woke for is one of them as well: a
      // high-level event taken so would otherwise be lost with its sender
      // left waiting.
      if ((event->what == osEvt && (s.eventMask & kOSEventBit)) ||
          (event->what == diskEvt && (s.eventMask & kDiskEventBit)) ||
          (event->what == kHighLevelEvent && (s.eventMask & kHighLevelEventBit)))
        PassToCallback(callback, event);
      // Empties the queue of masked events on each pass, since the dialog's own loop would not
      // hand them to the program. The loop ends when GetNextEvent finds no more.
      EventRecord other{};
      while (GetNextEvent(s.eventMask, &other)) PassToCallback(callback, &other);
    }
  }
  if (handled || event->what != keyDown) return handled;
  // Both keys go to one item. In a standard alert that is item 2, whose answer RunStandard later
  // turns into 1; in a classic alert it is item 1, which is returned unchanged.
  if (s.swap) {
    const DialogItemIndex item = s.standard ? 2 : 1;
    return HandleDialogKey(dialog, event, itemHit, item, item);
  }
  // Return and Enter go to item 1, Escape and its equivalents to item 2.
  return HandleDialogKey(dialog, event, itemHit, 1, 2);
}

// Null when no text is pending, so that the caller can substitute a default. Otherwise the caller
// owns the string and must release it.
CFStringRef CFFromPending(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  Str255 p;
  ToPascal(*text, p);
  return CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
}

// Runs the alert from CFString parameters. cfMessage wins over message when both are given, and a
// null message gives an empty text.
DialogItemIndex RunStandard(ConstStr255Param message, CFStringRef cfMessage, AlertLayout layout, AlertIcon icon) {
  AlertState& s = State();
  // The caller's string is retained so that the release loop at the end can treat it like the
  // strings created here.
  CFStringRef text = cfMessage ? CFStringRef(CFRetain(cfMessage))
                               : CFStringCreateWithPascalString(nullptr, message ? message : (const UInt8*)"\0",
                                                                 kCFStringEncodingMacRoman);
  CFStringRef defaultText = CFFromPending(s.defaultText);
  CFStringRef cancelText = CFFromPending(s.cancelText);
  CFStringRef otherText = CFFromPending(s.otherText);
  AlertStdCFStringAlertParamRec params{};
  GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
  params.movable = s.movable;
  // kAlertDefaultCFText is a marker asking for the system's own title, not a string object, so it
  // must not be released. That is why the owned strings stay in their own variables instead of
  // being released through params.
  params.defaultText = defaultText ? defaultText : kAlertDefaultCFText;
  CFStringRef single = nullptr;
  switch (layout) {
    case kAlertLayoutOneButton:
      // The lone button is item 1, yet its title comes from the cancel text; a pending default
      // text is not used in this layout.
      if (cancelText) {
        params.defaultText = cancelText;
      } else {
        Str255 title;
        GetIndString(title, kSingleButtonListID, 1);
        // An empty list entry leaves `single` null, and the system's title is used instead.
        if (title[0]) single = CFStringCreateWithPascalString(nullptr, title, kCFStringEncodingMacRoman);
        params.defaultText = single ? single : kAlertDefaultCFText;
      }
      break;
    case kAlertLayoutDefaultCancel:
    case kAlertLayoutThreeButtons:
      params.cancelText = cancelText ? cancelText : kAlertDefaultCFText;
      params.cancelButton = kAlertStdAlertCancelButton;
      if (layout == kAlertLayoutThreeButtons) params.otherText = otherText ? otherText : kAlertDefaultCFText;
      break;
    case kAlertLayoutCancelDefault:
      params.cancelText = cancelText ? cancelText : kAlertDefaultCFText;
      params.cancelButton = kAlertStdAlertCancelButton;
      // Making button 2 both default and cancel means that Return and Escape choose it alike. With
      // swap set, its hit of 2 is reported as 1.
      params.defaultButton = kAlertStdAlertCancelButton;
      s.swap = true;
      break;
    default:
      break;
  }
  // An icon value outside the three known ones gives a plain alert.
  const AlertType type = icon == kAlertIconNote      ? kAlertNoteAlert
                         : icon == kAlertIconCaution ? kAlertCautionAlert
                         : icon == kAlertIconStop    ? kAlertStopAlert
                                                     : kAlertPlainAlert;
  DialogItemIndex hit = 1;
  DialogRef alert = nullptr;
  if (CreateStandardAlert(type, text, nullptr, &params, &alert) == noErr && alert) {
    s.alert = alert;
    if (RunStandardAlert(alert, AlertFilter, &hit) != noErr) hit = 1;
    s.alert = nullptr;
  }
  // The strings have to live until the alert has ended, since params refers to them without owning
  // them. Null entries are skipped, because CFRelease does not accept null.
  for (CFStringRef str : {text, defaultText, cancelText, otherText, single})
    if (str) CFRelease(str);
  // Exchanges 1 and 2 and keeps 3. In the cancel-default layout the caller thus gets 1 for the
  // default button although it is item 2 on screen.
  if (s.swap) hit = hit == 2 ? 1 : hit == 1 ? 2 : hit;
  return hit;
}

// Default metrics: the system font at its default size, plain, in the
// current port (restored after).
class StSystemFont {
 public:
  StSystemFont() {
    GetPort(&port_);
    if (port_) {
      font_ = GetPortTextFont(port_);
      size_ = GetPortTextSize(port_);
      face_ = GetPortTextFace(port_);
      TextFont(systemFont);
      // Size 0 asks for the system font's default size.
      TextSize(0);
      TextFace(normal);
    }
  }
  // The calls act on the current port, not on port_, so the same port must be current when the
  // object goes out of scope.
  ~StSystemFont() {
    if (port_) {
      TextFont(font_);
      TextSize(size_);
      TextFace(face_);
    }
  }
  // A copy would restore the font twice, so copying is ruled out.
  StSystemFont(const StSystemFont&) = delete;
  StSystemFont& operator=(const StSystemFont&) = delete;

 private:
  GrafPtr port_ = nullptr;
  SInt16 font_ = 0, size_ = 0;
  Style face_ = 0;
};

// Lets TextEdit do the wrapping. The record takes its font from the current port, so StSystemFont
// must be in force when this is called.
SInt16 TextEditLines(const std::string& text, SInt16 width) {
  // The width is at least 1 to avoid an empty rectangle, and the height is close to the 16-bit
  // limit.
  const Rect dest{0, 0, 32766, std::max<SInt16>(width, 1)};
  TEHandle te = TENew(&dest, &dest);
  // With no memory for the record the answer is 1, which FitAlertTemplate raises to its minimum of
  // three lines.
  if (!te) return 1;
  TESetText(text.data(), SInt32(text.size()), te);
  const SInt16 lines = (**te).nLines;
  TEDispose(te);
  return lines;
}

SInt16 SystemTextWidth(ConstStr255Param text) { return StringWidth(text); }

// Replaces the resource's bytes with `bytes`.
void StoreBytes(Handle h, const std::vector<UInt8>& bytes) {
  // Resizing can move the block, so *h is read after it. If the size did not change as asked,
  // nothing is copied, since the bytes might run past the block.
  SetHandleSize(h, Size(bytes.size()));
  if (GetHandleSize(h) != Size(bytes.size())) return;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
}

// The template's bytes as they were before fitting, put back after the
// alert so that titles and sizes meant for one alert do not stay for the
// next one of that ID.
struct SavedTemplate {
  Handle alrt = nullptr, ditl = nullptr;
  std::vector<UInt8> alrtBytes, ditlBytes;
};

void StoreBytes(Handle h, const std::vector<UInt8>& bytes);

void RestoreTemplate(const SavedTemplate& saved) {
  // Both handles are null when no fit was made, and then there is nothing to put back.
  if (!saved.alrt || !saved.ditl) return;
  StoreBytes(saved.alrt, saved.alrtBytes);
  // A locked block cannot move, which may keep it from growing, so it is unlocked for the resize.
  HUnlock(saved.ditl);
  StoreBytes(saved.ditl, saved.ditlBytes);
  HLock(saved.ditl);
}

// Changes the loaded resources in memory so that the alert called next picks up the new sizes and
// titles. If a resource is missing or the fit is refused, the alert runs with its template as it
// stands.
void FitClassicTemplate(SInt16 alertID, ConstStr255Param message, SavedTemplate* saved) {
  AlertState& s = State();
  Handle alrt = GetResource(FourCC("ALRT"), alertID);
  if (!alrt || !*alrt) return;
  // A purged resource would be read again from its file, and the fitted bytes would be gone before
  // the alert used them.
  HNoPurge(alrt);
  // The item list is looked up under the alert's own ID.
  Handle ditl = GetResource(FourCC("DITL"), alertID);
  if (!ditl || !*ditl) return;
  HNoPurge(ditl);
  // The fit works on copies, because a relocatable block may move during the Toolbox calls made
  // for measuring.
  std::vector<UInt8> a(reinterpret_cast<UInt8*>(*alrt), reinterpret_cast<UInt8*>(*alrt) + GetHandleSize(alrt));
  std::vector<UInt8> d(reinterpret_cast<UInt8*>(*ditl), reinterpret_cast<UInt8*>(*ditl) + GetHandleSize(ditl));
  // Filled in just when a text is pending; the call below passes null in the other case, so the
  // uninitialized bytes are not read.
  Str255 def, cancel;
  if (s.defaultText) ToPascal(*s.defaultText, def);
  if (s.cancelText) ToPascal(*s.cancelText, cancel);
  // Has to stay alive through FitAlertTemplate, whose measuring functions use the current port's
  // font.
  StSystemFont font;
  FontInfo info{};
  GetFontInfo(&info);
  AlertFitMetrics metrics;
  metrics.lineCount = TextEditLines;
  metrics.textWidth = SystemTextWidth;
  // With an ascent of 12, a descent of 3 and a leading of 1 a line is 16 high. A sum of zero or
  // less keeps the default of AlertFitMetrics.
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  if (lineHeight > 0) metrics.lineHeight = lineHeight;
  *saved = SavedTemplate{alrt, ditl, a, d};
  // `saved` was filled while the copies still held the original bytes. A refused fit clears it
  // again, so that RestoreTemplate has nothing to do.
  if (!FitAlertTemplate(&a, &d, message, s.defaultText ? def : nullptr, s.cancelText ? cancel : nullptr, metrics)) {
    *saved = SavedTemplate();
    return;
  }
  StoreBytes(alrt, a);
  HLock(ditl);
  HUnlock(ditl);
  StoreBytes(ditl, d);
  HLock(ditl);
}

DialogItemIndex RunClassic(ConstStr255Param message, AlertLayout layout, AlertIcon icon) {
  AlertState& s = State();
  static const UInt8 kEmpty[1] = {0};
  // The template shows the message through ^0. The other three are set to empty so that texts from
  // an earlier ParamText do not appear.
  ParamText(message ? message : kEmpty, kEmpty, kEmpty, kEmpty);
  // Set before the alert starts, because AlertFilter reads it. Unlike in RunStandard the hit is
  // not exchanged: the keys already go to item 1.
  s.swap = layout == kAlertLayoutOneButton || layout == kAlertLayoutCancelDefault;
  SavedTemplate saved;
  FitClassicTemplate(s.nextID, message ? message : kEmpty, &saved);
  DialogItemIndex hit;
  switch (icon) {
    case kAlertIconNote: hit = NoteAlert(s.nextID, AlertFilter); break;
    case kAlertIconCaution: hit = CautionAlert(s.nextID, AlertFilter); break;
    case kAlertIconStop: hit = StopAlert(s.nextID, AlertFilter); break;
    default: hit = Alert(s.nextID, AlertFilter); break;
  }
  // Must wait until the alert has ended, since the dialog is built from the fitted bytes.
  RestoreTemplate(saved);
  return hit;
}

// Copies at most `limit` UTF-16 units, so the string itself may be released afterwards. A null
// string gives no units.
std::vector<UniChar> UnitsOf(CFStringRef s, CFIndex limit) {
  if (!s) return {};
  const CFIndex n = std::min(CFStringGetLength(s), limit);
  std::vector<UniChar> units(size_t(std::max<CFIndex>(n, 0)));
  if (n > 0) CFStringGetCharacters(s, CFRangeMake(0, n), units.data());
  return units;
}

std::vector<UniChar> UnitsOf(const HFSUniStr255& s) {
  // The array holds 255 units, so a larger length field is not followed past its end.
  const size_t n = std::min<size_t>(s.length, 255);
  return std::vector<UniChar>(s.unicode, s.unicode + n);
}

// The template in the application's script as UTF-16; empty on failure.
bool TemplateUnits(ConstStr255Param text, std::vector<UniChar>* out) {
  HFSUniStr255 name{};
  static const UInt8 kEmpty[1] = {0};
  if (PascalToUnicodeName(text ? text : kEmpty, &name, nullptr, smSystemScript, 255) != noErr) return false;
  *out = UnitsOf(name);
  return true;
}

// If the string cannot be created, ShowAlert still runs with two null messages, and the alert
// comes up with an empty text.
DialogItemIndex ShowUnits(const std::vector<UniChar>& units, AlertLayout layout, AlertIcon icon) {
  CFStringRef cf = CFStringCreateWithCharacters(nullptr, units.data(), CFIndex(units.size()));
  const DialogItemIndex hit = ShowAlert(nullptr, cf, layout, icon);
  if (cf) CFRelease(cf);
  return hit;
}

DialogItemIndex ShowUnicodeSubstituted(ConstStr255Param text, const HFSUniStr255* const values[4],
                                       AlertLayout layout, AlertIcon icon) {
  std::vector<UniChar> units;
  if (!TemplateUnits(text, &units)) {
    // ShowAlert will not be reached, so the pending settings are dropped here; 1 is the same
    // answer as for a suppressed alert.
    ForgetNextAlert();
    return 1;
  }
  // The pointers in v refer to these vectors, so they must outlive the substitution. A null value
  // leaves its pointer null, which keeps the placeholder in the text.
  std::vector<UniChar> held[4];
  const std::vector<UniChar>* v[4] = {};
  for (int i = 0; i < 4; ++i)
    if (values[i]) {
      held[i] = UnitsOf(*values[i]);
      v[i] = &held[i];
    }
  return ShowUnits(SubstitutePlaceholders(units, v), layout, icon);
}

DialogItemIndex ShowCFSubstituted(ConstStr255Param text, CFStringRef const values[4], AlertLayout layout,
                                  AlertIcon icon) {
  static const UInt8 kEmpty[1] = {0};
  CFStringRef t = CFStringCreateWithPascalString(nullptr, text ? text : kEmpty, kCFStringEncodingMacRoman);
  if (!t) {
    ForgetNextAlert();
    return 1;
  }
  // The units are copied out before the string is released.
  std::vector<UniChar> units = UnitsOf(t, 255);
  CFRelease(t);
  std::vector<UniChar> held[4];
  const std::vector<UniChar>* v[4] = {};
  for (int i = 0; i < 4; ++i)
    if (values[i]) {
      held[i] = UnitsOf(values[i], 255);
      v[i] = &held[i];
    }
  return ShowUnits(SubstitutePlaceholders(units, v), layout, icon);
}

DialogItemIndex ShowPascalSubstituted(ConstStr255Param text, ConstStr255Param const values[4], AlertLayout layout,
                                      AlertIcon icon) {
  static const UInt8 kEmpty[1] = {0};
  Str255 out;
  SubstitutePlaceholders(text ? text : kEmpty, values, out);
  return ShowTextAlert(out, layout, icon);
}

}  // namespace

void SetAlertDefaultButtonText(ConstStr255Param text) { SetPending(&State().defaultText, text); }
void SetAlertCancelButtonText(ConstStr255Param text) { SetPending(&State().cancelText, text); }
void SetAlertOtherButtonText(ConstStr255Param text) { SetPending(&State().otherText, text); }
void SetAlertDefaultButtonTextFromList(SInt16 listID, SInt16 index) {
  SetPendingFromList(&State().defaultText, listID, index);
}
void SetAlertCancelButtonTextFromList(SInt16 listID, SInt16 index) {
  SetPendingFromList(&State().cancelText, listID, index);
}
void SetAlertOtherButtonTextFromList(SInt16 listID, SInt16 index) {
  SetPendingFromList(&State().otherText, listID, index);
}
// Takes effect at the next alert and is then set back to kNoAlertTemplate by ForgetNextAlert.
void SetNextAlertID(SInt16 alertID) { State().nextID = alertID; }
void SetAlertsMovable(Boolean movable) { State().movable = movable; }
void SetAlertsSuppressed(Boolean suppressed) { State().suppressed = suppressed; }

UInt16 SetAlertEventMask(UInt16 mask) {
  const UInt16 previous = State().eventMask;
  // A mask of 0xFFFF is stored as 0x8480. Passing a returned mask back in restores it exactly, as
  // its bits were already filtered.
  State().eventMask = UInt16(mask & kKeptEventBits);
  return previous;
}

DialogItemIndex ShowAlert(ConstStr255Param message, CFStringRef cfMessage, AlertLayout layout, AlertIcon icon) {
  AlertState& s = State();
  if (s.suppressed) {
    // A suppressed alert still counts as the next alert and uses up its texts and template.
    ForgetNextAlert();
    return 1;
  }
  // Decided before the dialog runs, because the program may come to the front during it. Without
  // the OS bit in the mask the callback has not asked for such events, so none is made up.
  s.resumePending = GetUpdateEventCallback() != nullptr && (s.eventMask & kOSEventBit) && !IsFrontProcess();
  InitCursor();
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  s.swap = false;
  // The filter needs this to choose the item for swapped keys, so it is set before the dialog
  // starts.
  s.standard = s.nextID == kNoAlertTemplate;
  DialogItemIndex hit = s.standard ? RunStandard(message, cfMessage, layout, icon) : RunClassic(message, layout, icon);
  s.swap = false;
  SetPort(savedPort);
  if (s.resumePending) {
    // Cleared before the callback runs. The callback is fetched anew because it may have been
    // changed or removed during the alert.
    s.resumePending = false;
    if (UpdateEventCallback callback = GetUpdateEventCallback()) {
      EventRecord resume{};
      resume.what = osEvt;
      resume.message = 0x01000001;
      resume.when = TickCount();
      callback(&resume);
    }
  }
  // Comes last, because the run above reads the texts and the ID.
  ForgetNextAlert();
  return hit;
}

DialogItemIndex ShowTextAlert(ConstStr255Param message, AlertLayout layout, AlertIcon icon) {
  return ShowAlert(message, nullptr, layout, icon);
}

DialogItemIndex ShowCFTextAlert(CFStringRef message, AlertLayout layout, AlertIcon icon) {
  return ShowAlert(nullptr, message, layout, icon);
}

DialogItemIndex ShowListTextAlert(SInt16 listID, SInt16 index, AlertLayout layout, AlertIcon icon) {
  Str255 text;
  GetIndString(text, listID, index);
  return ShowTextAlert(text, layout, icon);
}

DialogItemIndex ShowParamTextAlert(SInt16 listID, SInt16 index, ConstStr255Param p0, ConstStr255Param p1,
                                   ConstStr255Param p2, ConstStr255Param p3, AlertLayout layout, AlertIcon icon) {
  Str255 text;
  GetIndString(text, listID, index);
  return ShowTemplateParamAlert(text, p0, p1, p2, p3, layout, icon);
}

DialogItemIndex ShowTemplateParamAlert(ConstStr255Param text, ConstStr255Param p0, ConstStr255Param p1,
                                       ConstStr255Param p2, ConstStr255Param p3, AlertLayout layout,
                                       AlertIcon icon) {
  ConstStr255Param values[4] = {p0, p1, p2, p3};
  return ShowPascalSubstituted(text, values, layout, icon);
}

DialogItemIndex ShowUnicodeParamAlert(SInt16 listID, SInt16 index, const HFSUniStr255* p0, const HFSUniStr255* p1,
                                      const HFSUniStr255* p2, const HFSUniStr255* p3, AlertLayout layout,
                                      AlertIcon icon) {
  Str255 text;
  GetIndString(text, listID, index);
  return ShowTemplateUnicodeParamAlert(text, p0, p1, p2, p3, layout, icon);
}

DialogItemIndex ShowTemplateUnicodeParamAlert(ConstStr255Param text, const HFSUniStr255* p0, const HFSUniStr255* p1,
                                              const HFSUniStr255* p2, const HFSUniStr255* p3, AlertLayout layout,
                                              AlertIcon icon) {
  const HFSUniStr255* values[4] = {p0, p1, p2, p3};
  return ShowUnicodeSubstituted(text, values, layout, icon);
}

DialogItemIndex ShowCFParamAlert(SInt16 listID, SInt16 index, CFStringRef p0, CFStringRef p1, CFStringRef p2,
                                 CFStringRef p3, AlertLayout layout, AlertIcon icon) {
  Str255 text;
  GetIndString(text, listID, index);
  return ShowTemplateCFParamAlert(text, p0, p1, p2, p3, layout, icon);
}

DialogItemIndex ShowTemplateCFParamAlert(ConstStr255Param text, CFStringRef p0, CFStringRef p1, CFStringRef p2,
                                         CFStringRef p3, AlertLayout layout, AlertIcon icon) {
  CFStringRef values[4] = {p0, p1, p2, p3};
  return ShowCFSubstituted(text, values, layout, icon);
}

DialogItemIndex ShowErrorAlert(SInt16 listID, SInt16 index, OSStatus error, AlertLayout layout, AlertIcon icon) {
  if (!IsReportableError(error)) {
    // The button texts are cleared but nextID is not, so a chosen template still applies to the
    // next alert that is shown.
    SetPending(&State().defaultText, nullptr);
    SetPending(&State().cancelText, nullptr);
    SetPending(&State().otherText, nullptr);
    return 1;
  }
  Str255 errorText;
  GetErrorText(error, errorText);
  return ShowParamTextAlert(listID, index, errorText, nullptr, nullptr, nullptr, layout, icon);
}

DialogItemIndex ShowTextErrorAlert(SInt16 listID, SInt16 index, ConstStr255Param text, OSStatus error,
                                   AlertLayout layout, AlertIcon icon) {
  // Lets ShowErrorAlert do the clearing, so the rule for errors that are not shown stays in one
  // place.
  if (!IsReportableError(error)) return ShowErrorAlert(listID, index, error, layout, icon);
  Str255 errorText;
  GetErrorText(error, errorText);
  return ShowParamTextAlert(listID, index, text, errorText, nullptr, nullptr, layout, icon);
}

DialogItemIndex ShowUnicodeErrorAlert(SInt16 listID, SInt16 index, const HFSUniStr255* text, OSStatus error,
                                      AlertLayout layout, AlertIcon icon) {
  if (!IsReportableError(error)) return ShowErrorAlert(listID, index, error, layout, icon);
  Str255 templ, errorText;
  GetIndString(templ, listID, index);
  GetErrorText(error, errorText);
  CFStringRef t = CFStringCreateWithPascalString(nullptr, templ, kCFStringEncodingMacRoman);
  CFStringRef e = CFStringCreateWithPascalString(nullptr, errorText, kCFStringEncodingMacRoman);
  // Either string may have failed, so each is tested before its release.
  if (!t || !e) {
    if (t) CFRelease(t);
    if (e) CFRelease(e);
    ForgetNextAlert();
    return 1;
  }
  // A null text leaves %0 standing, while an empty one removes it.
  std::vector<UniChar> held0 = text ? UnitsOf(*text) : std::vector<UniChar>();
  std::vector<UniChar> held1 = UnitsOf(e, 255);
  const std::vector<UniChar>* v[4] = {text ? &held0 : nullptr, &held1, nullptr, nullptr};
  std::vector<UniChar> units = SubstitutePlaceholders(UnitsOf(t, 255), v);
  CFRelease(t);
  CFRelease(e);
  return ShowUnits(units, layout, icon);
}

// Duplicates are not checked: a provider added twice takes two slots and needs two removals. Slots
// are asked in order, so one placed in a freed early slot comes before older ones.
void AddErrorTextProvider(ErrorTextProvider provider) {
  if (!provider) return;
  for (ErrorTextProvider& slot : State().providers)
    if (!slot) {
      slot = provider;
      return;
    }
}

void RemoveErrorTextProvider(ErrorTextProvider provider) {
  // The second test keeps a null argument from matching an empty slot.
  for (ErrorTextProvider& slot : State().providers)
    if (slot == provider && slot) {
      slot = nullptr;
      return;
    }
}

void GetErrorText(OSStatus error, Str255 text) {
  static constexpr struct {
    OSStatus error;
    SInt16 item;
  } kTable[] = {{-33, 9},  {-120, 10}, {-34, 17},  {-35, 5},   {-36, 4},   {-37, 1},   {-38, 13},
                {-39, 20}, {-42, 7},   {-43, 3},   {-44, 12},  {-45, 15},  {-46, 11},  {-47, 21},
                {-48, 8},  {-49, 6},   {-51, 14},  {-54, 19},  {-58, 2},   {-61, 16},  {-108, 22},
                {-109, 23}, {-192, 24}, {-5000, 25}, {-5023, 26}, {-1302, 27}};
  // Cleared first, so that a provider which writes nothing counts as not knowing the error.
  text[0] = 0;
  for (ErrorTextProvider provider : State().providers) {
    if (!provider) continue;
    provider(error, text);
    if (text[0] != 0) return;
  }
  // For -43 this reads item 3 of the list. If that string is missing or empty, the search stops
  // and the number is used, as for an error outside the table such as -50, which gives "-50".
  for (const auto& entry : kTable)
    if (entry.error == error) {
      GetIndString(text, kErrorTextListID, entry.item);
      if (text[0] != 0) return;
      break;
    }
  NumToString(error, text);
}

Boolean IsReportableError(OSStatus error) { return error != noErr && error != kUserCanceled; }

// Replaces one placeholder number per pass. With "%0 in %1", "a%1" and "b", the first pass gives
// "a%1 in %1" and the second "ab in b".
void SubstitutePlaceholders(ConstStr255Param text, ConstStr255Param const values[4], Str255 out) {
  std::string s = FromPascal(text);
  for (int i = 0; i < 4; ++i) {
    if (!values[i]) continue;
    const std::string key = {'%', char('0' + i)};
    const std::string value = FromPascal(values[i]);
    std::string result;
    size_t at = 0;
    // The search resumes after the replaced key in the old text, so a %0 inside the value of %0 is
    // not replaced again and the loop must end.
    for (size_t found; (found = s.find(key, at)) != std::string::npos; at = found + 2)
      result.append(s, at, found - at).append(value.substr(0, kWorkLimit));
    result.append(s, at, std::string::npos);
    // Two passes can already exceed the limit: 127 placeholders, each bringing in 127 more, would
    // give 16129 values of up to 255 bytes.
    if (result.size() > kWorkLimit) result.resize(kWorkLimit);
    s = std::move(result);
  }
  ToPascal(s, out);
}

// The same passes on UTF-16 units. `text` is taken by value because each pass replaces it.
std::vector<UniChar> SubstitutePlaceholders(std::vector<UniChar> text, const std::vector<UniChar>* const values[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!values[i]) continue;
    std::vector<UniChar> result;
    for (size_t k = 0; k < text.size(); ++k) {
      // A percent sign at the very end has no digit after it and is copied as it is.
      if (text[k] == '%' && k + 1 < text.size() && text[k + 1] == UniChar('0' + i)) {
        result.insert(result.end(), values[i]->begin(), values[i]->end());
        ++k;
      } else {
        result.push_back(text[k]);
      }
    }
    if (result.size() > kWorkLimit) result.resize(kWorkLimit);
    text = std::move(result);
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

void SetAlertFrontProcessProbe(bool (*probe)()) { State().frontProbe = probe; }

// This drops the front-process probe as well, so a test has to set its probe after the reset.
void ResetAlertState() { State() = AlertState(); }
