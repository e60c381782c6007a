// Alerts. Every alert the suite shows goes through ShowAlert: until the
// window layer draws them, the alert's text (its parameters put in) goes to
// standard error, and the alert is recorded so that tests can see which
// alert was shown and with what text. Alerts answer their default button.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

typedef SInt16 DialogItemIndex;
typedef void* ModalFilterUPP;

// The texts that replace ^0 ... ^3 in the next alerts; a null parameter
// leaves that text empty.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3);
// Shows the stop alert and answers the item hit (1, OK).
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter);

// Platform extras.

enum class AlertKind { kStop, kNote, kCaution, kPlain };

struct ShownAlert {
  SInt16 alertID = 0;
  AlertKind kind = AlertKind::kPlain;
  std::string text;  // with the parameters put in (the system's 8-bit text)
};

// The one function behind every alert.
DialogItemIndex ShowAlert(SInt16 alertID, AlertKind kind);

// The text of an alert that the application's resources do not give yet:
// "^0" ... "^3" mark the parameters.
void SetAlertText(SInt16 alertID, const std::string& text);

// The alerts shown since the last clear, oldest first.
const std::vector<ShownAlert>& ShownAlerts();
void ClearShownAlerts();
// Whether shown alerts are also written to standard error (default yes).
void SetAlertsEchoToStandardError(bool echo);
