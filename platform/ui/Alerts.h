// The suite's own alerts: alerts whose texts the programs' resources do not
// carry yet (SetAlertText), shown as real alert windows through the Dialog
// Manager (platform/ui/core/DialogAlerts.h, which also gives ParamText and
// the classic StopAlert ... calls). A classic alert whose 'ALRT' is not in
// the resource chain comes here too, with the text set for its ID.
//
// Each alert's text (its parameters put in) also goes to standard error, and
// the alert is recorded so that tests can see which alert was shown and with
// what text.
//
// Who answers: a person at the terminal front end; with no front end the
// alert never waits and answers its cancel button where it has one, else
// its default button (Dialogs.h), so that no destructive default runs
// unasked. These alerts have one OK button and answer 1.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/DialogAlerts.h"

enum class AlertKind { kStop, kNote, kCaution, kPlain };

struct ShownAlert {
  SInt16 alertID = 0;
  AlertKind kind = AlertKind::kPlain;
  std::string text;  // with the parameters put in (the system's 8-bit text)
};

// Shows the alert of the text set for `alertID` (without one, the parameter
// texts) and answers the item hit.
DialogItemIndex ShowPlatformAlert(SInt16 alertID, AlertKind kind);

// The text of an alert that the application's resources do not give yet:
// "^0" ... "^3" mark the parameters; a newline breaks the line.
void SetAlertText(SInt16 alertID, const std::string& text);

// The alerts shown since the last clear, oldest first.
const std::vector<ShownAlert>& ShownAlerts();
void ClearShownAlerts();
// Whether shown alerts are also written to standard error (default yes).
void SetAlertsEchoToStandardError(bool echo);
