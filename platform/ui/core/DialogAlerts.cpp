// Classic and standard alerts (DialogAlerts.h).
#include "platform/ui/core/DialogAlerts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/DialogsInternal.h"

namespace {

// Answers for a classic alert whose template cannot be read; while null, RunClassic answers -1
// instead.
MissingAlertHandler gMissing = nullptr;

constexpr SInt16 kLine = 16;   // the canvas's line height
constexpr SInt16 kChar = 8;    // and character width
constexpr SInt16 kAlertWidth = 416;
constexpr SInt16 kTextLeft = 80;  // right of the 32-pixel icon at (24, 16)
constexpr SInt16 kMargin = 16;

const char* TypeName(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "stop alert";
    case kAlertNoteAlert: return "note alert";
    case kAlertCautionAlert: return "caution alert";
    default: return "alert";
  }
}

// The code MakeStandard and RunClassic store in the dialog's alertIcon; 0 for a plain alert.
OSType TypeIcon(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return FourCC("stop");
    case kAlertNoteAlert: return FourCC("note");
    case kAlertCautionAlert: return FourCC("caut");
    default: return 0;
  }
}

// The string's text as the system's 8-bit text; characters it lacks
// become '?'.
std::string MacRoman(CFStringRef s) {
  if (!s) return std::string();
  const CFIndex length = CFStringGetLength(s);
  // One byte more than the characters, for the terminator CFStringGetCString writes; the resize
  // below takes it off again.
  std::string out(size_t(length) + 1, '\0');
  if (CFStringGetCString(s, out.data(), CFIndex(out.size()), kCFStringEncodingMacRoman)) {
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
  }
  // Reached when the string as a whole could not be converted. This pass goes by UTF-16 unit and
  // keeps only ASCII, so a character stored as a surrogate pair gives two question marks.
  std::vector<UniChar> chars(static_cast<size_t>(length));
  if (length > 0) CFStringGetCharacters(s, CFRange{0, length}, chars.data());
  out.clear();
  for (UniChar c : chars) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Lines the text takes wrapped to `width` in the font a new port has (the
// alert window's).
SInt16 LineCount(const std::string& text, SInt16 width) {
  // No lines for no text: MakeStandard relies on this to close up the space of an absent
  // explanation.
  if (text.empty()) return 0;
  Rect r{0, 0, 32000, width};
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // TENew takes its font from the current port, so the screen's port is current just for that call
  // and the caller's is put back at once, before any early return.
  SetPort(ScreenPort());
  TEHandle te = TENew(&r, &r);
  SetPort(saved);
  if (!te) return 1;
  TESetText(text.data(), SInt32(std::min<size_t>(text.size(), size_t(kTEMaxLength))), te);
  TECalText(te);
  SInt16 lines = std::max<SInt16>((*te)->nLines, 1);
  // A return at the very end opens an empty line that nLines leaves out: "a" and a return count as
  // 2.
  if (!text.empty() && text.back() == '\r') ++lines;
  TEDispose(te);
  return lines;
}

SInt16 ButtonWidth(const std::string& title) {
  // The title at 8 pixels a character plus 16 on each side, held between 64 and 200: "OK" comes to
  // 48 and gets 64, "Don't Save" gets 112, and a 30-character title is cut from 272 to 200.
  const int w = std::max<int>(64, int(title.size()) * kChar + 2 * kMargin);
  return SInt16(std::min(w, 200) / kChar * kChar);
}

DialogItemTemplate ButtonItem(const std::string& title, const Rect& bounds) {
  DialogItemTemplate t;
  t.kind = ctrlItem + btnCtrl;
  t.bounds = bounds;
  // 255 bytes is the most a Pascal string's length byte can count.
  t.text = title.substr(0, 255);
  return t;
}

// Stands in for an absent button, so that items 1 to 4 keep their numbers and the message is item
// 5 whichever buttons are shown.
DialogItemTemplate PlaceHolder() {
  DialogItemTemplate t;
  t.kind = userItem;
  t.disabled = true;
  return t;
}

DialogItemTemplate Text(const Rect& bounds) {
  DialogItemTemplate t;
  t.kind = statText;
  t.disabled = true;
  t.bounds = bounds;
  return t;  // the text goes in after creation: it may pass 255 bytes
}

// What MakeStandard lays out. Slot n of the buttons becomes dialog item n + 1, so the order here
// must match the item numbers callers pass as default and cancel and get back as the hit.
struct StandardLayout {
  std::string message, explanation;
  std::string buttons[4];  // OK, Cancel, other, help; empty: absent
  std::string checkBox;    // a check box under the texts; empty: none
};

// The dialog for a standard alert or a plain one, hidden.
DialogRef MakeStandard(const StandardLayout& layout, AlertType type, bool movable, DialogItemIndex defaultItem,
                       DialogItemIndex cancelItem) {
  // 416 - 80 - 16 = 320 pixels, or 40 characters. The texts are measured at this width and later
  // placed at it; if the two differed, lines would be cut off.
  const SInt16 textWidth = kAlertWidth - kTextLeft - kMargin;
  // An empty message still holds one line, so its item never has an empty rectangle.
  const SInt16 messageLines = std::max<SInt16>(LineCount(layout.message, textWidth), 1);
  const SInt16 explanationLines = LineCount(layout.explanation, textWidth);
  const SInt16 textTop = kMargin;
  const SInt16 messageBottom = SInt16(textTop + messageLines * kLine);
  const SInt16 explanationTop = SInt16(messageBottom + kLine / 2);
  const SInt16 explanationBottom = SInt16(explanationTop + explanationLines * kLine);
  const SInt16 textsBottom = explanationLines ? explanationBottom : messageBottom;
  // At least half a line below the texts, then up to the next multiple of 16. With one message
  // line and two of explanation the texts end at 72, and the check box starts at 80.
  const SInt16 checkTop = SInt16((textsBottom + kLine / 2 + kLine - 1) / kLine * kLine);
  const SInt16 checkBottom = SInt16(checkTop + kLine);
  // The floor of 48 is the bottom of the icon, so short texts do not pull the buttons up beside
  // it.
  const SInt16 textBottom = std::max<SInt16>(layout.checkBox.empty() ? textsBottom : checkBottom, 16 + 32);
  // At least a full line below the texts or check box, on the same 16-pixel grid: texts ending at
  // 72 put the buttons at 96, while a check box ending at 96 puts them at 112.
  const SInt16 buttonTop = SInt16((textBottom + kLine + kLine - 1) / kLine * kLine);
  const SInt16 height = SInt16(buttonTop + kLine + kMargin);

  DialogItemList items;
  // All four button slots exist from the start; place overwrites those that have a title.
  items.items.assign(4, PlaceHolder());
  auto place = [&](int slot, SInt16 left, SInt16 width) {
    items.items[size_t(slot)] =
        ButtonItem(layout.buttons[slot], Rect{buttonTop, left, SInt16(buttonTop + kLine), SInt16(left + width)});
  };
  SInt16 right = kAlertWidth - kMargin;
  // Works leftward from 400: OK, 64 wide, starts at 336, and Cancel, 80 wide, at 240, with 16
  // between them. An absent button takes no room.
  for (int slot : {0, 1}) {  // OK at the right, Cancel left of it
    if (layout.buttons[slot].empty()) continue;
    const SInt16 w = ButtonWidth(layout.buttons[slot]);
    right = SInt16(right - w);
    place(slot, right, w);
    right = SInt16(right - kMargin);
  }
  SInt16 left = kMargin;
  for (int slot : {3, 2}) {  // help at the far left, the other button after it
    if (layout.buttons[slot].empty()) continue;
    const SInt16 w = ButtonWidth(layout.buttons[slot]);
    place(slot, left, w);
    left = SInt16(left + w + kMargin);
  }
  items.items.push_back(Text(Rect{textTop, kTextLeft, messageBottom, SInt16(kTextLeft + textWidth)}));
  if (!layout.explanation.empty())
    items.items.push_back(
        Text(Rect{explanationTop, kTextLeft, explanationBottom, SInt16(kTextLeft + textWidth)}));

  if (!layout.checkBox.empty()) {
    DialogItemTemplate box;
    box.kind = ctrlItem + chkCtrl;
    box.bounds = Rect{checkTop, kTextLeft, checkBottom, SInt16(kTextLeft + textWidth)};
    box.text = layout.checkBox.substr(0, 255);
    // The check box must stay the last item: RunStandardAlertWithCheckBox finds it by the item
    // count.
    items.items.push_back(box);
  }
  const Rect bounds = dialogs_internal::AlertPlace(kAlertWidth, height);
  const UInt8 noTitle[1] = {0};
  DialogRef d = dialogs_internal::Make(bounds, noTitle, false, movable ? kWindowMovableAlertProc : kWindowAlertProc,
                                       kFirstWindowOfClass, false, 0, items);
  if (!d) return nullptr;
  // The texts, as they are (no parameters put in), of any length.
  for (size_t i = 4; i < d->items.size() && d->items[i].kind == statText; ++i) {
    const std::string& text = i == 4 ? layout.message : layout.explanation;
    d->items[i].literal = true;
    Handle h = d->items[i].text;
    SetHandleSize(h, Size(text.size()));
    // Copied only if the handle really took the new size, since growing it can fail for want of
    // memory. The pointer is fetched after the resize, which may move the block.
    if (GetHandleSize(h) == Size(text.size()) && !text.empty()) std::copy(text.begin(), text.end(), *h);
  }
  d->alertIcon = TypeIcon(type);
  d->label = TypeName(type);
  auto isButton = [&](DialogItemIndex item) {
    return item >= 1 && item <= 4 && !layout.buttons[item - 1].empty();
  };
  // A default that names an absent button falls back to OK, or to 0 without one; an absent cancel
  // button becomes 0. Asking for item 3 with no third title thus makes item 1 the default.
  SetDialogDefaultItem(d, isButton(defaultItem) ? defaultItem : DialogItemIndex(isButton(1) ? 1 : 0));
  SetDialogCancelItem(d, isButton(cancelItem) ? cancelItem : DialogItemIndex(0));
  return d;
}

// The four classic calls all come through here. It builds the dialog from the alert's resources,
// or a standard one from the parameter texts when the item list is unusable, then runs and
// disposes it. The answer is the item hit, or -1 when no dialog could be made.
DialogItemIndex RunClassic(SInt16 alertID, ModalFilterUPP filter, AlertType type) {
  AlertTemplate alert;
  if (ReadAlertTemplate(GetResource(kAlertTemplateType, alertID), &alert) != noErr) {
    return gMissing ? gMissing(alertID, type, filter) : DialogItemIndex(-1);
  }
  DialogItemList items;
  DialogRef d = nullptr;
  if (ReadDialogItemList(GetResource(kDialogItemListType, alert.itemsID), &items) == noErr) {
    Rect bounds = alert.bounds;
    // A position code keeps only the size of the template's rectangle and has AlertPlace choose
    // the spot; an inverted rectangle counts as size 0. Without a code the bounds are used as they
    // stand.
    if (alert.hasPosition && alert.position != 0)
      bounds = dialogs_internal::AlertPlace(SInt16(std::max(0, bounds.right - bounds.left)),
                                            SInt16(std::max(0, bounds.bottom - bounds.top)));
    const UInt8 noTitle[1] = {0};
    d = dialogs_internal::Make(bounds, noTitle, false, kWindowAlertProc, kFirstWindowOfClass, false, 0, items);
    if (d) {
      const ClassicAlertKeys keys = ClassicAlertKeyItems(alert.stages, items);
      SetDialogDefaultItem(d, keys.defaultItem);
      SetDialogCancelItem(d, keys.cancelItem);
      d->alertIcon = TypeIcon(type);
    }
  } else {
    // No usable item list: the parameter texts and an OK button.
    StandardLayout layout;
    // Joins the parameter texts that are set, with single spaces: "Disk", nothing, "full" reads
    // "Disk full".
    for (int i = 0; i < 4; ++i) {
      if (ParamTextValue(i).empty()) continue;
      if (!layout.message.empty()) layout.message += ' ';
      layout.message += ParamTextValue(i);
    }
    layout.buttons[0] = "OK";
    d = MakeStandard(layout, type, false, 1, 0);
  }
  if (!d) return -1;
  // Replaces the plain type name MakeStandard may have set, so both ways of building give a label
  // such as "stop alert 128".
  d->label = std::string(TypeName(type)) + " " + std::to_string(alertID);
  d->resourceID = alertID;
  const DialogItemIndex item = dialogs_internal::RunModal(d, filter);
  DisposeDialog(d);
  return item;
}

// Null means no button, which differs from a text that comes out empty: that one gets the standard
// title. The default marker is recognised by its pointer, so it has to be compared before the text
// is converted.
std::string ButtonText(CFStringRef text, const char* standard) {
  if (!text) return std::string();
  if (text == kAlertDefaultCFText) return standard;
  const std::string s = MacRoman(text);
  return s.empty() ? std::string(standard) : s;
}

}  // namespace

ClassicAlertKeys ClassicAlertKeyItems(UInt16 stages, const DialogItemList& items) {
  // Capped at 0x7FFF so the count stays positive as an item number.
  const auto count = DialogItemIndex(std::min<size_t>(items.items.size(), 0x7FFF));
  auto isButton = [&](DialogItemIndex item) {
    return item >= 1 && item <= count && items.items[size_t(item - 1)].kind == ctrlItem + btnCtrl;
  };
  ClassicAlertKeys keys;
  // Only bit 3 of the stages is read: 0x5555 has it clear and makes item 1 the default, 0xDDDD has
  // it set and makes it item 2.
  const DialogItemIndex bold = (stages & 0x8) ? 2 : 1;
  keys.defaultItem = bold <= count ? bold : DialogItemIndex(0);
  int buttons = 0;
  for (DialogItemIndex item = 1; item <= count; ++item) buttons += isButton(item) ? 1 : 0;
  // Item 2 of three buttons stands between going on and writing, as the
  // standard alert's Cancel does: Escape keeps to it even when it is bold.
  const DialogItemIndex cancel = buttons >= 3 ? 2 : bold == 1 ? 2 : 1;
  // With two buttons Escape gets the one that is not bold: bold 2 gives cancel 1. With three, bold
  // 2 gives 2 for both. A lone button at item 1 leaves item 2 no button, so the answer is 0.
  keys.cancelItem = isButton(cancel) ? cancel : DialogItemIndex(0);
  return keys;
}

DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP modalFilter) {
  return RunClassic(alertID, modalFilter, kAlertPlainAlert);
}
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter) {
  return RunClassic(alertID, modalFilter, kAlertStopAlert);
}
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP modalFilter) {
  return RunClassic(alertID, modalFilter, kAlertNoteAlert);
}
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP modalFilter) {
  return RunClassic(alertID, modalFilter, kAlertCautionAlert);
}

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param, UInt32 version) {
  // On an error the caller's record is left untouched.
  if (!param || version != kStdCFStringAlertVersionOne) return paramErr;
  *param = AlertStdCFStringAlertParamRec{};
  param->version = version;
  param->movable = false;
  param->helpButton = false;
  // ButtonText turns this marker into "OK", while the null texts below leave their buttons out:
  // the defaults give an alert with a single button.
  param->defaultText = kAlertDefaultCFText;
  param->cancelText = nullptr;
  param->otherText = nullptr;
  param->defaultButton = kAlertStdAlertOKButton;
  param->cancelButton = 0;
  param->position = 0;
  param->flags = 0;
  return noErr;
}

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
  // A null title becomes an empty string in the layout, and so no check box is made.
  return CreateStandardAlertWithCheckBox(alertType, error, explanation, nullptr, param, outAlert);
}

