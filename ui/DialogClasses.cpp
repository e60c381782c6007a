#include "ui/DialogClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZDialogBox.h"
#include "ui/ZDialogPage.h"
#include "ui/ZDialogPageAlias.h"

// The icon page alias has no class ID: programs that lay it out register it.
void RegisterDialogClasses() {
  URegistrar::RegisterClass<ZDialogBox>(kZDialogBoxClassID);
  URegistrar::RegisterClass<ZDialogPage>(FourCC("DlPg"));
  URegistrar::RegisterClass<ZDialogPageAlias>(FourCC("DPgA"));
}
