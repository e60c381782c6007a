/*
 * Shows an alert by its ID: finds the text, records it, echoes it to standard error and runs a
 * standard alert window. Alerts arrive through ShowPlatformAlert or, for classic alerts lacking a
 * resource, through the handler that Install registers. The texts, the record and the echo switch
 * are shared by the whole process, and SetAlertText must come before the alert that uses its text.
 */
#include "platform/ui/Alerts.h"

#include <cstdio>
#include <map>

#include "platform/text/CFString.h"
#include "platform/text/ShownText.h"
#include "platform/ui/core/Dialogs.h"

namespace {
std::map<SInt16, std::string> gTexts;
std::vector<ShownAlert> gShown;
bool gEcho = true;

const char* KindName(AlertKind kind) {
  switch (kind) {
    case AlertKind::kStop: return "stop";
    case AlertKind::kNote: return "note";
    case AlertKind::kCaution: return "caution";
    default: return "alert";
  }
}

AlertType TypeOf(AlertKind kind) {
  switch (kind) {
    case AlertKind::kStop: return kAlertStopAlert;
    case AlertKind::kNote: return kAlertNoteAlert;
    case AlertKind::kCaution: return kAlertCautionAlert;
    default: return kAlertPlainAlert;
  }
}

AlertKind KindOf(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return AlertKind::kStop;
    case kAlertNoteAlert: return AlertKind::kNote;
    case kAlertCautionAlert: return AlertKind::kCaution;
    default: return AlertKind::kPlain;
  }
}

DialogItemIndex MissingAlert(SInt16 alertID, AlertType type, ModalFilterUPP) {
  return ShowPlatformAlert(alertID, KindOf(type));
}

// Classic alerts without an 'ALRT' come here from the moment this file is
// linked in.
void Install() { SetMissingAlertHandler(MissingAlert); }
// The comma expression exists to run Install during static initialisation; the value itself
// carries nothing.
const bool gInstalled = (Install(), true);
}  // namespace

DialogItemIndex ShowPlatformAlert(SInt16 alertID, AlertKind kind) {
  Install();
  ShownAlert shown;
  shown.alertID = alertID;
  shown.kind = kind;
  auto it = gTexts.find(alertID);
  if (it != gTexts.end()) {
    shown.text = SubstituteParamText(it->second);
  } else {
    // No text known: at least show the parameters.
    for (int i = 0; i < 4; ++i) {
      // Empty parameters are skipped, so "A", "", "B", "" gives "A B" with no double space.
      const std::string& p = ParamTextValue(i);
      if (p.empty()) continue;
      if (!shown.text.empty()) shown.text += " ";
      shown.text += p;
    }
  }
  if (gEcho) {
    // Its parameters may be names read from a disk: shown safely.
    const std::string text = ShownLines(shown.text);
    std::fprintf(stderr, "[%s alert %d] ", KindName(kind), int(alertID));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  // Copied before the move below empties shown; the record keeps its newlines.
  std::string lines = shown.text;  // the alert breaks lines at returns
  for (char& c : lines)
    if (c == '\n') c = '\r';
  // Recorded before the window is made, so an alert that cannot be created is still listed.
  gShown.push_back(std::move(shown));

  CFStringRef message = CFStringCreateWithCString(nullptr, lines.c_str(), kCFStringEncodingMacRoman);
  DialogRef alert = nullptr;
  const OSStatus made = CreateStandardAlert(TypeOf(kind), message, nullptr, nullptr, &alert);
  if (message) CFRelease(message);
  // Without a window the caller still gets the OK item.
  if (made != noErr) return kAlertStdAlertOKButton;
  // Written above with the alert's ID; the Dialog Manager need not again.
  const bool echo = DialogsEchoToStandardError();
  SetDialogsEchoToStandardError(false);
  DialogItemIndex item = kAlertStdAlertOKButton;
  RunStandardAlert(alert, nullptr, &item);
  SetDialogsEchoToStandardError(echo);
  return item;
}

void SetAlertText(SInt16 alertID, const std::string& text) {
  Install();
  gTexts[alertID] = text;
}

// The reference is to the live list: later alerts and clears show through it.
const std::vector<ShownAlert>& ShownAlerts() { return gShown; }

void ClearShownAlerts() { gShown.clear(); }

void SetAlertsEchoToStandardError(bool echo) { gEcho = echo; }
