/*
 * Fills the registrar's two tables for controls. RegisterClasses ties each control's stream ID to
 * a creator that constructs the class from its stream data, and RegisterAMClasses does the same
 * for the implementation classes. The tables are separate, so an ID in one cannot displace an ID
 * in the other. Both calls only store creators; no control is built until a creator is looked up
 * and run.
 */
#include "platform/ui/core/UControlRegistry.h"

#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/core/LTabsControl.h"

// A class added here needs a constructor taking an LStream* and must derive from LDeletionWatched,
// or the creator template does not compile.
void UControlRegistry::RegisterClasses() {
  URegistrar::RegisterClass<LStdControl>(FourCC("sctl"));
  URegistrar::RegisterClass<LStdPopupMenu>(FourCC("popm"));
  URegistrar::RegisterClass<LPushButton>(FourCC("push"));
  URegistrar::RegisterClass<LBevelButton>(FourCC("bbut"));
  URegistrar::RegisterClass<LCheckBox>(FourCC("chbx"));
  URegistrar::RegisterClass<LRadioButton>(FourCC("rdbt"));
  URegistrar::RegisterClass<LDisclosureTriangle>(FourCC("dtri"));
  URegistrar::RegisterClass<LSeparatorLine>(FourCC("sepl"));
  URegistrar::RegisterClass<LPopupButton>(FourCC("popb"));
  URegistrar::RegisterClass<LStaticText>(FourCC("stxt"));
  URegistrar::RegisterClass<LProgressBar>(FourCC("pbar"));
  URegistrar::RegisterClass<LScrollBar>(FourCC("sbar"));
  URegistrar::RegisterClass<LScrollerView>(FourCC("sclv"));
  URegistrar::RegisterClass<LRadioGroupView>(FourCC("rgpv"));
  URegistrar::RegisterClass<LRadioGroup>(FourCC("radg"));
  URegistrar::RegisterClass<LButton>(FourCC("butn"));
  URegistrar::RegisterClass<LCicnButton>(FourCC("cicn"));
  URegistrar::RegisterClass<LToggleButton>(FourCC("tbut"));
  URegistrar::RegisterClass<LDialogBox>(FourCC("dlog"));
  URegistrar::RegisterClass<LTabsControl>(FourCC("tabs"));
}

// RegisterImp converts each new object to LControlImp* before it becomes void*, so whoever runs
// one of these creators must cast the result back to LControlImp* and to no other type.
void UControlRegistry::RegisterAMClasses() {
  RegisterImp<LAMPushButtonImp>(FourCC("ipbt"));
  RegisterImp<LAMCheckBoxImp>(FourCC("icbx"));
  RegisterImp<LAMRadioButtonImp>(FourCC("irdb"));
  RegisterImp<LAMBevelButtonImp>(FourCC("ibbt"));
  RegisterImp<LAMPopupButtonImp>(FourCC("ipop"));
  RegisterImp<LAMScrollBarImp>(FourCC("isba"));
  RegisterImp<LAMSeparatorLineImp>(FourCC("isep"));
  RegisterImp<LGADisclosureTriangleImp>(FourCC("idst"));
  RegisterImp<LAMStaticTextImp>(FourCC("istx"));
  RegisterImp<LAMProgressBarImp>(FourCC("ipgb"));
  RegisterImp<LAMTabsImp>(FourCC("itab"));
}
