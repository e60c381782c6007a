/*
 * Two stored switches are copied into checkboxes when the window is built and written back on OK,
 * after which the overlay of a shown preview is brought into line.
 */
#include "recovery/app/JMPreferencesWindow.h"

#include "platform/ui/core/LControl.h"
#include "recovery/app/JMBrokerLink.h"
#include "recovery/app/MorrowbyPrefs.h"

JMPreferencesWindow::JMPreferencesWindow(LStream* stream) : ZDialogBox(stream) {}

void JMPreferencesWindow::FinishCreateSelf() {
  ZDialogBox::FinishCreateSelf();
  fScanPast = dynamic_cast<LControl*>(FindPaneByID(kScanPastPane));
  fHideOverlay = dynamic_cast<LControl*>(FindPaneByID(kHideOverlayPane));
  if (fScanPast) fScanPast->SetValue(PrefScanPastRecordCount() ? 1 : 0);
  // The checkbox says the opposite of the stored byte: a stored true shows as 0, and OnOK turns 0
  // back into true.
  if (fHideOverlay) fHideOverlay->SetValue(PrefShowOverlay() ? 0 : 1);
  for (PaneIDT id : {PaneIDT(1), PaneIDT(2)})
    if (auto* button = dynamic_cast<LControl*>(FindPaneByID(id))) button->AddListener(this);
}

void JMPreferencesWindow::OnOK() {
  // With no preferences object nothing is stored, but the overlay step below still runs.
  if (gMorrowbyPrefs != nullptr) {
    if (fScanPast) gMorrowbyPrefs->SetScanPastRecordCount(fScanPast->GetValue() == 1);
    if (fHideOverlay) gMorrowbyPrefs->SetShowOverlay(fHideOverlay->GetValue() == 0);
  }
  // The overlay window follows the switch; the preview stays known.
  if (JMBrokerLink* broker = JMBrokerLink::Get(); broker != nullptr && broker->IsPreviewShown())
    broker->ApplyOverlayPreference();
  ZDialogBox::OnOK();
}

void JMPreferencesWindow::OnCancel() { ZDialogBox::OnCancel(); }