OSStatus CreateStandardAlertWithCheckBox(AlertType alertType, CFStringRef error, CFStringRef explanation,
                                         CFStringRef checkBoxTitle, const AlertStdCFStringAlertParamRec* param,
                                         DialogRef* outAlert) {
  if (!outAlert) return paramErr;
  *outAlert = nullptr;
  AlertStdCFStringAlertParamRec defaults;
  // Filled in even when the caller passes parameters; a null param then simply points here.
  GetStandardAlertDefaultParams(&defaults, kStdCFStringAlertVersionOne);
  if (!param) param = &defaults;
  // Checked before any other field of the record is read.
  if (param->version != kStdCFStringAlertVersionOne) return paramErr;
  StandardLayout layout;
  layout.message = MacRoman(error);
  layout.explanation = MacRoman(explanation);
  // An alert always has a button to end it: no text is the standard one.
  layout.buttons[0] = ButtonText(param->defaultText ? param->defaultText : kAlertDefaultCFText, "OK");
  layout.buttons[1] = ButtonText(param->cancelText, "Cancel");
  layout.buttons[2] = ButtonText(param->otherText, "Don't Save");
  // Slot 3 is item 4, the number the run loops compare with kAlertStdAlertHelpButton.
  if (param->helpButton) layout.buttons[3] = "?";
  layout.checkBox = MacRoman(checkBoxTitle);
  DialogRef d = MakeStandard(layout, alertType, param->movable, param->defaultButton, param->cancelButton);
  if (!d) return memFullErr;
  *outAlert = d;
  return noErr;
}

