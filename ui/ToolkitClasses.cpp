#include "ui/ToolkitClasses.h"
#include "ui/DialogClasses.h"
#include "ui/FieldClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterDialogClasses();
  RegisterFieldClasses();
}
