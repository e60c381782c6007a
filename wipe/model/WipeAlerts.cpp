/*
 * Shows a wipe's error code as a one-button caution alert.
 */
#include "wipe/model/WipeAlerts.h"

#include "appframework/AlertsAndErrors.h"
#include "wipe/engine/WipeErrors.h"

void ShowWipeError(OSErr code) {
  ShowErrorAlert(kWipeErrorListID, 1, code, kAlertLayoutOneButton, kAlertIconCaution);
}