// Takes over the alert: it is disposed before returning, so the caller must not use it again. A
// dialog that is not live is refused, with outItemHit left unset.
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit) {
  if (!dialogs_internal::IsLive(inAlert)) return paramErr;
  DialogItemIndex item = 0;
  // Each press of help runs the alert once more. When dialogs answer at once there is nobody to
  // choose another button, so help ends the loop as well.
  for (;;) {
    item = dialogs_internal::RunModal(inAlert, filterProc);
    // The help button shows no help here; the alert stays up for a person.
    if (item != kAlertStdAlertHelpButton || DialogsAnswerAtOnce() || !dialogs_internal::IsLive(inAlert)) break;
    AHGotoPage(nullptr, nullptr, nullptr);
  }
  DisposeDialog(inAlert);
  if (outItemHit) *outItemHit = item;
  return noErr;
}

OSStatus RunStandardAlertWithCheckBox(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit,
                                      Boolean* outChecked) {
  if (!dialogs_internal::IsLive(inAlert)) return paramErr;
  const DialogItemIndex box = CountDITL(inAlert);
  ControlRef check = nullptr;
  // The last item is the check box if it comes after the four button slots and yields a control;
  // otherwise check stays null and this works as a plain alert.
  if (box <= 4 || GetDialogItemAsControl(inAlert, box, &check) != noErr) check = nullptr;
  DialogItemIndex item = 0;
  for (;;) {
    item = dialogs_internal::RunModal(inAlert, filterProc);
    // The run may have ended with the dialog gone, in which case neither its items nor another run
    // can be used.
    if (!dialogs_internal::IsLive(inAlert)) break;
    if (check != nullptr && item == box) {
      // The box is toggled by hand, any nonzero value going to 0, and the alert then runs on. When
      // dialogs answer at once, the loop ends instead, with the box as the item hit.
      SetControlValue(check, GetControlValue(check) ? 0 : 1);
      if (DialogsAnswerAtOnce()) break;
      continue;
    }
    if (item != kAlertStdAlertHelpButton || DialogsAnswerAtOnce()) break;
    AHGotoPage(nullptr, nullptr, nullptr);
  }
  // Read before DisposeDialog, which takes the control with it. If the alert is already gone,
  // GetControlValue answers 0 and the box counts as unchecked.
  if (outChecked) *outChecked = check != nullptr && GetControlValue(check) != 0;
  if (dialogs_internal::IsLive(inAlert)) DisposeDialog(inAlert);
  if (outItemHit) *outItemHit = item;
  return noErr;
}

namespace {
std::function<void()> gHelpPageHook;
}  // namespace

void SetHelpPageHook(std::function<void()> hook) { gHelpPageHook = std::move(hook); }

OSStatus AHGotoPage(CFStringRef, CFStringRef, CFStringRef) {
  // The test matters because calling an empty std::function throws. The three arguments are
  // ignored, which is why the alert loops can pass nulls.
  if (gHelpPageHook) gHelpPageHook();
  return noErr;
}
// Reports success without looking anything up or calling the hook.
OSStatus AHLookupAnchor(CFStringRef, CFStringRef) { return noErr; }

// Consulted at each unreadable template, so a change holds from the next classic alert; null
// brings back the answer -1.
void SetMissingAlertHandler(MissingAlertHandler handler) { gMissing = handler; }
