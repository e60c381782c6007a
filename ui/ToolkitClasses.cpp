#include "ui/ToolkitClasses.h"
#include "ui/DialogClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterDialogClasses();
}
